// Fitting a value into its print box: wrapping by the font's advances
// (between Latin words, between Chinese characters), shrinking to 6 pt, a
// shrunk single line keeping its ink where it was, and a value too long even
// then printed only as far as the box holds and reported. Measured on the
// recording device's plain font model (180 dpi: an em of 12 pt is 30 dots,
// an ASCII character half of it).

#include "PrintFixture.h"

#include <cmath>

namespace {

ItemLayout boxed(int wTenthMm, int hTenthMm, int fontSizePt = 12)
{
    ItemLayout l;
    l.ctlName = QStringLiteral("ZDREMARK");
    l.ctlCName = QStringLiteral("备注");
    l.ctlXTenthMm = 100;
    l.ctlYTenthMm = 100;
    l.ctlWTenthMm = wTenthMm;
    l.ctlHTenthMm = hTenthMm;
    l.ctlFontSizePt = fontSizePt;
    l.needPrint = true;
    return l;
}

DeviceFont fontOf(int sizePt)
{
    DeviceFont f;
    f.pointSize = sizePt;
    return f;
}

// Every line inside the box: its advance within the box's width from where
// it starts, its line within the box's height.
void expectInsideBox(const RecordingDevice &device, const ItemLayout &l, const FittedItem &fit)
{
    const double right = tenthMmToDots(l.ctlXTenthMm + l.ctlWTenthMm, 180) + 2.0 * device.fixedAverageCharWidth;
    const double start = tenthMmToDots(l.ctlXTenthMm, 180) + 2.0 * device.fixedAverageCharWidth;
    const double bottom = tenthMmToDots(l.ctlYTenthMm + l.ctlHTenthMm, 180);
    for (const PrintedLine &line : fit.lines) {
        const DeviceFont f = fontOf(line.fontSizePt);
        EXPECT_LE(start + device.textAdvance(f, line.text), right + 0.01) << line.text.toStdString();
        EXPECT_GE(line.yTenthMm, l.ctlYTenthMm - 0.01) << line.text.toStdString();
        EXPECT_LE(line.yTenthMm * 180 / 254 + device.lineMetrics(f).height(), bottom + 0.6) << line.text.toStdString();
        EXPECT_GE(line.fontSizePt, MinFitFontSizePt);
    }
}

TEST(FitItem, ValuesWrapAndShrinkInsideTheirBox)
{
    struct Case {
        const char *what;
        int w, h;              // box, 0.1 mm
        QString text;
        QStringList lines;     // expected lines
        int sizePt;            // of every line
    };
    const std::vector<Case> cases = {
        {"fits as it is", 200, 80, QStringLiteral("示例银行"), {QStringLiteral("示例银行")}, 12},
        // 21.2 mm hold 14 ASCII characters at 12 pt: broken between words only.
        {"Latin wraps between words", 300, 200, QStringLiteral("PAYMENT FOR INVOICE INV-2026"),
         {QStringLiteral("PAYMENT FOR"), QStringLiteral("INVOICE"), QStringLiteral("INV-2026")}, 12},
        // 14.2 mm hold 4 Chinese characters at 12 pt.
        {"Chinese wraps between characters", 200, 200, QStringLiteral("中国工商银行北京支行"),
         {QStringLiteral("中国工商"), QStringLiteral("银行北京"), QStringLiteral("支行")}, 12},
        // Five characters of 12 pt are wider than 14.2 mm, two lines higher
        // than 6 mm: one line a size smaller.
        {"a low box shrinks the line", 200, 60, QStringLiteral("示例银行甲"), {QStringLiteral("示例银行甲")}, 11},
        // Two lines of 12 pt need 10.3 mm; at 9 pt two lines fit 8 mm.
        {"shrinks until the lines fit the height", 250, 80, QStringLiteral("中国工商银行北京朝阳支行"),
         {QStringLiteral("中国工商银行北"), QStringLiteral("京朝阳支行")}, 9},
        // A word longer than the line is broken between its characters.
        // 22.2 mm hold 10 ASCII characters at 12 pt.
        {"an overlong word", 213, 200, QStringLiteral("ABCDEFGHIJKLMNOPQRST"),
         {QStringLiteral("ABCDEFGHIJ"), QStringLiteral("KLMNOPQRST")}, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingDevice device;
        const ItemLayout l = boxed(c.w, c.h);
        const FittedItem fit = fitItemLines(device, l, c.text, QStringLiteral("##"));
        EXPECT_TRUE(fit.fits);
        QStringList lines;
        for (const PrintedLine &line : fit.lines) {
            lines << line.text;
            EXPECT_EQ(line.fontSizePt, c.sizePt) << line.text.toStdString();
        }
        EXPECT_EQ(lines, c.lines);
        expectInsideBox(device, l, fit);
    }
}

TEST(FitItem, AShrunkLineKeepsItsInkCentre)
{
    RecordingDevice device;
    const ItemLayout l = boxed(200, 60);
    const FittedItem fit = fitItemLines(device, l, QStringLiteral("示例银行甲"), QString());
    ASSERT_EQ(fit.lines.size(), 1);
    ASSERT_LT(fit.lines.at(0).fontSizePt, 12);
    const double centreAt12 = device.lineMetrics(fontOf(12)).inkCentre(QStringLiteral("示"));
    const double centre = fit.lines.at(0).yTenthMm * 180 / 254
        + device.lineMetrics(fontOf(fit.lines.at(0).fontSizePt)).inkCentre(QStringLiteral("示"));
    EXPECT_NEAR(centre, 100 * 180 / 254.0 + centreAt12, 0.01);
}

TEST(FitItem, ATooLongValuePrintsWhatFitsAndSaysHowMuch)
{
    RecordingDevice device;
    // 10 mm × 5 mm: one line of 6 pt, 4 Chinese characters of 2.1 mm.
    const ItemLayout l = boxed(100, 50);
    const QString text = QStringLiteral("请于到期日前备足票款逾期将退票处理");
    const FittedItem fit = fitItemLines(device, l, text, QString());
    EXPECT_FALSE(fit.fits);
    ASSERT_EQ(fit.lines.size(), 1);
    EXPECT_EQ(fit.lines.at(0).text, text.left(fit.charsThatFit));
    EXPECT_EQ(fit.charsThatFit, 4);
    EXPECT_EQ(fit.totalChars, text.size());
    expectInsideBox(device, l, fit);
}

TEST(FitItem, WithoutABoxThePlainRuleHolds)
{
    RecordingDevice device;
    ItemLayout l = boxed(0, 0);
    l.breakNum = QStringLiteral("3");
    l.breakFontSizePt = 9;
    const QString text = QStringLiteral("ab中文字");
    const FittedItem fit = fitItemLines(device, l, text, QString(), 5, 7);
    const QList<PrintedLine> plain = itemLines(l, text, QString(), 5, 7);
    ASSERT_EQ(fit.lines.size(), plain.size());
    for (qsizetype i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(fit.lines.at(i).text, plain.at(i).text);
        EXPECT_EQ(fit.lines.at(i).yTenthMm, plain.at(i).yTenthMm);
        EXPECT_EQ(fit.lines.at(i).fontSizePt, plain.at(i).fontSizePt);
    }
}

TEST_F(PrintFixture, AValueTooLongForItsBoxIsCutAtTheBoxAndReported)
{
    addItem({"zdRemark", 300, 300});
    db.exec("update ckControl set CtlW=100, CtlH=50, CtlCName='备注' where CtlName='ZDREMARK'");
    RecordingDevice device;
    FakeBill bill;
    bill.text("zdRemark", QStringLiteral("请于到期日前备足票款逾期将退票处理"));
    ASSERT_TRUE(engine.PrintPrepare(device, request()));
    engine.PrinterTransBegin(device, 1);
    engine.SendCheckToPrinter(device, job(), bill);
    engine.PrinterTransEnd(device);
    EXPECT_EQ(device.textStrings(), QStringList{QStringLiteral("请于到期")});
    const QList<PrintMessage> messages = engine.takeMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).text, QStringLiteral("备注放不下：打印框内最多能打印4个字"));
    // The print asked the printer for the templates' grid.
    EXPECT_EQ(device.requestedResolution, TemplateDpi);

    // The bill window asks the same before printing (measured in the
    // printer's real fonts, not the recorder's model).
    const FitCheck check = engine.checkFit(TemplateId, "zdRemark", QStringLiteral("请于到期日前备足票款逾期将退票处理"));
    EXPECT_FALSE(check.fits);
    EXPECT_GT(check.charsThatFit, 0);
    EXPECT_EQ(check.message(), QStringLiteral("备注放不下：打印框内最多能打印%1个字").arg(check.charsThatFit));
    EXPECT_TRUE(engine.checkFit(TemplateId, "zdRemark", QStringLiteral("请于")).fits);
}

TEST(ResolutionChoice, TheTemplatesGridOrTheNearestFinerOne)
{
    auto parse = [](const QStringList &names) {
        QList<ResolutionChoice> out;
        for (const QString &n : names)
            out << parseResolutionChoice(n);
        return out;
    };
    EXPECT_EQ(parseResolutionChoice("360x180dpi"), (ResolutionChoice{"360x180dpi", 360, 180}));
    EXPECT_EQ(parseResolutionChoice("180dpi"), (ResolutionChoice{"180dpi", 180, 180}));
    EXPECT_EQ(parseResolutionChoice("Draft").x, 0);
    struct Case {
        QStringList choices;
        QString expected;
    };
    const std::vector<Case> cases = {
        {{"60dpi", "120x60dpi", "180dpi", "360x180dpi", "360dpi"}, "180dpi"}, // the 24-pin driver
        {{"60dpi", "120x60dpi", "360x180dpi", "360dpi"}, "360x180dpi"},
        {{"300dpi", "600dpi"}, "300dpi"},
        {{"60dpi", "120x60dpi"}, "120x60dpi"},
        {{"Draft", "High"}, ""},
        {{}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nearestResolution(parse(c.choices), 180).name, c.expected) << c.choices.join(' ').toStdString();
}

} // namespace
