// The waybill's and the remittance's rules as plain functions of text.

#include "kinds/KindRules.h"

#include <gtest/gtest.h>

namespace {

std::string s(const QString &q) { return q.toStdString(); }

// Each row gives the typed text, a capitals format, the expected shown text and whether the input
// is refused as no number. Worked: 123.5 in the five-digit format pads to 00123.50, and each digit
// becomes a capital numeral. 123.45 in the one-decimal format rounds to 123.5 and shows four
// numerals. 29 in the four-digit format shows 0029. 123456.7 exceeds five integer digits and gives
// the over-limit text with no message. A second point, a unit character and full-width digits are
// refused; empty input gives empty text and no message.
TEST(WaybillRules, CapitalsFollowTheChosenFormat)
{
    struct Case {
        const char *typed;
        const char *format;
        const char *shown;
        bool refused;
    };
    const Case cases[] = {
        {"123.5", "00000.00  限万位到分", "零零壹贰叁伍零", false},
        {"123456.7", "00000.00  限万位到分", "超出位数限制", false},
        {"123456.7", "打印小写金额", "123456.7", false},
        {"123.45", "000.0     限百位到角", "壹贰叁伍", false},
        {"29", "0000      限千位无小数", "零零贰玖", false},
        {"123456", "000000    限十万位无小数", "壹贰叁肆伍陆", false},
        {"1234.5", "打印中国传统大写金额", "壹仟贰佰叁拾肆元伍角整", false},
        {"1.2.3", "00000.00  限万位到分", "", true},
        {"12元", "00000.00  限万位到分", "", true},
        {"１２", "00000.00  限万位到分", "", true},
        {"", "00000.00  限万位到分", "", false},
    };
    for (const Case &c : cases) {
        const WaybillRules::Capitals got =
            WaybillRules::capitalsFor(QString::fromUtf8(c.typed), QString::fromUtf8(c.format));
        EXPECT_EQ(s(got.text), c.shown) << c.typed << " / " << c.format;
        // A refusal is marked by exactly the not-number message; the next check confirms that no
        // other case carries any message, so the over-limit result is text only.
        EXPECT_EQ(got.message == WaybillRules::NotNumberMessage, c.refused) << c.typed;
        EXPECT_EQ(got.message.isEmpty(), !c.refused) << c.typed;
    }
    // Every format of the list is understood (none refuses a plain amount).
    for (const QString &format : WaybillRules::capitalFormats())
        EXPECT_TRUE(WaybillRules::capitalsFor(QStringLiteral("12"), format).message.isEmpty()) << s(format);
}

// The merged form is the telephone, a backslash, then the mobile. Merging twice adds nothing. An
// empty telephone yields the mobile alone, and an empty mobile leaves the telephone as it is.
// Unmerging text without the suffix returns it unchanged.
TEST(WaybillRules, MobileMergesIntoTheTelephoneAndComesOutAgain)
{
    const QString t = QStringLiteral("0755-1234");
    const QString m = QStringLiteral("13800000000");
    const QString merged = WaybillRules::mergeMobile(t, m);
    EXPECT_EQ(s(merged), "0755-1234\\13800000000");
    EXPECT_EQ(WaybillRules::unmergeMobile(merged, m), t);
    EXPECT_EQ(WaybillRules::mergeMobile(merged, m), merged); // already there
    EXPECT_EQ(WaybillRules::mergeMobile(QString(), m), m);
    EXPECT_EQ(WaybillRules::mergeMobile(t, QString()), t);
    EXPECT_EQ(WaybillRules::unmergeMobile(t, m), t);
}

// Worked: parts 1,000 and 234.5 are rewritten with the currency code and two decimals, totalling
// $1,234.50, and the capitals start with the currency name. A zero part shows empty and leaves
// both totals empty. A part that is no number stays as typed, empties the totals and carries an
// error caption. Parts summing to exactly 1,000,000,000 are refused with the range message.
TEST(RemittanceRules, PartsAreTotalledInTheCurrency)
{
    using RemittanceRules::amountsFor;
    const auto a = amountsFor({QStringLiteral("1,000"), QStringLiteral("234.5"), QString()}, QStringLiteral("$"),
                              QStringLiteral("美元"));
    EXPECT_EQ(a.parts, (QStringList{QStringLiteral("$1,000.00"), QStringLiteral("$234.50"), QString()}));
    EXPECT_EQ(s(a.totalFigures), "$1,234.50");
    EXPECT_EQ(s(a.totalCapitals), "美元壹仟贰佰叁拾肆元伍角整");
    EXPECT_TRUE(a.message.isEmpty());

    const auto zero = amountsFor({QStringLiteral("0"), QString(), QString()}, QStringLiteral("$"), QStringLiteral("美元"));
    EXPECT_EQ(zero.parts.at(0), QString());
    EXPECT_TRUE(zero.totalFigures.isEmpty());
    EXPECT_TRUE(zero.totalCapitals.isEmpty());

    const auto bad = amountsFor({QStringLiteral("100"), QStringLiteral("1.2.3"), QString()}, QStringLiteral("$"),
                                QStringLiteral("美元"));
    EXPECT_EQ(s(bad.caption), "金额输入错误");
    EXPECT_FALSE(bad.message.isEmpty());
    EXPECT_TRUE(bad.totalFigures.isEmpty());
    EXPECT_EQ(s(bad.parts.at(1)), "1.2.3");

    const auto big = amountsFor({QStringLiteral("600000000"), QStringLiteral("400000000"), QString()},
                                QStringLiteral("$"), QStringLiteral("美元"));
    EXPECT_EQ(s(big.message), "金额值必须介于0~1,000,000,000之间！");
    EXPECT_EQ(s(big.caption), "金额输入");
    EXPECT_TRUE(big.totalFigures.isEmpty());
}

// YYYY, MM, DD, hh and nn become the zero-padded year, month, day, hour and minute. An unknown
// format string falls back to the dashed date.
TEST(RemittanceRules, DateFormats)
{
    const QDateTime when(QDate(2024, 3, 5), QTime(9, 7));
    EXPECT_EQ(s(RemittanceRules::dateText(when, QStringLiteral("YYYY/MM/DD"))), "2024/03/05");
    EXPECT_EQ(s(RemittanceRules::dateText(when, QStringLiteral("YYYY-MM-DD"))), "2024-03-05");
    EXPECT_EQ(s(RemittanceRules::dateText(when, QStringLiteral("YYYY年MM月DD日"))), "2024年03月05日");
    EXPECT_EQ(s(RemittanceRules::dateText(when, QStringLiteral("YYYYMMDD hh:nn"))), "20240305 09:07");
    EXPECT_EQ(s(RemittanceRules::dateText(when, QStringLiteral("YYYY/MM/DD hh:nn"))), "2024/03/05 09:07");
    EXPECT_EQ(s(RemittanceRules::dateText(when, QStringLiteral("别的"))), "2024-03-05");
}

} // namespace
