#include "PrinterFixture.h"

#include "ui/printer/PrintOffset.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

class PrintOffsetWindow : public PrinterFixture {
protected:
    // Opens the window on a template as the menu does (create, then show).
    TfrmPrintOffset &open(int templateId)
    {
        window = std::make_unique<TfrmPrintOffset>(nullptr, services, templateId);
        window->show();
        return *window;
    }
    template <class T>
    T *control(const char *name)
    {
        T *w = window->findChild<T *>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString fieldText(const char *name) { return control<QSpinBox>(name)->text(); }

    std::unique_ptr<TfrmPrintOffset> window;
};

TEST_F(PrintOffsetWindow, ArrowsMoveByOneMillimetreAndStoreAtOnce)
{
    addTemplate(41, "甲行", -160, 0);
    TfrmPrintOffset &w = open(41);
    EXPECT_EQ(control<QLabel>("lbTypeName")->text(), "当前调整：支票（甲行）");
    EXPECT_EQ(control<QLabel>("lbMoveX")->text(), "=1.6厘米");

    // A changed screen width goes along with the next quiet save.
    control<QSpinBox>("edtTWidth")->setValue(1000);
    w.UpDown1Click(+1);
    EXPECT_EQ(fieldText("XMove"), "-150");
    EXPECT_EQ(control<QLabel>("lbMoveX")->text(), "=1.5厘米");
    EXPECT_EQ(column(41, "XMove"), "-150");
    EXPECT_EQ(column(41, "TWidth"), "1000");
    EXPECT_EQ(w.windowTitle(), "票据整体属性修改成功！");

    w.UpDown2Click(-1); // up: the print moves up
    EXPECT_EQ(column(41, "YMove"), "-10");

    // The feed direction alone is stored only with the next save.
    control<QRadioButton>("rdHX")->setChecked(true);
    EXPECT_EQ(column(41, "HVPrint"), "0");
    w.btSaveMoveClick();
    EXPECT_EQ(column(41, "HVPrint"), "1");
    EXPECT_EQ(prompts.lastMessage(), "票据整体属性修改成功！");
    EXPECT_EQ(w.windowTitle(), "当前调整：支票（甲行）");
}

TEST_F(PrintOffsetWindow, HiddenTemplateOpensTheFirstEnabledOne)
{
    addTemplate(51, "乙行", 30, 0);
    addTemplate(52, "甲行", 0, 0, "停用隐藏");
    TfrmPrintOffset &w = open(52);
    EXPECT_EQ(prompts.messages(), QStringList{"没有找到编号为52的票据，请查看是否存在或被隐藏。"});
    EXPECT_EQ(w.templateId(), 51);
    EXPECT_EQ(fieldText("XMove"), "30");
    EXPECT_EQ(w.windowTitle(), "支票（乙行）-51");
    w.lbHaveALookClick(false); // no picture in this run folder: nothing opens
    EXPECT_EQ(prompts.shown.size(), 1);
}

TEST_F(PrintOffsetWindow, PaperSizeKeepsTallBillsAndFillsEmptyOnes)
{
    addTemplate(61, "高行", 0, 0, "启用", 2400, 3150);
    addTemplate(62, "空行", 0, 0, "启用", QVariant(), QVariant());
    TfrmPrintOffset &w = open(61);
    EXPECT_EQ(fieldText("edtPHeight"), "3150");
    EXPECT_EQ(control<QLabel>("lbHeight")->text(), "=31.5厘米");
    w.btSaveMoveClick();
    EXPECT_EQ(column(61, "PHeight"), "3150"); // not cut down to 30 cm

    // A template without a paper size shows empty fields; a save stores the minimum.
    QListWidget *list = control<QListWidget>("listCheckTypeName");
    list->setCurrentRow(list->row(list->findItems("支票（空行）", Qt::MatchExactly).first()));
    w.listCheckTypeNameClick();
    EXPECT_EQ(fieldText("edtPWidth"), "");
    w.saveQuietly();
    EXPECT_EQ(column(62, "PWidth"), "300");
    EXPECT_EQ(column(62, "PHeight"), "200");
}

TEST_F(PrintOffsetWindow, WithoutTemplatesArrowsAndSaveAskForOne)
{
    TfrmPrintOffset &w = open(0);
    w.UpDown1Click(+1);
    w.btSaveMoveClick();
    EXPECT_EQ(prompts.messages(), (QStringList{"请在左侧选择要设置的快递单据！", "请选择要设置的票据类型！"}));
}

TEST_F(PrintOffsetWindow, DesignButtonHandsTheTemplateOverAndCloses)
{
    addTemplate(71, "甲行", 0, 0);
    TfrmPrintOffset &w = open(71);
    services.currentTemplateId = 0;
    w.btPrintItemSetClick();
    EXPECT_TRUE(w.designRequested());
    EXPECT_EQ(services.currentTemplateId, 71);
    EXPECT_FALSE(w.isVisible());
}

} // namespace
