/*
 * Checks that, with login required, the program start shows no draft window and no due-date
 * reminder until somebody logs in. The setup block writes the login switch, an admin user, the
 * reminder settings and one draft due today through its own connection, which is closed before the
 * program starts. The Login hook records how many prompts were shown when login is reached and
 * logs in only on the second start. So the first start returns null with no prompts, and the
 * second opens one window and then reminds.
 */
#include "app/AppServices.h"
#include "templates/ConfigStore.h"
#include "app/Reminder.h"
#include "app/UserAccounts.h"
#include "ui/app/ProgramStart.h"
#include "db/Database.h"
#include "mainwindow/FrameFixture.h"

namespace {

using LoginBeforeDraft = FrameFixture;

// With the login option on, the start shows no acceptance draft and no
// due-date reminder until somebody has logged in.
TEST_F(LoginBeforeDraft, NoDraftAndNoReminderBeforeTheLogin)
{
    {
        DbConnection db(run.connectionString());
        db.exec("update configtable set cvalue='yes' where cname='进入系统需验证'");
        db.exec("insert into UserTable (UserName, RoleName, Passwd) values ('boss', :r, :p)",
                {{"r", Role::Admin}, {"p", PasswordHash::make("b")}});
        ConfigStore config(db, run.runPath());
        config.setCheckConfigByName(0, ReminderSetting::Switch, "yes");
        config.setCheckConfigByName(0, ReminderSetting::Days, "3");
        db.exec("insert into DataCDHPTable (票据状态, 到期日期) values ('已用', :d)",
                {{"d", QDate::currentDate().toString("yyyy-MM-dd") + " 00:00:00"}});
    }
    registerProgramWindows();
    bool loggedIn = false;
    int promptsAtLogin = -1;
    WindowRegistry::registerHook(WindowRegistry::Hook::Login, [&](Tfm_Main &f) {
        promptsAtLogin = int(prompts.shown.size());
        EXPECT_EQ(f.openChildCount(), 0);
        EXPECT_FALSE(f.isVisible());
        if (loggedIn) {
            const LoginResult r = UserAccounts(f.services().db()).login("boss", "b");
            f.services().currentUser = r.user;
            f.services().currentRole = r.role;
        }
    });
    StartOptions options;
    options.showSplash = false;
    options.environment = environment();
    // No answers the reminder question on the second start.
    prompts.answers = {false};

    // With no login, the start returns null and the reminder never appears.
    EXPECT_EQ(startProgram(run.runPath(), options), nullptr);
    EXPECT_EQ(promptsAtLogin, 0);
    EXPECT_TRUE(prompts.shown.isEmpty());

    loggedIn = true;
    frame = startProgram(run.runPath(), options);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(promptsAtLogin, 0);
    EXPECT_EQ(frame->services().currentRole, Role::Admin);
    EXPECT_EQ(frame->openChildCount(), 1);
    EXPECT_EQ(prompts.lastMessage(), QStringLiteral("系统有 1 张承兑汇票即将于3天内到期，是否现在查看？"));
}

} // namespace
