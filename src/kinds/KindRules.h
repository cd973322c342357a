#pragma once

// The rules of the express waybill and the overseas remittance application
// that turn what the clerk typed into what the paper shows: the telephone
// with the mobile merged in, the waybill's amount in capital digits, the
// remittance's three amount parts with their total, and its date formats.
// Plain functions of text, shared by the windows and the bill document.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace WaybillRules {

// "打印小写金额": the capitals field shows what was typed.
inline const QString FiguresFormat = QStringLiteral("打印小写金额");
// "打印中国传统大写金额": the amount in capitals with 元角分.
inline const QString CapitalsFormat = QStringLiteral("打印中国传统大写金额");
// The message for a typed amount that is no number.
inline const QString NotNumberMessage =
    QStringLiteral("请输入有效数字，例如：116.5。 不接受全角数字,请尽量用小键盘输入~");

// The items of the format list, in the list's order.
const QStringList &capitalFormats();

// The receiver's telephone with the mobile merged in: an empty telephone
// becomes the mobile, one that lacks it gets "\" + mobile; an empty mobile
// changes nothing.
QString mergeMobile(const QString &phone, const QString &mobile);
// The merge undone: the first "\" + mobile is taken out of the telephone.
QString unmergeMobile(const QString &phone, const QString &mobile);

// The destination station once the receiver's city changed: the city when
// the station follows it ("目的站=城市" ticked, an emptied city empties the
// station too), else the station as it was.
QString destSiteAfterCity(const QString &city, const QString &site, bool siteIsCity);

// What the capitals field shows for a typed amount under a format; message
// is the refusal to show (the text is then empty).
struct Capitals {
    QString text;
    QString message;
};
Capitals capitalsFor(const QString &typed, const QString &format);

} // namespace WaybillRules

namespace RemittanceRules {

inline const QString DefaultDateFormat = QStringLiteral("YYYY年MM月DD日");
inline const QString PartErrorCaption = QStringLiteral("金额输入错误");

// The items of the date format list, in the list's order.
const QStringList &dateFormats();
// The application date in one of the formats; anything else gives "YYYY-MM-DD".
QString dateText(const QDateTime &when, const QString &format);

// The three amount parts (现汇, 购汇, 其他) as shown and their total.
struct Amounts {
    QStringList parts;    // each: code + "1,234.50", or "" for zero or empty; a part that is no number stays as typed
    QString totalFigures; // code + "1,234.50"; "" when the total is not positive or refused
    QString totalCapitals;
    QString message;      // why the totals were emptied; "" when they were not
    QString caption;
};
Amounts amountsFor(const QStringList &typedParts, const QString &moneyCode, const QString &moneyName);

} // namespace RemittanceRules

namespace SlipRules {

// The wire transfer and the custom bill have "省" and "市/县" printed after
// their place boxes: the box takes the name without that word ("广东省" →
// "广东", "广西壮族自治区" → "广西", "北京市" → "北京", "深圳市" → "深圳").
QString provinceOnForm(const QString &province);
QString cityOnForm(const QString &city);

} // namespace SlipRules
