/*
 * Holds small rules for the bill kinds. The waybill has formats for its amount in capitals and
 * merges a mobile number into the phone text. The remittance has date formats and totals its three
 * amount parts. Slips print shortened province and city names. Each function stands alone: it
 * takes texts and returns a text, or a small struct that carries a message when the input is
 * refused.
 */
#include "kinds/KindRules.h"

#include "kinds/AmountRender.h"
#include "base/Functions.h"

#include <cmath>

namespace WaybillRules {

const QStringList &capitalFormats()
{
    // The first word of each entry is the pattern that capitalsFor reads: zeros before the point
    // give the places, zeros after it give the decimals. The last two entries are handled by name.
    static const QStringList formats = {
        QStringLiteral("00000.00  限万位到分"),   QStringLiteral("00000.0   限万位到角"),
        QStringLiteral("00000     限万位无小数"), QStringLiteral("0000.00   限千位到分"),
        QStringLiteral("0000.0    限千位到角"),   QStringLiteral("0000      限千位无小数"),
        QStringLiteral("000.00    限百位到分"),   QStringLiteral("000.0     限百位到角"),
        QStringLiteral("000       限百位无小数"), QStringLiteral("000000.00 限十万位到分"),
        QStringLiteral("000000.0  限十万位到角"), QStringLiteral("000000    限十万位无小数"),
        FiguresFormat,                            CapitalsFormat,
    };
    return formats;
}

QString mergeMobile(const QString &phone, const QString &mobile)
{
    if (mobile.isEmpty())
        return phone;
    if (phone.isEmpty())
        return mobile;
    // A phone text that already contains the mobile is returned unchanged, so merging twice adds
    // nothing. Otherwise "5550100" and "5550199" give "5550100\5550199".
    if (phone.contains(mobile))
        return phone;
    return phone + u'\\' + mobile;
}

QString unmergeMobile(const QString &phone, const QString &mobile)
{
    if (mobile.isEmpty())
        return phone;
    QString out = phone;
    // Only a mobile joined with a backslash is removed. A mobile that mergeMobile returned alone,
    // or one already inside the phone text, stays.
    const qsizetype at = out.indexOf(u'\\' + mobile);
    if (at >= 0)
        out.remove(at, mobile.size() + 1);
    return out;
}

QString destSiteAfterCity(const QString &city, const QString &site, bool siteIsCity)
{
    return siteIsCity ? city : site;
}

Capitals capitalsFor(const QString &typed, const QString &format)
{
    Capitals c;
    // An empty or figures format passes the typed text through unchecked, even when it is no
    // number.
    if (format.trimmed().isEmpty() || format == FiguresFormat) {
        c.text = typed;
        return c;
    }
    const QString raw = typed.trimmed();
    if (raw.isEmpty())
        return c;
    // A minus sign, a comma or a full-width digit gives NotNumberMessage here.
    for (const QChar ch : raw)
        if (!(ch.isDigit() && ch.unicode() < 128) && ch != u'.') {
            c.message = NotNumberMessage;
            return c;
        }
    // Digits and points only, but "1.2.3" or "." is still no number.
    bool ok = false;
    const double value = raw.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        c.message = NotNumberMessage;
        return c;
    }
    if (format == CapitalsFormat) {
        c.text = getChineseAmount(value);
        return c;
    }
    // "00000.00  限万位到分": the zeros before the point are the places, the
    // zeros after it the decimals.
    const QString pattern = format.trimmed().section(u' ', 0, 0);
    const qsizetype dot = pattern.indexOf(u'.');
    // For example, "0000.0    限千位到角" gives the pattern "0000.0": dot is 4, so 4 places, 1 decimal
    // and ".0". "000" has no point, so 3 places and "0".
    const int places = int(dot < 0 ? pattern.size() : dot);
    const int decimals = dot < 0 ? 0 : int(pattern.size() - dot - 1);
    const QString decimalFormat = decimals == 0 ? QStringLiteral("0") : (decimals == 1 ? QStringLiteral(".0") : QStringLiteral(".00"));
    c.text = getChineseAmountDigits(value, places, decimalFormat);
    return c;
}

} // namespace WaybillRules

namespace RemittanceRules {

const QStringList &dateFormats()
{
    static const QStringList formats = {QStringLiteral("YYYY-MM-DD"), QStringLiteral("YYYY/MM/DD"), DefaultDateFormat,
                                        QStringLiteral("YYYYMMDD hh:nn"), QStringLiteral("YYYY/MM/DD hh:nn")};
    return formats;
}

QString dateText(const QDateTime &when, const QString &format)
{
    if (format == QLatin1String("YYYY/MM/DD"))
        return when.toString(QStringLiteral("yyyy-MM-dd")).replace(u'-', u'/');
    if (format == DefaultDateFormat)
        return when.toString(QStringLiteral("yyyy年MM月dd日"));
    if (format == QLatin1String("YYYYMMDD hh:nn"))
        return when.toString(QStringLiteral("yyyyMMdd hh:mm"));
    if (format == QLatin1String("YYYY/MM/DD hh:nn"))
        return when.toString(QStringLiteral("yyyy/MM/dd hh:mm"));
    return when.toString(QStringLiteral("yyyy-MM-dd"));
}

Amounts amountsFor(const QStringList &typedParts, const QString &moneyCode, const QString &moneyName)
{
    Amounts a;
    double total = 0;
    bool notNumber = false;
    bool outOfRange = false;
    // Each typed part keeps its slot in parts. An empty or zero part gives an empty string, and a
    // refused part keeps its typed text.
    for (const QString &typed : typedParts) {
        const QString n = normalizeDigits(typed);
        if (n.isEmpty()) {
            a.parts << QString();
            continue;
        }
        const AmountValue v = readAmount(n);
        if (v.error == AmountError::NotNumber) {
            notNumber = true;
            a.parts << typed;
            continue;
        }
        if (v.error == AmountError::OutOfRange) {
            outOfRange = true;
            a.parts << typed;
            continue;
        }
        a.parts << (v.value == 0 ? QString() : moneyCode + formatAmount(true, v.value));
        total += v.value;
    }
    // The total is rounded to cents before the checks. A part that is no number is reported before
    // a range error, and a total that reaches 1e9 is refused even when every part passed.
    total = std::round(total * 100) / 100;
    if (notNumber) {
        a.message = amountErrorMessage(AmountError::NotNumber);
        a.caption = PartErrorCaption;
        return a;
    }
    if (outOfRange || total >= 1e9) {
        a.message = amountErrorMessage(AmountError::OutOfRange);
        a.caption = AmountText::Caption;
        return a;
    }
    // With a zero total, both total texts stay empty.
    if (total > 0) {
        a.totalFigures = moneyCode + formatAmount(true, total);
        a.totalCapitals = moneyName + getChineseAmount(total);
    }
    return a;
}

} // namespace RemittanceRules

namespace SlipRules {

QString provinceOnForm(const QString &province)
{
    QString p = province.trimmed();
    // Regions named after their people: the place name is the first two
    // characters (three for 内蒙古).
    if (p.endsWith(QStringLiteral("自治区")))
        return p.startsWith(QStringLiteral("内蒙古")) ? p.left(3) : p.left(2);
    // "香港特别行政区" gives "香港" and "广东省" gives "广东". The suffix goes only when at least two characters
    // remain.
    for (const QString &suffix : {QStringLiteral("特别行政区"), QStringLiteral("省"), QStringLiteral("市")})
        if (p.endsWith(suffix) && p.size() - suffix.size() >= 2)
            return p.left(p.size() - suffix.size());
    return p;
}

QString cityOnForm(const QString &city)
{
    const QString c = city.trimmed();
    // "广州市" gives "广州"; a two-character name keeps its 市.
    if (c.endsWith(u'市') && c.size() >= 3)
        return c.left(c.size() - 1);
    return c;
}

} // namespace SlipRules
