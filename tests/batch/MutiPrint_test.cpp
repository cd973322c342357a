// The batch waybill window as a clerk uses it.

#include "ui/batch/MutiPrint.h"

#include "app/AppServices.h"
#include "base/PrinterDevice.h"
#include "ui/bills/CheckKDD.h"
#include "db/Database.h"
#include "history/DbGridModel.h"
#include "ui/history/DbGrid.h"
#include "support/TestRunDir.h"
#include "base/Prompt.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Bill hooks as in the address window tests, then a waybill form that must open. The batch hooks
// give that form, or null once it is reset. A run command is recorded and inserts one row named
// 粘贴来的, and every command counts as present. The window is built last, after everything it uses.
class MutiPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        billHooks.today = [] { return QDate(2026, 5, 10); };
        billHooks.printerNames = [] { return QStringList{QStringLiteral("Recorder")}; };
        billHooks.printerDevice = [this]() -> PrinterDevice & { return device; };
        billHooks.runCommand = [](const QString &) {};
        form = std::make_unique<TfmCheckKDD>(services, billHooks);
        ASSERT_TRUE(form->openForm());
        hooks.waybillForm = [this]() -> TfmCheckForm * { return form.get(); };
        hooks.runCommand = [this](const QString &c) {
            commands << c;
            add("粘贴来的", "", "", "");
            return true;
        };
        hooks.hasCommand = [](const QString &) { return true; };
        window = std::make_unique<TfrmMutiPrint>(services, hooks);
    }

    // Values are passed bound; an absent group is an empty string, not null, and the new row's id
    // is returned.
    qint64 add(const QString &contact, const QVariant &province, const QVariant &city, const QVariant &address,
               const QString &group = QString())
    {
        services.db().exec("insert into ReceiverList (联系人,省,市,地址,批打分组) values (:c,:p,:m,:a,:g)",
                           {{"c", contact}, {"p", province}, {"m", city}, {"a", address}, {"g", group}});
        return services.db().lastInsertRowId();
    }
    // Reads one field of each model row, in the order the list shows them.
    QStringList listed(const QString &field)
    {
        QStringList out;
        for (int r = 0; r < window->model()->rowCount(); ++r)
            out << window->model()->text(r, field);
        return out;
    }
    // Reads the text of a count box such as edtListCount or edtSelectedCount.
    QString count(const char *name) { return window->findChild<QLineEdit *>(name)->text(); }

    TestRunDir run;
    AppServices services{run.runPath()};
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
    RecordingDevice device;
    BillFormHooks billHooks;
    std::unique_ptr<TfmCheckKDD> form;
    MutiPrintHooks hooks;
    QStringList commands;
    std::unique_ptr<TfrmMutiPrint> window;
};

TEST_F(MutiPrintTest, ListsTheUngroupedRowsAndPrintsThemAsOneJob)
{
    add("张一", "浙江省", "杭州市", "文三路");
    // A named group keeps its row out of the list, while a group of only spaces counts as
    // ungrouped, so 空白组 is listed.
    add("分组的", "", "", "", "A组");
    add("张二", "江苏省", "南京市", "中山路");
    add("张三", "广东省", "广州市", "天河路");
    add("空白组", "", "", "", "  ");
    window->ALoadGridData();
    EXPECT_EQ(listed("联系人"), QStringList({"张一", "张二", "张三", "空白组"}));
    EXPECT_EQ(count("edtListCount"), "4");
    EXPECT_TRUE(window->findChild<QPushButton *>("btPrint")->isEnabled());

    // Picked in click order: the third, then the first.
    window->grid()->clickRow(2);
    window->grid()->clickRow(0, Qt::ControlModifier);
    EXPECT_EQ(count("edtSelectedCount"), "2");
    EXPECT_EQ(window->printSelected(), 2);
    EXPECT_EQ(device.documentsEnded, 1);
    QStringList contacts;
    // Contact texts start with 张 here; each is prefixed with its page number to show the order
    // across pages.
    for (const RecordingDevice::TextOut &t : device.texts)
        if (t.text.startsWith("张"))
            contacts << QString::number(t.page) + t.text;
    EXPECT_EQ(contacts, QStringList({"1张三", "2张一"}));

    // Every listed row, in list order; a group prints its own rows.
    device.clear();
    // All four listed rows print as one document of four pages.
    EXPECT_EQ(window->printListed(), 4);
    EXPECT_EQ(device.pagesInLastDocument, 4);
    // Only the non-blank group name is offered, and printing it prints its single row.
    EXPECT_EQ(window->groups(), QStringList({"A组"}));
    EXPECT_EQ(window->printGroup("A组"), 1);

    // No waybill window: nothing prints.
    form.reset();
    EXPECT_EQ(window->printListed(), 0);

    // An empty list leaves the print button off.
    services.db().exec("delete from ReceiverList");
    window->ALoadGridData();
    // The print button stays off whenever the list is empty.
    EXPECT_FALSE(window->findChild<QPushButton *>("btPrint")->isEnabled());
}

TEST_F(MutiPrintTest, KeywordAndOrderTakeOnlyRealColumns)
{
    add("张一", "浙江省", "杭州市", "文三路");
    add("李二", "江苏省", "南京市", "中山路");
    add("张三", "广东省", "广州市", "天河路");
    window->ALoadGridData();
    auto *filter = window->findChild<QComboBox *>("cbFilterFields");
    // The first filter entry searches 联系人, 全称 and 电话 together.
    EXPECT_EQ(filter->itemText(0), "联系人|全称|电话");
    // The keyword is trimmed before listing, and the box keeps the trimmed text.
    window->findChild<QLineEdit *>("keyEdit")->setText("  张 ");
    window->ALoadGridData();
    EXPECT_EQ(window->findChild<QLineEdit *>("keyEdit")->text(), "张");
    EXPECT_EQ(listed("联系人"), QStringList({"张一", "张三"}));
    // Enter in the keyword lists again and presses no button of the window.
    window->show();
    window->findChild<QLineEdit *>("keyEdit")->setText("李");
    // Return only lists again: no prompt appears, so no default button of the window fires.
    QTest::keyClick(window->findChild<QLineEdit *>("keyEdit"), Qt::Key_Return);
    EXPECT_EQ(listed("联系人"), QStringList({"李二"}));
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.lastMessage().toStdString();
    window->findChild<QLineEdit *>("keyEdit")->clear();
    // Ordering by 省 lists 广东省, 江苏省, 浙江省, which gives 张三, 李二, 张一.
    window->findChild<QLineEdit *>("edtOrder")->setText("省");
    window->ALoadGridData();
    EXPECT_EQ(listed("联系人"), QStringList({"张三", "李二", "张一"}));
    // Order text that is not a bare column is ignored, and the rows fall back to insertion order.
    window->findChild<QLineEdit *>("edtOrder")->setText("省; delete from ReceiverList");
    window->ALoadGridData();
    EXPECT_EQ(listed("联系人"), QStringList({"张一", "李二", "张三"}));
}

TEST_F(MutiPrintTest, ColumnRewriteJoinsTextsOverRowsWithEmptyParts)
{
    add("张一", "浙江省", "杭州市", "文三路");
    add("李二", QVariant(), "南京市", QVariant());
    // The rewrite covers every row of the table, so the grouped 王三 row is changed as well.
    add("王三", "上海", QVariant(), "南京路", "A组"); // every row of the table, listed or not
    window->ALoadGridData();
    window->toggleRewritePanel();
    window->findChild<QComboBox *>("cbField")->setCurrentText("@地址");
    window->findChild<QComboBox *>("cbField1")->setEditText("@省");
    window->findChild<QComboBox *>("cbField2")->setEditText("@市");
    window->findChild<QComboBox *>("cbField3")->setEditText("@地址");
    // A null part adds nothing: 李二 has only a city and gets "南京市", and 王三 has no city and gets
    // "上海南京路".
    window->applyRewrite();
    EXPECT_EQ(prompts.lastMessage(), "3条收件人的【地址】修改成功！");
    EXPECT_EQ(services.db().query("select 地址 from ReceiverList order by ID").columnTexts(),
              QStringList({"浙江省杭州市文三路", "南京市", "上海南京路"}));

    // No target; all parts empty asks first.
    window->findChild<QComboBox *>("cbField")->setCurrentIndex(-1);
    window->applyRewrite();
    EXPECT_EQ(prompts.lastMessage(), "请选择要批量改写列~");
    window->findChild<QComboBox *>("cbField")->setCurrentText("@省");
    for (const char *part : {"cbField1", "cbField2", "cbField3"})
        window->findChild<QComboBox *>(part)->setEditText(QString());
    window->applyRewrite(); // answered No
    EXPECT_EQ(prompts.lastMessage(), "你确信要置空所有的[省]列吗？");
    // Row 1 keeps its province, so the empty rewrite did not run.
    EXPECT_EQ(services.db().scalarText("select 省 from ReceiverList where ID=1"), "浙江省");
}

TEST_F(MutiPrintTest, ClearingRestartsTheNumberingAndRowsComeFromOutside)
{
    add("张一", "", "", "");
    add("李二", "", "", "");
    window->ALoadGridData();
    prompts.answers << true;
    // The confirmation is answered yes; clearing empties the table and restarts ID numbering.
    window->clearAll();
    EXPECT_EQ(window->model()->rowCount(), 0);
    // A pasted address is the first row again.
    window->pasteAddresses();
    EXPECT_EQ(commands, QStringList({TfrmMutiPrint::AddressListCommand}));
    EXPECT_EQ(listed("ID"), QStringList({"1"}));
    EXPECT_EQ(listed("联系人"), QStringList({"粘贴来的"}));

    // "选中前 N 条": more than listed picks them all; no number is refused.
    add("王三", "", "", "");
    window->ALoadGridData();
    // Asking for 5 when only 2 rows are listed picks both.
    prompts.values << "5";
    window->selectFirstN();
    EXPECT_EQ(count("edtSelectedCount"), "2");
    // A value that is not a number is refused with a prompt.
    prompts.values << "x";
    window->selectFirstN();
    EXPECT_EQ(prompts.lastMessage(), "输入错误的数字！");

    // Deleting the picked rows asks with the kind word.
    prompts.answers << true;
    window->deleteSelected();
    // The confirmation names the count and the 收件 kind and is the second-to-last prompt shown.
    EXPECT_EQ(prompts.shown.at(prompts.shown.size() - 2).text, "确认要删除所选中的2个收件条目吗?");
    EXPECT_EQ(window->model()->rowCount(), 0);
}

} // namespace
