#include "ui/history/DbGrid.h"
#include "ui/refdata/PersonInfo.h"
#include "ui/refdata/PersonManage.h"
#include "support/TestRunDir.h"
#include "base/Prompt.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

template <typename T> T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

class PersonWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        db.setConnectionString(run.connectionString());
    }
    qint64 add(const QString &name, const QString &type, const QString &province = QString())
    {
        TPerson p;
        p.fullName = name;
        p.companyType = type;
        p.province = province;
        dao.storePerson(p);
        return p.id;
    }
    QStringList shownNames(Tfm_PersonManage &w)
    {
        QStringList names;
        for (int r = 0; r < w.model()->rowCount(); ++r)
            names << w.model()->text(r, "全称");
        names.sort();
        return names;
    }
    int rows() { return db.scalarText("select count(*) from CKPersonalInfoTable").toInt(); }

    TestRunDir run;
    DbConnection db;
    DAOPerson dao{db};
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
};

TEST_F(PersonWindows, EditorSavesANewEntryOnceThenUpdatesIt)
{
    Tfrm_PersonInfo editor(db);
    child<QLineEdit>(&editor, "edtName")->setText("新港贸易");
    child<QLineEdit>(&editor, "edtBankAcct")->setText("  6222 01  ");
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(prompts.lastMessage(), "新增单位资料添加成功！");
    const qint64 id = editor.shownId();
    EXPECT_GT(id, 0);
    EXPECT_EQ(child<QLabel>(&editor, "edtID")->text(), QString::number(id));

    ASSERT_TRUE(editor.save());
    EXPECT_EQ(prompts.lastMessage(), "历史单位资料资料更新成功！");
    EXPECT_EQ(rows(), 1);
    auto byAccount = dao.findByAccount("6222 01"); // stored trimmed
    ASSERT_TRUE(byAccount);
    EXPECT_EQ(byAccount->id, id);

    // "多头单位": the next save is a copy.
    editor.startCopy();
    child<QLineEdit>(&editor, "edtBankAcct")->setText("6222 02");
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(rows(), 2);
    EXPECT_NE(editor.shownId(), id);
}

TEST_F(PersonWindows, CompanyWithAQuoteIsAddedFoundEditedAndDeleted)
{
    const QString name = "O'Neil & Co";
    Tfrm_PersonInfo editor(db);
    child<QLineEdit>(&editor, "edtName")->setText(name);
    child<QLineEdit>(&editor, "edtInputCode")->setText("ON'C");
    child<QLineEdit>(&editor, "edtBankAcct")->setText("6222'7");
    child<QComboBox>(&editor, "cbAcountType")->setCurrentText(PersonText::Own);
    ASSERT_TRUE(editor.save());
    add("别的公司", PersonText::Customer);

    Tfm_PersonManage window(db, nullptr);
    for (const QString &key : {QString("O'Neil"), QString("on'c"), QString("6222'7")}) {
        child<QLineEdit>(&window, "KeyEdit")->setText(key);
        ASSERT_TRUE(window.search()) << key.toStdString();
        EXPECT_EQ(shownNames(window), QStringList({name})) << key.toStdString();
    }
    EXPECT_EQ(dao.findByQuickCode("on'c")->fullName, name);
    EXPECT_EQ(dao.findByAccount("6222'7")->fullName, name);

    // Edit through the editor, loaded by the listed row's id.
    Tfrm_PersonInfo *e = window.personEditor();
    ASSERT_TRUE(e->loadPerson(sqlValueToInt(window.model()->value(0, "ID"))));
    child<QLineEdit>(e, "edtPhone")->setText("020-'88'");
    ASSERT_TRUE(e->save());
    EXPECT_EQ(dao.findByFullName(name)->phone, "020-'88'");
    EXPECT_EQ(shownNames(window), QStringList({name})); // searched again after the save

    window.grid()->clickRow(0);
    prompts.answers = {true};
    window.deleteSelected();
    EXPECT_TRUE(prompts.messages().contains("确认要删除所选中的1个数据记录吗?"));
    EXPECT_EQ(prompts.lastMessage(), "1个数据记录删除成功！");
    EXPECT_FALSE(dao.findByFullName(name));
    EXPECT_EQ(rows(), 1);
}

TEST_F(PersonWindows, FiltersOfTheTreeAndTheSearchEdit)
{
    add("我方甲", PersonText::Own, "广东");
    add("往来乙", PersonText::Customer, "广东");
    add("往来丙", PersonText::Customer, "北京");

    Tfm_PersonManage window(db, nullptr, {}, PersonText::Customer);
    EXPECT_EQ(shownNames(window), QStringList({"往来丙", "往来乙"}));
    EXPECT_EQ(child<QTabBar>(&window, "tabSel")->tabText(0), "【往来单位】");

    // A key search looks through every type.
    child<QLineEdit>(&window, "KeyEdit")->setText("甲");
    window.search();
    EXPECT_EQ(shownNames(window), QStringList({"我方甲"}));
    EXPECT_TRUE(window.searchState().typeFilter.isEmpty());

    auto *tree = child<QTreeWidget>(&window, "tvGroups");
    auto node = [tree](const QString &text) {
        const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.first();
    };
    ASSERT_TRUE(node("[按地区分组]") && node("广东") && node("北京"));
    window.treeNodeClicked(node("我方单位"));
    EXPECT_EQ(shownNames(window), QStringList({"我方甲"}));
    window.treeNodeClicked(node("广东"));
    EXPECT_EQ(shownNames(window), QStringList({"往来乙", "我方甲"}));
    window.treeNodeClicked(node("全部分组"));
    EXPECT_EQ(window.model()->rowCount(), 3);
    EXPECT_EQ(child<QLabel>(&window, "lbTitle")->text(), "单位及客户资料管理(3)");
    EXPECT_EQ(child<QLabel>(&window, "sbTotal")->text(), "系统共有[3]条.");

    // Opened again from the toolbar: an old key must not hide the filter.
    child<QLineEdit>(&window, "KeyEdit")->setText("往来");
    window.showFiltered(PersonText::Own, "【我方单位】");
    EXPECT_EQ(shownNames(window), QStringList({"我方甲"}));
}

TEST_F(PersonWindows, ExactSearchInOneColumn)
{
    add("往来乙", PersonText::Customer, "广东");
    add("往来乙分厂", PersonText::Customer, "往来乙");
    Tfm_PersonManage window(db, nullptr);
    child<QPushButton>(&window, "btAdvanced")->click();
    EXPECT_EQ(child<QPushButton>(&window, "btAdvanced")->text(), ">>");
    EXPECT_FALSE(window.search());
    EXPECT_EQ(prompts.lastMessage(), "请选择查询的数据列！");

    auto *column = child<QComboBox>(&window, "cbExactColumn");
    EXPECT_EQ(column->findText("ID"), -1);
    EXPECT_EQ(column->findText("排序"), -1);
    column->setCurrentText("全称");
    EXPECT_FALSE(window.search());
    EXPECT_EQ(prompts.lastMessage(), "请选择查询的关键词！");

    child<QLineEdit>(&window, "KeyEdit")->setText("往来乙");
    ASSERT_TRUE(window.search());
    EXPECT_EQ(shownNames(window), QStringList({"往来乙", "往来乙分厂"}));
    child<QComboBox>(&window, "cbExactMatch")->setCurrentText("等于");
    ASSERT_TRUE(window.search());
    EXPECT_EQ(shownNames(window), QStringList({"往来乙"}));
}

TEST_F(PersonWindows, DefaultDrawerCommandReloadsAndClosesBillForms)
{
    add("甲", PersonText::Customer);
    add("乙", PersonText::Customer);
    int reloads = 0;
    bool closed = false;
    PersonWindowHooks hooks;
    hooks.reloadDefaultDrawer = [&] { ++reloads; };
    hooks.billFormOpen = [] { return true; };
    hooks.closeBillForms = [&] { closed = true; };
    Tfm_PersonManage window(db, nullptr, hooks);
    const QString first = window.model()->text(0, "全称");
    window.setDefaultDrawer();
    auto drawer = dao.loadDefaultDrawer();
    ASSERT_TRUE(drawer);
    EXPECT_EQ(drawer->fullName, first);
    EXPECT_EQ(drawer->companyType, PersonText::Own);
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(prompts.messages().contains("默认出票人设置成功！"));
    EXPECT_EQ(prompts.lastMessage(), "默认出票人已经修改，请重新填开票据！");
}

TEST_F(PersonWindows, EmptyListCommandsExplainThemselves)
{
    Tfm_PersonManage window(db, nullptr);
    window.modifyEntry();
    EXPECT_EQ(prompts.lastMessage(), "没有单位可修改，请先选中一个要修改的单位！");
    window.setDefaultDrawer();
    EXPECT_EQ(prompts.lastMessage(), "没有单位资料可设置，请先选中一个要设置的单位资料！");
}

TEST_F(PersonWindows, DeleteAllAsksAndKeepsOtherTypes)
{
    add("甲", PersonText::Own);
    add("乙", PersonText::Customer);
    Tfm_PersonManage window(db, nullptr, {}, PersonText::Customer);
    prompts.answers = {false};
    window.deleteAllEntries();
    EXPECT_EQ(rows(), 2);
    prompts.answers = {true};
    window.deleteAllEntries();
    EXPECT_TRUE(prompts.messages().contains(
        "警告:此操作将删除所有往来单位的资料,且不可恢复,建议此操作在导出备份后进行!确定立即清空吗？"));
    EXPECT_EQ(dao.loadCompanyList(QString()), QStringList({"甲"}));
}

TEST_F(PersonWindows, PickModeReturnsTheDoubleClickedEntry)
{
    add("我方甲", PersonText::Own);
    const qint64 id = add("往来乙", PersonText::Customer);
    Tfm_PersonManage window(db, nullptr);
    window.prepareForPick(PersonText::Customer, "选取收款人");
    EXPECT_EQ(window.windowTitle(), "选取收款人");
    EXPECT_EQ(shownNames(window), QStringList({"往来乙"}));
    window.rowDoubleClicked(0);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    auto picked = window.takePicked();
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->id, id);
    EXPECT_FALSE(window.takePicked());
}

TEST_F(PersonWindows, TypedRecordIsOfferedOverTheMatchingEntry)
{
    TPerson stored;
    stored.fullName = "丙公司";
    stored.account = "111";
    stored.phone = "123";
    stored.companyType = PersonText::Own;
    dao.storePerson(stored);

    Tfrm_PersonInfo editor(db);
    TPerson typed;
    typed.fullName = "丙公司";
    typed.account = "111";
    typed.bank = "工行";
    typed.companyType = PersonText::Customer;
    editor.offerTyped(typed);
    EXPECT_EQ(editor.shownId(), stored.id);
    TPerson shown = editor.personFromFields();
    EXPECT_EQ(shown.phone, "123");
    EXPECT_EQ(shown.bank, "工行");
    EXPECT_EQ(shown.companyType, PersonText::Customer);

    typed.account = "222"; // another account: a new entry
    editor.offerTyped(typed);
    EXPECT_EQ(editor.shownId(), 0);
    EXPECT_EQ(editor.personFromFields().country, "中国");

    // A record with an id is stored at once.
    stored.phone = "456";
    saveOnePerson(editor, &stored);
    EXPECT_EQ(dao.findByFullName("丙公司")->phone, "456");
    saveOnePerson(editor, nullptr);
}

TEST(PersonDistrict, PutInFrontOfTheAddressWhenMissing)
{
    const struct {
        QString address, district, expected;
    } cases[] = {
        {"人民路1号", "长安镇", "长安镇人民路1号"},
        {"长安镇人民路1号", "长安镇", "长安镇人民路1号"},
        {"人民路1号", "请直接输入", "人民路1号"},
        {"人民路1号", "", "人民路1号"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Tfrm_PersonInfo::addressWithDistrict(c.address, c.district), c.expected)
            << c.district.toStdString();
}

} // namespace
