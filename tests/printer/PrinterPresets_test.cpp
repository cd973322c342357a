/*
 * These tests cover the printer-preset layer. checkApply validates a choice and the direction maps
 * to an HVPrint value. PrinterPresets reads known models from Config.ini and writes the user's
 * model back, and applyToAllTemplates rewrites stored offsets. The tests also drive two windows:
 * TfmLockPrinter, with its printer lock and its use-printer-paper box that PrintEngine honours,
 * and TfrmPrinterParam, which applies a preset to every template. Windows get hooks holding a
 * fixed printer list and a setDefaultPrinter that only records names in selected. The scripted
 * prompter's message list shows which checks ran and in what order.
 */
#include "PrinterFixture.h"

#include "base/IniFile.h"
#include "print/PrintEngine.h"
#include "print/PrinterPresets.h"
#include "ui/printer/LockPrinter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

// An ASSERT here leaves only this helper; the calling test goes on with the failure recorded.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// The model list sits in one section and the per-model values in the lower-case one, as
// default.<model>.<key>. OKI-2 leaves out y and board.
const QByteArray kPresets = "[PrinterWeKnow]\n"
                            "printers=LQ-1,OKI-2\n"
                            "[printerweknow]\n"
                            "default.LQ-1.x=15\n"
                            "default.LQ-1.y=-5\n"
                            "default.LQ-1.d=横向\n"
                            "default.LQ-1.board=左挡板靠左\n"
                            "default.OKI-2.x=0\n"
                            "default.OKI-2.d=纵向\n";

TEST(PrinterApplyCheck, ReportsTheFirstMissingPieceBeforeAnythingChanges)
{
    struct Case {
        QString model, printer, direction, message;
    };
    const std::vector<Case> cases = {
        {"LQ", "PDF", "", "请选择打印方向！"},
        {"LQ", "PDF", "斜向", "非法的打印方向参数！"},
        {" ", "PDF", "纵向", "请输入适配打印机类型名！"},
        {"LQ", "", "横向", "请选择你的票据打印机！"},
        {"LQ", "PDF", "横向", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(checkApply(c.model, c.printer, c.direction).message, c.message) << c.direction.toStdString();
    // The direction becomes the text stored in HVPrint: horizontal gives "1" and vertical gives
    // "0".
    EXPECT_EQ(hvPrintForDirection("横向"), "1");
    EXPECT_EQ(hvPrintForDirection("纵向"), "0");
}

using PrinterPresetStore = PrinterFixture;

TEST_F(PrinterPresetStore, ReadsPresetsAndRemembersTheUsersModel)
{
    writeFile(run.path("Config.ini"), kPresets);
    IniFile ini(run.path("Config.ini"));
    PrinterPresets presets(ini);
    EXPECT_EQ(presets.knownModels(), (QStringList{"LQ-1", "OKI-2"}));
    const PrinterPreset lq = presets.preset("LQ-1");
    EXPECT_EQ(lq.x, "15");
    EXPECT_EQ(lq.y, "-5");
    EXPECT_EQ(lq.direction, "横向");
    EXPECT_EQ(lq.board, "左挡板靠左");
    // Config.ini has no [printeruse] section yet, so the user model comes back with an empty name.
    EXPECT_TRUE(presets.userModel().model.isEmpty());

    ASSERT_TRUE(presets.rememberUse({"我的LQ", "PDF", "120", "-30", "横向", "靠左"}));
    // A second IniFile on the same path shows what actually reached the file. PrinterName is
    // stored under a key prefixed by the model name.
    IniFile reread(run.path("Config.ini"));
    EXPECT_EQ(reread.readString("printeruse", "printers"), "我的LQ");
    EXPECT_EQ(reread.readString("printeruse", "我的LQ.PrinterName"), "PDF");
    const PrinterUse use = PrinterPresets(reread).userModel();
    EXPECT_EQ(use.x, "120");
    EXPECT_EQ(use.direction, "横向");
}

TEST_F(PrinterPresetStore, ApplySetsEveryTemplateEnabledOrHidden)
{
    addTemplate(81, "甲行", 5, 5);
    addTemplate(82, "乙行", 7, 7, "停用隐藏");
    // The count of 2 shows that the hidden 停用隐藏 row is rewritten along with the enabled one.
    EXPECT_EQ(applyToAllTemplates(db(), 120, -30, "1"), 2);
    for (int id : {81, 82}) {
        EXPECT_EQ(column(id, "XMove"), "120");
        EXPECT_EQ(column(id, "YMove"), "-30");
        EXPECT_EQ(column(id, "HVPrint"), "1");
    }
}

class PrinterWindows : public PrinterFixture {
protected:
    // No system printer is touched. The window only sees the given names, and a default-printer
    // request just appends to selected.
    PrinterWindowHooks hooks(const QStringList &printers)
    {
        PrinterWindowHooks h;
        h.printers = printers;
        h.setDefaultPrinter = [this](const QString &name) { selected << name; };
        return h;
    }
    QStringList selected;
};

TEST_F(PrinterWindows, LockStoresThePrinterAndSelectsIt)
{
    // A stored DefaultPrinter preselects the matching combo entry when the window is built.
    services.config().setConfigByname("DefaultPrinter", "LQ-630K");
    TfmLockPrinter lock(nullptr, services, hooks({"PDF", "LQ-630K"}));
    auto *combo = lock.findChild<QComboBox *>("cbPrinters");
    EXPECT_EQ(combo->currentText(), "LQ-630K");

    combo->setCurrentIndex(0);
    lock.btLockClick();
    // Locking both stores the name in the configuration and asks the hook to select it.
    EXPECT_EQ(services.config().getConfigByname("DefaultPrinter"), "PDF");
    EXPECT_EQ(selected, QStringList{"PDF"});
    EXPECT_EQ(prompts.lastMessage(), "默认票据打印机设置成功！");
}

TEST_F(PrinterWindows, LockWindowKeepsThePrintersOwnPaperWhenAsked)
{
    addTemplate(93, "纸张", 0, 0);
    // The height is changed from the default 1270 so the template's paper can be told apart in the
    // recorded size.
    db().exec("update CKTypeTable set PWidth=2300, PHeight=800 where CheckTypeID=93");
    TfmLockPrinter lock(nullptr, services, hooks({"PDF"}));
    auto *box = lock.findChild<QCheckBox *>("ckUsePrinterPaper");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());

    // By default a print asks for the template's paper ...
    PrintEngine engine(db());
    RecordingDevice device;
    PrintPrepareRequest request;
    request.templateId = 93;
    ASSERT_TRUE(engine.PrintPrepare(device, request));
    // Sizes are in tenths of a millimetre, so 2300 by 800 is a 230 mm by 80 mm sheet.
    EXPECT_EQ(device.paperSizeTenthMm(), QSize(2300, 800));
    // ... and keeps the printer's own once the office says so.
    box->setChecked(true);
    EXPECT_EQ(services.config().getConfigByname("UsePrinterPaper"), "1");
    ASSERT_TRUE(engine.PrintPrepare(device, request));
    EXPECT_TRUE(device.paperSizeTenthMm().isEmpty());
    // A freshly built window reads the stored setting and shows the box ticked.
    EXPECT_TRUE(TfmLockPrinter(nullptr, services, hooks({"PDF"})).findChild<QCheckBox *>("ckUsePrinterPaper")->isChecked());
    // A command line may still ask for the template's paper.
    request.paper = PaperChoice::Template;
    ASSERT_TRUE(engine.PrintPrepare(device, request));
    EXPECT_EQ(device.paperSizeTenthMm(), QSize(2300, 800));
}

TEST_F(PrinterWindows, LockWithoutPrintersSaysSoAndRefusesBlankChoices)
{
    TfmLockPrinter lock(nullptr, services, hooks({}));
    EXPECT_FALSE(lock.findChild<QPushButton *>("btShiPei")->isEnabled());
    EXPECT_FALSE(lock.findChild<QPushButton *>("btLock")->isEnabled());
    // The slots are called directly, even though their buttons are disabled, to show they refuse
    // on their own. Nothing reaches the hook.
    lock.btLockClick();
    lock.btShiPeiClick();
    EXPECT_EQ(prompts.messages(), (QStringList{"没有检测到打印机！请安装打印机并重启动本软件！", "请选择票据打印机！",
                                               "请选择要固定的票据打印机！"}));
    EXPECT_TRUE(selected.isEmpty());
}

TEST_F(PrinterWindows, ModelWindowAppliesPresetToAllTemplatesAndRemembersIt)
{
    writeFile(run.path("Config.ini"), kPresets);
    addTemplate(91, "甲行", 0, 0);
    addTemplate(92, "乙行", 0, 0, "停用隐藏");

    TfmLockPrinter lock(nullptr, services, hooks({"PDF", "LQ-630K"}));
    lock.findChild<QComboBox *>("cbPrinters")->setCurrentText("LQ-630K");
    bool ran = false;
    // runModelWindow takes the place of showing the dialog, so this lambda drives it. The client
    // printer comes from the lock window's choice and cannot be changed there; edtOX shows LQ-1's
    // x of 15.
    lock.runModelWindow = [&](QDialog &dialog) {
        ran = true;
        auto &model = static_cast<TfrmPrinterParam &>(dialog);
        auto *client = model.findChild<QComboBox *>("cb_PrintersClient");
        EXPECT_EQ(client->currentText(), "LQ-630K");
        EXPECT_FALSE(client->isEnabled());
        EXPECT_EQ(model.findChild<QLineEdit *>("edtOX")->text(), "15");

        // Taking the preset copies the client printer name and the preset's y of -5 into the user
        // fields.
        model.cb_PrintersWeKnowChange(); // take the preset into the lower box
        EXPECT_EQ(model.findChild<QLineEdit *>("edtUPrinter")->text(), "LQ-630K");
        EXPECT_EQ(model.findChild<QSpinBox *>("edtUY")->value(), -5);
        model.findChild<QLineEdit *>("edtUPrinter")->setText("我的LQ");
        // The one queued answer accepts the confirmation, whose text ends with the preset's board
        // value.
        prompts.answers = {true};
        model.BitBtn1Click();
    };
    lock.btShiPeiClick();
    ASSERT_TRUE(ran);

    EXPECT_EQ(prompts.messages(), (QStringList{"你确认对所有单据应用该设置吗？\r请在打印测试前调整好挡板！-左挡板靠左",
                                               "应用单据成功！", "配置修改成功！"}));
    // Both templates, hidden one included, get the preset's offsets, and HVPrint 1 for its
    // horizontal direction.
    for (int id : {91, 92}) {
        EXPECT_EQ(column(id, "XMove"), "15");
        EXPECT_EQ(column(id, "YMove"), "-5");
        EXPECT_EQ(column(id, "HVPrint"), "1");
    }
    EXPECT_EQ(selected, QStringList{"LQ-630K"});
    EXPECT_EQ(IniFile(run.path("Config.ini")).readString("printeruse", "我的LQ.PrinterName"), "LQ-630K");
    // The lock itself stays as it was.
    EXPECT_EQ(services.config().getConfigByname("DefaultPrinter"), "");
}

TEST_F(PrinterWindows, ModelWindowChecksNameAndPrinterBeforeTouchingTemplates)
{
    writeFile(run.path("Config.ini"), kPresets);
    addTemplate(93, "甲行", 8, 9);
    TfrmPrinterParam model(nullptr, services, hooks({"PDF"}));
    model.findChild<QComboBox *>("cbUDirection")->setCurrentText("横向");
    model.findChild<QSpinBox *>("edtUX")->setValue(100);

    // Two answers are queued so that any confirmation a click asks for is accepted. The checks
    // still stop both clicks before templates or the selection change.
    prompts.answers = {true, true};
    model.BitBtn1Click(); // no model name
    model.findChild<QLineEdit *>("edtUPrinter")->setText("我的LQ");
    model.BitBtn1Click(); // no printer
    EXPECT_EQ(prompts.messages().mid(1, 1), QStringList{"请输入适配打印机类型名！"});
    EXPECT_EQ(prompts.lastMessage(), "请选择你的票据打印机！");
    // XMove 8 and HVPrint 0 are the values addTemplate stored, which proves nothing was applied.
    EXPECT_EQ(column(93, "XMove"), "8");
    EXPECT_EQ(column(93, "HVPrint"), "0");
    EXPECT_TRUE(selected.isEmpty());
}

} // namespace

namespace {

TEST_F(PrinterWindows, FailedApplyRemembersNothing)
{
    writeFile(run.path("Config.ini"), kPresets);
    // No template at all: nothing can be applied.
    TfrmPrinterParam model(nullptr, services, hooks({"PDF"}));
    model.findChild<QComboBox *>("cb_PrintersClient")->setCurrentText("PDF");
    model.findChild<QLineEdit *>("edtUPrinter")->setText("我的LQ");
    model.findChild<QComboBox *>("cbUDirection")->setCurrentText("纵向");
    prompts.answers = {true};
    model.BitBtn1Click();
    EXPECT_EQ(prompts.lastMessage(), "应用单据失败！！");
    EXPECT_TRUE(selected.isEmpty());
    // After the failed apply, neither the printer hook nor the [printeruse] section has been
    // touched.
    EXPECT_EQ(IniFile(run.path("Config.ini")).readString("printeruse", "printers"), "");
}

} // namespace
