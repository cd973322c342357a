/*
 * Tests the engine's pure helpers first: converting tenth-millimetres to dots, reading colour
 * numbers, breaking text by width, and placing text lines. It then drives PrintEngine on a
 * RecordingDevice, which records texts with page, position and font, along with document ends,
 * page counts, copies, aborts and a call log. A run calls PrintPrepare, then PrinterTransBegin,
 * then SendCheckToPrinter for each bill with NewCheckPage between bills, and finally
 * PrinterTransEnd. Layout rows come from addItem, values from a FakeBill, and engine messages from
 * takeMessages; prompts.shown staying empty checks that errors arrive as messages.
 */
#include "PrintFixture.h"

#include "templates/ConfigStore.h"

#include <QColor>
#include <QFile>

namespace {

// Shorthand for the 180 dpi used throughout these tests.
int dots(double tenthMm) { return tenthMmToDots(tenthMm, 180); }

// ---- Pure pieces ---------------------------------------------------------------

TEST(PrintConversion, ThreeRoundingsHalvesToEven)
{
    struct Case {
        double tenthMm;
        int dpi;
        int expected;
    };
    // Exact values are 505 → 357.9 → 358, 320 → 226.8 → 227, 370 → 262.2 → 262, -15 → -10.6 → -11,
    // 12 at 360 dpi → 17.0 → 17, and 2540 at 600 dpi → 6000 exactly.
    const std::vector<Case> cases = {
        {12, 180, 8},     // a single rounding of 180 × 12 / 254 would give 9
        {505, 180, 358},
        {320, 180, 227},
        {370, 180, 262},
        {0, 180, 0},
        {-15, 180, -11},
        {12, 360, 17},
        {2540, 600, 6000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tenthMmToDots(c.tenthMm, c.dpi), c.expected) << c.tenthMm << " at " << c.dpi;
}

TEST(PrintConversion, ColoursAreBlueGreenRedNumbers)
{
    struct Case {
        QString text;
        QColor expected;
    };
    // 16711680 is 0xFF0000, which gives blue, and 32768 is 0x008000, which gives green 128. Empty
    // text, non-numeric text and the negative system value all fall back to black.
    const std::vector<Case> cases = {
        {"255", QColor(255, 0, 0)},
        {"16711680", QColor(0, 0, 255)},
        {"32768", QColor(0, 128, 0)},
        {"", Qt::black},
        {"红色", Qt::black},
        {"-2147483640", Qt::black}, // system window-text colour
    };
    for (const Case &c : cases)
        EXPECT_EQ(printColorFromText(c.text), c.expected) << c.text.toStdString();
}

TEST(BreakTextByWidth, CountsChineseAsTwoBytes)
{
    const QString twentyFive = QString(25, QChar(0x5B57)); // 字 × 25
    struct Case {
        QString text;
        int width;
        QStringList lines;
    };
    // The limit is width × 2 bytes, with a Chinese character counting two. At width 3, "ab中文" uses
    // 6 bytes, so 字 starts the next line. At width 2, eight letters split into 4 + 4. Width 0
    // leaves the text whole, and empty text gives no lines.
    const std::vector<Case> cases = {
        {twentyFive, 10, {QString(10, QChar(0x5B57)), QString(10, QChar(0x5B57)), QString(5, QChar(0x5B57))}},
        {"ab中文字", 3, {"ab中文", "字"}},
        {"a中文", 1, {"a中", "文"}},           // a Chinese character straddling the limit goes along
        {"abcdefgh", 2, {"abcd", "efgh"}},
        {"abc", 5, {"abc"}},
        {"", 3, {}},
        {"ab中文字", 0, {"ab中文字"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(breakTextByWidth(c.text, c.width), c.lines) << c.text.toStdString() << " / " << c.width;
}

TEST(PrintTextOut, DeviceYOfLineIsClampedButSpacedIsNot)
{
    RecordingDevice device;
    device.beginDocument();
    // Both calls ask for y = -30 tenth-millimetres. The plain line's device y is raised to -3,
    // while the spaced text keeps dots(-30).
    printTextLine(device, 0, -30, "A", 0, 0, 0, 12, "", "");
    printTextSpaced(device, 0, -30, "B", 0, 0, 0, "10", 12, "", "");
    ASSERT_EQ(device.texts.size(), 2);
    EXPECT_EQ(device.texts[0].y, -3);
    EXPECT_EQ(device.texts[1].y, dots(-30));
    EXPECT_EQ(device.texts[0].font.family, "宋体"); // an empty name means 宋体
}

// ---- The engine on the recording device -------------------------------------------

TEST_F(PrintFixture, WorkedExampleLandsWhereTheConversionSays)
{
    // The move turns the item at 520, 300 into 505, 320, which is 358, 227 in dots.
    db.exec("update CKTypeTable set XMove=-15, YMove=20");
    addItem({"zdJEXX", 520, 300});
    addItem({"zdRemark", 520, 300});
    FakeBill bill;
    bill.text("zdJEXX", "1,234.50");
    bill.text("zdRemark", "第一行\r\n第二行");

    RecordingDevice device;
    printOne(device, bill);

    ASSERT_EQ(device.texts.size(), 3);
    EXPECT_EQ(device.texts[0].text, "1,234.50");
    // 380 is 358 plus the 22-dot lead this device adds before a line, as in the pitch and money
    // tests.
    EXPECT_EQ(device.texts[0].x, 380);
    EXPECT_EQ(device.texts[0].y, 227);
    EXPECT_EQ(device.texts[0].font.pointSize, 12);
    EXPECT_EQ(device.texts[1].text, "第一行");
    EXPECT_EQ(device.texts[1].y, 227);
    // CR LF splits the remark. Its second line sits at 370 tenth-millimetres, which is 262 dots,
    // so the line step is 50.
    EXPECT_EQ(device.texts[2].text, "第二行");
    EXPECT_EQ(device.texts[2].x, 380);
    EXPECT_EQ(device.texts[2].y, 262);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(PrintFixture, TopOffsetIsSubtractedFromEveryY)
{
    addItem({"zdJEXX", 520, 320});
    FakeBill bill;
    bill.text("zdJEXX", "8.00");
    RecordingDevice device;
    // The device reports a top offset of 25 dots, and the engine subtracts it from every y it
    // sends.
    device.fixedTopOffset = 25;
    printOne(device, bill);
    ASSERT_EQ(device.texts.size(), 1);
    EXPECT_EQ(device.texts[0].y, 227 - 25);
}

TEST_F(PrintFixture, WrappedLinesUseBreakFontSizeOfAtLeastSix)
{
    // 25 characters at break width 10 wrap into lines of 10, 10 and 5, spaced 60 apart at 200, 260
    // and 320. The requested break size of 4 is raised to 6.
    addItem({.name = "zdYT", .ctlX = 100, .ctlY = 200, .fontSize = 12, .breakNum = "10",
             .breakFontSize = 4, .lineHeight = 60});
    addItem({.name = "zdRemark", .ctlX = 100, .ctlY = 600, .fontSize = 12, .breakNum = "10",
             .breakFontSize = 4});
    FakeBill bill;
    bill.text("zdYT", QString(25, QChar(0x5B57)));
    bill.text("zdRemark", "短文");

    RecordingDevice device;
    printOne(device, bill);

    ASSERT_EQ(device.texts.size(), 4);
    const int lengths[] = {10, 10, 5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(device.texts[i].text.size(), lengths[i]);
        EXPECT_EQ(device.texts[i].y, dots(200 + i * 60));
        EXPECT_EQ(device.texts[i].font.pointSize, 6);
    }
    EXPECT_EQ(device.texts[3].text, "短文");
    EXPECT_EQ(device.texts[3].font.pointSize, 12); // a single line keeps the item's size
}

TEST_F(PrintFixture, EmptyLinesTakeNoLinePositionButBlankLinesDo)
{
    addItem({"zdRemark", 100, 100});
    addItem({"zdDef1", 100, 1000});
    FakeBill bill;
    // In zdRemark the empty middle line is dropped, so 乙 takes the second slot at 100 + 50. In
    // zdDef1 the spaces keep the line, so 乙 takes the third slot at 1000 + 100.
    bill.text("zdRemark", "甲\n\n乙");
    bill.text("zdDef1", "甲\n  \n乙");
    RecordingDevice device;
    printOne(device, bill);

    ASSERT_EQ(device.texts.size(), 4);
    EXPECT_EQ(device.texts[1].y, dots(150));  // the empty line left no gap
    EXPECT_EQ(device.texts[3].y, dots(1100)); // the blank line kept its place
}

TEST_F(PrintFixture, PitchSpacesCharactersAndABadPitchFailsOnlyItsItem)
{
    // A numeric fitParam is a pitch in tenth-millimetres: each digit is its own text out, at 500,
    // 540, 580 and 620.
    addItem({.name = "zdPostCode", .ctlX = 500, .ctlY = 100, .fitParam = "40"});
    addItem({.name = "zdJEXX", .ctlX = 500, .ctlY = 300, .fitParam = "abc"});
    addItem({"zdInComp", 500, 500});
    FakeBill bill;
    bill.text("zdPostCode", "1234");
    bill.text("zdJEXX", "1,234.50");
    bill.text("zdInComp", "某某公司");

    RecordingDevice device;
    printOne(device, bill);

    // "abc" is not a pitch, so zdJEXX prints nothing, while zdInComp after it still prints.
    ASSERT_EQ(device.textStrings(), QStringList({"1", "2", "3", "4", "某某公司"}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(device.texts[i].x, dots(500 + 40 * i) + 22);
    const QList<PrintMessage> messages = engine.takeMessages();
    ASSERT_EQ(messages.size(), 1);
    // The failing item's name appears upper-cased in an error message, not in a prompt, and the
    // document still ends once.
    EXPECT_EQ(messages[0].text, "打印ZDJEXX出现错误！");
    EXPECT_EQ(messages[0].caption, "错误");
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(device.documentsEnded, 1);
}

TEST_F(PrintFixture, AverageWidthIsTheCanvasFontsForLinesAndTheItemsForSpacedText)
{
    addItem({.name = "zdA", .ctlX = 0, .ctlY = 100, .fontSize = 12});
    addItem({.name = "zdB", .ctlX = 0, .ctlY = 200, .fontSize = 10});
    addItem({.name = "zdC", .ctlX = 0, .ctlY = 300, .fontSize = 14, .fitParam = "20"});
    FakeBill bill;
    bill.text("zdA", "A");
    bill.text("zdB", "B");
    bill.text("zdC", "C");

    RecordingDevice device;
    // The average width returns the point size, so each x of 2 × size shows which font was in
    // force when the lead was measured.
    device.averageCharWidthOf = [](const DeviceFont &f) { return f.pointSize; };
    engine.PrintPrepare(device, request());
    engine.PrinterTransBegin(device, 0);
    // zdB is measured with the 12 pt font zdA left behind. Page two repeats 9 pt for zdA, so each
    // bill starts again from the canvas default.
    for (int page = 0; page < 2; ++page) {
        if (page)
            engine.NewCheckPage(device);
        engine.SendCheckToPrinter(device, job(), bill);
    }
    engine.PrinterTransEnd(device);

    ASSERT_EQ(device.texts.size(), 6);
    for (int page = 0; page < 2; ++page) {
        EXPECT_EQ(device.texts[3 * page + 0].x, 2 * 9);  // canvas default font, 9 pt
        EXPECT_EQ(device.texts[3 * page + 1].x, 2 * 12); // the font zdA left behind
        EXPECT_EQ(device.texts[3 * page + 2].x, 2 * 14); // its own font
    }
}

TEST_F(PrintFixture, MoneyCodeSitsInItsDigitCell)
{
    addItem({"zdWY", 700, 100});
    addItem({"zdQY", 800, 100});
    // The 36 tenth-millimetres from zdQY to zdBY make one digit cell, so "USD" moves left by 36 -
    // 4 = 32.
    addItem({"zdBY", 836, 100});
    struct Case {
        QString code;
        int expectedCtlX;
    };
    const std::vector<Case> cases = {
        {"￥", 690},       // double-byte sign: 1 mm left
        {"USD", 700 - 32}, // one cell width less 0.4 mm left
        {"HK", 704},       // two ASCII characters: 0.4 mm right
        {"$", 700},
    };
    for (const Case &c : cases) {
        FakeBill bill;
        bill.text("zdWY", c.code);
        bill.text("zdQY", "1");
        RecordingDevice device;
        engine.PrintPrepare(device, request());
        engine.PrinterTransBegin(device, 1);
        // The code is passed to the job as well as the control, and only the zdWY text moves; the
        // digit in zdQY keeps its place.
        engine.SendCheckToPrinter(device, job(c.code), bill);
        engine.PrinterTransEnd(device);
        ASSERT_EQ(device.texts.size(), 2) << c.code.toStdString();
        EXPECT_EQ(device.texts[0].x, dots(c.expectedCtlX) + 22) << c.code.toStdString();
        EXPECT_EQ(device.texts[1].x, dots(800) + 22) << "a digit is not the code";
    }
}

TEST_F(PrintFixture, HiddenUntickedPictureAndUnplacedItemsPrintNothing)
{
    addItem({"zdInComp", 100, 100});
    addItem({"zdHidden", 100, 200});
    addItem({"DEFCHECK0", 100, 300}, "CHECKBOX");
    addItem({"DEFCHECK1", 100, 400}, "CHECKBOX");
    addItem({"zdLogo", 100, 500}, "IMAGE");
    addItem({"zdSpaces", 100, 600});
    // ZDNOLAYOUT has a dictionary row but no layout. ZDNOTPRINTED has a layout but PrintItem 0.
    db.exec("insert into NameDict (CheckTypeName, CtlName, CtlType, PrintItem, ShowOrd) "
            "values ('支票', 'ZDNOLAYOUT', 'TEXT', 1, 99), ('支票', 'ZDNOTPRINTED', '', 0, 100)");
    addLayout({"zdNotPrinted", 100, 700});
    FakeBill bill;
    bill.text("zdInComp", "某某公司");
    bill.text("zdHidden", "看不见", false);
    bill.box("DEFCHECK0", false);
    bill.box("DEFCHECK1", true);
    bill.text("zdLogo", "图");
    bill.text("zdSpaces", "   ");
    bill.text("zdNoLayout", "无位置");
    bill.text("zdNotPrinted", "不打印");

    RecordingDevice device;
    printOne(device, bill);

    // Only the visible text and the ticked box's mark print. The box is placed at its own y of
    // 400. The hidden text, unticked box, image, all-space text and both unplaced items print
    // nothing.
    EXPECT_EQ(device.textStrings(), QStringList({"某某公司", "√"}));
    EXPECT_EQ(device.texts[1].y, dots(400));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(PrintFixture, ControlsThatCannotGiveAValueAreNotedOrReported)
{
    // This engine gets a ConfigStore over the run folder, which is where the Debug.ini read below
    // lives.
    ConfigStore config(db, run.runPath());
    PrintEngine logged(db, &config);
    FakeBill bill;
    BillControl grid;
    grid.kind = BillControl::Kind::Unsupported;
    grid.className = "TDBGrid";
    bill.controls.insert("ZDGRID", grid);

    // A missing control is only noted in Debug.ini. An unsupported one gives a single message
    // naming its class. A null bill returns an empty value and adds no message, so only one
    // message is expected.
    EXPECT_EQ(logged.getControlValue(&bill, "zdMissing"), "");
    EXPECT_EQ(logged.getControlValue(&bill, "zdGrid"), "");
    EXPECT_EQ(logged.getControlValue(nullptr, "zdGrid"), "");

    QFile debugIni(run.path("Debug.ini"));
    ASSERT_TRUE(debugIni.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(debugIni.readAll()).contains("zdMissing=nil  not found."));
    const QList<PrintMessage> messages = logged.takeMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.contains("TDBGrid"));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(PrintFixture, ChequeOutBankItemsFollowTheirOptions)
{
    addItem({"zdOutBank", 100, 100});
    addItem({"zdOutBankAcct", 100, 200});
    FakeBill bill;
    bill.text("zdOutBank", "某银行");
    bill.text("zdOutBankAcct", "6222");
    bill.box("cfgPrintOutBank", true);
    bill.box("cfgPrintOutBankAcct", false);

    BillPrintJob cheque = job();
    // With outBankByOptions set, the cfgPrintOutBank and cfgPrintOutBankAcct boxes decide whether
    // each item prints.
    cheque.outBankByOptions = true;
    RecordingDevice device;
    engine.PrintPrepare(device, request());
    engine.PrinterTransBegin(device, 1);
    engine.SendCheckToPrinter(device, cheque, bill);
    engine.PrinterTransEnd(device);
    EXPECT_EQ(device.textStrings(), QStringList({"某银行"}));

    RecordingDevice other; // other kinds print every item
    printOne(other, bill);
    EXPECT_EQ(other.textStrings(), QStringList({"某银行", "6222"}));
}

TEST_F(PrintFixture, LandscapeExactlyWhenHVPrintIsOne)
{
    struct Case {
        QVariant hvPrint;
        PaperOrientation expected;
    };
    const std::vector<Case> cases = {
        {1, PaperOrientation::Landscape},
        {"1", PaperOrientation::Landscape},
        {0, PaperOrientation::Portrait},
        {2, PaperOrientation::Portrait},
        {QVariant(), PaperOrientation::Portrait},
        {"横向", PaperOrientation::Portrait},
    };
    for (const Case &c : cases) {
        // Only integer 1 or the string "1" gives landscape; 2, null and other text give portrait.
        db.exec("update CKTypeTable set HVPrint=:hv", {{"hv", c.hvPrint}});
        RecordingDevice device;
        // The device starts in the opposite orientation, so the check proves PrintPrepare set it.
        device.setOrientation(c.expected == PaperOrientation::Landscape ? PaperOrientation::Portrait
                                                                        : PaperOrientation::Landscape);
        EXPECT_TRUE(engine.PrintPrepare(device, request()));
        EXPECT_EQ(device.orientation(), c.expected) << c.hvPrint.toString().toStdString();
        // Aborting ends the prepared run before the next case starts.
        engine.AbortPrint(device);
    }
}

TEST_F(PrintFixture, RefusedOrFailedPreparationPrintsNothing)
{
    addItem({"zdInComp", 100, 100});
    FakeBill bill;
    bill.text("zdInComp", "某某公司");

    struct Case {
        const char *what;
        std::function<void(PrintPrepareRequest &, RecordingDevice &)> setUp;
        QStringList messages;
        bool aborted;
    };
    const QString missingRow = QStringLiteral("Err:\"\"没有进行初始化，无法取得整体打印偏移量！");
    const std::vector<Case> cases = {
        {"no template chosen",
         [](PrintPrepareRequest &r, RecordingDevice &) {
             r.templateChosen = false;
             r.noTemplateMessage = "请选择快递单的类型!";
         },
         {"请选择快递单的类型!"}, false},
        {"no printer", [](PrintPrepareRequest &r, RecordingDevice &) { r.printersInstalled = false; },
         {"你需要安装打印机才能打印！"}, false},
        {"template row missing", [](PrintPrepareRequest &r, RecordingDevice &) { r.templateId = 99; },
         {missingRow}, false},
        {"set-up cancelled",
         [](PrintPrepareRequest &r, RecordingDevice &) {
             r.popPrinterSetup = true;
             r.printerSetup = [] { return PrinterSetupResult::Cancelled; };
         },
         {}, false},
        {"orientation refused",
         [](PrintPrepareRequest &, RecordingDevice &d) { d.failOn << "orientation"; },
         {"打印出错，请检查打印机是否可用！"}, true},
        {"set-up dialog raises",
         [](PrintPrepareRequest &r, RecordingDevice &) {
             r.popPrinterSetup = true;
             r.printerSetup = []() -> PrinterSetupResult { throw PrinterError("gone"); };
         },
         {"打印出错，请检查打印机是否可用！"}, true},
    };
    for (const Case &c : cases) {
        // Messages from the previous case are cleared first.
        engine.takeMessages();
        PrintPrepareRequest r = request();
        RecordingDevice device;
        c.setUp(r, device);
        EXPECT_FALSE(engine.PrintPrepare(device, r)) << c.what;
        // Even after a refused preparation the rest of the run is called, and none of it may reach
        // the device.
        engine.PrinterTransBegin(device, 1);
        engine.SendCheckToPrinter(device, job(), bill);
        engine.NewCheckPage(device);
        engine.PrinterTransEnd(device);
        EXPECT_EQ(said(), c.messages) << c.what;
        EXPECT_FALSE(device.log.contains("begin")) << c.what;
        EXPECT_TRUE(device.texts.isEmpty()) << c.what;
        // Only failures that arise while talking to the device, such as the refused orientation or
        // the set-up dialog throwing, abort it once; the others never touch it.
        EXPECT_EQ(device.aborts, c.aborted ? 1 : 0) << c.what;
    }
}

TEST_F(PrintFixture, SetUpDialogThatCannotOpenStillPrints)
{
    addItem({"zdInComp", 100, 100});
    FakeBill bill;
    bill.text("zdInComp", "某某公司");
    PrintPrepareRequest r = request();
    r.popPrinterSetup = true;
    // Unlike Cancelled, Failed is reported and printing goes on.
    r.printerSetup = [] { return PrinterSetupResult::Failed; };

    RecordingDevice device;
    EXPECT_TRUE(engine.PrintPrepare(device, r));
    engine.PrinterTransBegin(device, 1);
    engine.SendCheckToPrinter(device, job(), bill);
    engine.PrinterTransEnd(device);
    EXPECT_EQ(said(), QStringList({"打开打印机设置对话框出错，请确认打印机是否可用！"}));
    EXPECT_EQ(device.textStrings(), QStringList({"某某公司"}));
}

TEST_F(PrintFixture, DatabaseErrorReadingTheOffsetIsReported)
{
    // With the table renamed, reading the offset fails and is reported as a database error.
    db.exec("alter table CKTypeTable rename to CKTypeTableGone");
    RecordingDevice device;
    EXPECT_FALSE(engine.PrintPrepare(device, request()));
    EXPECT_EQ(said(), QStringList({"Err:数据库连接错误，无法取得整体打印偏移量！"}));
}

TEST_F(PrintFixture, BatchIsOneDocumentWithAPagePerBill)
{
    addItem({"zdInComp", 100, 100});
    RecordingDevice device;
    ASSERT_TRUE(engine.PrintPrepare(device, request()));
    engine.PrinterTransBegin(device, 0);
    for (int i = 1; i <= 3; ++i) {
        if (i > 1)
            engine.NewCheckPage(device);
        FakeBill bill;
        bill.text("zdInComp", QStringLiteral("公司%1").arg(i));
        engine.SendCheckToPrinter(device, job(), bill);
    }
    engine.PrinterTransEnd(device);

    EXPECT_EQ(device.log.count("begin"), 1);
    EXPECT_EQ(device.documentsEnded, 1);
    // Three bills share one document: one begin, one end, three pages and a single copy.
    EXPECT_EQ(device.pagesInLastDocument, 3);
    EXPECT_EQ(device.lastDocumentCopies, 1);
    ASSERT_EQ(device.texts.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(device.texts[i].page, i + 1);
        EXPECT_EQ(device.texts[i].text, QStringLiteral("公司%1").arg(i + 1));
    }

    // The end cleared the flag: without a new preparation nothing more prints.
    FakeBill late;
    late.text("zdInComp", "迟到");
    engine.SendCheckToPrinter(device, job(), late);
    EXPECT_EQ(device.texts.size(), 3);
}

TEST_F(PrintFixture, RepeatPrintIsOneDocumentWithACopyCount)
{
    addItem({"zdInComp", 100, 100});
    FakeBill bill;
    bill.text("zdInComp", "某某公司");
    RecordingDevice device;
    // The third argument asks for 3 copies of one document with one page.
    printOne(device, bill, 3);
    EXPECT_EQ(device.lastDocumentCopies, 3);
    EXPECT_EQ(device.pagesInLastDocument, 1);
    EXPECT_EQ(device.documentsEnded, 1);

    // The waybill caps the copies.
    engine.PrintPrepare(device, request());
    // 80 copies are asked for with a cap of 50, so the document ends with 50.
    engine.PrinterTransBegin(device, 80, 50);
    engine.PrinterTransEnd(device);
    EXPECT_EQ(device.lastDocumentCopies, 50);
}

TEST_F(PrintFixture, PrinterFailureMidRunAbortsAndStopsTheRun)
{
    addItem({"zdInComp", 100, 100});
    FakeBill bill;
    bill.text("zdInComp", "某某公司");
    RecordingDevice device;
    // The device fails on a new page. The first bill prints, the run aborts once and no document
    // ends, and the second bill adds no text.
    device.failOn << "page";
    ASSERT_TRUE(engine.PrintPrepare(device, request()));
    engine.PrinterTransBegin(device, 0);
    engine.SendCheckToPrinter(device, job(), bill);
    engine.NewCheckPage(device);
    engine.SendCheckToPrinter(device, job(), bill);
    engine.PrinterTransEnd(device);

    EXPECT_EQ(said(), QStringList({"打印出错，请检查打印机是否可用！"}));
    EXPECT_EQ(device.aborts, 1);
    EXPECT_EQ(device.documentsEnded, 0);
    EXPECT_EQ(device.texts.size(), 1);
}

} // namespace
