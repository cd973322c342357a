#include "base/Functions.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

struct AmountCase {
    double amount;
    const char *capitals;
};

TEST(ChineseAmount, WorkedExamplesAndGaps)
{
    const std::vector<AmountCase> cases = {
        {1234.56, "壹仟贰佰叁拾肆元伍角陆分"},
        {100, "壹佰元整"},
        {2.3, "贰元叁角整"},
        {0.5, "伍角整"},
        {0.05, "伍分"},
        {10.01, "壹拾元零壹分"},
        {1005.2, "壹仟零伍元贰角整"},
        {100010, "壹拾万零壹拾元整"},
        {1000000, "壹佰万元整"},
        {100000000, "壹亿元整"},
        {10000000000.5, "壹佰亿元伍角整"},
        {-36.4, "负叁拾陆元肆角整"},
        {0, "零元整"},
        {1000.05, "壹仟元零伍分"},
        // A zero 万 group between 亿 and a 仟 digit keeps its 零.
        {100001000, "壹亿零壹仟元整"},
        {600006230.01, "陆亿零陆仟贰佰叁拾元零壹分"},
        {1000000001000, "壹万亿零壹仟元整"},
        {100000100, "壹亿零壹佰元整"},
        {1000000000000, "壹万亿元整"},
        {9999999999999.99, "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
    };
    for (const AmountCase &c : cases)
        EXPECT_EQ(getChineseAmount(c.amount), QString::fromUtf8(c.capitals)) << c.amount;
}

TEST(ChineseAmount, RoundsToFenAsTyped)
{
    const std::vector<AmountCase> cases = {
        {0.004, "零元整"},   // rounds to nothing: no stray "整" or "负整"
        {-0.004, "零元整"},
        {0.005, "壹分"},
        {-0.005, "负壹分"},
        {1.005, "壹元零壹分"}, // the double lies just below 1.005
        {2.675, "贰元陆角捌分"},
        {9.995, "壹拾元整"},
    };
    for (const AmountCase &c : cases)
        EXPECT_EQ(getChineseAmount(c.amount), QString::fromUtf8(c.capitals)) << c.amount;
}

TEST(ChineseAmount, RefusesAmountsBeyondTheUnits)
{
    for (double a : {1e13, -1e13, 123456789012345.0, std::nan(""), HUGE_VAL}) {
        try {
            const QString s = getChineseAmount(a);
            ADD_FAILURE() << a << " gave " << s.toStdString();
        } catch (const AmountRangeError &e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}

TEST(ChineseAmountDigits, BoxesAndFormats)
{
    struct Case {
        double amount;
        int boxes;
        const char *format;
        const char *digits;
    };
    const std::vector<Case> cases = {
        {123.45, 5, ".00", "零零壹贰叁肆伍"},
        {98.7, 4, "0.0", "零零玖捌柒"},
        {98.75, 4, ".0", "零零玖捌捌"},
        {1234, 4, "0", "壹贰叁肆"},
        {1234.5, 4, "0", "壹贰叁伍"},
        {123456, 5, ".00", "超出位数限制"},
        {99999.995, 5, ".00", "超出位数限制"}, // rounding adds a digit
        {1, 5, "0.00", "零零零零壹零零"},
        {12.34, 3, "", "零壹贰叁肆"},
        {1.005, 3, ".00", "零零壹零壹"},
        {0, 5, ".00", "零"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(getChineseAmountDigits(c.amount, c.boxes, QString::fromUtf8(c.format)),
                  QString::fromUtf8(c.digits))
            << c.amount << " " << c.boxes << " " << c.format;
}

TEST(ChineseDate, PartsBothWays)
{
    struct Case {
        const char *part;
        const char *capitals;
    };
    const std::vector<Case> toCapitals = {
        {"10", "零壹拾"}, {"20", "零贰拾"}, {"30", "零叁拾"}, {"31", "叁拾壹"},
        {"05", "零伍"},   {"5", "零伍"},    {"03", "零叁"},   {"11", "壹拾壹"},
        {"00", ""},       {"32", ""},       {"ab", ""},       {"", ""},
        {"2026", "贰零贰陆"},
    };
    for (const Case &c : toCapitals)
        EXPECT_EQ(getChineseDatePart(QString::fromUtf8(c.part)), QString::fromUtf8(c.capitals)) << c.part;
    EXPECT_EQ(getChineseDatePart(9), QStringLiteral("零玖"));
    EXPECT_EQ(getChineseDatePart(2026), QStringLiteral("贰零贰陆"));

    const std::vector<Case> toFigures = {
        {"11", "壹拾壹"}, {"2026", "贰零贰陆"}, {"10", "零壹拾"}, {"05", " 零伍 "},
        {"", "零零"},     {"", "拾"},           {"", ""},
    };
    for (const Case &c : toFigures)
        EXPECT_EQ(getDatePartFromChinese(QString::fromUtf8(c.capitals)), QString::fromUtf8(c.part))
            << c.capitals;

    // Every month and day reads back as itself.
    for (int v = 1; v <= 31; ++v)
        EXPECT_EQ(getDatePartFromChinese(getChineseDatePart(v)), QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')));
}

TEST(AmountText, NormalizeDigits)
{
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"１２，３４５．６元", "12345.6"},
        {"-0。5", "-0.5"},
        {" ", ""},
        {"¥ 1,234.50 ", "1234.50"},
        {"ab c", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(normalizeDigits(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(AmountText, FormatAmountIgnoresTheSystemLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // "." groups, "," decimals
    struct Case {
        bool separators;
        double number;
        const char *text;
    };
    const std::vector<Case> cases = {
        {false, 1234.5, "1234.50"},
        {true, 1234.5, "1,234.50"},
        {true, 1234567.891, "1,234,567.89"},
        {true, -1234.5, "-1,234.50"},
        {true, 100, "100.00"},
        {true, 999.995, "1,000.00"},
        {false, 2.675, "2.68"},
        {false, -0.001, "0.00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatAmount(c.separators, c.number), QString::fromUtf8(c.text)) << c.number;
    QLocale::setDefault(saved);
}

TEST(AmountText, NumberAndDigitTests)
{
    struct Case {
        const char *text;
        bool number;
        bool digits;
    };
    const std::vector<Case> cases = {
        {"12.5", true, false}, {"12,5", false, false}, {"", false, false},
        {" 12", false, false}, {"007", true, true},    {"7.0", true, false},
        {"１２", false, false}, {"-1", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isNumberText(QString::fromUtf8(c.text)), c.number) << c.text;
        EXPECT_EQ(isDigitsText(QString::fromUtf8(c.text)), c.digits) << c.text;
    }
}

TEST(AmountText, SplitTextKeepsEmptyPieces)
{
    EXPECT_EQ(splitText("a,b,", ","), (QStringList{"a", "b", ""}));
    EXPECT_EQ(splitText("", ","), QStringList{""});
    EXPECT_EQ(splitText("abc", ","), QStringList{"abc"});
    EXPECT_EQ(splitText(",", ","), (QStringList{"", ""}));
    EXPECT_EQ(splitText("a||b", "||"), (QStringList{"a", "b"}));
    EXPECT_EQ(splitText("a,b", ""), QStringList{"a,b"});
}

TEST(Rounding, HalvesAwayFromZeroAndToEven)
{
    struct Case {
        double value;
        int decimals;
        double away;
        double even;
    };
    const std::vector<Case> cases = {
        {2.5, 0, 3, 2},
        {3.5, 0, 4, 4},
        {-2.5, 0, -3, -2},
        {2.4999, 0, 2, 2},
        {2.5000001, 0, 3, 3},
        {0.125, 2, 0.13, 0.12},
        {0.375, 2, 0.38, 0.38},
        {2.675, 2, 2.68, 2.68},
        {2.665, 2, 2.67, 2.66},
        {1.005, 2, 1.01, 1.0},
        {-1.005, 2, -1.01, -1.0},
        {999.995, 2, 1000.0, 1000.0},
        {1e20, 2, 1e20, 1e20},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(roundHalfAwayFromZero(c.value, c.decimals), c.away) << c.value << " @" << c.decimals;
        EXPECT_EQ(roundHalfToEven(c.value, c.decimals), c.even) << c.value << " @" << c.decimals;
    }
    EXPECT_EQ(roundHalfToEven(4.5), 4);
    EXPECT_EQ(roundHalfAwayFromZero(4.5), 5);
}

TEST(TextWidth, AsciiOneOthersTwo)
{
    const std::vector<std::pair<QString, int>> cases = {
        {"", 0},
        {"abc", 3},
        {QStringLiteral("中文"), 4},
        {QStringLiteral("a中b"), 4},
        {QStringLiteral("１"), 2},
        {QStringLiteral("😀"), 2}, // one character in two UTF-16 units
        {"\t ", 2},
    };
    for (const auto &[text, width] : cases)
        EXPECT_EQ(doubleByteWidth(text), width) << text.toStdString();
}

TEST(Screen, TenthMmToPixelsRoundsHalvesToEven)
{
    struct Case {
        double tenthMm;
        double ppi;
        int px;
    };
    const std::vector<Case> cases = {
        {254, 96, 96}, {127, 1, 0}, {381, 1, 2}, {635, 1, 2},
        {100, 96, 38}, {0, 96, 0},  {2100, 96, 794},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tenthMmToScreen(c.tenthMm, c.ppi), c.px) << c.tenthMm << " at " << c.ppi;
}

class FileHelpers : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.path() + u'/' + name; }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString &name)
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir dir;
};

TEST_F(FileHelpers, CopyFileToCreatesReplacesAndReportsErrors)
{
    write("a.jpg", QByteArray(200000, 'x'));
    write("b.jpg", "old");

    copyFileTo(path("a.jpg"), path("new.jpg"));
    EXPECT_EQ(read("new.jpg"), QByteArray(200000, 'x'));
    copyFileTo(path("a.jpg"), path("b.jpg"));
    EXPECT_EQ(read("b.jpg"), QByteArray(200000, 'x'));

    // Onto itself: the file keeps its content.
    copyFileTo(path("a.jpg"), path("./a.jpg"));
    EXPECT_EQ(read("a.jpg"), QByteArray(200000, 'x'));

    // A failed copy leaves the target as it was.
    write("c.jpg", "keep");
    EXPECT_THROW(copyFileTo(path("missing.jpg"), path("c.jpg")), FileCopyError);
    EXPECT_EQ(read("c.jpg"), QByteArray("keep"));
    EXPECT_THROW(copyFileTo(path("a.jpg"), path("no/such/folder/x.jpg")), FileCopyError);
}

TEST_F(FileHelpers, ListFilesPlainFilesMatchingTheMask)
{
    write("a.jpg", "1");
    write("B.JPG", "2");
    write("c.txt", "3");
    write(".hidden.jpg", "4");
    QDir(dir.path()).mkdir("folder.jpg");

    QStringList names = listFiles(dir.path(), "*.jpg");
    names.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, (QStringList{"a.jpg", "B.JPG"}));
    EXPECT_EQ(listFiles(dir.path() + u'/', "?.txt"), QStringList{"c.txt"});
    EXPECT_TRUE(listFiles(dir.path(), "*.png").isEmpty());
    EXPECT_TRUE(listFiles("", "*.jpg").isEmpty());
    EXPECT_TRUE(listFiles(path("nosuch"), "*.jpg").isEmpty());
}

} // namespace
