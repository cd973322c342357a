/*
 * Drives the main frame through the start of the acceptance-draft bill window. It checks that the
 * window opens on the catalog's default template, that it reminds about drafts seeded into
 * DataCDHPTable, and that it refuses a second bill window. Each test registers the program windows
 * before building the frame. The scripted prompter answers questions in order from prompts.answers
 * and records every message shown, which is how reminders, refusals and the exit and save
 * questions are checked. The last test triggers the exit menu three times against one open draft,
 * so an unsaved bill that cannot be stored can stop the exit.
 */
#include "app/AppServices.h"
#include "templates/ConfigStore.h"
#include "app/Reminder.h"
#include "ui/bills/CheckCDHP.h"
#include "db/Database.h"
#include "mainwindow/FrameFixture.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>

namespace {

using DraftAtStart = FrameFixture;

// Drafts around today: due today and in three days count for a three-day
// reminder, one in four days and a voided one do not.
void addDueDrafts(DbConnection &db)
{
    // Due dates are set relative to the real current date, so the expected reminder count does not
    // depend on when the test runs.
    const QDate today = QDate::currentDate();
    const struct {
        int days;
        const char *status;
    } drafts[] = {{0, "已用"}, {3, "已用"}, {4, "已用"}, {1, "作废"}};
    for (const auto &d : drafts)
        db.exec("insert into DataCDHPTable (票据状态, 到期日期) values (:s, :d)",
                {{"s", QString::fromUtf8(d.status)},
                 {"d", today.addDays(d.days).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00")}});
}

TEST_F(DraftAtStart, OpensOnItsDefaultTemplateAndRemindsOfDraftsFallingDue)
{
    registerProgramWindows();
    Tfm_Main &f = makeFrame();
    f.show();
    ConfigStore &config = f.services().config();
    config.setCheckConfigByName(0, ReminderSetting::Switch, QStringLiteral("yes"));
    config.setCheckConfigByName(0, ReminderSetting::Days, QStringLiteral("3"));
    addDueDrafts(f.services().db());
    // No answers the reminder question, so the draft list is not opened on top of the bill.
    prompts.answers = {false};

    ASSERT_NE(f.createBillForm(WindowRegistry::kCDHP), nullptr);
    auto *draft = qobject_cast<TfmCheckCDHP *>(f.billForm(WindowRegistry::kCDHP));
    ASSERT_NE(draft, nullptr);
    // The expected id is read from the catalog rather than fixed, so the test follows the
    // delivered templates.
    const int id = f.services().catalog().loadDefaultCheckTypeId(QStringLiteral("承兑汇票"));
    EXPECT_EQ(draft->formTemplateId(), id);
    // Opening the draft also makes its template the services' current one.
    EXPECT_EQ(f.services().currentTemplateId, id);
    EXPECT_FALSE(draft->isHidden());
    // The 2 and the 3 come from the seeded drafts and the Days setting above.
    EXPECT_EQ(prompts.lastMessage(), QStringLiteral("系统有 2 张承兑汇票即将于3天内到期，是否现在查看？"));

    // While it is open the menu refuses a second bill window.
    prompts.shown.clear();
    f.menuItem(QStringLiteral("m_new_cdhp"))->trigger();
    EXPECT_EQ(prompts.lastMessage(), QStringLiteral("请先关闭打开的单据！"));
}

TEST_F(DraftAtStart, WithoutATemplateClosesAndDoesNotRemind)
{
    registerProgramWindows();
    Tfm_Main &f = makeFrame();
    ConfigStore &config = f.services().config();
    config.setCheckConfigByName(0, ReminderSetting::Switch, QStringLiteral("1"));
    config.setCheckConfigByName(0, ReminderSetting::Days, QStringLiteral("3"));
    addDueDrafts(f.services().db());
    // With the draft kind's template rows deleted, no default template can be found for the
    // window.
    f.services().db().exec("delete from CKTypeTable where TypeFirstName='承兑汇票'");
    prompts.shown.clear();

    // The window is not created, and no child is left open behind it.
    EXPECT_EQ(f.createBillForm(WindowRegistry::kCDHP), nullptr);
    EXPECT_EQ(f.billForm(WindowRegistry::kCDHP), nullptr);
    EXPECT_EQ(f.openChildCount(), 0);
    // No message mentions a due date, so the reminder is skipped entirely.
    for (const QString &m : prompts.messages())
        EXPECT_FALSE(m.contains(QStringLiteral("到期"))) << m;
}

TEST_F(DraftAtStart, HiddenKindsShowWithTheConfigSwitch)
{
    const QStringList hiddenKinds = {QStringLiteral("m_new_zp"), QStringLiteral("m_new_dhd"),
                                     QStringLiteral("m_new_Def"), QStringLiteral("mJZDSearch"),
                                     QStringLiteral("nJKD")};
    // The same checks run twice, first with the switch off and then on, and each hidden item's
    // visibility must equal the switch.
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        if (on) {
            frame.reset(); // its settings are flushed before the file is changed
            // A [Config] section with ShowAllKinds=1 is appended to the run folder's Config.ini
            // before the next frame reads it.
            QFile ini(run.path(QStringLiteral("Config.ini")));
            ASSERT_TRUE(ini.open(QIODevice::Append));
            ini.write("\n[Config]\nShowAllKinds=1\n");
        }
        Tfm_Main &f = makeFrame();
        for (const QString &name : hiddenKinds)
            EXPECT_EQ(f.menuItem(name)->isVisible(), on) << name;
        // The acceptance-draft item is visible whether the switch is on or off.
        EXPECT_TRUE(f.menuItem(QStringLiteral("m_new_cdhp"))->isVisible());
    }
}

// Exit asks about an unsaved draft as closing the bill does, and an exit
// whose bill could not be kept does not end the program.
TEST_F(DraftAtStart, ExitAsksAboutAnUnsavedBill)
{
    registerProgramWindows();
    Tfm_Main &f = makeFrame();
    f.show();
    // Sets a payee and commits an amount of 100 through the capitals box, so the draft has content
    // that is not yet saved.
    auto draftWithAnUnsavedBill = [&f]() -> TfmCheckCDHP * {
        auto *draft = qobject_cast<TfmCheckCDHP *>(f.createBillForm(WindowRegistry::kCDHP));
        if (!draft)
            return nullptr;
        draft->setControlText(QStringLiteral("zdInComp"), QStringLiteral("收款公司"));
        draft->zdJEDXEnter(draft->control(QStringLiteral("zdJEDX")));
        auto *entry = qobject_cast<QLineEdit *>(draft->control(QStringLiteral("inputJEXX")));
        entry->setText(QStringLiteral("100"));
        draft->commitAmount();
        return draft;
    };
    // The count comes back as text, so it is compared with "0" and "1".
    auto rows = [&f] { return f.services().db().scalarText("select count(*) from DataCDHPTable"); };
    const QString exitQuestion = QStringLiteral("真的要退出【Veltra票据打印】系统吗？");
    const QString saveQuestion = QStringLiteral("是否保存该承兑汇票？");

    // No to the exit question: the program and the bill stay.
    TfmCheckCDHP *draft = draftWithAnUnsavedBill();
    ASSERT_NE(draft, nullptr);
    prompts.shown.clear();
    // A single No answers the exit question, so no save question follows.
    prompts.answers = {false};
    f.menuItem(QStringLiteral("ExitSystem"))->trigger();
    EXPECT_EQ(prompts.messages(), QStringList{exitQuestion});
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.openChildCount(), 1);

    // Yes, and yes to saving a bill that cannot be stored: nothing is lost.
    draft->setControlText(QStringLiteral("zdTimeOutDate"), QStringLiteral("abc"));
    prompts.shown.clear();
    prompts.answers = {true, true};
    f.menuItem(QStringLiteral("ExitSystem"))->trigger();
    ASSERT_GE(prompts.messages().size(), 3);
    EXPECT_EQ(prompts.messages().mid(0, 2), QStringList({exitQuestion, saveQuestion}));
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.openChildCount(), 1);
    EXPECT_EQ(rows(), "0");

    // Yes and yes: the bill is saved, then the program ends.
    draft->setControlText(QStringLiteral("zdTimeOutDate"), QStringLiteral("+30"));
    prompts.shown.clear();
    prompts.answers = {true, true};
    f.menuItem(QStringLiteral("ExitSystem"))->trigger();
    EXPECT_EQ(prompts.messages().mid(0, 2), QStringList({exitQuestion, saveQuestion}));
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(rows(), "1");
}

} // namespace
