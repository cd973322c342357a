// Void, renumber, number runs, fill numbers, batch copies, deletes.

#include "db/Database.h"
#include "history/HistoryActions.h"
#include "support/TestRunDir.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

TEST(FillNumbers, CountUpTheDigitsKeepingEveryOne)
{
    // The last run of digits counts up while the text around it stays, and a carry widens the run.
    // For example, AB0098C gives AB0099C and then AB0100C, and 99 gives 100. Thirty-digit numbers,
    // beyond 64-bit range, still step. Full-width digits come back as ASCII. Text with no digits
    // gives an empty list.
    EXPECT_EQ(fillNumberSequence("AB0098C", 3), QStringList({"AB0098C", "AB0099C", "AB0100C"}));
    EXPECT_EQ(fillNumberSequence("1020005221345678", 3),
              QStringList({"1020005221345678", "1020005221345679", "1020005221345680"}));
    EXPECT_EQ(fillNumberSequence("102000522134567800000000000099", 2),
              QStringList({"102000522134567800000000000099", "102000522134567800000000000100"}));
    EXPECT_EQ(fillNumberSequence("０１２", 3), QStringList({"012", "013", "014"}));
    EXPECT_EQ(fillNumberSequence("99", 2), QStringList({"99", "100"}));
    EXPECT_TRUE(fillNumberSequence("ABC", 2).isEmpty());
}

TEST(NumberRuns, PaddedToTheWidthAfterThePrefix)
{
    // The number is zero-padded to the width after the prefix. A number wider than the width keeps
    // only its last digits, so 123456 at width 4 gives 3456.
    EXPECT_EQ(runNumberText(1, 8, "A"), "A00000001");
    EXPECT_EQ(runNumberText(123456, 4, ""), "3456");
}

TEST(Tracking, TheAddressCarriesTheTemplateAndNumberAsQueryValues)
{
    // The template and the number contain &, =, a space and #. They must come back unchanged as
    // the typekey and kddno query values, so each has to be encoded as a value.
    const QUrl url = waybillTrackingUrl("顺丰&特快=1", "SF 123#4");
    EXPECT_TRUE(url.path().endsWith("help/kddsearch"));
    const QUrlQuery q(url);
    EXPECT_EQ(q.queryItemValue("typekey", QUrl::FullyDecoded), "顺丰&特快=1");
    EXPECT_EQ(q.queryItemValue("kddno", QUrl::FullyDecoded), "SF 123#4");
}

class Actions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        db.setConnectionString(run.connectionString());
        db.open();
    }
    QStringList column(const QString &sql, const QString &field = "票据编号")
    {
        const DbQuery q = db.query(sql);
        return q.columnTexts(q.fieldIndex(field));
    }
    TestRunDir run;
    DbConnection db;
};

TEST_F(Actions, NumberRunWritesBlankBillsAndRefusesTooManyOrDuplicates)
{
    HistoryActions cheque(chequeHistory(), db);
    // The run 1 to 101 is 101 bills, one over the limit. The next two cases refuse an end that is
    // not digits and a start above the end. None of the refusals writes a row.
    NumberRun r{"1", "101", 8, "A", "标准", "我司", "工行", "6222"};
    EXPECT_EQ(cheque.recordNumberRun(r).error, "一次不能导入超过100张！");
    r.end = "x";
    EXPECT_EQ(cheque.recordNumberRun(r).error, "请输入合法的编号范围，只能是数字！");
    r.start = "5";
    r.end = "4";
    EXPECT_EQ(cheque.recordNumberRun(r).error, "编号范围输入错误！");
    EXPECT_EQ(db.scalarText("select count(*) from DataZPTable"), "0");

    r.start = "1";
    r.end = "100";
    QStringList status;
    // The callback gets one status line per bill. Each recorded bill is blank: status 未用, amount
    // 0, and the bank from the run.
    const NumberRunResult done = cheque.recordNumberRun(r, [&](const QString &s) { status << s; });
    ASSERT_TRUE(done.error.isEmpty());
    EXPECT_EQ(done.recorded.size(), 100);
    EXPECT_EQ(done.recorded.first(), "A00000001");
    EXPECT_EQ(done.recorded.last(), "A00000100");
    EXPECT_EQ(status.first(), "登记编号为：A00000001的票据!");
    const DbQuery row = db.query("select * from DataZPTable where 票据编号='A00000100'");
    ASSERT_EQ(row.recordCount(), 1);
    EXPECT_EQ(row.text(0, "票据状态"), "未用");
    EXPECT_EQ(row.text(0, "付款行名称"), "工行");
    EXPECT_EQ(row.text(0, "金额"), "0");

    // Again over 99..101: the two already there are refused, the run goes on.
    r.start = "99";
    r.end = "101";
    const NumberRunResult again = cheque.recordNumberRun(r);
    EXPECT_EQ(again.recorded, QStringList{"A00000101"});
    EXPECT_EQ(again.failed, QStringList({"A00000099", "A00000100"}));
    EXPECT_TRUE(again.failureMessages.first().startsWith("登记票据“A00000099”失败！可能该票据号码已经登记过了！"));

    // The wire transfer keeps its bank in 出票人开户行.
    HistoryActions wire(*historyKindOf("dhd"), db);
    // The dhd kind with width 4 and no prefix turns 7 into 0007, and its bank goes into 出票人开户行.
    ASSERT_EQ(wire.recordNumberRun({"7", "7", 4, "", "", "我司", "建行", "1"}).recorded, QStringList{"0007"});
    EXPECT_EQ(db.scalarText("select 出票人开户行 from DataDHDTable"), "建行");
}

TEST_F(Actions, VoidRenumberFillAndDeleteByKeysInClickOrder)
{
    for (int i = 1; i <= 4; ++i)
        db.exec("insert into DataCDHPTable (票据编号,票据状态,金额) values (:n,'已用','1')", {{"n", QString::number(i)}});
    HistoryActions draft(acceptanceDraftHistory(), db);
    // The four rows inserted above are voided by their 流水号 keys. Rows 2 and 3 change, and the
    // count of changed rows is returned.
    EXPECT_EQ(draft.voidRows({2, 3}), 2);
    EXPECT_EQ(column("select 票据状态 from DataCDHPTable order by 流水号", "票据状态"),
              QStringList({"已用", "作废", "作废", "已用"}));
    // Click order 3, 1, 2 gets the numbers in that order.
    EXPECT_EQ(draft.fillNumbers({3, 1, 2}, "1020005221345678"), 3);
    EXPECT_EQ(column("select 票据编号 from DataCDHPTable order by 流水号"),
              QStringList({"1020005221345679", "1020005221345680", "1020005221345678", "4"}));
    // The apostrophe is stored as typed, which shows the new number is passed as a value.
    EXPECT_EQ(draft.changeNumber(4, "O'Neil"), 1);
    EXPECT_EQ(db.scalarText("select 票据编号 from DataCDHPTable where 流水号=4"), "O'Neil");
    EXPECT_EQ(draft.deleteKeys({4, 1}), 2);
    EXPECT_EQ(db.scalarText("select count(*) from DataCDHPTable"), "2");
}

TEST_F(Actions, BatchCopyCountsOnlyTheRowsInserted)
{
    db.exec("insert into DataCDHPTable (票据编号,金额,收款人全称) values ('N1','5','甲'),('N2','6','乙')");
    HistoryActions draft(acceptanceDraftHistory(), db);
    // Row 99 does not exist: nothing is inserted for it.
    EXPECT_EQ(draft.addToBatch({2, 99, 1}, "组'1"), 2);
    EXPECT_EQ(column("select 票据编号 from MultiPrintCDHP order by ID"), QStringList({"N2", "N1"}));
    EXPECT_EQ(db.scalarText("select distinct 批打分组 from MultiPrintCDHP"), "组'1");

    // Every listed row, in the list's order.
    db.exec("delete from MultiPrintCDHP");
    HistorySearch search(acceptanceDraftHistory(), db);
    const HistorySelect s = search.build({});
    // Copies the rows the search SQL lists, in its order. The default listing puts N2 before N1.
    EXPECT_EQ(draft.addListedToBatch(s.sql, s.params, "组2"), 2);
    EXPECT_EQ(column("select 票据编号 from MultiPrintCDHP order by ID"), QStringList({"N2", "N1"}));
}

TEST_F(Actions, DeleteListedTakesEveryListedRowAndNoOther)
{
    // Payee 乙 goes to every i divisible by 3, which is 400 of the 1200 rows. deleteListed must
    // remove exactly those, and clearAll then removes the other 800.
    for (int i = 0; i < 1200; ++i)
        db.exec("insert into DataZPTable (票据编号,收款人全称,金额,出票日期) values (:n,:p,'1','2026-01-01 00:00:00')",
                {{"n", QString::number(i)}, {"p", i % 3 ? "甲" : "乙"}});
    HistorySearch search(chequeHistory(), db);
    HistoryCriteria c;
    c.payee = "乙";
    c.exact = true;
    const HistorySelect s = search.build(c);
    HistoryActions cheque(chequeHistory(), db);
    EXPECT_EQ(cheque.deleteListed(s.sql, s.params), 400);
    EXPECT_EQ(db.scalarText("select count(*) from DataZPTable where 收款人全称='乙'"), "0");
    EXPECT_EQ(db.scalarText("select count(*) from DataZPTable"), "800");
    EXPECT_EQ(cheque.clearAll(), 800);
}

} // namespace

namespace {

TEST_F(Actions, RenumberRefusesANumberAnotherBillOfTheKindHas)
{
    HistoryActions cheque(chequeHistory(), db);
    HistoryActions wire(*historyKindOf("dhd"), db);
    db.exec("insert into DataZPTable (票据编号, 票据状态) values ('Z1', '已用'), ('Z2', '已用')");
    db.exec("insert into DataDHDTable (票据编号, 票据状态) values ('D7', '已用')");
    // Finds the 流水号 of Z1, the row that is then renumbered.
    const QVariant first = db.scalarText("select 流水号 from DataZPTable where 票据编号='Z1'").toLongLong();

    // Z2 already belongs to another cheque, so the result is marked taken and no row changes.
    const HistoryActions::Renumbered taken = cheque.renumber(first, "Z2");
    EXPECT_TRUE(taken.taken);
    EXPECT_EQ(taken.changed, 0);
    EXPECT_EQ(column("select 票据编号 from DataZPTable order by 流水号"), QStringList({"Z1", "Z2"}));

    // Its own number again, and a number only another kind has, are fine.
    for (const char *number : {"Z1", "D7"}) {
        const HistoryActions::Renumbered r = cheque.renumber(first, number);
        EXPECT_FALSE(r.taken) << number;
        EXPECT_EQ(r.changed, 1) << number;
    }
    EXPECT_EQ(column("select 票据编号 from DataZPTable order by 流水号"), QStringList({"D7", "Z2"}));
    // Z2 exists only in the cheque table, so the wire-transfer bill can take it.
    EXPECT_TRUE(wire.renumber(db.scalarText("select 流水号 from DataDHDTable").toLongLong(), "Z2").changed == 1);
}

} // namespace
