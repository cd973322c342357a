// The history windows as the clerk uses them: search form, totals, amount
// bounds, number runs, guarded deletes, batch picking, and reopening a bill
// for a reprint that matches its first print.

#include "app/AppServices.h"
#include "templates/ConfigStore.h"
#include "base/IniFile.h"
#include "app/Reminder.h"
#include "base/PrinterDevice.h"
#include "ui/bills/CheckZP.h"
#include "db/Database.h"
#include "history/HistoryKinds.h"
#include "ui/history/DbGrid.h"
#include "ui/history/ExportWindow.h"
#include "ui/history/GridConfig.h"
#include "base/Desktop.h"
#include "ui/history/HistoryWindow.h"
#include "refdata/DAOPerson.h"
#include "support/TestRunDir.h"
#include "base/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QDateEdit>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh run directory with its own AppServices over it, and a scripted prompter,
// so every question is answered from queued answers and values instead of waiting for a clerk.
class HistoryWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Asserting here stops the test before services are built over an unusable directory.
        ASSERT_TRUE(run.isValid());
        services = std::make_unique<AppServices>(run.runPath());
    }
    DbConnection &db() { return services->db(); }
    std::unique_ptr<TfmSearch> open(const HistoryKind &kind, HistoryWindowHooks hooks = {})
    {
        return std::make_unique<TfmSearch>(kind, db(), services->config(), std::move(hooks));
    }
    template <class W>
    W *child(QWidget *w, const char *name)
    {
        W *c = w->findChild<W *>(QString::fromUtf8(name));
        // The message names the widget that was not found.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void addCheque(const QString &number, const QString &payee, const QString &amount)
    {
        // Each cheque gets the same issue time and the status '已用', so it appears in the window's
        // first listing, as the totals checks rely on.
        db().exec("insert into DataZPTable (票据编号,收款人全称,金额,出票日期,票据状态) values (:n,:p,:a,'2026-01-05 09:00:00','已用')",
                  {{"n", number}, {"p", payee}, {"a", amount}});
    }

    // Waits for the count (and totals) of a search longer than one page,
    // which come from their own thread.
    static void waitForCount(TfmSearch &w)
    {
        QElapsedTimer t;
        t.start();
        // Polls until foundRows is no longer negative or ten seconds pass. processEvents lets the
        // result from the counting thread reach the window, and the short sleep keeps the loop
        // from spinning.
        while (w.foundRows() < 0 && t.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
    }

    TestRunDir run;
    std::unique_ptr<AppServices> services;
    ScriptedPrompter prompts;
    // Declared after prompts, so it is built after the prompter it points to and destroyed before
    // it.
    PrompterGuard guard{&prompts};
};

TEST_F(HistoryWindowTest, VoidAsksFirstAndRenumberKeepsNumbersUnique)
{
    addCheque("1", "甲", "100");
    addCheque("2", "乙", "30");
    auto w = open(chequeHistory());
    auto *totals = child<QLabel>(w.get(), "lbSumMoney");
    // 100 + 30 gives 130.
    EXPECT_EQ(totals->text(), "金额汇总:￥130");

    ASSERT_EQ(w->grid()->gridModel()->rowCount(), 2);
    // Row order is not fixed by the test, so it reads which number it picked and derives the
    // expected total and the other number from that.
    w->grid()->clickRow(0);
    const QString picked = w->grid()->gridModel()->text(0, "票据编号");

    // The first confirmation is declined, so nothing is voided.
    prompts.answers = {false};
    w->voidSelected();
    EXPECT_EQ(prompts.shown.first().text, "确认要作废所选中的1个支票吗?");
    EXPECT_EQ(prompts.shown.first().caption, "作废确认");
    EXPECT_EQ(db().scalarText("select count(*) from DataZPTable where 票据状态='作废'"), "0");

    prompts.answers = {true};
    w->voidSelected();
    EXPECT_EQ(db().scalarText("select 票据状态 from DataZPTable where 票据编号=:n", {{"n", picked}}), "作废");
    // Voiding bill "1" leaves 30 in the total, and voiding bill "2" leaves 100.
    EXPECT_EQ(totals->text(), QString("金额汇总:￥") + (picked == "1" ? "30" : "100")) << "a voided bill is left out";

    // Renumbering to the other bill's number is refused; nothing changes.
    const QString other = picked == "1" ? "2" : "1";
    w->grid()->setCurrentRow(0);
    // Emptied so that only the renumber step's messages remain.
    prompts.shown.clear();
    // The new-number prompt is answered with the number the other bill already has.
    prompts.values = {other};
    w->changeNumber();
    EXPECT_EQ(prompts.lastMessage(), "票据编号" + other + "已经是另一张支票的编号，不能重复！");
    // Still exactly one bill carries that number.
    EXPECT_EQ(db().scalarText("select count(*) from DataZPTable where 票据编号=:n", {{"n", other}}), "1");
}

TEST_F(HistoryWindowTest, TotalsExactPayeeAndInvalidAmounts)
{
    auto empty = open(chequeHistory());
    EXPECT_EQ(empty->objectName(), "fmSearch_ZP");
    EXPECT_EQ(empty->windowTitle(), "支票查询");
    EXPECT_EQ(child<QLabel>(empty.get(), "lbSumMoney")->text(), "金额汇总:￥");
    EXPECT_FALSE(child<QPushButton>(empty.get(), "del")->isEnabled());

    addCheque("1", "O'Neil & Co", "1234567.89");
    addCheque("2", "别家", "0.01");
    auto w = open(chequeHistory());
    // 1234567.89 + 0.01 = 1234567.90, shown without the trailing zero.
    EXPECT_EQ(child<QLabel>(w.get(), "lbSumMoney")->text(), "金额汇总:￥1234567.9");
    EXPECT_EQ(child<QLabel>(w.get(), "Pjcount")->text(), "2");

    child<QGroupBox>(w.get(), "RadioMatch")->findChildren<QRadioButton *>().first()->click(); // 精确查询
    // The surrounding spaces are trimmed from the box, and the quote and ampersand must match as
    // plain text.
    child<QLineEdit>(w.get(), "filterSKR")->setText(" O'Neil & Co ");
    w->btQurClick();
    EXPECT_EQ(child<QLineEdit>(w.get(), "filterSKR")->text(), "O'Neil & Co");
    ASSERT_EQ(w->model()->rowCount(), 1);
    EXPECT_EQ(w->model()->text(0, "票据编号"), "1");

    auto *from = child<QLineEdit>(w.get(), "edtJEFrom");
    // Both a number with two points and a lone point are refused. The box shows the error text on
    // red, and the search still runs without the bound, so the exact-payee filter still gives one
    // row.
    for (const char *bad : {"1.2.3", "."}) {
        from->setText(bad);
        w->btQurClick();
        EXPECT_EQ(from->text(), "非法数字");
        EXPECT_EQ(from->palette().color(QPalette::Base), QColor(Qt::red));
        EXPECT_EQ(w->model()->rowCount(), 1) << "the search ran without the bound";
    }
}

TEST_F(HistoryWindowTest, ReversedDatesLeaveNoStaleSearchBehind)
{
    addCheque("1", "甲", "1");
    addCheque("2", "乙", "1");
    auto w = open(chequeHistory());
    auto *payee = child<QLineEdit>(w.get(), "filterSKR");
    payee->setText("甲");
    w->btQurClick();
    ASSERT_EQ(w->model()->rowCount(), 1);
    // The clerk empties the payee and picks dates the wrong way round.
    payee->clear();
    auto *any = child<QCheckBox>(w.get(), "ckNomatterRQ");
    child<QDateEdit>(w.get(), "Date1")->setDate(QDate(2026, 1, 6));
    child<QDateEdit>(w.get(), "Date2")->setDate(QDate(2026, 1, 5));
    // The any-date box is still off, so the reversed dates are checked and the search is refused.
    EXPECT_FALSE(any->isChecked());
    w->btQurClick();
    EXPECT_EQ(prompts.shown.last().caption, "日期输入");
    EXPECT_EQ(prompts.lastMessage(), "日期选择有误:\"2026-01-06>2026-01-05\"");
    EXPECT_EQ(w->model()->rowCount(), 1) << "grid unchanged";
    // "不限日期" then searches: the refused search was not remembered.
    any->setChecked(true);
    // With the payee empty and dates ignored, both bills match. A refused search left in place
    // would not give this count.
    w->btQurClick();
    EXPECT_EQ(w->model()->rowCount(), 2);
}

TEST_F(HistoryWindowTest, NumberRunThroughThePanel)
{
    auto w = open(chequeHistory());
    // Opens the number-run panel.
    child<QPushButton>(w.get(), "btRecordNOs")->click();
    child<QLineEdit>(w.get(), "edtNoFrom")->setText("1");
    // 1 to 101 is 101 numbers, one over the limit of 100, so the run is refused. 1 to 100 then
    // passes.
    child<QLineEdit>(w.get(), "edtNoTo")->setText("101");
    child<QLineEdit>(w.get(), "edtNoPrefix")->setText("A");
    child<QPushButton>(w.get(), "btRunStart")->click();
    EXPECT_EQ(prompts.lastMessage(), "一次不能导入超过100张！");
    child<QLineEdit>(w.get(), "edtNoTo")->setText("100");
    child<QPushButton>(w.get(), "btRunStart")->click();
    EXPECT_EQ(prompts.lastMessage(), "登记结束！");
    EXPECT_EQ(w->foundRows(), 100);
    // The prefix "A" plus the number padded to eight digits gives A00000001 to A00000100. Because
    // the width is fixed, text min and max agree with numeric order.
    EXPECT_EQ(db().scalarText("select min(票据编号) || '-' || max(票据编号) from DataZPTable"), "A00000001-A00000100");
    EXPECT_EQ(w->model()->text(0, "票据状态"), "未用");
}

TEST_F(HistoryWindowTest, DeleteListedTakesEveryRowNotOnlyTheOnesOnScreen)
{
    {
        // One transaction around the 700 inserts.
        DbTransaction tx(db());
        for (int i = 0; i < 700; ++i)
            addCheque(QString::number(i), i < 650 ? "甲" : "乙", "1");
        tx.commit();
    }
    auto w = open(chequeHistory());
    child<QLineEdit>(w.get(), "filterSKR")->setText("甲");
    w->btQurClick();
    // The grid reads pages on demand, so right after the search it holds fewer than the 650
    // matches, yet the delete must take all of them.
    EXPECT_LT(w->model()->rowCount(), 650) << "rows are read as the grid scrolls";
    waitForCount(*w);
    EXPECT_EQ(w->foundRows(), 650);
    EXPECT_EQ(child<QLabel>(w.get(), "Pjcount")->text(), "650");
    // 650 rows with amount 1 give 650.
    EXPECT_EQ(child<QLabel>(w.get(), "lbSumMoney")->text(), "金额汇总:￥650");
    prompts.answers = {true};
    w->deleteListed();
    EXPECT_EQ(prompts.lastMessage(), "650条记录删除成功！");
    // 700 - 650 leaves the 50 rows of the other payee.
    EXPECT_EQ(db().scalarText("select count(*) from DataZPTable"), "50");
}

TEST_F(HistoryWindowTest, ExportWritesEveryListedRowWithTheVisibleColumns)
{
    {
        DbTransaction tx(db());
        for (int i = 0; i < 700; ++i)
            addCheque(QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')), i % 2 ? "甲,乙" : "丙", "1");
        tx.commit();
    }
    QList<QUrl> opened;
    const auto previous = Desktop::setOpener([&opened](const QUrl &u) {
        opened << u;
        return true;
    });
    auto w = open(chequeHistory());
    // Only part of the 700 rows is loaded, yet the exporter's count and the written file must
    // cover all of them.
    ASSERT_LT(w->model()->rowCount(), 700);
    w->model()->setColumnHidden("备注", true);
    TfrmExportExcel exporter(w->grid(), "支票历史开票2026-01-05", run.runPath());
    EXPECT_EQ(exporter.windowTitle(), "Veltra软件-导出-支票历史开票2026-01-05");
    EXPECT_EQ(exporter.findChild<QLabel *>("lbALL")->text(), "700");
    // The file-name prompt is answered with a path that has no extension, and the exporter adds
    // ".csv".
    prompts.values = {run.path("Data/list")};
    exporter.start();
    Desktop::setOpener(previous);
    ASSERT_EQ(exporter.lastFile(), run.path("Data/list.csv"));
    EXPECT_TRUE(prompts.messages().join("|").contains("导出成功!本次共导出 700 条记录！"));
    ASSERT_EQ(opened.size(), 1);
    QFile f(exporter.lastFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    EXPECT_EQ(lines.size(), 702); // header, 700 rows, the empty end
    EXPECT_FALSE(lines.first().contains("\"\xB1\xB8\xD7\xA2\"")) << "hidden 备注 not written";
    EXPECT_TRUE(lines.at(2).contains("\"\xBC\xD7,\xD2\xD2\"")) << "甲,乙 quoted in GB18030";
}

TEST_F(HistoryWindowTest, GuardedDeletesAskTheCodeFromTheSettings)
{
    db().exec("insert into DataCDHPTable (票据编号,票据状态,金额) values ('1','已用','1'),('2','作废','1')");
    auto w = open(acceptanceDraftHistory());
    // Before any confirmation code is set, the typed "123456" is refused and both rows stay.
    prompts.answers = {true};
    prompts.values = {"123456"};
    w->clearAll();
    EXPECT_EQ(prompts.lastMessage(), "口令不正确，清空操作取消！");
    EXPECT_EQ(db().scalarText("select count(*) from DataCDHPTable"), "2");

    // Once the code is stored under this setting, the prompt shows it and the typed copy has to
    // match it.
    services->config().setConfigByname("HistoryConfirmCode", "135790");
    prompts.answers = {true};
    prompts.values = {"135790"};
    w->clearAll();
    EXPECT_TRUE(prompts.messages().join("|").contains("如果继续，请输入该口令：135790"));
    // Both the used and the voided row are removed, and the clear-all button is disabled on the
    // now empty list.
    EXPECT_EQ(prompts.lastMessage(), "清空成功！共删除2条记录");
    EXPECT_FALSE(child<QPushButton>(w.get(), "DelAll")->isEnabled());
}

TEST_F(HistoryWindowTest, DraftColoursBatchPickAndFillNumbers)
{
    // Two days from today at midnight.
    const QString soon = QDate::currentDate().addDays(2).toString("yyyy-MM-dd") + " 00:00:00";
    db().exec("insert into DataCDHPTable (票据编号,票据状态,金额,到期日期) values ('a','已用','1',:d),('b','作废','1',:d),('c','已用','1','2000-01-01 00:00:00')",
              {{"d", soon}});
    auto w = open(acceptanceDraftHistory());
    ASSERT_EQ(w->model()->rowCount(), 3); // newest first: c, b, a
    // Row 2 is 'a' (used) and row 1 is 'b' (voided), so the two statuses get different row
    // colours.
    EXPECT_EQ(w->rowBackground(2), QColor(251, 247, 174));
    EXPECT_EQ(w->rowBackground(1), QColor(252, 199, 205));
    EXPECT_EQ(w->dueCellBackground(2), QColor(Qt::yellow));
    EXPECT_FALSE(w->dueCellBackground(0).isValid());
    const QModelIndex due = w->model()->index(2, w->model()->fieldIndex("到期日期"));
    EXPECT_EQ(w->model()->data(due, Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));

    // Fill numbers in click order.
    w->grid()->clickRow(2);
    // 'a' is clicked first, then 'c' is added with Ctrl.
    w->grid()->clickRow(0, Qt::ControlModifier);
    prompts.values = {"AB0098C"};
    // The start number goes to the first-clicked row and is counted up for the next, keeping
    // prefix, width and suffix. Ordered by insert, 'a' becomes AB0098C, 'b' is unpicked and kept,
    // and 'c' becomes AB0099C.
    w->fillNumbers();
    EXPECT_EQ(db().scalarText("select group_concat(票据编号, ',') from (select 票据编号 from DataCDHPTable order by 流水号)"),
              "AB0098C,b,AB0099C");

    // Batch-pick mode under the group name shows the add-to-batch button and hides open-view.
    w->setBatchPick(true, "组1");
    EXPECT_TRUE(child<QPushButton>(w.get(), "btAddSel2MultiPrint")->isVisibleTo(w.get()));
    EXPECT_FALSE(child<QPushButton>(w.get(), "btOpenView")->isVisibleTo(w.get()));
    w->grid()->clickRow(0);
    w->grid()->clickRow(1, Qt::ControlModifier);
    // Removed after it was selected, so only one of the two picked rows is copied.
    db().exec("delete from DataCDHPTable where 票据编号='b'"); // vanished meanwhile: not copied
    w->addSelectedToBatch();
    EXPECT_EQ(prompts.lastMessage(), "本次共成功添加 1 个批打记录!");
    // The copied row carries the group name.
    EXPECT_EQ(db().scalarText("select 批打分组 from MultiPrintCDHP"), "组1");
}

TEST_F(HistoryWindowTest, DueListsComeFromTheReminderStatement)
{
    // The reminder is on, with a window of three days.
    DueReminder reminder(db(), services->config());
    reminder.setOn(true);
    reminder.setDays(3);
    const QString inTwo = QDate::currentDate().addDays(2).toString("yyyy-MM-dd") + " 00:00:00";
    // 'soon' is due in two days, inside the window. 'later' lies far ahead, and 'past' is already
    // due.
    db().exec("insert into DataCDHPTable (票据编号,票据状态,到期日期) values ('soon','已用',:d),('later','已用','2099-01-01 00:00:00'),"
              "('past','已用','2001-01-01 00:00:00')",
              {{"d", inTwo}});
    HistoryWindowHooks hooks;
    // A fresh reminder over the same database and config builds the statement, so the due-soon
    // list is whatever that statement selects.
    hooks.dueSoon = [&] { return DueReminder(db(), services->config()).TimeOutAlertSQLBuild(); };
    auto w = open(acceptanceDraftHistory(), hooks);
    w->showDueSoon();
    ASSERT_EQ(w->model()->rowCount(), 1);
    EXPECT_EQ(w->model()->text(0, "票据编号"), "soon");
    w->showOverdue();
    ASSERT_EQ(w->model()->rowCount(), 1);
    EXPECT_EQ(w->model()->text(0, "票据编号"), "past");
}

TEST_F(HistoryWindowTest, ColumnSetUpHidesAndRemembersByIndex)
{
    auto w = open(*historyKindOf("jzd"));
    // Column settings for this grid are kept in the user ini under the window's object name.
    TfrmGridConfig config(w->grid(), services->config().userIni(), w->objectName());
    config.shown()->item(1)->setSelected(true);
    const QString field = config.shown()->item(1)->text();
    config.hideSelected();
    config.apply();
    EXPECT_EQ(prompts.lastMessage(), "栏目显示设置成功~");
    EXPECT_TRUE(w->model()->isColumnHidden(w->model()->fieldIndex(field)));
    EXPECT_EQ(services->config().userIni().readString("FMSEARCH_JZD", "DBGRID1.W1"), "-1");
    auto again = open(*historyKindOf("jzd"));
    EXPECT_TRUE(again->model()->isColumnHidden(1));
}

TEST_F(HistoryWindowTest, WaybillAfterEntriesAndTracking)
{
    // Both waybills start with empty numbers.
    db().exec("insert into DataKDDTable (快递单号,模板种类,收件单位,总费用) values ('', '顺丰', '甲', '12.5'),('', '圆通', '乙', '3')");
    QUrl opened;
    HistoryWindowHooks hooks;
    hooks.browse = [&](const QUrl &u) {
        opened = u;
        return true;
    };
    // Reopening is refused for every kind, so the open-view button stays disabled.
    hooks.canReopen = [](const HistoryKind &) { return false; };
    auto w = open(waybillHistory(), hooks);
    // 12.5 + 3 gives 15.5.
    EXPECT_EQ(child<QLabel>(w.get(), "lbSumMoney")->text(), "总费用汇总:￥15.5");
    EXPECT_EQ(child<QComboBox>(w.get(), "filterTemplate")->count(), 3) << "an empty entry and the two names";
    EXPECT_FALSE(child<QPushButton>(w.get(), "btOpenView")->isEnabled()) << "no waybill window yet";
    w->grid()->setCurrentRow(0);
    prompts.values = {"SF1234567890", "易碎 & 加急"};
    w->enterWaybillNumber();
    w->grid()->setCurrentRow(0);
    w->enterRemark();
    EXPECT_EQ(db().scalarText("select 快递单号 || '/' || 备注 from DataKDDTable where 模板种类='圆通'"), "SF1234567890/易碎 & 加急");
    w->grid()->setCurrentRow(0);
    w->trackOnline();
    // Tracking opens a url with the number entered above as kddno.
    EXPECT_TRUE(opened.toString().contains("help/kddsearch"));
    EXPECT_TRUE(opened.query().contains("kddno=SF1234567890"));
}

// A bill reopened from its history and printed again puts the same texts at
// the same places as its first print.
TEST_F(HistoryWindowTest, ReopenedBillReprintsItsFirstPage)
{
    RecordingDevice first, again;
    // Prints go to whichever device target points at, so switching it keeps the two prints apart.
    RecordingDevice *target = &first;
    BillFormHooks hooks;
    // A fixed date, a single printer, no person picker and a runCommand that does nothing keep
    // both prints the same apart from the stored bill.
    hooks.today = [] { return QDate(2026, 3, 5); };
    hooks.printerNames = [] { return QStringList{QStringLiteral("Recorder")}; };
    hooks.printerDevice = [&target]() -> PrinterDevice & { return *target; };
    hooks.pickPerson = [](const QString &, const QString &) { return std::unique_ptr<TPerson>(); };
    hooks.runCommand = [](const QString &) {};
    {
        // Scoped so this form is destroyed after printing and saving, and the reopened bill comes
        // only from the store.
        TfmCheckZP form(*services, hooks);
        ASSERT_TRUE(form.openForm());
        form.setControlText("zdInComp", "乙方科技有限公司");
        form.setControlText("zdYT", "货款");
        form.setControlText("zdPJBH", "No.000123");
        form.enterAmount("1234.57");
        ASSERT_TRUE(form.btPrint1Click());
        ASSERT_TRUE(form.save());
    }
    ASSERT_FALSE(first.texts.isEmpty());

    target = &again;
    TfmCheckZP reopened(*services, hooks);
    ASSERT_TRUE(reopened.openForm());
    HistoryWindowHooks historyHooks;
    // Stands in for the frame's hand-over: it checks the kind and passes the template name and the
    // id as text to BrowseOldCheck.
    historyHooks.reopen = [&](const HistoryKind &kind, const QString &templateName, qint64 id) {
        EXPECT_EQ(&kind, &chequeHistory());
        reopened.BrowseOldCheck(templateName, QString::number(id));
        return true;
    };
    auto w = open(chequeHistory(), historyHooks);
    ASSERT_EQ(w->model()->rowCount(), 1);
    w->grid()->setCurrentRow(0);
    child<QPushButton>(w.get(), "btOpenView")->click();
    EXPECT_EQ(reopened.controlText("zdInComp"), "乙方科技有限公司");
    ASSERT_TRUE(reopened.btPrint1Click());
    // Equal counts, then each text at the same position and in the same order.
    ASSERT_EQ(again.texts.size(), first.texts.size());
    for (int i = 0; i < first.texts.size(); ++i) {
        EXPECT_EQ(again.texts[i].text, first.texts[i].text);
        EXPECT_EQ(again.texts[i].x, first.texts[i].x);
        EXPECT_EQ(again.texts[i].y, first.texts[i].y);
    }
}

// A bill window left open follows what the history does to its bill: a
// void shows in its title, a new number in its box (no edit of the clerk's),
// a deleted bill becomes one not stored yet, so closing asks.
TEST_F(HistoryWindowTest, OpenBillWindowFollowsVoidRenumberAndDelete)
{
    BillFormHooks hooks;
    hooks.today = [] { return QDate(2026, 3, 5); };
    hooks.printerNames = [] { return QStringList{QStringLiteral("Recorder")}; };
    hooks.pickPerson = [](const QString &, const QString &) { return std::unique_ptr<TPerson>(); };
    hooks.runCommand = [](const QString &) {};
    TfmCheckZP form(*services, hooks);
    ASSERT_TRUE(form.openForm());
    form.setControlText("zdInComp", "乙方科技有限公司");
    form.setControlText("zdPJBH", "No.000123");
    form.enterAmount("88");
    ASSERT_TRUE(form.save());
    ASSERT_FALSE(form.hasUnsavedChanges());
    ASSERT_FALSE(form.windowTitle().contains("[已作废]"));

    HistoryWindowHooks historyHooks;
    // Changes made in the history reach the open form only through this hook, which passes the
    // kind's number column.
    historyHooks.storedChanged = [&](const HistoryKind &kind) { form.storedRowsChanged(kind.numberColumn); };
    auto w = open(chequeHistory(), historyHooks);
    ASSERT_EQ(w->model()->rowCount(), 1);

    w->grid()->setCurrentRow(0);
    prompts.values = {"No.000777"};
    w->changeNumber();
    // The number box follows the new number, yet the form still has no unsaved changes.
    EXPECT_EQ(form.controlText("zdPJBH"), "No.000777");
    EXPECT_FALSE(form.hasUnsavedChanges()) << "the new number is no edit of the clerk's";

    w->grid()->clickRow(0);
    prompts.answers = {true};
    w->voidSelected();
    EXPECT_TRUE(form.windowTitle().contains("[已作废]")) << form.windowTitle().toStdString();

    w->grid()->clickRow(0);
    prompts.answers = {true};
    w->deleteSelected();
    ASSERT_EQ(db().scalarText("select count(*) from DataZPTable"), "0");
    // After the delete the form holds no stored id (-1), its title loses the void mark, and its
    // fields remain, counted as unsaved.
    EXPECT_EQ(form.saveState().billId(), -1);
    EXPECT_FALSE(form.windowTitle().contains("[已作废]"));
    EXPECT_TRUE(form.hasUnsavedChanges()) << "closing must offer to store the bill again";
    EXPECT_EQ(form.controlText("zdInComp"), "乙方科技有限公司");
}

// A waybill history longer than its first page: the rows show at once, the
// count and totals follow from their own thread and match the whole list;
// the template list holds every stored name once, in order, blanks left out.
TEST_F(HistoryWindowTest, LongWaybillHistoryCountsAndTotalsEveryRow)
{
    {
        DbTransaction tx(db());
        // Five names, one of them empty and two differing only in case.
        const QStringList names{"顺丰", "圆通", "", "EMS", "ems"};
        for (int i = 0; i < 1000; ++i)
            db().exec("insert into DataKDDTable (模板种类,收件单位,总费用) values (:t,'甲',:f)",
                      {{"t", i == 7 ? QVariant() : QVariant(names.at(i % names.size()))}, {"f", i % 2 ? "1.5" : "2"}});
        tx.commit();
    }
    auto w = open(waybillHistory());
    EXPECT_LT(w->model()->rowCount(), 1000);
    waitForCount(*w);
    EXPECT_EQ(w->foundRows(), 1000);
    EXPECT_EQ(child<QLabel>(w.get(), "lbSumMoney")->text(), "总费用汇总:￥1750");
    auto *templates = child<QComboBox>(w.get(), "filterTemplate");
    QStringList listed;
    for (int i = 0; i < templates->count(); ++i)
        listed << templates->itemText(i);
    const QStringList expected =
        QStringList{""} + db().query("select distinct 模板种类 from DataKDDTable where 模板种类 is not null and 模板种类<>'' "
                                     "order by 模板种类").columnTexts();
    EXPECT_EQ(listed, expected);
    // Four entries: the empty one plus three names, so the two names differing only in case give
    // one entry, and the empty and NULL rows give none.
    EXPECT_EQ(listed.size(), 4) << listed.join('|').toStdString();

    // A narrower search replaces the count of the wider one.
    templates->setCurrentIndex(templates->findText("顺丰"));
    w->btQurClick();
    waitForCount(*w);
    // Every fifth row carries the chosen name, so 1000 / 5 = 200 replaces the earlier 1000.
    EXPECT_EQ(w->foundRows(), 200);
}

} // namespace
