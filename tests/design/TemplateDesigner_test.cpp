// The designer: where items are drawn and dropped, the batch operations, the
// paper size, undo, and that it draws what the print engine prints.

#include "DesignFixture.h"

#include "print/PrintEngine.h"
#include "base/PrinterDevice.h"
#include "ui/templates/TemplateDesigner.h"
#include "base/Functions.h"

#include <QComboBox>
#include <QUndoStack>

namespace {

class Designer : public DesignFixture {
protected:
    TfmTemplateDesigner &open(int templateId = Cheque)
    {
        window = std::make_unique<TfmTemplateDesigner>(nullptr, services);
        window->setCheckTypeID(templateId);
        window->setScreenDpi(96);
        window->show();
        return *window;
    }
    std::unique_ptr<TfmTemplateDesigner> window;
};

TEST(DesignGeometry, PixelsAndTenthsOfAMillimetreRoundHalvesToEven)
{
    struct Case {
        double tenths;
        double ppi;
        int px;
    };
    // 300 tenths at 96 dpi are 113.39 px; 127 tenths at 100 dpi exactly 50 px.
    for (const Case &c : {Case{300, 96, 113}, Case{127, 100, 50}, Case{381, 96, 144}, Case{300, 144, 170}})
        EXPECT_EQ(tenthMmToScreen(c.tenths, c.ppi), c.px) << c.tenths << " at " << c.ppi;
    struct Back {
        double px;
        double ppi;
        int tenths;
    };
    // 113 px at 96 dpi are 298.98 tenths; 1 px at 508 dpi exactly 0.5 -> 0, 3 px 1.5 -> 2.
    for (const Back &b : {Back{113, 96, 299}, Back{1, 508, 0}, Back{3, 508, 2}, Back{50, 100, 127}})
        EXPECT_EQ(screenToTenthMm(b.px, b.ppi), b.tenths) << b.px << " at " << b.ppi;
}

TEST_F(Designer, DrawsAt113PixelsAndStores299WhenDroppedThere)
{
    setColumn("ZDYT", "CtlX", 300);
    TfmTemplateDesigner &d = open();
    EXPECT_EQ(d.itemPagePx("ZDYT").x(), 113);
    // The view itself puts the item there (page's left edge at scene 0).
    d.selectItem("ZDYT");
    EXPECT_EQ(d.selectedNames(), QStringList{"ZDYT"});
    d.dropItemAt("ZDYT", QPoint(113, d.itemPagePx("ZDYT").y()));
    EXPECT_EQ(column("ZDYT", "CtlX"), "299");
    // Zoom changes pixels, never the stored tenths.
    d.setZoom(150);
    EXPECT_EQ(d.itemPagePx("ZDYT").x(), tenthMmToScreen(299, 144));
    EXPECT_EQ(column("ZDYT", "CtlX"), "299");
}

TEST_F(Designer, BatchAlignSpreadAndSizeStoreEveryItem)
{
    setColumn("ZDYT", "CtlX", 120);
    setColumn("ZDINCOMP", "CtlX", 300);
    setColumn("ZDREMARK", "CtlX", 95);
    TfmTemplateDesigner &d = open();
    d.setMultiMode(true);
    for (const char *n : {"ZDYT", "ZDINCOMP", "ZDREMARK"})
        d.selectItem(n, true);
    d.batchAlign("最左对齐");
    for (const char *n : {"ZDYT", "ZDINCOMP", "ZDREMARK"})
        EXPECT_EQ(column(n, "CtlX"), "95") << n;
    EXPECT_EQ(d.statusText(4), "3批量修改最左对齐成功！");

    d.selectItem("ZDOUTCOMP", true);
    setColumn("ZDYT", "CtlX", 200);
    d.batchSpread(true, 40);
    EXPECT_EQ(column("ZDINCOMP", "CtlX"), "240");
    EXPECT_EQ(column("ZDREMARK", "CtlX"), "280");
    EXPECT_EQ(column("ZDOUTCOMP", "CtlX"), "320");
    EXPECT_EQ(d.statusText(4), "3个等宽分布修改成功！");

    // "-宽" leaves an item no wider than the step alone and says so.
    setColumn("ZDYT", "CtlW", 5);
    setColumn("ZDINCOMP", "CtlW", 100);
    d.setStep(5);
    d.batchAlign("-宽");
    EXPECT_EQ(column("ZDYT", "CtlW"), "5");
    EXPECT_EQ(column("ZDINCOMP", "CtlW"), "95");
    EXPECT_TRUE(d.statusText(4).contains("的CtlW更新失败！")) << d.statusText(4);

    // Moving by the step: one statement per item.
    const int before = column("ZDOUTCOMP", "CtlY").toInt();
    d.moveSelected(0, 1);
    EXPECT_EQ(column("ZDOUTCOMP", "CtlY").toInt(), before + 5);
}

TEST_F(Designer, PaperSizeUpToThirtyByThirtyTwoCentimetres)
{
    TfmTemplateDesigner &d = open();
    auto paper = [this] {
        return db().scalarText("select PWidth || 'x' || PHeight from CKTypeTable where CheckTypeID=1");
    };
    d.savePaper("30.10", "12.70");
    EXPECT_EQ(prompts.lastMessage(), "失败，票据最宽不能大于30厘米。");
    EXPECT_EQ(paper(), "2300x800");
    d.savePaper("23.00", "32.10");
    EXPECT_EQ(prompts.lastMessage(), "失败，票据最高不能大于32厘米。");
    d.savePaper("30.00", "32.00");
    EXPECT_EQ(prompts.lastMessage(), "底图实际长和宽保存成功！");
    EXPECT_EQ(paper(), "3000x3200");
    EXPECT_EQ(d.statusText(1), "支票[300,320]");
    d.undoStack()->undo();
    EXPECT_EQ(paper(), "2300x800");
}

TEST_F(Designer, UndoAfterNudgesAndAFontChangeRestoresTheRow)
{
    TfmTemplateDesigner &d = open();
    const QVariantHash stored = TemplateRepository(db()).itemRow(Cheque, "ZDYT");
    d.selectItem("ZDYT");
    for (int i = 0; i < 5; ++i)
        d.moveSelected(1, 0);
    d.batchFontSize(18);
    EXPECT_EQ(d.undoStack()->count(), 2); // five nudges are one step
    EXPECT_NE(TemplateRepository(db()).itemRow(Cheque, "ZDYT"), stored);
    d.undoStack()->undo();
    d.undoStack()->undo();
    EXPECT_EQ(TemplateRepository(db()).itemRow(Cheque, "ZDYT"), stored);
    d.undoStack()->redo();
    EXPECT_EQ(column("ZDYT", "CtlX").toInt(), stored.value("CtlX").toInt() + 25);
}

// What the designer shows is where the printer prints: every label of an
// item, converted to dots at 180 dpi, lands on a text out of the engine on
// the recording device (which adds its two average character widths).
TEST_F(Designer, DrawsEveryItemWhereTheEnginePrintsIt)
{
    setColumn("ZDREMARK", "BreakNum", "4");
    setColumn("ZDREMARK", "BreakFontSize", 9);
    setColumn("ZDREMARK", "CtlLH", 45);
    setColumn("ZDREMARK", "CtlW", 100); // three characters of 9 pt a line
    setColumn("ZDREMARK", "CtlH", 120);
    setColumn("ZDOUTBANKACCT", "FitParam", "38");
    setColumn("ZDOUTCOMP", "Bold", 1);
    setColumn("ZDYT", "FitParam", "0"); // no pitch: one run of text
    TfmTemplateDesigner &d = open();
    PrintEngine engine(db());
    for (const char *item : {"ZDINCOMP", "ZDREMARK", "ZDOUTBANKACCT", "ZDOUTCOMP", "ZDYT"}) {
        const QList<TfmTemplateDesigner::DrawnLabel> labels = d.drawnLabels(item);
        ASSERT_FALSE(labels.isEmpty()) << item;
        QString sample = db().scalarText("select CtlData from NameDict where CheckTypeName='支票' and CtlName=:n",
                                         {{"n", QString::fromLatin1(item)}});
        RecordingDevice device;
        device.beginDocument();
        ASSERT_TRUE(engine.printTemplateItem(device, Cheque, 0, 0, "##", sample, item));
        device.endDocument();
        ASSERT_EQ(device.texts.size(), labels.size()) << item;
        for (int i = 0; i < labels.size(); ++i) {
            const auto &out = device.texts.at(i);
            const auto &label = labels.at(i);
            EXPECT_EQ(label.text, out.text) << item;
            EXPECT_EQ(tenthMmToDots(label.posTenthMm.x(), 180) + 2 * device.fixedAverageCharWidth, out.x) << item << i;
            EXPECT_EQ(tenthMmToDots(label.posTenthMm.y(), 180), out.y) << item << i;
            EXPECT_EQ(label.font.pointSize(), out.font.pointSize) << item;
            EXPECT_EQ(label.font.bold(), out.font.bold) << item;
            EXPECT_EQ(label.font.family(), qFontFor(out.font).family()) << item;
        }
    }
    EXPECT_EQ(d.drawnLabels("ZDREMARK").size(), 2); // "三月份货款" broken where its 10 mm box ends
    EXPECT_GT(d.drawnLabels("ZDOUTBANKACCT").size(), 10); // one label per digit
}

TEST_F(Designer, BoxesNeverSetTakeTheEntryBoxOnOpening)
{
    setColumn("ZDYT", "CtlW", 0);
    setColumn("ZDYT", "SrcW", 96);
    setColumn("ZDINCOMP", "CtlW", 777);
    open();
    EXPECT_EQ(column("ZDYT", "CtlW"), "254"); // 96 px at 96 dpi are 25.4 mm
    EXPECT_EQ(column("ZDINCOMP", "CtlW"), "777");
}

} // namespace

namespace {

TEST_F(Designer, LabelPatternSelectsThePrintedItemsItMatches)
{
    TfmTemplateDesigner &d = open();
    auto *group = d.findChild<QComboBox *>("cbSelGroup");
    ASSERT_NE(group, nullptr);
    // "出票*" matches the drawer's items and the date in capitals that print.
    group->setEditText("出票*");
    emit group->textActivated("出票*");
    const QStringList picked = d.selectedNames();
    EXPECT_TRUE(picked.contains("ZDOUTCOMP")) << picked.join(",");
    EXPECT_TRUE(picked.contains("ZDNIAN")) << picked.join(",");
    EXPECT_FALSE(picked.contains("ZDNIANYUERI")); // not printed: not drawn, not selected
    EXPECT_FALSE(picked.contains("ZDINCOMP"));
}

} // namespace
