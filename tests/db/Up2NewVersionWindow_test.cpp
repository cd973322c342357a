#include "ui/app/Up2NewVersion.h"

#include "templates/DataBuilder.h"
#include "db/Database.h"
#include "support/TestRunDir.h"
#include "base/Prompt.h"

#include <QFile>
#include <QPointer>
#include <QProgressBar>
#include <gtest/gtest.h>

namespace {

void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// The window upgrades in place once, then says there is nothing to do; with
// an older installation chosen it takes the data over and can undo that.
TEST(UpgradeWindow, UpgradesOnceAndTakesOverWithUndo)
{
    ScriptedPrompter prompts;
    PrompterGuard guard(&prompts);
    TestRunDir run;
    DataBuilder::buildBlankPackage(run.path("Data/Template.a01"));
    touch(run.path("slipdeck"));
    DbConnection db(run.connectionString());
    db.exec("alter table ReceiverList drop column 体积");

    QPointer<TfrmUp2NewVersion> window = new TfrmUp2NewVersion(nullptr, db, run.runPath(), run.path("slipdeck"));
    EXPECT_EQ(window->windowTitle(), "Veltra软件升级包");
    window->btCheckClick();
    EXPECT_EQ(prompts.lastMessage(), "环境OK，可以升级~");
    window->btUpgradeClick();
    EXPECT_EQ(prompts.lastMessage(), "恭喜，升级成功啦！");
    EXPECT_TRUE(db.columnExists("ReceiverList", "体积"));
    if (window) {
        EXPECT_TRUE(window->progressText().endsWith("    升级完成！"));
    }
    delete window.data();

    window = new TfrmUp2NewVersion(nullptr, db, run.runPath(), run.path("slipdeck"));
    window->btUpgradeClick();
    EXPECT_EQ(prompts.lastMessage(), "当前软件已经是V" + DataBuilder::programVersionText() + "，无需再升级！");

    // An older installation beside it.
    TestRunDir old;
    touch(old.path("slipdeck.exe"));
    {
        DbConnection oldDb(old.connectionString());
        oldDb.exec("insert into CKPersonalInfoTable (全称) values ('老客户')");
    }
    prompts.values = {old.path("slipdeck.exe")};
    window->btBrowseClick();
    EXPECT_EQ(window->programFile(), old.path("slipdeck.exe"));
    int closed = 0;
    delete window.data();
    TfrmUp2NewVersion::Hooks hooks;
    hooks.beforeTakeover = [&closed] { ++closed; };
    window = new TfrmUp2NewVersion(nullptr, db, run.runPath(), old.path("slipdeck.exe"), hooks);
    prompts.answers = {true};
    window->btUpgradeClick();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(prompts.messages().join('\n').contains("已接管老版本的数据文件"));
    EXPECT_EQ(db.scalarText("select count(*) from CKPersonalInfoTable where 全称='老客户'"), "1");
    // The taken-over file of an older release was upgraded too.
    EXPECT_TRUE(db.columnExists("ReceiverList", "体积"));

    delete window.data();
    window = new TfrmUp2NewVersion(nullptr, db, run.runPath(), run.path("slipdeck"), hooks);
    prompts.answers = {true};
    window->btUndoClick();
    EXPECT_EQ(prompts.lastMessage(), "已恢复接管前的数据，请重启软件~");
    EXPECT_EQ(db.scalarText("select count(*) from CKPersonalInfoTable where 全称='老客户'"), "0");
    delete window.data();
}

} // namespace
