/*
 * Drives the package import and export window and the template manager window through their click
 * handlers, with a ScriptedPrompter that supplies file names and yes/no answers and records every
 * message shown. Each test builds a run directory with a blank package and pictures, then checks
 * messages, list counts, button states and the number of catalogue rows.
 */
#include "ui/templates/TemplateWindows.h"

#include "app/AppServices.h"
#include "app/UserAccounts.h"
#include "templates/DataBuilder.h"
#include "db/Database.h"
#include "support/TestRunDir.h"
#include "templates/CheckTypeCatalog.h"
#include "templates/ContentBuilder.h"
#include "base/Prompt.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

class TemplateWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        DataBuilder::buildBlankPackage(run.path("Data/Template.a01"));
        ContentBuilder::writePictures(run.path("Image"), true);
    }
    // Looks up a child widget by object name. The result is null if no such child exists, and the
    // tests use it without checking.
    template <class T> T *child(QWidget *w, const char *name) { return w->findChild<T *>(QLatin1String(name)); }

    TestRunDir run;
    AppServices services{run.runPath()};
    ScriptedPrompter prompts;
    // Declared after prompts, so the guard is destroyed first and the prompter outlives its
    // registration.
    PrompterGuard guard{&prompts};
};

TEST_F(TemplateWindowsTest, ExportThenImportThroughThePackageWindow)
{
    const QString package = run.path("两个.vpk");
    {
        TfrmBillImportExport window(nullptr, services, TfrmBillImportExport::Page::Export);
        auto *exists = child<QListWidget>(&window, "listExpExists");
        ASSERT_GT(exists->count(), 2);
        // Row 0 is chosen and moved twice; afterwards the selected list holds two entries.
        exists->setCurrentRow(0);
        window.btESelectClick();
        exists->setCurrentRow(0);
        window.btESelectClick();
        EXPECT_EQ(child<QListWidget>(&window, "ListExpSel")->count(), 2);
        // A name without ".vpk" is refused and export stays off.
        prompts.values << run.path("x.xls");
        window.btBrowseExportClick();
        EXPECT_EQ(prompts.lastMessage(), "请选择或输入标准的票据包，例如：顺风快递07.vpk、天地达.vpk");
        EXPECT_FALSE(child<QPushButton>(&window, "btExport")->isEnabled());
        prompts.values << package;
        window.btBrowseExportClick();
        ASSERT_TRUE(child<QPushButton>(&window, "btExport")->isEnabled());
        window.btExportClick();
        EXPECT_EQ(prompts.lastMessage(), "导出完成,成功导出2个单据！");
    }
    ASSERT_TRUE(QFile::exists(package));

    // Built without a page argument, the window opens on its import page.
    TfrmBillImportExport window(nullptr, services);
    // A renamed spreadsheet.
    QFile xls(run.path("表格.vpk"));
    ASSERT_TRUE(xls.open(QIODevice::WriteOnly));
    xls.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(2048, '\0'));
    xls.close();
    prompts.values << xls.fileName();
    window.btBrowseImportClick();
    // What is wrong comes first, the program's heading of package failures after it.
    EXPECT_TRUE(prompts.lastMessage().startsWith("文件不是票据包")) << prompts.lastMessage().toStdString();
    EXPECT_TRUE(prompts.lastMessage().endsWith(":),数据包访问异常！")) << prompts.lastMessage().toStdString();
    // After a refused file the import button stays disabled.
    EXPECT_FALSE(child<QPushButton>(&window, "btImport")->isEnabled());

    prompts.values << package;
    window.btBrowseImportClick();
    // The first template moves to the import list at once.
    EXPECT_EQ(child<QListWidget>(&window, "lstImpSel")->count(), 1);
    // Moves every template of the package into the import list, two in total.
    window.btImpSelAllClick();
    EXPECT_EQ(child<QListWidget>(&window, "lstImpSel")->count(), 2);
    window.btImportClick();
    EXPECT_EQ(prompts.lastMessage(), "导入结束，成功导入单据2个!");
}

TEST_F(TemplateWindowsTest, ManagerButtonsFollowTheTabAndCloneAsksForAName)
{
    int offsetFor = 0;
    TemplateManagerHooks hooks;
    // Design hands the template id to this hook, so the test can see which id would have been
    // opened.
    hooks.openOffsetWindow = [&offsetFor](int id) { offsetFor = id; };
    TfrmCheckTypeMng window(nullptr, services, hooks);
    auto *grid = window.grid();
    ASSERT_GT(grid->rowCount(), 0);
    EXPECT_FALSE(child<QPushButton>(&window, "btShow")->isEnabled());
    // The button stays disabled because no import hook was given in hooks.
    EXPECT_FALSE(child<QPushButton>(&window, "btImportTMP")->isEnabled()); // no import hook given
    // On the Defaults tab deleting and setting a default are both unavailable.
    window.setTab(TemplateCatalogWriter::Tab::Defaults);
    EXPECT_FALSE(child<QPushButton>(&window, "btDelete")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&window, "btSetToDefault")->isEnabled());
    window.setTab(TemplateCatalogWriter::Tab::All);

    const int rows = grid->rowCount();
    grid->setCurrentCell(0, 1);
    const int id = window.currentId();
    // The name the clone question will receive.
    prompts.values << "复制 (1)";
    window.cloneClick();
    EXPECT_EQ(prompts.lastMessage(), "克隆模板成功，已新增一个同类模板~");
    EXPECT_EQ(grid->rowCount(), rows + 1);

    grid->setCurrentCell(0, 1);
    window.designClick();
    EXPECT_EQ(offsetFor, window.currentId());
    EXPECT_GT(id, 0);

    // Delete asks twice; "No" to the second keeps the template.
    grid->selectRow(0);
    // Yes to the first question and no to the second, so nothing is deleted.
    prompts.answers << true << false;
    window.btDeleteClick();
    EXPECT_EQ(prompts.lastMessage(), "共删除 0 个模板！");
    EXPECT_EQ(grid->rowCount(), rows + 1);
}

// With the login on only a 管理员 deletes templates and imports packages;
// nobody deletes a template a bill window shows.
TEST_F(TemplateWindowsTest, DeletingAndImportingFollowTheRoleAndSpareOpenTemplates)
{
    DbConnection db(run.connectionString());
    const auto templates = [&] { return db.scalarText("select count(*) from CKTypeTable").toInt(); };
    const int before = templates();
    // With login required, the role decides whether a user may delete templates or import
    // packages.
    services.loginRequired = true;
    services.currentUser = "clerk";
    services.currentRole = Role::EntryClerk;
    int shownInBill = 0;
    TemplateManagerHooks hooks;
    // The hook reads shownInBill by reference each time it runs, so changing the variable later
    // changes which template counts as open.
    hooks.openTemplates = [&shownInBill] { return QList<int>{shownInBill}; };
    TfrmCheckTypeMng window(nullptr, services, hooks);
    window.grid()->selectRow(0);
    prompts.answers << true << true;
    window.btDeleteClick();
    EXPECT_TRUE(prompts.lastMessage().startsWith("没有权限")) << prompts.lastMessage().toStdString();
    // The refusal names the user's role.
    EXPECT_TRUE(prompts.lastMessage().contains(Role::EntryClerk));
    EXPECT_EQ(templates(), before);

    TfrmBillImportExport packages(nullptr, services);
    packages.btImportClick();
    EXPECT_TRUE(prompts.lastMessage().startsWith("没有权限")) << prompts.lastMessage().toStdString();

    services.currentRole = Role::Admin;
    window.grid()->selectRow(0);
    // Marks the selected template as open in a bill window, so the delete below must refuse it.
    shownInBill = window.currentId();
    ASSERT_GT(shownInBill, 0);
    prompts.answers = {true, true};
    window.btDeleteClick();
    EXPECT_TRUE(prompts.messages().join("|").contains("正在开单窗口中使用，不能删除")) << prompts.messages().join("|").toStdString();
    EXPECT_EQ(templates(), before);

    // Not open anywhere: the 管理员 deletes it.
    shownInBill = 0;
    window.grid()->selectRow(0);
    prompts.answers = {true, true};
    window.btDeleteClick();
    EXPECT_EQ(prompts.lastMessage(), "共删除 1 个模板！");
    EXPECT_EQ(templates(), before - 1);
}

} // namespace
