/*
 * Tests the due-reminder hook as the main frame runs it. SetUp switches the reminder on with a
 * three-day window and stores one issued draft due late today, so every TimeOutAlert call finds
 * exactly one draft. The first test registers the due-list and history commands in several
 * combinations, answers yes, and checks which command runs. The second test shows that a bad day
 * count ends in an error prompt and not in an exception.
 */
#include "app/Reminder.h"
#include "ui/app/DueReminderHook.h"
#include "mainwindow/FrameFixture.h"

namespace {

class ReminderFrame : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        makeFrame();
        DbConnection &db = frame->services().db();
        ConfigStore &config = frame->services().config();
        config.setCheckConfigByName(0, ReminderSetting::Switch, "1");
        config.setCheckConfigByName(0, ReminderSetting::Days, "3");
        // At 23:00 the draft stays inside a window that starts at the start of today, whatever
        // hour the test runs.
        db.exec("insert into DataCDHPTable (票据编号,票据状态,到期日期) values ('A1','已用',:d)",
                {{"d", QDate::currentDate().toString("yyyy-MM-dd") + " 23:00:00"}});
        // Drops anything recorded while the frame was built, so each test counts only its own
        // prompts.
        prompts.shown.clear();
    }
};

TEST_F(ReminderFrame, YesRunsTheHistoryCommandOrSaysItIsMissing)
{
    const struct {
        bool dueList;
        bool history;
        const char *expectRun; // "" when nothing runs
    } cases[] = {{true, true, "dueList"}, {false, true, "history"}, {false, false, ""}};
    for (const auto &c : cases) {
        // The registry outlives each case, so it is emptied to keep one case's commands out of the
        // next.
        WindowRegistry::clear();
        QString ran;
        if (c.dueList)
            WindowRegistry::registerCommand(DueReminderHook::kDueListCommand, [&](Tfm_Main &) { ran = "dueList"; });
        if (c.history)
            WindowRegistry::registerCommand(DueReminderHook::kHistoryCommand, [&](Tfm_Main &) { ran = "history"; });
        prompts.shown.clear();
        prompts.answers = {true};

        TimeOutAlert(*frame);

        EXPECT_EQ(ran, QString::fromLatin1(c.expectRun));
        ASSERT_FALSE(prompts.shown.isEmpty());
        EXPECT_EQ(prompts.shown[0].text, "系统有 1 张承兑汇票即将于3天内到期，是否现在查看？");
        // A command that runs leaves only the question; with none registered a second prompt
        // follows it, giving 2.
        EXPECT_EQ(prompts.shown.size(), ran.isEmpty() ? 2 : 1) << c.expectRun;
    }
}

// The form that runs the reminder carries on: the failure is shown, not thrown.
TEST_F(ReminderFrame, BadDayCountGoesToTheErrorDisplay)
{
    // A non-number day count reaches the hook, which here must catch it and report it.
    frame->services().config().setCheckConfigByName(0, ReminderSetting::Days, "abc");
    EXPECT_NO_THROW(TimeOutAlert(*frame));
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].caption, "错误");
    EXPECT_TRUE(prompts.shown[0].text.contains("abc"));
}

} // namespace
