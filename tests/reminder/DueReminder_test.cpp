/*
 * Tests DueReminder against a real database in a temporary run directory, with a scripted prompter
 * that answers questions from a list and records each prompt. The fixture builds AppServices over
 * the run path, then a DueReminder over its database and config. The tests cover how missing
 * settings are created, which switch values count as on, the due window that TimeOutAlertSQLBuild
 * builds from a fixed day, the day-count default and failure, each outcome of runDueReminder,
 * written settings, and the repair of a missing due-date column.
 */
#include "app/AppServices.h"
#include "app/Reminder.h"
#include "db/DBTable.h"
#include "db/Database.h"
#include "support/TestRunDir.h"
#include "base/Prompt.h"
#include "ui/app/DueReminderHook.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// A fixed day passed to both the statement and the check keeps every window independent of the
// clock.
const QDate kToday(2026, 3, 10);

// For example, at(3, "10:00:00") gives "2026-03-13 10:00:00".
QString at(int dayOffset, const char *time)
{
    return kToday.addDays(dayOffset).toString("yyyy-MM-dd") + ' ' + QString::fromLatin1(time);
}

class ReminderDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        services = std::make_unique<AppServices>(run.runPath());
        // The reminder works on the services' database and config, so it is built after them.
        reminder = std::make_unique<DueReminder>(db(), services->config());
    }

    DbConnection &db() { return services->db(); }
    // Reminder settings live under check type 0, the same rows that dropSettings deletes.
    void set(const QString &name, const QString &value) { services->config().setCheckConfigByName(0, name, value); }
    void switchOn(const QString &days)
    {
        set(ReminderSetting::Switch, "yes");
        set(ReminderSetting::Days, days);
    }
    // As in a database of an earlier release (newer ones ship both settings).
    void dropSettings()
    {
        db().exec("delete from DMTable where CheckTypeID=0 and DMName in (:a,:b)",
                  {{"a", ReminderSetting::Switch}, {"b", ReminderSetting::Days}});
    }
    void addDraft(const QString &number, const QString &status, const QString &due)
    {
        db().exec("insert into DataCDHPTable (票据编号,票据状态,到期日期) values (:n,:s,:d)",
                  {{"n", number}, {"s", status}, {"d", due}});
    }
    QStringList dueNumbers()
    {
        // Runs the statement the reminder itself builds, so the listed numbers are exactly what it
        // counts.
        const DueDraftStatement st = reminder->TimeOutAlertSQLBuild(kToday);
        const DbQuery rows = db().query(st.sql, st.params);
        QStringList out;
        for (int r = 0; r < rows.recordCount(); ++r)
            out << rows.text(r, "票据编号");
        return out;
    }
    // The default opener is empty; only tests that answer yes pass one.
    DueReminder::Outcome check(const DueReminder::DueListOpener &opener = {})
    {
        return runDueReminder(*reminder, opener, kToday);
    }

    // Member order matters: the guard takes the address of prompts, so prompts comes first, and
    // reverse destruction removes the reminder and services before the guard and the run
    // directory.
    TestRunDir run;
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
    std::unique_ptr<AppServices> services;
    std::unique_ptr<DueReminder> reminder;
};

TEST_F(ReminderDb, MissingSettingsAreCreatedSwitchedOffAndNothingIsAsked)
{
    dropSettings();
    addDraft("A1", "已用", at(0, "10:00:00"));
    // Created settings read back as switch "否" and days "7", and no question is asked.
    EXPECT_EQ(check(), DueReminder::Outcome::Off);
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(reminder->switchText(), "否");
    EXPECT_EQ(reminder->daysText(), "7");
    EXPECT_FALSE(reminder->isOn());
}

// A clerk's own day count survives the creation of the missing switch.
TEST_F(ReminderDb, MissingSwitchKeepsChosenDayCount)
{
    dropSettings();
    set(ReminderSetting::Days, "15");
    EXPECT_EQ(check(), DueReminder::Outcome::Off);
    EXPECT_EQ(reminder->switchText(), "否");
    EXPECT_EQ(reminder->daysText(), "15");
}

TEST_F(ReminderDb, SwitchValuesDecideWhetherToAsk)
{
    addDraft("A1", "已用", at(1, "10:00:00"));
    set(ReminderSetting::Days, "3");
    const struct {
        const char *value;
        bool asks;
    } cases[] = {{"1", true}, {"是", true}, {"yes", true}, {"否", false}, {"0", false}, {"no", false}};
    for (const auto &c : cases) {
        prompts.shown.clear();
        set(ReminderSetting::Switch, QString::fromUtf8(c.value));
        // The outcome is not checked here; only whether the question was shown.
        check();
        EXPECT_EQ(prompts.shown.size(), c.asks ? 1 : 0) << c.value;
    }
}

TEST_F(ReminderDb, CountsIssuedDraftsDueWithinTheDaysAndAsks)
{
    switchOn("3");
    // With today 2026-03-10 and 3 days, the window is 2026-03-10 00:00 to the end of 2026-03-13.
    // IN_LAST_DAY and TODAY fall inside; FOUR_DAYS and YESTERDAY fall outside; VOIDED is inside by
    // date but excluded by its status; NO_DATE has no date. That leaves 2.
    addDraft("IN_LAST_DAY", "已用", at(3, "10:00:00"));
    addDraft("TODAY", "已用", at(0, "09:00:00"));
    addDraft("FOUR_DAYS", "已用", at(4, "09:00:00"));
    addDraft("VOIDED", "作废", at(2, "09:00:00"));
    addDraft("YESTERDAY", "已用", at(-1, "09:00:00"));
    addDraft("NO_DATE", "已用", "");

    // No answer is scripted here, and the outcome expected is Declined.
    EXPECT_EQ(check(), DueReminder::Outcome::Declined);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].kind, "ask");
    EXPECT_EQ(prompts.shown[0].text, "系统有 2 张承兑汇票即将于3天内到期，是否现在查看？");
    EXPECT_EQ(prompts.shown[0].caption, "到期提醒");
    // The history's due-soon list reads the same statement, earliest first.
    EXPECT_EQ(dueNumbers(), QStringList({"TODAY", "IN_LAST_DAY"}));
}

// Both end days count in full, whether the due date carries a time or not.
TEST_F(ReminderDb, WindowRunsFromStartOfTodayToEndOfLastDay)
{
    // Each due value is checked on its own; date-only values count as the whole day, so 2026-03-13
    // counts and 2026-03-14 does not.
    switchOn("3");
    const struct {
        QString due;
        bool counted;
    } cases[] = {
        {at(0, "00:00:00"), true},
        {at(3, "23:59:59"), true},
        {kToday.toString("yyyy-MM-dd"), true},
        {kToday.addDays(3).toString("yyyy-MM-dd"), true},
        {at(-1, "23:59:59"), false},
        {at(4, "00:00:00"), false},
        {kToday.addDays(4).toString("yyyy-MM-dd"), false},
    };
    for (const auto &c : cases) {
        // Emptying the table keeps exactly one row per case, so a count of 1 means that row was
        // counted.
        db().exec("delete from DataCDHPTable");
        addDraft("X", "已用", c.due);
        EXPECT_EQ(dueNumbers().size() == 1, c.counted) << c.due.toStdString();
    }
}

TEST_F(ReminderDb, DayCountEmptyMeansSevenAndNonNumberFails)
{
    set(ReminderSetting::Switch, "是");
    set(ReminderSetting::Days, "");
    // With the default of 7 days the window ends with 2026-03-17, so SEVEN is in and EIGHT, due on
    // the 18th, is out.
    addDraft("SEVEN", "已用", at(7, "12:00:00"));
    addDraft("EIGHT", "已用", at(8, "12:00:00"));
    EXPECT_EQ(reminder->TimeOutAlertSQLBuild(kToday).days, 7);
    EXPECT_EQ(dueNumbers(), QStringList({"SEVEN"}));

    prompts.shown.clear();
    set(ReminderSetting::Days, "abc");
    // The day count fails before the question, so nothing is asked; here the error is thrown,
    // unlike through the hook.
    EXPECT_THROW(check(), ReminderDaysError);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(ReminderDb, NothingDueAsksNothing)
{
    switchOn("3");
    addDraft("LATER", "已用", at(30, "12:00:00"));
    EXPECT_EQ(check(), DueReminder::Outcome::NoneDue);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(ReminderDb, YesListsTheDraftsOrSaysTheListIsNotAvailable)
{
    switchOn("3");
    addDraft("A1", "已用", at(1, "12:00:00"));

    int opened = 0;
    prompts.answers = {true};
    // The comma expression counts the call and then returns true, meaning the list opened.
    EXPECT_EQ(check([&] { return ++opened, true; }), DueReminder::Outcome::Listed);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(prompts.shown.size(), 1); // only the question

    prompts.shown.clear();
    prompts.answers = {true};
    // An opener that returns false gives Unavailable, and an alert follows the question.
    EXPECT_EQ(check([] { return false; }), DueReminder::Outcome::Unavailable);
    ASSERT_EQ(prompts.shown.size(), 2);
    EXPECT_EQ(prompts.shown[1].kind, "alert");
    EXPECT_EQ(prompts.shown[1].text, "承兑汇票管理窗口暂不可用，无法列出即将到期的承兑汇票。");
}

TEST_F(ReminderDb, SettingsWrittenAreReadBack)
{
    ASSERT_TRUE(reminder->setOn(true));
    ASSERT_TRUE(reminder->setDays(12));
    EXPECT_TRUE(reminder->isOn());
    EXPECT_EQ(reminder->daysText(), "12");
    EXPECT_EQ(reminder->TimeOutAlertSQLBuild(kToday).days, 12);
    ASSERT_TRUE(reminder->setOn(false));
    EXPECT_EQ(reminder->switchText(), "否");
    // With the switch off the statement is empty, so nothing would be counted.
    EXPECT_TRUE(reminder->TimeOutAlertSQLBuild(kToday).isEmpty());
}

// A database of an earlier release has no due-date column: the check adds it
// and asks for a restart; afterwards the check works.
TEST_F(ReminderDb, MissingDueDateColumnIsAddedOnce)
{
    switchOn("3");
    db().exec("drop table DataCDHPTable");
    // A table without 到期日期, as an earlier release would have it.
    db().exec("create table DataCDHPTable (流水号 INTEGER PRIMARY KEY AUTOINCREMENT, 票据编号 TEXT, 票据状态 TEXT)");

    // The first check adds the column, asks for a restart and counts nothing.
    EXPECT_EQ(check(), DueReminder::Outcome::Repaired);
    EXPECT_EQ(prompts.messages(), QStringList({"数据结构[到期日期]已经升级，请重启软件~"}));
    EXPECT_TRUE(TDBTable::columnExists("DataCDHPTable", "到期日期", db()));

    prompts.shown.clear();
    addDraft("A1", "已用", at(2, "08:00:00"));
    // A no answer after the repair shows the check now counts drafts normally.
    prompts.answers = {false};
    EXPECT_EQ(check(), DueReminder::Outcome::Declined);
    EXPECT_EQ(prompts.messages(), QStringList({"系统有 1 张承兑汇票即将于3天内到期，是否现在查看？"}));
}

// Without the table nothing can be added: no success is claimed.
TEST_F(ReminderDb, FailedRepairIsNotReportedAsUpgrade)
{
    switchOn("3");
    // Without the table the column cannot be added, so the outcome is Failed with an error prompt.
    db().exec("drop table DataCDHPTable");
    EXPECT_EQ(check(), DueReminder::Outcome::Failed);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].caption, "错误");
    EXPECT_NE(prompts.shown[0].text, "数据结构[到期日期]已经升级，请重启软件~");
}

} // namespace
