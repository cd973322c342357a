/*
 * Tests the BatchTable functions on ReceiverList. SetUp empties the table, and each test inserts
 * rows with bound values. The tests check that keywords and text parts are bound as values, and
 * that column names, order columns and rewrite targets are accepted only when they name real
 * columns. Unknown ones are dropped or make the call fail before anything runs.
 */
#include "batch/BatchTable.h"

#include "support/TestRunDir.h"

#include <gtest/gtest.h>

using namespace BatchTable;

namespace {

class BatchTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        // The run directory's database may already have rows, and results compare whole columns.
        db.exec("delete from ReceiverList");
    }
    qint64 add(const QString &contact, const QVariant &province, const QString &address)
    {
        db.exec("insert into ReceiverList (联系人,省,地址,批打分组) values (:c,:p,:a,'')",
                {{"c", contact}, {"p", province}, {"a", address}});
        return db.lastInsertRowId();
    }
    QStringList column(const QString &c)
    {
        // Ordered by ID so whole columns compare position by position.
        return db.query("select " + c + " from ReceiverList order by ID").columnTexts();
    }

    TestRunDir run;
    DbConnection db{run.connectionString()};
};

TEST_F(BatchTableTest, ListingBindsTheKeywordAndTakesColumnsOnlyFromTheTable)
{
    add("张三", "浙江省", "西湖路1号");
    add("O'Brien", "上海", "南京路");
    add("李四", "浙江省", "x' or '1'='1");
    const auto names = [&](const ListFilter &f) {
        const Statement st = listStatement(db, "ReceiverList", f);
        return db.query(st.sql, st.params).columnTexts(db.query(st.sql, st.params).fieldIndex("联系人"));
    };
    ListFilter f;
    f.baseWhere = "trim(批打分组)='' or 批打分组 is null";
    f.filterColumns = {"联系人", "全称", "电话"};
    f.keyword = "O'B";
    EXPECT_EQ(names(f), QStringList({"O'Brien"}));
    f.filterColumns = {"地址"};
    f.keyword = "x' or '1'='1";
    f.equal = true;
    EXPECT_EQ(names(f), QStringList({"李四"}));
    // An unknown column is left out; none left: no filter. Unknown order: ID.
    f.filterColumns = {"联系人) or (1=1"};
    // The filter column is unknown, so no filter applies. The order is unknown as well, so ID is
    // used, and descending gives the rows in reverse insertion order.
    f.orderBy = "ID; drop table ReceiverList";
    f.descending = true;
    EXPECT_EQ(names(f), QStringList({"李四", "O'Brien", "张三"}));
    f.filterColumns = {"省"};
    f.equal = false;
    f.keyword = "浙江";
    f.orderBy = "地址";
    f.descending = false;
    // LIKE on 省 matches both 浙江省 rows. Ordering by 地址 puts "x' or…" before "西湖路1号", since ASCII
    // sorts before these characters.
    EXPECT_EQ(names(f), QStringList({"李四", "张三"}));
}

TEST_F(BatchTableTest, RewriteJoinsColumnsAndBoundTextsAndANullOperandWipesNothing)
{
    const qint64 a = add("张三", "浙江省", "西湖路1号");
    const qint64 b = add("李四", QVariant(), "南京路");
    add("王五", "广东省", "");
    // "@地址 = @省 + @市 + @地址": 市 is NULL everywhere, 省 in one row.
    RewriteResult r = rewriteColumn(db, "ReceiverList", {"@地址", {"@省", "@市", "@地址"}});
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.changed, 3);
    EXPECT_EQ(column("地址"), QStringList({"浙江省西湖路1号", "南京路", "广东省"}));
    // Texts are values, quotes and all; only the given rows change.
    r = rewriteColumn(db, "ReceiverList", {"备注", {"收货地址:", "@地址", "'); drop table ReceiverList; --"}}, {a, b});
    EXPECT_EQ(r.changed, 2);
    EXPECT_EQ(column("备注"), QStringList({"收货地址:浙江省西湖路1号'); drop table ReceiverList; --",
                                           "收货地址:南京路'); drop table ReceiverList; --", ""}));
    // All parts empty: the column is emptied.
    r = rewriteColumn(db, "ReceiverList", {"@备注", {"", "", ""}});
    EXPECT_EQ(column("备注"), QStringList({"", "", ""}));
    // Unknown target or column reference: nothing runs.
    for (const Rewrite &bad : {Rewrite{"@nope", {"x"}}, Rewrite{"@ID", {"1"}}, Rewrite{"@备注", {"@省) --"}}}) {
        r = rewriteColumn(db, "ReceiverList", bad);
        EXPECT_FALSE(r.error.isEmpty()) << bad.target.toStdString();
        EXPECT_EQ(r.changed, 0);
    }
    EXPECT_TRUE(rewriteTargets(db, "ReceiverList").contains("@内件说明"));
    EXPECT_FALSE(rewriteTargets(db, "ReceiverList").contains("@ID"));
}

TEST_F(BatchTableTest, ClearingRestartsTheNumberingOnlyWhenAsked)
{
    add("张三", "浙江省", "a");
    add("李四", "浙江省", "b");
    // Without a restart the ID sequence continues, so after ids 1 and 2 the next row gets 3; with
    // a restart it begins again at 1.
    clearTable(db, "ReceiverList", false);
    EXPECT_EQ(add("王五", "", "c"), 3);
    clearTable(db, "ReceiverList", true);
    EXPECT_TRUE(column("ID").isEmpty());
    EXPECT_EQ(add("赵六", "", "d"), 1);
}

} // namespace
