// The hand-over from a history to a bill window through the frame: other
// open bill windows are closed only when the clerk agrees, and a bill window
// outside the common bill form takes the bill through its BrowseOldCheck.

#include "history/HistoryKinds.h"
#include "ui/history/HistoryCommands.h"
#include "mainwindow/FrameFixture.h"

#include <QCoreApplication>
#include <QWidget>

namespace {

// Stands in for a bill window that is a plain QWidget and not the common bill form, so the
// hand-over can reach it only through BrowseOldCheck, which this fake just records.
class FakeWaybillWindow : public QWidget {
    Q_OBJECT
public:
    // Q_INVOKABLE puts the method in the meta-object system, so code that holds only a QWidget
    // pointer can call it by name.
    Q_INVOKABLE void BrowseOldCheck(const QString &templateName, const QString &billId)
    {
        opened << templateName + u'#' + billId;
    }
    QStringList opened;
};

class HistoryHandOver : public FrameFixture {};

TEST_F(HistoryHandOver, AsksBeforeClosingOtherBillsAndOpensThroughBrowseOldCheck)
{
    FakeWaybillWindow *waybill = nullptr;
    // A form of another kind, opened later so the frame has one window that has to close before
    // the waybill window can open.
    WindowRegistry::registerBillForm(WindowRegistry::kJZD, [](Tfm_Main &) -> QWidget * { return new QWidget; });
    makeFrame();
    // While the waybill kind has no registered form, both the check and the hand-over itself
    // refuse.
    EXPECT_FALSE(canReopenStoredBill(waybillHistory())) << "no waybill window yet";
    EXPECT_FALSE(reopenStoredBill(*frame, waybillHistory(), QStringLiteral("顺丰"), 7));
    WindowRegistry::registerBillForm(WindowRegistry::kKDD, [&waybill](Tfm_Main &) -> QWidget * {
        waybill = new FakeWaybillWindow;
        return waybill;
    });
    EXPECT_TRUE(canReopenStoredBill(waybillHistory()));

    ASSERT_NE(frame->createBillForm(WindowRegistry::kJZD), nullptr);
    ASSERT_EQ(frame->openChildCount(), 1);
    // The clerk declines to close the open window, so the hand-over fails, the other window stays,
    // and no waybill window is built.
    prompts.answers = {false};
    EXPECT_FALSE(reopenStoredBill(*frame, waybillHistory(), QStringLiteral("顺丰"), 7));
    EXPECT_EQ(prompts.lastMessage(), QStringLiteral("请先关闭正在编辑的单据模块！"));
    EXPECT_EQ(prompts.shown.last().caption, QStringLiteral("查看历史单据"));
    EXPECT_EQ(frame->openChildCount(), 1);
    EXPECT_EQ(waybill, nullptr);

    prompts.answers = {true};
    EXPECT_TRUE(reopenStoredBill(*frame, waybillHistory(), QStringLiteral("顺丰"), 7));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(waybill, nullptr);
    EXPECT_EQ(waybill->opened, QStringList{QStringLiteral("顺丰#7")});
    EXPECT_EQ(frame->billForm(WindowRegistry::kJZD), nullptr);
}

TEST_F(HistoryHandOver, EveryHistoryAndTheDueListAreFrameCommands)
{
    makeFrame();
    EXPECT_FALSE(frame->menuItem(QStringLiteral("mCDHPSearch"))->isEnabled());
    registerHistoryWindows();
    EXPECT_TRUE(frame->menuItem(QStringLiteral("mCDHPSearch"))->isEnabled());
    EXPECT_TRUE(frame->menuItem(QStringLiteral("mKDDSearch"))->isEnabled());
    for (const HistoryKind *kind : historyKinds())
        EXPECT_TRUE(frame->hasCommand(kind->command())) << qPrintable(kind->command());
    // The due-date reminder's "Yes" runs this one.
    EXPECT_TRUE(frame->hasCommand(QStringLiteral("mCDHPDueSoon")));
}

} // namespace

#include "HistoryHandOver_test.moc"
