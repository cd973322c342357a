// The address parsing window: the clipboard in, the party handed to the
// waybill window or added to the batch list.

#include "ui/batch/MatchAddr.h"

#include "app/AppServices.h"
#include "base/PrinterDevice.h"
#include "ui/bills/CheckKDD.h"
#include "db/Database.h"
#include "support/TestRunDir.h"
#include "base/Prompt.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Converts to std::string so that gtest prints readable text when a check fails.
std::string s(const QString &q) { return q.toStdString(); }

// An order text with a name, a landline, a mobile, province, city and district, a street address
// and a zip code in parentheses.
const QString kOrder = QStringLiteral("收货地址:王小明，0571-88886666，13812345678,浙江省 杭州市 西湖区文三路188号华星大厦5楼(310012)");

class MatchAddrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        // These hooks fix the date, offer one printer named Recorder backed by the recording
        // device, and ignore commands, so the waybill form opens with no real printer.
        hooks.today = [] { return QDate(2026, 5, 10); };
        hooks.printerNames = [] { return QStringList{QStringLiteral("Recorder")}; };
        hooks.printerDevice = [this]() -> PrinterDevice & { return device; };
        hooks.runCommand = [](const QString &) {};
    }
    QPushButton *button(const char *name) { return window.findChild<QPushButton *>(QLatin1String(name)); }
    QString boxText(const char *name) { return window.box(QLatin1String(name))->currentText(); }

    TestRunDir run;
    AppServices services{run.runPath()};
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
    RecordingDevice device;
    BillFormHooks hooks;
    std::unique_ptr<TfmCheckKDD> waybill;
    // The hook reads waybill only when it is called, so it gives null until a test creates the
    // waybill window; waybill is declared before window and exists when the hook runs.
    TfrmMatchAddr window{nullptr, services, MatchAddrHooks{[this]() -> TfmCheckForm * { return waybill.get(); }}};
};

TEST_F(MatchAddrTest, TheClipboardIsParsedIntoTheBoxesAndAShortOneIsTold)
{
    QGuiApplication::clipboard()->setText(kOrder);
    // The zip code is taken from the parentheses, and the address keeps only what follows the
    // district.
    window.btPasteClipboordClick();
    EXPECT_EQ(s(boxText("edtName")), "王小明");
    EXPECT_EQ(s(boxText("edtProvince")), "浙江省");
    EXPECT_EQ(s(boxText("edtCity")), "杭州市");
    EXPECT_EQ(s(boxText("edtTown")), "西湖区");
    EXPECT_EQ(s(boxText("edtZipcode")), "310012");
    EXPECT_EQ(s(boxText("edtAddress")), "文三路188号华星大厦5楼");

    // Text this short is not taken as an address, and the memo says so instead.
    QGuiApplication::clipboard()->setText(QStringLiteral("张三 138"));
    window.btPasteClipboordClick();
    EXPECT_EQ(s(window.memo()->toPlainText().trimmed()), "剪切板中没有复制地址内容~");
}

TEST_F(MatchAddrTest, TypedTextIsParsedByOnePointTwoAndReplacesWhatTheBoxesHeld)
{
    QGuiApplication::clipboard()->setText(kOrder);
    window.btPasteClipboordClick();
    // Typed text run through btMatch replaces the boxes filled from the clipboard; 广西壮族自治区 shows
    // as 广西 in the province box.
    window.memo()->setPlainText(QStringLiteral("收件人：李四，电话：021-66668888，广西壮族自治区南宁市青秀区民族大道100号"));
    button("btMatch")->click();
    EXPECT_EQ(s(boxText("edtName")), "李四");
    EXPECT_EQ(s(boxText("edtPhone")), "021-66668888");
    EXPECT_EQ(s(boxText("edtProvince")), "广西");
    EXPECT_EQ(s(boxText("edtCity")), "南宁市");
    EXPECT_EQ(s(boxText("edtAddress")), "民族大道100号");
}

TEST_F(MatchAddrTest, PastesTheReceiverIntoTheOpenWaybillWindow)
{
    // Created before pasting so the window's hook finds an open waybill form.
    waybill = std::make_unique<TfmCheckKDD>(services, hooks);
    ASSERT_TRUE(waybill->openForm());
    QGuiApplication::clipboard()->setText(kOrder);
    // Outside list mode the party goes to the waybill window, and both paste buttons are enabled.
    window.setListMode(false);
    window.btPasteClipboordClick();
    window.remark()->setPlainText(QStringLiteral("易碎品"));
    window.findChild<QCheckBox *>("ckWPNR")->setChecked(true);
    EXPECT_TRUE(button("btPasteToFJR")->isEnabled());
    // The receiver paste takes the first phone, the landline, and fills 易碎品 into the goods field
    // because ckWPNR is ticked; the dialog ends accepted.
    window.pasteClick(button("btPasteToSJR"));
    EXPECT_EQ(s(waybill->controlText("zdSKRLXR")), "王小明");
    EXPECT_EQ(s(waybill->controlText("zdSKRS")), "浙江省");
    EXPECT_EQ(s(waybill->controlText("edtSJRTown")), "西湖区");
    EXPECT_EQ(s(waybill->controlText("zdskrDH")), "0571-88886666");
    EXPECT_EQ(s(waybill->controlText("zdWPNR")), "易碎品");
    EXPECT_EQ(window.result(), QDialog::Accepted);

    // The same party goes to the sender fields through the other button.
    window.pasteClick(button("btPasteToFJR"));
    EXPECT_EQ(s(waybill->controlText("zdHKRLXR")), "王小明");

    // Without a contact nothing is handed over.
    window.box("edtName")->setEditText(QString());
    // The city change is not handed over either: the receiver's city stays 杭州市.
    window.box("edtCity")->setEditText(QStringLiteral("宁波市"));
    window.pasteClick(button("btPasteToSJR"));
    EXPECT_EQ(s(prompts.lastMessage()), ":),联系人不能为空，但未能识别出来，请手工调整或输入！");
    EXPECT_EQ(s(waybill->controlText("zdSKRXS")), "杭州市");
}

TEST_F(MatchAddrTest, ListModeAddsRowsToTheBatchList)
{
    // Emptied so the single row read back is the one this test adds.
    services.db().exec(QStringLiteral("delete from ReceiverList"));
    QGuiApplication::clipboard()->setText(kOrder);
    window.setListMode(true);
    window.btPasteClipboordClick();
    // In list mode there is no sender target, and the button that adds without closing is shown.
    EXPECT_FALSE(button("btPasteToFJR")->isEnabled());
    EXPECT_FALSE(button("btPasteNoClose")->isHidden());
    // Set to Rejected first so that an accept would show up in the result.
    window.setResult(QDialog::Rejected);
    window.pasteClick(button("btPasteNoClose"));
    EXPECT_EQ(window.result(), QDialog::Rejected); // stays open for the next text
    // 目的站 is filled with the city.
    EXPECT_EQ(s(services.db().scalarText(
                  QStringLiteral("select 联系人||'/'||省||'/'||市||'/'||镇区||'/'||目的站 from ReceiverList"))),
              "王小明/浙江省/杭州市/西湖区/杭州市");

    // The waybill window makes "2.1" usable again.
    window.setListMode(false);
    EXPECT_TRUE(button("btPasteToFJR")->isEnabled());
    EXPECT_TRUE(button("btPasteNoClose")->isHidden());
}

TEST_F(MatchAddrTest, LeavingTheContactBoxKeepsATypedContactWhateverTheClipboard)
{
    // The clipboard is cleared so the kept text can only be the typed one, trimmed of its spaces
    // and newline.
    QGuiApplication::clipboard()->clear();
    window.box("edtName")->setEditText(QStringLiteral("  李四\n"));
    window.edtNameExit();
    EXPECT_EQ(s(boxText("edtName")), "李四");
}

TEST_F(MatchAddrTest, TheOptionsAreRememberedAndTheAddressRuleFollowsContainProvinceCity)
{
    QGuiApplication::clipboard()->setText(kOrder);
    window.btPasteClipboordClick();
    window.findChild<QCheckBox *>("ckRemark")->click();
    // Ticking ckRemark saves "checked" to the config right away.
    EXPECT_EQ(s(services.config().getConfigByname(QStringLiteral("ckRemark"))), "checked");
    // Ticking it puts province, city and district in front of the address; unticking takes them
    // off again.
    window.findChild<QCheckBox *>("ckContainProviceCity")->click();
    EXPECT_EQ(s(boxText("edtAddress")), "浙江省杭州市西湖区文三路188号华星大厦5楼");
    window.findChild<QCheckBox *>("ckContainProviceCity")->click();
    EXPECT_EQ(s(boxText("edtAddress")), "文三路188号华星大厦5楼");
}

} // namespace
