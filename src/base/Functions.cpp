#include "base/Functions.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <charconv>
#include <cmath>

AmountRangeError::AmountRangeError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

FileCopyError::FileCopyError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

namespace {

const QString kCapitalDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
// Ten capital digits, then the units from the highest place (index 10, never
// reached) down to fen.
const QString kAmountTable = QStringLiteral("零壹贰叁肆伍陆柒捌玖-万仟佰拾亿仟佰拾万仟佰拾元角分");
// Fen digits a capital amount can hold: up to the 万亿 place.
constexpr int kMaxAmountDigits = 15;

// Months and days share one table, as the printed forms write them.
const QString kDatePartTable[32] = {
    QString(),
    QStringLiteral("零壹"), QStringLiteral("零贰"), QStringLiteral("零叁"),
    QStringLiteral("零肆"), QStringLiteral("零伍"), QStringLiteral("零陆"),
    QStringLiteral("零柒"), QStringLiteral("零捌"), QStringLiteral("零玖"),
    QStringLiteral("零壹拾"), QStringLiteral("壹拾壹"), QStringLiteral("壹拾贰"),
    QStringLiteral("壹拾叁"), QStringLiteral("壹拾肆"), QStringLiteral("壹拾伍"),
    QStringLiteral("壹拾陆"), QStringLiteral("壹拾柒"), QStringLiteral("壹拾捌"),
    QStringLiteral("壹拾玖"), QStringLiteral("零贰拾"), QStringLiteral("贰拾壹"),
    QStringLiteral("贰拾贰"), QStringLiteral("贰拾叁"), QStringLiteral("贰拾肆"),
    QStringLiteral("贰拾伍"), QStringLiteral("贰拾陆"), QStringLiteral("贰拾柒"),
    QStringLiteral("贰拾捌"), QStringLiteral("贰拾玖"), QStringLiteral("零叁拾"),
    QStringLiteral("叁拾壹"),
};

enum class Rounding { HalfAwayFromZero, HalfToEven };

// value rounded at decimals places, as text "-123.45" (no point when decimals
// is 0, no sign when the result is zero). Works on the shortest decimal text
// that reads back as value; see Functions.h. value must be finite.
QString roundedText(double value, int decimals, Rounding mode)
{
    if (decimals < 0)
        decimals = 0;
    // Fixed notation, shortest round trip: at most ~330 characters for doubles.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    std::string s(buf, res.ptr);

    bool negative = false;
    if (!s.empty() && s[0] == '-') {
        negative = true;
        s.erase(0, 1);
    }
    std::string intPart = s;
    std::string frac;
    if (const auto dot = s.find('.'); dot != std::string::npos) {
        intPart = s.substr(0, dot);
        frac = s.substr(dot + 1);
    }

    bool up = false;
    if (int(frac.size()) > decimals) {
        const std::string rest = frac.substr(decimals);
        frac.resize(decimals);
        const char first = rest[0];
        if (mode == Rounding::HalfAwayFromZero) {
            up = first >= '5';
        } else if (first > '5') {
            up = true;
        } else if (first == '5') {
            const bool beyondHalf = rest.find_first_not_of('0', 1) != std::string::npos;
            const char last = decimals > 0 ? frac.back() : intPart.back();
            up = beyondHalf || ((last - '0') % 2 == 1);
        }
    }
    frac.append(decimals - frac.size(), '0');

    std::string digits = intPart + frac;
    if (up) {
        int i = int(digits.size()) - 1;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0)
            ++digits[i];
        else
            digits.insert(digits.begin(), '1');
    }
    std::string whole = digits.substr(0, digits.size() - decimals);
    const auto firstNonZero = whole.find_first_not_of('0');
    whole = firstNonZero == std::string::npos ? "0" : whole.substr(firstNonZero);

    std::string out = whole;
    if (decimals > 0)
        out += '.' + digits.substr(digits.size() - decimals);
    if (negative && digits.find_first_not_of('0') != std::string::npos)
        out.insert(out.begin(), '-');
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString capitalDigitsOf(const QString &figures)
{
    QString out;
    out.reserve(figures.size());
    for (const QChar c : figures) {
        if (c >= u'0' && c <= u'9')
            out += kCapitalDigits.at(c.unicode() - u'0');
        else
            out += c;
    }
    return out;
}

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace

// ---- Capital numerals -----------------------------------------------------

QString getChineseAmount(double amount)
{
    if (!std::isfinite(amount))
        throw AmountRangeError(QStringLiteral("金额无效，无法转换为大写金额"));
    if (amount == 0)
        return QStringLiteral("零元整");

    const bool negative = amount < 0;
    QString fen = roundedText(std::fabs(amount), 2, Rounding::HalfAwayFromZero);
    fen.remove(u'.');
    while (fen.startsWith(u'0'))
        fen.remove(0, 1);
    // Between 0 and half a fen: nothing to write, and no "负" for nothing.
    if (fen.isEmpty())
        return QStringLiteral("零元整");
    if (fen.size() > kMaxAmountDigits)
        throw AmountRangeError(
            QStringLiteral("金额过大，大写金额须小于10,000,000,000,000.00元（壹拾万亿元）"));

    const int n = int(fen.size());
    QString text;
    for (int i = 1; i <= n; ++i) {
        text += kAmountTable.at(fen.at(i - 1).unicode() - u'0');
        text += kAmountTable.at(26 - n + i - 1);
    }

    text.replace(QStringLiteral("零仟"), QStringLiteral("零"));
    text.replace(QStringLiteral("零佰"), QStringLiteral("零"));
    text.replace(QStringLiteral("零拾"), QStringLiteral("零"));
    text.replace(QStringLiteral("零零零"), QStringLiteral("零"));
    text.replace(QStringLiteral("零零"), QStringLiteral("零"));
    text.replace(QStringLiteral("零亿"), QStringLiteral("亿"));
    text.replace(QStringLiteral("零万"), QStringLiteral("万"));
    text.replace(QStringLiteral("零元"), QStringLiteral("元"));
    // "亿万" means the whole 万 group is zero. When the 仟 digit below it is
    // not zero, the gap must still be written (壹亿零壹仟元, as bank rules
    // require); when it is zero, the "零" that follows already marks the gap.
    static const QString kYiWanBeforeDigit =
        QStringLiteral("亿万(?=[") + kCapitalDigits.mid(1) + QStringLiteral("])");
    static const QRegularExpression yiWanBeforeDigit(kYiWanBeforeDigit);
    text.replace(yiWanBeforeDigit, QStringLiteral("亿零"));
    text.replace(QStringLiteral("亿万"), QStringLiteral("亿"));
    text.replace(QStringLiteral("零角"), QStringLiteral("零"));
    text.replace(QStringLiteral("零分"), QStringLiteral("整"));
    text.replace(QStringLiteral("零整"), QStringLiteral("整"));

    text = text.trimmed();
    return negative ? QStringLiteral("负") + text : text;
}

QString getChineseAmountDigits(double amount, int boxes, const QString &decimalFormat)
{
    if (amount == 0)
        return QStringLiteral("零");
    const QString tooLong = QStringLiteral("超出位数限制");
    if (!std::isfinite(amount))
        return tooLong;

    int decimals = 2;
    if (decimalFormat == QLatin1String("0"))
        decimals = 0;
    else if (decimalFormat == QLatin1String(".0") || decimalFormat == QLatin1String("0.0"))
        decimals = 1;

    const QString figures = roundedText(std::fabs(amount), decimals, Rounding::HalfAwayFromZero);
    const qsizetype dot = figures.indexOf(u'.');
    QString whole = dot < 0 ? figures : figures.left(dot);
    const QString frac = dot < 0 ? QString() : figures.mid(dot + 1);
    if (whole.size() > boxes)
        return tooLong;
    whole = whole.rightJustified(boxes, u'0');
    return capitalDigitsOf(whole + frac);
}

QString getChineseDatePart(const QString &part)
{
    const QString t = part.trimmed();
    if (t.size() < 3) {
        bool ok = false;
        const int v = t.toInt(&ok);
        return ok && v >= 1 && v <= 31 ? kDatePartTable[v] : QString();
    }
    return capitalDigitsOf(t);
}

QString getChineseDatePart(int part)
{
    return getChineseDatePart(QString::number(part));
}

QString getDatePartFromChinese(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() > 3) {
        QString out = t;
        for (int d = 0; d < 10; ++d)
            out.replace(kCapitalDigits.at(d), QChar(u'0' + d));
        return out;
    }
    for (int v = 1; v <= 31; ++v) {
        if (kDatePartTable[v] == t)
            return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
    }
    return QString();
}

// ---- Amounts and numbers ---------------------------------------------------

QString normalizeDigits(const QString &text)
{
    const QString t = text.trimmed();
    QString out;
    out.reserve(t.size());
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        if (u >= u'０' && u <= u'９')
            out += QChar(u'0' + (u - u'０'));
        else if (u == u'．' || u == u'。')
            out += u'.';
        else if (u == u'-' || u == u'.' || isAsciiDigit(c))
            out += c;
    }
    return out;
}

QString formatAmount(bool withSeparators, double number)
{
    if (!std::isfinite(number))
        return QString();
    const QString plain = roundedText(number, 2, Rounding::HalfAwayFromZero);
    if (!withSeparators)
        return plain;

    const bool negative = plain.startsWith(u'-');
    const qsizetype dot = plain.indexOf(u'.');
    const QString whole = plain.mid(negative ? 1 : 0, dot - (negative ? 1 : 0));
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += u',';
        grouped += whole.at(i);
    }
    return (negative ? QStringLiteral("-") : QString()) + grouped + plain.mid(dot);
}

bool isNumberText(const QString &text)
{
    if (text.trimmed().isEmpty())
        return false;
    for (const QChar c : text) {
        if (!isAsciiDigit(c) && c != u'.')
            return false;
    }
    return true;
}

bool isDigitsText(const QString &text)
{
    if (text.trimmed().isEmpty())
        return false;
    for (const QChar c : text) {
        if (!isAsciiDigit(c))
            return false;
    }
    return true;
}

QStringList splitText(const QString &text, const QString &separator)
{
    if (separator.isEmpty())
        return {text};
    return text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

double roundHalfAwayFromZero(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    return roundedText(value, decimals, Rounding::HalfAwayFromZero).toDouble();
}

double roundHalfToEven(double value)
{
    return roundHalfToEven(value, 0);
}

double roundHalfToEven(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    return roundedText(value, decimals, Rounding::HalfToEven).toDouble();
}

int doubleByteWidth(const QString &text)
{
    int width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80) {
            width += 1;
        } else {
            width += 2;
            // A surrogate pair is one character.
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
        }
    }
    return width;
}

int tenthMmToScreen(double tenthMm, double pixelsPerInch)
{
    // One division at the end: whole tenths at whole resolutions that land on
    // an exact half stay exact halves, so they round to even as they should.
    const double px = tenthMm * pixelsPerInch / 254.0;
    if (!std::isfinite(px))
        return 0;
    return int(roundHalfToEven(px));
}

int screenToTenthMm(double pixels, double pixelsPerInch)
{
    if (pixelsPerInch <= 0)
        return 0;
    const double tenths = pixels * 254.0 / pixelsPerInch;
    if (!std::isfinite(tenths))
        return 0;
    return int(roundHalfToEven(tenths));
}

// ---- Files -----------------------------------------------------------------

void copyFileTo(const QString &sourcePath, const QString &targetPath)
{
    const QFileInfo src(sourcePath);
    const QFileInfo dst(targetPath);
    if (dst.exists() && src.exists() && src.canonicalFilePath() == dst.canonicalFilePath())
        return; // replacing a file by itself would truncate it first

    QFile in(sourcePath);
    if (!in.open(QIODevice::ReadOnly))
        throw FileCopyError(QStringLiteral("无法读取文件 %1：%2").arg(sourcePath, in.errorString()));
    QSaveFile out(targetPath);
    if (!out.open(QIODevice::WriteOnly))
        throw FileCopyError(QStringLiteral("无法写入文件 %1：%2").arg(targetPath, out.errorString()));
    char buf[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buf, sizeof buf);
        if (n < 0)
            throw FileCopyError(QStringLiteral("无法读取文件 %1：%2").arg(sourcePath, in.errorString()));
        if (n == 0)
            break;
        if (out.write(buf, n) != n)
            throw FileCopyError(QStringLiteral("无法写入文件 %1：%2").arg(targetPath, out.errorString()));
    }
    if (!out.commit())
        throw FileCopyError(QStringLiteral("无法写入文件 %1：%2").arg(targetPath, out.errorString()));
}

QStringList listFiles(const QString &folder, const QString &mask)
{
    if (folder.isEmpty())
        return {};
    QDir dir(folder);
    if (!dir.exists())
        return {};
    return dir.entryList(QStringList{mask}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList inPinyinOrder(QStringList names)
{
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    std::stable_sort(names.begin(), names.end(), collator);
    return names;
}
