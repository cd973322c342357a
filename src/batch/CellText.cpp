/*
 * Turns a number cell and its format code into the text a sheet shows. shown() first decides
 * between General, a date, a time or a digit layout. kindOfCode() reads only the first section of
 * the code, which sections() splits off at unquoted, unbracketed semicolons; formatCharacters()
 * strips quotes, escapes, fillers and brackets so that only format letters are counted. Digit
 * layouts are rounded through fixed(), which works on the 15 significant digits from
 * significantDigits() rather than on the binary double. serialDate() and clockText() turn day
 * serials into yyyy-MM-dd and hh:mm:ss, and none of the functions keeps state.
 */
#include "batch/CellText.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <cstdio>

namespace CellText {

namespace {

// The 15 significant digits of a positive finite number and the position of
// its decimal point (value = 0.<digits> * 10^point).
void significantDigits(double a, QByteArray &digits, int &point)
{
    char buffer[64];
    // %.14e prints one digit, a point and 14 more digits, so digits always ends up with 15
    // characters; for 12.5 the text is 1.25000000000000e+01.
    std::snprintf(buffer, sizeof buffer, "%.14e", a);
    const QByteArray s(buffer);
    const qsizetype e = s.indexOf('e');
    digits = s.left(e);
    digits.remove(1, 1); // the point after the first digit
    // The exponent counts from the first digit, and adding one moves the point in front of it:
    // 12.5 gives digits 125000000000000 and point 2.
    point = s.mid(e + 1).toInt() + 1;
}

// A non-negative number rounded (halves away from zero, on its shown
// digits) to `decimals` places, with every place written.
QString fixed(double a, int decimals)
{
    // Zero has no significant digits to scale, so it is written directly: two decimals give 0.00.
    if (a == 0.0)
        return decimals > 0 ? QStringLiteral("0.") + QString(decimals, u'0') : QStringLiteral("0");
    QByteArray digits;
    int point = 0;
    significantDigits(a, digits, point);
    // keep is how many leading digits survive. For 9.96 at one place, point 1 gives keep 2. The
    // digit 6 rounds 99 up, the nines carry to 00, a 1 is prepended and point becomes 2, so the
    // result is 10.0.
    const int keep = point + decimals;
    // A negative keep means the number lies below half of the last place and rounds to zero:
    // 0.0009 at two places has point -3, so keep is -1 and the result is 0.00.
    if (keep < 0) {
        digits.clear();
    } else if (keep < digits.size()) {
        const bool up = digits.at(keep) >= '5';
        digits.truncate(keep);
        if (up) {
            int i = keep - 1;
            for (; i >= 0 && digits.at(i) == '9'; --i)
                digits[i] = '0';
            if (i >= 0)
                digits[i] = char(digits.at(i) + 1);
            else {
                digits.prepend('1');
                ++point;
            }
        }
    }
    // Write out: integer part then the places.
    QString whole, places;
    // Positions past the 15 significant digits are written as zeros, so a value near 6.2e18 gets
    // its full integer part.
    for (int i = 0; i < point; ++i)
        whole += QLatin1Char(i < digits.size() ? digits.at(i) : '0');
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    // Negative positions stand for the zeros between the point and the first significant digit.
    for (int i = point; i < point + decimals; ++i)
        places += QLatin1Char(i >= 0 && i < digits.size() ? digits.at(i) : '0');
    return places.isEmpty() ? whole : whole + u'.' + places;
}

// Sections of a code split at ";" outside quotes and brackets.
QStringList sections(const QString &code)
{
    QStringList out;
    QString cur;
    bool quoted = false, bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        // A backslash escapes the next character, which is copied along with it and can neither
        // toggle a quote nor end a section.
        if (c == u'\\' && !quoted && i + 1 < code.size()) {
            cur += c;
            cur += code.at(++i);
            continue;
        }
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'[')
            bracket = true;
        else if (!quoted && c == u']')
            bracket = false;
        // Only a semicolon outside both quotes and brackets splits: "#,##0;[Red]-#,##0" gives two
        // sections.
        if (c == u';' && !quoted && !bracket) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last section is always added, so an empty code still yields one empty section.
    out << cur;
    return out;
}

// The format characters of a section, without quoted texts, escapes,
// brackets and the "_x" / "*x" fillers.
QString formatCharacters(const QString &section)
{
    QString out;
    bool quoted = false, bracket = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        // A backslash, an underscore or an asterisk each swallow the following character, so "_)"
        // and "* " leave nothing behind.
        if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
            continue;
        }
        if (c == u'[') {
            bracket = true;
            continue;
        }
        if (c == u']') {
            bracket = false;
            continue;
        }
        // Example: [Red]-#,##0 becomes -#,##0, and "kg"0.00 becomes 0.00.
        if (!bracket)
            out += c;
    }
    return out;
}

QString clockText(double serial)
{
    // Only the fraction of the day counts. Rounding to whole seconds can reach 86400, which the
    // modulo turns into 00:00:00; 0.5 gives 12:00:00.
    const double day = serial - std::floor(serial);
    qint64 secs = std::llround(day * 86400.0) % 86400;
    return QStringLiteral("%1:%2:%3")
        .arg(secs / 3600, 2, 10, QLatin1Char('0'))
        .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(secs % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

DateKind kindOfCode(const QString &code)
{
    DateKind k;
    // Only the first section decides, lower-cased so that capital letters count too; a code
    // holding General shows neither a date nor a time.
    const QString f = formatCharacters(sections(code).value(0)).toLower();
    if (f.contains(QLatin1String("general")))
        return k;
    auto letterAt = [&f](qsizetype i, int step) {
        for (i += step; i >= 0 && i < f.size(); i += step)
            if (f.at(i).isLetter())
                return f.at(i);
        return QChar();
    };
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f.at(i);
        if (c == u'y' || c == u'd')
            k.date = true;
        else if (c == u'h' || c == u's')
            k.time = true;
        else if (c == u'm') {
            // A run of m is judged once: minutes when the nearest letter before it is h or the
            // nearest letter after it is s, otherwise month. So yyyy-mm-dd hh:mm:ss marks both a
            // date and a time.
            qsizetype j = i;
            while (j + 1 < f.size() && f.at(j + 1) == u'm')
                ++j;
            const QChar before = letterAt(i, -1), after = letterAt(j, +1);
            if (before == u'h' || after == u's')
                k.time = true;
            else
                k.date = true;
            // Jumping to the end of the run keeps the second m of mm from being judged again.
            i = j;
        }
    }
    return k;
}

QString builtInCode(int id)
{
    // Several ids share one code. All date ids collapse onto yyyy-mm-dd because shown() writes
    // every date in that single form anyway.
    switch (id) {
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 5: case 37: return QStringLiteral("#,##0;-#,##0");
    case 6: case 38: return QStringLiteral("#,##0;[Red]-#,##0");
    case 7: case 39: return QStringLiteral("#,##0.00;-#,##0.00");
    case 8: case 40: return QStringLiteral("#,##0.00;[Red]-#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 12: return QStringLiteral("# ?/?");
    case 13: return QStringLiteral("# ?" "?/??");
    case 14: case 15: case 16: case 17: return QStringLiteral("yyyy-mm-dd");
    case 18: case 19: case 20: case 21: case 45: case 46: case 47: return QStringLiteral("hh:mm:ss");
    case 22: return QStringLiteral("yyyy-mm-dd hh:mm:ss");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    default:
        // The East Asian built-ins: dates, and 32..35, 55..58 times.
        if ((id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54))
            return QStringLiteral("yyyy-mm-dd");
        if ((id >= 32 && id <= 35) || (id >= 55 && id <= 58))
            return QStringLiteral("hh:mm:ss");
        return QString();
    }
}

QString general(double value)
{
    if (!std::isfinite(value))
        return QString();
    // 'g' with 15 digits keeps the 15 significant digits; from about 1e15 on it switches to an
    // exponent.
    QString s = QString::number(value, 'g', 15);
    // Such large numbers are written out whole through fixed(), padded with zeros past the 15th
    // digit. Numbers below 1 keep their exponent, and so do values from 1e21 on.
    if ((s.contains(u'e') || s.contains(u'E')) && std::fabs(value) >= 1 && std::fabs(value) < 1e21)
        s = (value < 0 ? QStringLiteral("-") : QString()) + fixed(std::fabs(value), 0);
    return s;
}

QString serialDate(double serial, bool date1904, bool withTime)
{
    // Non-finite, negative and too large serials are no date.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return QString();
    qint64 days = qint64(std::floor(serial));
    // Rounding the fraction to whole seconds can reach a full day, which carries into the date:
    // 1.9999999 becomes day 2 at 00:00:00.
    qint64 secs = std::llround((serial - double(days)) * 86400.0);
    if (secs >= 86400) {
        ++days;
        secs -= 86400;
    }
    QDate d;
    // In the 1904 system day 0 is 1904-01-01. In the 1900 system, days from 61 count from
    // 1899-12-30 (61 is 1900-03-01) and days 1 to 59 from 1899-12-31 (1 is 1900-01-01), so day 60
    // matches neither branch.
    if (date1904)
        d = QDate(1904, 1, 1).addDays(days);
    else if (days >= 61)
        d = QDate(1899, 12, 30).addDays(days);
    else if (days >= 1 && days < 60)
        d = QDate(1899, 12, 31).addDays(days);
    else
        return QString(); // 0 and the leap day 1900 never had
    QString s = d.toString(QStringLiteral("yyyy-MM-dd"));
    if (withTime)
        s += u' ' + clockText(double(secs) / 86400.0);
    return s;
}

QString shown(double value, const QString &code, bool date1904)
{
    if (!std::isfinite(value))
        return QString();
    const QString trimmed = code.trimmed();
    // Empty, text (@) and General codes all show the General form.
    if (trimmed.isEmpty() || trimmed == QLatin1String("@") || trimmed.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return general(value);
    const DateKind kind = kindOfCode(trimmed);
    // A date code on a serial outside the range falls back to General instead of showing nothing.
    if (kind.date) {
        const QString d = serialDate(value, date1904, kind.time);
        return d.isEmpty() ? general(value) : d;
    }
    // A time alone shows only the fraction of the day, so 1.5 under hh:mm:ss reads 12:00:00;
    // negatives fall back to General.
    if (kind.time)
        return value >= 0 ? clockText(value) : general(value);
    const QStringList parts = sections(trimmed);
    QString section = parts.value(0);
    // A negative takes the second section when there is one. Zero takes the third only when three
    // or more exist; otherwise it keeps the first.
    if (value < 0 && parts.size() >= 2) {
        section = parts.at(1);
    } else if (value == 0 && parts.size() >= 3) {
        section = parts.at(2);
    }
    const QString f = formatCharacters(section);
    if (f.contains(QLatin1String("general"), Qt::CaseInsensitive))
        return general(value);
    if (f.contains(u'E') || f.contains(u'e') || f.contains(u'/'))
        return general(value); // scientific and fractions: as General
    // minWhole counts the 0s before the point. places counts every placeholder after it, and
    // minPlaces is the position of the last 0 there, so 0.0# gives places 2 and minPlaces 1.
    // Commas and other characters are not counted, and a second point is ignored.
    int minWhole = 0, minPlaces = 0, places = 0;
    bool digits = false, afterPoint = false, percent = false;
    for (const QChar c : f) {
        if (c == u'.' && !afterPoint)
            afterPoint = true;
        else if (c == u'%')
            percent = true;
        else if (c == u'0' || c == u'#' || c == u'?') {
            digits = true;
            if (afterPoint) {
                ++places;
                if (c == u'0')
                    minPlaces = places;
            } else if (c == u'0') {
                ++minWhole;
            }
        }
    }
    if (!digits)
        return general(value);
    // The percent sign scales by 100 wherever it stands. The sign is added back later, so fixed()
    // always gets a non-negative number.
    const double a = std::fabs(value) * (percent ? 100.0 : 1.0);
    QString text = fixed(a, places);
    // Optional places lose trailing zeros down to minPlaces, and the point goes too when no place
    // is left: 12 under 0.## is first 12.00, then 12.
    if (places > minPlaces) {
        const qsizetype point = text.indexOf(u'.');
        qsizetype end = text.size();
        while (end > point + 1 + minPlaces && text.at(end - 1) == u'0')
            --end;
        text.truncate(end == point + 1 ? point : end);
    }
    qsizetype whole = text.indexOf(u'.');
    if (whole < 0)
        whole = text.size();
    // Missing required whole digits are padded in front: 10020 under 000000 has 5 whole digits and
    // gets one leading zero, giving 010020.
    if (whole < minWhole)
        text.prepend(QString(minWhole - whole, u'0'));
    else if (minWhole == 0 && whole == 1 && text.at(0) == u'0' && whole < text.size())
        text.remove(0, 1); // "#.##" shows .5
    // A result with no nonzero digit drops the minus, so -0.004 under 0.00 shows 0.00.
    const bool zero = !text.contains(QRegularExpression(QStringLiteral("[1-9]")));
    // A negative number keeps its minus even where its own section shows it
    // in brackets or red: the sign is what an amount cannot lose.
    if (value < 0 && !zero)
        text.prepend(u'-');
    if (percent)
        text += u'%';
    return text;
}

QString biffErrorText(int code)
{
    // Any code not listed also reads as #N/A.
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QStringLiteral("#N/A");
    }
}

} // namespace CellText
