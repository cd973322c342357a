// A clerk's day on the real program: keys and clicks through an X server with
// a window manager, results read back from the boxes (clipboard), message
// boxes, window titles and the database.

#include "XSession.h"

#include "kinds/DueDate.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <iostream>
#include <sqlite3.h>

namespace {

// The refusal text a message box must contain when a typed due date cannot be read. The tests
// check containment, so the box may show other text around it.
const QString kDueRefused =
    QStringLiteral("请输入正确的日期格式(如：2009.12.15 或 2009-12-15 ),若是出票后的多少天，请输入如：+180 .");
// Used as an unanchored title pattern, so any window whose title contains it matches.
const QString kFrameTitle = QStringLiteral("Veltra票据打印");
// Anchored at both ends so only a window titled exactly so matches, not a title that merely
// contains the words.
const QString kCloseCaption = QStringLiteral("^关闭票据$");

// Each test gets its own display, window manager and fresh copy of the program. XSession's
// destructor stops them all when the fixture goes away.
class ClerkDay : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        // With no usable X server the test is skipped rather than failed.
        if (!x.startDisplay(&why))
            GTEST_SKIP() << "no X server here: " << why.toStdString();
        // zdTimeOutDate is the ready control: the program counts as up once the first bill
        // window's due-date box is shown. officeSettings is virtual so a derived fixture can start
        // the copy with its own Config.ini.
        ASSERT_TRUE(x.startProgram(QStringLiteral(SLIP_RUN_DIR), QStringLiteral("zdTimeOutDate"), &why, officeSettings()))
            << why.toStdString();
        // The due-date reminder may greet the clerk first.
        if (!x.windowsNamed(QStringLiteral("^提示$")).isEmpty())
            x.key(QStringLiteral("Return"));
    }

    // The office's Config.ini of the program's copy (none: as delivered).
    virtual QByteArray officeSettings() const { return {}; }

    void TearDown() override
    {
        // Only failing tests leave a screenshot and a log behind.
        if (!HasFailure())
            return;
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString dir = QStringLiteral(SLIP_XCLERK_SHOTS);
        QDir().mkpath(dir);
        // Files are named Suite.Test, for example ClerkDay.PrintAndSaveThenCloseStoresOneRow.png,
        // so each failing test keeps its own pair.
        const QString base = dir + u'/' + QString::fromLatin1(info->test_suite_name()) + u'.'
                             + QString::fromLatin1(info->name());
        if (x.screenshot(base + QStringLiteral(".png")))
            std::cerr << "screenshot kept: " << (base + QStringLiteral(".png")).toStdString() << '\n';
        // QFile::copy will not overwrite, so the log from an earlier run of the same test is
        // removed first.
        QFile::remove(base + QStringLiteral(".log"));
        QFile::copy(x.logPath(), base + QStringLiteral(".log"));
    }

    // Types into a box the clerk clicks first (its old text replaced).
    void typeInto(const QString &control, const QString &text)
    {
        ASSERT_TRUE(x.clickControl(control)) << control.toStdString() << " is not on the screen";
        // The message names the control that took the focus instead, so a wrong click shows where
        // it went.
        ASSERT_TRUE(x.waitFocus(control)) << "clicking did not put the focus into " << control.toStdString()
                                          << " but into " << x.focusName().toStdString();
        // Selecting all and deleting makes the typed text replace the box's contents instead of
        // adding to them.
        x.key(QStringLiteral("ctrl+a"));
        x.key(QStringLiteral("BackSpace"));
        x.type(text);
    }

    // The text of a box as the clerk copies it out.
    QString textOf(const QString &control)
    {
        // A readable placeholder, so a comparison against a box that is not shown fails with a
        // clear value.
        if (!x.clickControl(control))
            return QStringLiteral("<not shown>");
        // The result of waitFocus is not checked here; the copy comes from whatever holds the
        // focus then.
        x.waitFocus(control);
        return x.copyFocusedText();
    }

    // Reads the program's database file in the copy directly. Returns -1 when the file cannot be
    // opened or the count fails, which callers catch with ASSERT_GE(before, 0).
    qint64 rowCount(const QString &table)
    {
        sqlite3 *db = nullptr;
        // runPath ends with a separator, so the file sits at <copy>/Data/EPData.ini.
        const QByteArray path = (x.runPath() + QStringLiteral("Data/EPData.ini")).toUtf8();
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            // sqlite3_open_v2 may hand back a handle even when it fails, so it is closed on this
            // path too.
            sqlite3_close(db);
            return -1;
        }
        // While the program holds a lock, the count waits up to 5 s instead of failing at once.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt *st = nullptr;
        qint64 n = -1;
        const QByteArray sql = (QStringLiteral("select count(*) from ") + table).toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        // Finalizing a null statement is a no-op in SQLite, so this line is reached on every path.
        sqlite3_finalize(st);
        sqlite3_close(db);
        return n;
    }

    // Leaves the box with a typed, unsaved value the close question is about.
    void typeAgreementNumber(const QString &number)
    {
        typeInto(QStringLiteral("zdCDXYBH"), number);
        // Tab leaves the box, so the number stays in the bill as an entered but unsaved value.
        x.key(QStringLiteral("Tab"));
    }

    XSession x;
};

// ---------------------------------------------------------------- due dates

TEST_F(ClerkDay, TypedDueDatesTurnIntoCapitalsOnEnterAndOnLeaving)
{
    const QDate issued = QDate::currentDate(); // the new draft's issue date
    // Each case pairs a typed form with the key that confirms it. Return and Tab are checked
    // differently below.
    const struct {
        const char *typed;
        const char *confirm;
        QDate due;
    } cases[] = {
        {"+100", "Return", issued.addDays(100)},
        {"2027.1.5", "Tab", QDate(2027, 1, 5)},
        {"2027-01-05", "Return", QDate(2027, 1, 5)},
        {"2027/1/5", "Tab", QDate(2027, 1, 5)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + c.confirm);
        typeInto(QStringLiteral("zdTimeOutDate"), QString::fromLatin1(c.typed));
        x.key(QString::fromLatin1(c.confirm));
        EXPECT_TRUE(x.windowsNamed(QStringLiteral("^提示$")).isEmpty()) << "a message came up";
        // After Return the focus stays and the box is read in place. After Tab the focus has
        // moved, so textOf clicks back into the box to read it.
        if (QString::fromLatin1(c.confirm) == QLatin1String("Return")) {
            EXPECT_EQ(x.focusName(), QStringLiteral("zdTimeOutDate")) << "Enter keeps the clerk in the box";
            EXPECT_EQ(x.copyFocusedText(), DueDate::capitals(c.due)) << "converted at once, in the box";
        } else {
            EXPECT_NE(x.focusName(), QStringLiteral("zdTimeOutDate")) << "Tab moves on";
            EXPECT_EQ(textOf(QStringLiteral("zdTimeOutDate")), DueDate::capitals(c.due));
        }
    }
    // Pins the capitals form for one date. The loop compares against DueDate::capitals itself, so
    // this line keeps a wrong form from passing unnoticed.
    EXPECT_EQ(DueDate::capitals(QDate(2027, 1, 5)), QStringLiteral("贰零贰柒年零壹月零伍日"));
}

TEST_F(ClerkDay, UnreadableDueDateIsRefusedAndKeepsTheFocus)
{
    // One text with no date in it at all, and one with a month of 13.
    for (const char *typed : {"abc", "2027/13/01"}) {
        SCOPED_TRACE(typed);
        typeInto(QStringLiteral("zdTimeOutDate"), QString::fromLatin1(typed));
        x.key(QStringLiteral("Tab"));
        const QString box = x.waitWindow(QStringLiteral("^提示$"));
        ASSERT_FALSE(box.isEmpty()) << "no message on leaving the box";
        EXPECT_TRUE(x.messageBox().contains(kDueRefused));
        x.key(QStringLiteral("Return"));
        // The message must go after one Return. If it stays, or a second one replaces it, the wait
        // times out.
        ASSERT_TRUE(x.waitNoWindow(QStringLiteral("^提示$"))) << "the message stays, or a second one came";
        // A second message may come only after the first is gone, hence the pause and the check
        // again.
        x.settle(400);
        EXPECT_TRUE(x.windowsNamed(QStringLiteral("^提示$")).isEmpty()) << "a second message came";
        EXPECT_TRUE(x.waitFocus(QStringLiteral("zdTimeOutDate"))) << "the focus went to " << x.focusName().toStdString();
        // The refused text must be left as typed, neither converted nor cleared.
        EXPECT_EQ(x.copyFocusedText(), QString::fromLatin1(typed)) << "the typed text stays for mending";
    }
}

// ---------------------------------------------------------------- keyboard

TEST_F(ClerkDay, TabFillsTheDrawerThenThePayeeAndStopsOnlyOnShownBoxes)
{
    ASSERT_TRUE(x.clickControl(QStringLiteral("SelDate")));
    ASSERT_TRUE(x.waitFocus(QStringLiteral("SelDate")));
    // Round the window once: every stop is a box the clerk sees.
    QStringList visited{QStringLiteral("SelDate")};
    // Forty presses bound the loop in case the Tab order never returns to SelDate.
    for (int presses = 0; presses < 40; ++presses) {
        x.key(QStringLiteral("Tab"));
        QString at = x.focusName();
        if (at == QLatin1String("inputJEXX"))
            at = QStringLiteral("zdJEDX"); // the amount is typed in an entry laid over its capitals
        // A repeated name means the focus is still inside the same control, so it is not recorded
        // again.
        if (at == visited.last())
            continue; // the date picker takes Tab through its parts
        if (at == QLatin1String("SelDate"))
            break;
        visited << at;
        EXPECT_FALSE(at.isEmpty()) << "a stop with no control after " << visited.value(visited.size() - 2).toStdString();
        EXPECT_FALSE(x.controlRect(at).isEmpty()) << "an invisible stop: " << at.toStdString();
    }
    const QString order = visited.join(u' ');
    // Starting values that let the check pass when either party's boxes are absent. For example,
    // with visited = SelDate zdOutComp zdOutBankAcct zdOutBank zdInComp, lastDrawer is 3 and
    // firstPayee is 4, so 3 < 4 holds.
    qsizetype lastDrawer = -1, firstPayee = visited.size();
    for (qsizetype i = 0; i < visited.size(); ++i) {
        if (visited.at(i).startsWith(QLatin1String("zdOut")))
            lastDrawer = i;
        else if (visited.at(i).startsWith(QLatin1String("zdIn")))
            firstPayee = std::min(firstPayee, i);
    }
    EXPECT_LT(lastDrawer, firstPayee) << "the clerk is taken across the parties' columns: " << order.toStdString();
    for (const char *box : {"zdOutComp", "zdOutBankAcct", "zdOutBank", "zdInComp", "zdInBankAcct", "zdInBank",
                            "zdJEDX", "zdTimeOutDate", "zdCDXYBH"})
        EXPECT_TRUE(visited.contains(QLatin1String(box))) << box << " is never reached: " << order.toStdString();
    // From the drawer's name straight to the drawer's account.
    const qsizetype name = visited.indexOf(QStringLiteral("zdOutComp"));
    ASSERT_GE(name, 0);
    // zdOutComp is found, so value(name + 1) gives the next stop, or an empty string if it was the
    // last.
    EXPECT_EQ(visited.value(name + 1), QStringLiteral("zdOutBankAcct")) << order.toStdString();
}

// ---------------------------------------------------------------- closing

TEST_F(ClerkDay, ExitWithAnUnsavedBillCanBeCalledOff)
{
    typeAgreementNumber(QStringLiteral("XY-2026-031"));

    // 帮 助(&H) → 退出 (&Q), then yes to leaving the program.
    x.key(QStringLiteral("alt+h"));
    x.key(QStringLiteral("q"));
    // alt+h and q open the exit command; Return answers yes to its question.
    ASSERT_FALSE(x.waitWindow(QStringLiteral("^确认$")).isEmpty()) << "no exit question";
    x.key(QStringLiteral("Return"));

    // Leaving the program must raise the save question for the typed bill.
    ASSERT_FALSE(x.waitWindow(kCloseCaption).isEmpty()) << "the typed bill closes without a question";
    const QString question = x.messageBox();
    EXPECT_TRUE(question.contains(QStringLiteral("是否保存该承兑汇票？"))) << question.toStdString();
    for (const char *button : {"是", "否", "取消"})
        EXPECT_TRUE(question.contains(QString::fromUtf8(button))) << button << " missing in " << question.toStdString();
    // Escape on the question calls it off, and the program must stay.
    x.key(QStringLiteral("Escape"));

    ASSERT_TRUE(x.waitNoWindow(kCloseCaption));
    // The pause gives a program that ends late after the cancel time to end before it is checked.
    x.settle(1000);
    ASSERT_TRUE(x.programRunning()) << "取消 ended the program";
    EXPECT_FALSE(x.windowsNamed(kFrameTitle).isEmpty());
    // The typed value must survive the called-off exit.
    EXPECT_EQ(textOf(QStringLiteral("zdCDXYBH")), QStringLiteral("XY-2026-031"));
}

TEST_F(ClerkDay, FrameCloseButtonWithAnUnsavedBillCanBeCalledOff)
{
    typeAgreementNumber(QStringLiteral("XY-2026-032"));

    // The first matching window id is the frame whose ✕ is clicked.
    const QStringList frames = x.windowsNamed(kFrameTitle);
    ASSERT_FALSE(frames.isEmpty());
    x.clickCloseButton(frames.first());
    const QString box = x.waitWindow(kCloseCaption);
    ASSERT_FALSE(box.isEmpty()) << "the frame's ✕ closes the typed bill without a question";
    // The question's own ✕ calls it off too.
    x.clickCloseButton(box);

    ASSERT_TRUE(x.waitNoWindow(kCloseCaption));
    x.settle(1000);
    ASSERT_TRUE(x.programRunning()) << "the question's ✕ ended the program";
    EXPECT_EQ(textOf(QStringLiteral("zdCDXYBH")), QStringLiteral("XY-2026-032"));

    // Asked again, 否 lets the program go without the bill.
    x.clickCloseButton(frames.first());
    ASSERT_FALSE(x.waitWindow(kCloseCaption).isEmpty());
    // n picks 否, which lets the program end without the bill.
    x.key(QStringLiteral("n"));
    EXPECT_TRUE(x.waitProgramEnd(10000)) << "否 kept the program open";
}

// ---------------------------------------------------------------- print and save

TEST_F(ClerkDay, PrintAndSaveThenCloseStoresOneRow)
{
    // lpstat -p exits non-zero when no queue by that name exists.
    if (QProcess::execute(QStringLiteral("lpstat"), {QStringLiteral("-p"), QStringLiteral("PDF")}) != 0)
        GTEST_SKIP() << "no print queue named PDF (scripts/start-cups.sh makes one)";
    const QString table = QStringLiteral("DataCDHPTable");
    const qint64 before = rowCount(table);
    ASSERT_GE(before, 0);

    typeAgreementNumber(QStringLiteral("XY-2026-033"));
    typeInto(QStringLiteral("zdTimeOutDate"), QStringLiteral("+90"));
    x.key(QStringLiteral("Return"));
    // The amount is typed into the capitals box, in figures, and confirmed with Enter.
    ASSERT_TRUE(x.clickControl(QStringLiteral("zdJEDX")));
    x.type(QStringLiteral("1234.5"));
    x.key(QStringLiteral("Return"));

    ASSERT_TRUE(x.clickControl(QStringLiteral("btPrintAndSave")));
    // Whatever the print tells is acknowledged; no question may come.
    QElapsedTimer t;
    t.start();
    // Polls until a row appears or 20 s pass, acknowledging any 提示 box with Return so it cannot
    // hold up the save.
    while (rowCount(table) == before && t.elapsed() < 20000) {
        if (!x.windowsNamed(QStringLiteral("^提示$")).isEmpty())
            x.key(QStringLiteral("Return"));
        x.settle(300);
    }
    // Exactly one new row must come of one print-and-save.
    ASSERT_EQ(rowCount(table), before + 1) << "print-and-save stored no row";

    ASSERT_TRUE(x.clickControl(QStringLiteral("btClose")));
    x.settle(1000);
    // A question here means the program still counts the saved bill as unsaved.
    EXPECT_TRUE(x.windowsNamed(kCloseCaption).isEmpty()) << "closing the printed and saved bill asks to save it";
    if (!x.windowsNamed(kCloseCaption).isEmpty())
        x.key(QStringLiteral("y")); // what a clerk would answer: it must not store a second row
    x.settle(1000);
    // The row count must not grow again, and an empty rectangle for the due-date box shows the
    // bill window has closed.
    EXPECT_EQ(rowCount(table), before + 1) << "the printed bill was stored twice";
    EXPECT_TRUE(x.controlRect(QStringLiteral("zdTimeOutDate")).isEmpty()) << "the bill window stayed open";
}

// ---------------------------------------------------------------- screens

// An office that uses every kind of bill (the delivered settings show two).
class ClerkAllKinds : public ClerkDay {
protected:
    // A Config.ini with only this key, written into the copy before the program starts.
    QByteArray officeSettings() const override { return "[Config]\nShowAllKinds=1\n"; }
};

TEST_F(ClerkAllKinds, EveryBillWindowFitsTheScreenAndScrollsWithItsToolbarInView)
{
    // The whole Xvfb screen. Windows must fit inside it, with room kept above for the title bar
    // the window manager adds.
    const QRect screen(0, 0, 1024, 768);
    // The draft the program opened at start goes first: one bill window at a time.
    ASSERT_TRUE(x.clickControl(QStringLiteral("btClose")));
    x.settle(800);
    ASSERT_TRUE(x.controlRect(QStringLiteral("zdTimeOutDate")).isEmpty()) << "the draft stayed open";

    // In the order of 新票据填开 → 填开新票据.
    const char *windows[] = {"fmCheckZP",  "fmCheckJZD", "fmCheckDHD", "fmCheckJKD",
                             "fmCheckCDHP", "fmCheckJWH", "fmCheckDef", "fmCheckKDD"};
    // The k-th kind is reached by k Down presses from the first kind in the submenu.
    for (int k = 0; k < 8; ++k) {
        const char *name = windows[k];
        SCOPED_TRACE(name);
        x.key(QStringLiteral("alt+f"));
        x.key(QStringLiteral("Right")); // into 填开新票据, on its first kind
        for (int down = 0; down < k; ++down)
            x.key(QStringLiteral("Down"));
        x.key(QStringLiteral("Return"));
        QElapsedTimer t;
        t.start();
        // The bill's toolbar showing is taken as the sign that the window has opened. The wait
        // gives up after 10 s.
        while (x.controlRect(QStringLiteral("toolBarCheck")).isEmpty() && t.elapsed() < 10000)
            x.settle(200);
        const QRect window = x.controlRect(QString::fromLatin1(name));
        const QRect bar = x.controlRect(QStringLiteral("toolBarCheck"));
        const QRect view = x.controlRect(QStringLiteral("scrCheck"));
        ASSERT_FALSE(window.isEmpty()) << "the window did not open";
        EXPECT_TRUE(screen.contains(window)) << "the window stands off the screen";
        // A top of at least 40 leaves room for the window manager's title bar above the window.
        EXPECT_GE(window.top(), 40) << "no room above the window for its title bar";
        EXPECT_TRUE(screen.contains(bar)) << "the toolbar is off the screen";
        EXPECT_TRUE(screen.contains(view));

        // A form larger than its window: Tab once round it, each box comes
        // into view, the toolbar stays.
        const QRect form = x.controlRect(QStringLiteral("pnlCheck"));
        // Only a form larger than its view in either direction is walked with Tab.
        const bool scrolls = form.height() > view.height() || form.width() > view.width();
        if (scrolls)
            x.clickControl(QStringLiteral("SelDate"));
        QString last;
        // Sixty presses bound the walk. Empty or repeated focus names are skipped.
        for (int presses = 0; scrolls && presses < 60; ++presses) {
            x.key(QStringLiteral("Tab"));
            const QString at = x.focusName();
            if (at.isEmpty() || at == last)
                continue;
            last = at;
            const QRect r = x.controlRect(at);
            // The rectangle is widened by 2000 on each side, so in practice only vertical overlap
            // with the view counts. For example, with a view spanning y 100 to 600, a bar at y 60
            // with a height of 30 is skipped.
            if (r.isEmpty() || !view.intersects(r.adjusted(-2000, 0, 2000, 0)))
                continue; // not on the picture (the option bar, the tabs)
            // Scrolling must bring the centre of each box that gets the focus into the view.
            EXPECT_TRUE(view.contains(r.center())) << at.toStdString() << " has the focus out of view";
        }
        EXPECT_EQ(x.controlRect(QStringLiteral("toolBarCheck")), bar) << "the toolbar moved while scrolling";
        EXPECT_EQ(x.controlRect(QString::fromLatin1(name)).topLeft(), window.topLeft())
            << "the window (and its title bar) moved while scrolling";

        ASSERT_TRUE(x.clickControl(QStringLiteral("btClose")));
        // A close question is answered n if one comes within 1.5 s.
        if (!x.waitWindow(kCloseCaption, 1500).isEmpty())
            x.key(QStringLiteral("n")); // nothing of the clerk's was typed; nothing to keep
        t.restart();
        // Waits up to 8 s for the toolbar to disappear before the next kind is opened.
        while (!x.controlRect(QStringLiteral("toolBarCheck")).isEmpty() && t.elapsed() < 8000)
            x.settle(200);
        ASSERT_TRUE(x.controlRect(QStringLiteral("toolBarCheck")).isEmpty()) << "the window did not close";
    }
}

} // namespace
