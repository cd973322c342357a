// The history search over a fresh program database: criteria to bound
// selects, totals, the memory of the last search, sort columns.

#include "db/Database.h"
#include "history/HistoryActions.h"
#include "history/HistorySearch.h"
#include "support/TestRunDir.h"

#include <gtest/gtest.h>

namespace {

class HistoryDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        db.setConnectionString(run.connectionString());
        db.open();
    }
    void addCheque(const QString &number, const QString &payee, const QString &amount, const QString &date,
                   const QString &status = QStringLiteral("已用"))
    {
        // Every cheque gets account 6222, and status 已用 unless another status is given.
        db.exec("insert into DataZPTable (票据编号,收款人全称,金额,出票日期,票据状态,出票人账号) values (:n,:p,:a,:d,:s,'6222')",
                {{"n", number}, {"p", payee}, {"a", amount}, {"d", date}, {"s", status}});
    }
    QStringList numbers(const HistorySelect &s)
    {
        // Returns the 票据编号 column of the rows the built select returns, in its order.
        return db.query(s.sql, s.params).columnTexts(db.query(s.sql, s.params).fieldIndex("票据编号"));
    }

    TestRunDir run;
    DbConnection db;
};

TEST_F(HistoryDb, TotalsFollowTheAmountsAndAnEmptyTableShowsNothing)
{
    HistorySearch search(chequeHistory(), db);
    HistorySelect all = search.build({});
    // An empty table totals to the empty string, not 0.
    EXPECT_EQ(search.totals(all), "");
    addCheque("1", "甲", "1234567.89", "2026-01-01 10:00:00");
    addCheque("2", "乙", "0.01", "2026-01-02 10:00:00");
    addCheque("3", "丙", "", "2026-01-02 10:00:00");
    // 1234567.89 plus 0.01 shows as 1234567.9, so trailing zeros are dropped. The blank amount
    // adds nothing but is still counted.
    EXPECT_EQ(search.totals(all), "1234567.9");
    EXPECT_EQ(search.count(all), 3);
}

TEST_F(HistoryDb, TotalsLeaveVoidedBillsOutAndNeverAddTwoCurrencies)
{
    HistorySearch search(chequeHistory(), db);
    HistorySelect all = search.build({});
    addCheque("1", "甲", "100", "2026-01-01 10:00:00");
    addCheque("2", "乙", "5000", "2026-01-01 10:00:00", "作废");
    addCheque("3", "丙", "20.5", "2026-01-01 10:00:00");
    db.exec("update DataZPTable set 币种='人民币' where 票据编号='3'");
    addCheque("4", "丁", "7", "2026-01-01 10:00:00");
    addCheque("5", "戊", "3", "2026-01-01 10:00:00");
    db.exec("update DataZPTable set 币种='美元' where 票据编号 in ('4','5')");

    // The voided 5000 is left out. The blank currency and 人民币 are added together as one group, 100
    // plus 20.5 gives 120.5. 美元 is summed apart, 7 plus 3 gives 10.
    EXPECT_EQ(search.totals(all), "120.5");
    const auto byCurrency = search.totalsByCurrency(all);
    ASSERT_EQ(byCurrency.size(), 2);
    EXPECT_EQ(byCurrency[0].currency, "");
    EXPECT_EQ(byCurrency[0].sum, "120.5");
    EXPECT_EQ(byCurrency[1].currency, "美元");
    EXPECT_EQ(byCurrency[1].sum, "10");
    // The first group follows the label directly. Each further group is added after a full-width
    // semicolon as its currency, a space and its sum. With no groups, the result is the label
    // alone.
    EXPECT_EQ(HistorySearch::totalsText("金额汇总:￥", byCurrency), "金额汇总:￥120.5；美元 10");
    EXPECT_EQ(HistorySearch::totalsText("金额汇总:￥", {byCurrency[0]}), "金额汇总:￥120.5");
    EXPECT_EQ(HistorySearch::totalsText("金额汇总:￥", {}), "金额汇总:￥");
}

TEST_F(HistoryDb, TextFiltersAreBoundExactOrLike)
{
    addCheque("A1", "O'Neil & Co", "1", "2026-01-01 10:00:00");
    addCheque("A2", "O'Neil & Company", "1", "2026-01-01 10:00:00");
    addCheque("B3", "x' or '1'='1", "1", "2026-01-01 10:00:00");
    HistorySearch search(chequeHistory(), db);
    HistoryCriteria c;
    // Surrounding spaces are trimmed. An exact match finds only A1, while a like match also finds
    // "O'Neil & Company". The text that looks like SQL matches only the payee literally named
    // that, so the values are bound.
    c.payee = "  O'Neil & Co ";
    c.exact = true;
    EXPECT_EQ(numbers(search.build(c)), QStringList{"A1"});
    c.exact = false;
    EXPECT_EQ(numbers(search.build(c)).size(), 2);
    c.payee = "x' or '1'='1";
    EXPECT_EQ(numbers(search.build(c)), QStringList{"B3"});
    c = {};
    c.number = "A";
    EXPECT_EQ(numbers(search.build(c)).size(), 2);
}

TEST_F(HistoryDb, WaybillPartiesMatchEitherColumn)
{
    db.exec("insert into DataKDDTable (快递单号,收件单位,收件联系人,寄件单位,寄件联系人,寄件日期) values "
            "('K1','华东公司','','','张三','2026-01-01 08:00:00'),('K2','','华东公司','北方公司','','2026-01-01 08:00:00'),"
            "('K3','华东公司分部','','','李四','2026-01-01 08:00:00')");
    HistorySearch search(waybillHistory(), db);
    HistoryCriteria c;
    c.payee = "华东公司";
    c.exact = true;
    // An exact party matches either 收件单位 or 收件联系人, so K1 and K2 match but K3's 华东公司分部 does not.
    // The rows come back newest 流水号 first.
    const HistorySelect s = search.build(c);
    EXPECT_EQ(db.query(s.sql, s.params).columnTexts(db.query(s.sql, s.params).fieldIndex("快递单号")),
              QStringList({"K2", "K1"}));
    c = {};
    // The payer is a like match on the sending side, so 张 finds only K1's 张三.
    c.payer = "张";
    const HistorySelect like = search.build(c);
    EXPECT_EQ(db.query(like.sql, like.params).recordCount(), 1);
}

TEST_F(HistoryDb, AmountBoundsAreNumbersOrRefused)
{
    addCheque("1", "a", "1.2", "2026-01-01 10:00:00");
    addCheque("2", "a", "12", "2026-01-01 10:00:00");
    addCheque("3", "a", "9", "2026-01-01 10:00:00");
    struct Case {
        const char *from, *to;
        bool fromBad, toBad;
        int rows;
    } cases[] = {
        {"1.5", "", false, false, 2}, {"", "9", false, false, 2}, {"1.2.3", "", true, false, 3},
        {".", "10", true, false, 2},  {"12a", "", true, false, 3}, {".5", "1.2", false, false, 1},
    };
    HistorySearch search(chequeHistory(), db);
    for (const Case &k : cases) {
        HistoryCriteria c;
        c.amountFrom = k.from;
        c.amountTo = k.to;
        const HistorySelect s = search.build(c);
        EXPECT_EQ(s.amountFromInvalid, k.fromBad) << k.from;
        EXPECT_EQ(s.amountToInvalid, k.toBad) << k.to;
        // The text of an invalid bound must never appear in the SQL.
        EXPECT_FALSE(s.sql.contains(k.from) && k.fromBad) << s.sql.toStdString();
        EXPECT_EQ(db.query(s.sql, s.params).recordCount(), k.rows) << k.from << " " << k.to;
    }
}

TEST_F(HistoryDb, DatesCoverWholeDaysAndReversedDatesAreNotRemembered)
{
    addCheque("early", "a", "1", "2026-03-01 00:00:00");
    addCheque("late", "a", "1", "2026-03-02 23:59:59");
    addCheque("after", "a", "1", "2026-03-03 00:00:00");
    HistorySearch search(chequeHistory(), db);
    HistoryCriteria c;
    c.anyDate = false;
    c.dateFrom = QDate(2026, 3, 1);
    c.dateTo = QDate(2026, 3, 2);
    HistorySelect s = search.build(c);
    // The end date covers its whole day, up to 23:59:59, so "late" is found and "after" is not.
    EXPECT_EQ(numbers(s).size(), 2);

    // Reversed: a message, nothing run, nothing remembered; "不限日期" then searches.
    HistorySearch fresh(chequeHistory(), db);
    c.dateFrom = QDate(2026, 3, 3);
    const HistorySelect wrong = fresh.build(c);
    // A reversed range gives a message naming both dates, and shouldRun refuses it. Because
    // nothing was run, a search with no date limit must still run.
    EXPECT_EQ(wrong.dateError, "日期选择有误:\"2026-03-03>2026-03-02\"");
    EXPECT_FALSE(fresh.shouldRun(wrong));
    HistoryCriteria any;
    const HistorySelect all = fresh.build(any);
    ASSERT_TRUE(fresh.shouldRun(all));
    fresh.ran(all);
    // After ran(), the same criteria built again are not run a second time.
    EXPECT_FALSE(fresh.shouldRun(fresh.build(any)));
}

TEST_F(HistoryDb, OrderPerKindAndSortColumnsOnlyReal)
{
    HistorySearch cheque(chequeHistory(), db);
    EXPECT_EQ(cheque.build({}).sql, "select * from DataZPTable");
    // Only real column names are accepted. Anything with extra SQL or an unknown name is refused.
    EXPECT_FALSE(cheque.setSortColumn("金额;drop table DataZPTable"));
    EXPECT_FALSE(cheque.setSortColumn("nosuch"));
    ASSERT_TRUE(cheque.setSortColumn("金额"));
    // The cheque flips on every search, so pressing twice searches twice.
    HistorySelect first = cheque.build({});
    EXPECT_TRUE(first.sql.endsWith("order by 金额 DESC"));
    cheque.ran(first);
    HistorySelect second = cheque.build({});
    // ran() flips the cheque's direction, so the next build differs and shouldRun allows it.
    EXPECT_TRUE(second.sql.endsWith("order by 金额 ASC"));
    EXPECT_TRUE(cheque.shouldRun(second));

    HistorySearch deposit(*historyKindOf("jzd"), db);
    // The jzd kind always orders by newest 流水号, so a repeated search is not rerun.
    EXPECT_EQ(deposit.build({}).sql, "select * from DataJZDTable order by 流水号 DESC");
    const HistorySelect once = deposit.build({});
    deposit.ran(once);
    EXPECT_FALSE(deposit.shouldRun(deposit.build({})));

    HistorySearch draft(acceptanceDraftHistory(), db);
    HistoryCriteria up;
    up.ascending = true;
    EXPECT_TRUE(draft.build(up).sql.endsWith("order by 流水号 ASC"));
}

TEST(HistoryKindsTable, EveryKindHasItsWindowFromTheRegistry)
{
    // A kind whose bills are saved can be found again (custom bills included).
    ASSERT_EQ(historyKinds().size(), billKinds().size());
    QStringList tables;
    for (const HistoryKind *k : historyKinds()) {
        tables << k->table();
        EXPECT_EQ(k->bill->historyTable, k->table());
        EXPECT_FALSE(k->command().isEmpty());
    }
    EXPECT_TRUE(tables.contains("DataKDDTable") && tables.contains("DataJWHTable") && tables.contains("DataDEFTable"));
    EXPECT_EQ(chequeHistory().exportTitle(), "支票历史开票");
    EXPECT_EQ(historyKindOf("jkd")->numberControl, "cb_CDXYBH");
}

} // namespace
