/*
 * Tests the column-matching rule editor. An unlock code from Config.ini shows Add and Delete and
 * frees the item name. Rules are edited, cleaned, added, deleted and reset in MatchColumn. A rule
 * edited from the import window applies once the sheet is read again. PrompterGuard routes every
 * prompt to the scripted prompter for the fixture's lifetime, so messages are read back instead of
 * shown.
 */
#include "ui/batch/ImportColumnCfg.h"

#include "app/AppServices.h"
#include "batch/ContactImport.h"
#include "ui/batch/ImportWindow.h"
#include "db/Database.h"
#include "history/DbGridModel.h"
#include "support/TestRunDir.h"
#include "base/Prompt.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class ImportColumnCfgTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(run.isValid()); }
    // When an item has no stored rule the lookup falls back to the item's own name, as the deleted
    // 国家 rule shows.
    QString rule(const QString &item) { return ContactImport::ruleOf(services.db(), item); }
    // Scans the editor's list by ItemName and gives -1 when the item is not listed.
    int rowOf(TfrmImportColumnCfg &editor, const QString &item)
    {
        for (int r = 0; r < editor.model()->rowCount(); ++r)
            if (editor.model()->text(r, "ItemName") == item)
                return r;
        return -1;
    }

    TestRunDir run;
    // Built after run because it takes run's path, and the guard comes after the prompter it
    // installs.
    AppServices services{run.runPath()};
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
};

// findChild gives nullptr for an unknown name, and the tests use the result without checking it.
QLineEdit *edit(QWidget &w, const char *name) { return w.findChild<QLineEdit *>(name); }
QPushButton *button(QWidget &w, const char *name) { return w.findChild<QPushButton *>(name); }

TEST_F(ImportColumnCfgTest, TheCodeFromTheSettingsUnlocksAddDeleteAndTheItemName)
{
    struct Case {
        QString setting; // "" = the key is not in Config.ini
        QString typed;
        bool unlocks;
    };
    // With no setting, the built-in code 2718281 unlocks; once a code is set, only that code
    // unlocks and the built-in one no longer does.
    const QList<Case> cases = {{"", "2718281", true},
                               {"", "2718280", false},
                               {"4711", "2718281", false},
                               {"4711", "4711", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE((c.setting + "/" + c.typed).toStdString());
        // Written before each case's editor is built, so every case starts from a fresh editor
        // with that setting.
        services.config().setINIConfigByname("ImportRuleCode", c.setting);
        TfrmImportColumnCfg editor(nullptr, services);
        EXPECT_EQ(editor.windowTitle(), "导入列匹配-设置");
        // The item name stays disabled until a code is typed.
        EXPECT_FALSE(edit(editor, "edtItemName")->isEnabled());
        // The code is typed into the order-number box; that alone decides the unlock.
        edit(editor, "edtShowOrd")->setText(c.typed);
        EXPECT_EQ(!button(editor, "btAdd")->isHidden(), c.unlocks);
        EXPECT_EQ(!button(editor, "btDelete")->isHidden(), c.unlocks);
        EXPECT_EQ(edit(editor, "edtItemName")->isEnabled(), c.unlocks);
        EXPECT_EQ(!edit(editor, "edtItemName")->isReadOnly(), c.unlocks);
        // The code is never kept as the rule's order number.
        EXPECT_NE(edit(editor, "edtShowOrd")->text(), c.setting.isEmpty() ? "2718281" : c.setting);
    }
}

TEST_F(ImportColumnCfgTest, RulesAreEditedAddedDeletedAndReset)
{
    TfrmImportColumnCfg editor(nullptr, services);
    // A fresh run directory holds exactly the default rules.
    ASSERT_EQ(editor.model()->rowCount(), ContactImport::defaultRules().size());
    // Only the scene's rules are listed, through a bound value.
    EXPECT_EQ(editor.model()->lastParams().value(0).second.toString(), ContactImport::kMatchType);

    editor.setCurrentRow(rowOf(editor, "联系人"));
    EXPECT_EQ(edit(editor, "edtItemName")->text(), "联系人");
    edit(editor, "edtSourceName")->setText(" 联系人，签收人,,'收方'? ");
    // Saving cleans the text: " 联系人，签收人,,'收方'? " becomes "联系人,签收人,收方".
    editor.btPostClick();
    EXPECT_EQ(rule("联系人"), "联系人,签收人,收方");
    // The item name is locked: typing into it changes nothing.
    edit(editor, "edtItemName")->setText("别的");
    // This text cleans down to nothing, so the save is refused with a prompt and the stored rule
    // is kept.
    edit(editor, "edtSourceName")->setText(" '? ");
    editor.btPostClick();
    EXPECT_EQ(prompts.lastMessage(), "请输入有效的Excel/csv列名");
    EXPECT_EQ(rule("联系人"), "联系人,签收人,收方");

    // Unlocked: a new rule for an item without one, and a deleted rule.
    edit(editor, "edtShowOrd")->setText("2718281");
    editor.btAddClick();
    EXPECT_TRUE(edit(editor, "edtItemName")->isEnabled());
    edit(editor, "edtItemName")->setText("单位类型");
    edit(editor, "edtSourceName")->setText("类型,客户类型");
    editor.btPostClick();
    EXPECT_EQ(rule("单位类型"), "类型,客户类型");
    // A rule added through the editor is stored with the same match type the list is filtered by.
    EXPECT_EQ(services.db().scalarText("select MatchType from MatchColumn where ItemName='单位类型'"),
              ContactImport::kMatchType);
    editor.setCurrentRow(rowOf(editor, "国家"));
    editor.btDeleteClick();
    EXPECT_EQ(rowOf(editor, "国家"), -1);
    EXPECT_EQ(rule("国家"), "国家"); // falls back to the item's own name

    // Reset brings back every default: 国家 gets "国家,country" again, and the added 单位类型 rule is
    // gone, so it falls back to its name.
    editor.btResetClick();
    EXPECT_EQ(prompts.lastMessage(), "重置成功！");
    EXPECT_EQ(editor.model()->rowCount(), ContactImport::defaultRules().size());
    EXPECT_EQ(rule("国家"), "国家,country");
    EXPECT_EQ(rule("单位类型"), "单位类型");
}

TEST_F(ImportColumnCfgTest, AnEditedRuleMatchesTheHeaderWhenTheSheetIsReadAgain)
{
    const QString csv = run.path("签收.csv");
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The header 签收人 is not in the default contact rule, so the contact box starts empty.
        f.write("单位全称,签收人,电话\n甲公司,张三,1\n");
    }
    TfrmImport window(nullptr, services, ContactImport::Scene::AddressBook);
    window.openFile(csv);
    EXPECT_EQ(window.box("cbContactor")->currentText(), "");

    bool edited = false;
    // The zero timer fires only when an event loop runs, which the test expects to happen while
    // btColumnCfgClick shows the editor; edited confirms it did.
    QTimer::singleShot(0, &window, [&] {
        auto *editor = window.findChild<TfrmImportColumnCfg *>();
        // A failed ASSERT here returns only from the lambda.
        ASSERT_NE(editor, nullptr);
        editor->setCurrentRow(rowOf(*editor, "联系人"));
        auto *source = edit(*editor, "edtSourceName");
        source->setText(source->text() + ",签收人");
        editor->btPostClick();
        edited = true;
        editor->accept();
    });
    window.btColumnCfgClick();
    ASSERT_TRUE(edited);
    // Reading the sheet again rematches its headers with the edited rule, so the contact box now
    // shows column 2.
    window.sheetChosen(0);
    EXPECT_EQ(window.box("cbContactor")->currentText(), "列2:签收人");
}

} // namespace
