/*
 * Tests contact import from header matching to the rows it writes. Headers are matched to items
 * through the database rules, and every sheet format of one fixture must yield the same rows.
 * Other tests cover the 6000-row cap and its log, skipping or asking on duplicates, the batch
 * list's extra columns, and refusing to run when no key column is matched. Before each test the
 * fixture resets the rules and empties both target tables, so counts start at zero. The options()
 * helper builds the Options from the matches of the first row.
 */
#include "batch/ContactImport.h"

#include "base/IniFile.h"
#include "batch/SheetReader.h"
#include "db/Database.h"
#include "support/TestRunDir.h"

#include <gtest/gtest.h>

using namespace ContactImport;

namespace {

// The fixture directory comes from the compile-time define SLIP_TEST_SOURCE_DIR, and every file
// named below must exist there.
const QString Fixtures = QStringLiteral(SLIP_TEST_SOURCE_DIR "/batch/fixtures/");

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        // Restores the default rules so that a rule edited by an earlier test cannot change what a
        // header matches.
        resetRules(db);
        db.exec("delete from CKPersonalInfoTable");
        db.exec("delete from ReceiverList");
    }
    // Splits the header into column entries and matches them, reading each item's rule from the
    // database; the result maps an item name to its 1-based column, with absent items reading 0
    // through value().
    QHash<QString, int> match(const QStringList &header, Scene scene = Scene::AddressBook)
    {
        return autoMatch(headerColumns(header), [this](const QString &item) { return ruleOf(db, item); }, scene);
    }
    Options options(const QList<QStringList> &rows, Scene scene = Scene::AddressBook)
    {
        Options o;
        o.scene = scene;
        // rows.value(0) yields an empty header for an empty row list, so nothing is matched.
        o.columns = match(rows.value(0), scene);
        o.logPath = run.path("ImportLog.txt");
        // Only a name for the log and report; the rows themselves are passed to run directly.
        o.filePath = "orders.xlsx";
        return o;
    }
    // The table name is spliced into the SQL text, so only fixed table names are passed.
    int count(const QString &table) { return db.scalarText("select count(*) from " + table).toInt(); }

    // run is declared before db because members are built in declaration order and db needs run's
    // connection string.
    TestRunDir run;
    DbConnection db{run.connectionString()};
};

// Columns count from 1 and each header goes to at most one item: 电话 (3) and 联系电话 (4) both fit
// cbPhone, the leftmost wins, and column 4 is left unmatched.
TEST_F(ImportTest, HeadersFindTheirItemsLeftmostFirst)
{
    const auto m = match({"收件人姓名", "客户公司名称", "电话", "联系电话", "会员ID", "Customer Name", "邮编"});
    EXPECT_EQ(m.value("cbContactor"), 1);
    EXPECT_EQ(m.value("cbName"), 2);
    EXPECT_EQ(m.value("cbPhone"), 3); // the leftmost of 电话 / 联系电话
    EXPECT_EQ(m.values().count(4), 0); // 联系电话 stays unmatched
    EXPECT_EQ(m.value("memberId"), 5); // the company already had its column
    // Alone, "会员ID" is taken by the company name, which comes first.
    const auto alone = match({"会员ID", "收件人"});
    EXPECT_EQ(alone.value("cbName"), 1);
    // 0 means no column, so memberId lost 会员ID to cbName, which is matched before it.
    EXPECT_EQ(alone.value("memberId"), 0);
    EXPECT_EQ(m.value("cbZipCode"), 7);
    // A wildcard rule compares in upper case on both sides.
    EXPECT_TRUE(headerMatches("*name*", "Customer Name"));
    // A rule can list several names separated by commas, and case does not matter: 会员ID matches
    // the header 会员id.
    EXPECT_TRUE(headerMatches("会员ID,全称", "会员id"));
    EXPECT_FALSE(headerMatches("*公司*", "单位"));
    // Entries shown as "列N:header" give N; an entry without that prefix gives 0.
    EXPECT_EQ(columnOfEntry("列12:收件人"), 12);
    EXPECT_EQ(columnOfEntry("收件人"), 0);
    // Cleaning turns the full-width comma into a plain one, drops empty parts and strips spaces,
    // question marks and quotes: " a，b,,,c?' " becomes "a,b,c".
    EXPECT_EQ(cleanRuleText(" a，b,,,c?' "), "a,b,c");
}

TEST_F(ImportTest, EveryFormatOfTheSameSheetImportsTheSameRows)
{
    // The first format's rows become the reference, and every later format must equal them.
    QStringList first;
    for (const char *file : {"people.xlsx", "people.ods", "people.xls", "people-2003.xls", "people-gbk.csv",
                             "people-bom.csv"}) {
        SCOPED_TRACE(file);
        // Emptied per file so each format's two rows are read back on their own.
        db.exec("delete from CKPersonalInfoTable");
        const SheetReader::Result sheet = SheetReader::read(Fixtures + file);
        ASSERT_TRUE(sheet.ok);
        const Report r = ContactImport::run(db, sheet.sheet.rows, options(sheet.sheet.rows));
        EXPECT_EQ(r.written, 2);
        const DbQuery q = db.query("select 全称, 联系人, 电话, 邮编, 地址, 单位类型 from CKPersonalInfoTable order by ID");
        QStringList rows;
        for (int i = 0; i < q.recordCount(); ++i)
            rows << QStringList{q.text(i, 0), q.text(i, 1), q.text(i, 2), q.text(i, 3), q.text(i, 4), q.text(i, 5)}.join('|');
        if (first.isEmpty())
            first = rows;
        EXPECT_EQ(rows, first);
        // The leading zero of 010020 survives every format, and the apostrophe and ampersand in
        // the name are kept as written.
        EXPECT_EQ(rows.value(0), "O'Neil & Co|张三|02112345678|010020|上海市浦东新区, 1号|往来单位");
        EXPECT_EQ(rows.value(1).section('|', 2, 3), "13800000000|100000");
    }
}

TEST_F(ImportTest, SevenThousandRowsStopAtTheCapAndInvalidRowsAreLogged)
{
    // One header row plus 7000 data rows, which are sheet rows 2 to 7001.
    QList<QStringList> rows{{"单位全称", "联系人", "电话", "地址"}};
    for (int i = 2; i <= 7001; ++i)
        rows << QStringList{QString("公司%1").arg(i), "O'Brien", QString("0755-%1").arg(i), "某地"};
    // Index 0 is the header on sheet row 1, so index 4 is sheet row 5.
    rows[4] = QStringList{"", "", "", "只有地址"}; // sheet row 5
    const Report r = ContactImport::run(db, rows, options(rows));
    EXPECT_TRUE(r.cappedAtMaxRow);
    // Only sheet rows 2 to 6000 are handled, which is 5999 rows: one invalid row is skipped and
    // 5998 are written.
    EXPECT_EQ(r.written + r.skipped, 5999); // rows 2..6000
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(count("CKPersonalInfoTable"), 5998);
    IniFile log(run.path("ImportLog.txt"));
    // The log key N5 names the sheet row of the skipped row.
    EXPECT_EQ(log.readString("LOG", "N5"), "无效行，联系人、电话、全称均为空！");
    EXPECT_EQ(log.readString("INFO", "Total"), "本次任务数据共有：7000行");
    EXPECT_TRUE(r.summary.startsWith("导入结束，共有 5998 条导入成功！"));

    // The window reads one row past the cap and passes the sheet's used rows.
    db.exec("delete from CKPersonalInfoTable");
    // Only the header and 6000 data rows are passed, but usedRows 7001 still reports 7000 rows,
    // the used rows minus the header, and still marks the run as capped.
    Options capped = options(rows);
    capped.usedRows = 7001;
    const Report again = ContactImport::run(db, rows.mid(0, 6001), capped);
    EXPECT_TRUE(again.cappedAtMaxRow);
    EXPECT_EQ(IniFile(run.path("ImportLog.txt")).readString("INFO", "Total"), "本次任务数据共有：7000行");
}

TEST_F(ImportTest, DuplicatesAreSkippedOrAskedAndTheCriteriaAreBound)
{
    // The first company name holds quotes and an or-clause; finding it again as a duplicate on the
    // second run shows the duplicate lookup treats it as a plain value.
    const QList<QStringList> rows{{"单位全称", "联系人", "电话"}, {"x' or '1'='1", "甲", "1"}, {"乙公司", "乙", "2"}};
    Options o = options(rows);
    EXPECT_EQ(ContactImport::run(db, rows, o).written, 2);
    // Again: both are duplicates and skipped.
    Report again = ContactImport::run(db, rows, o);
    EXPECT_EQ(again.written, 0);
    EXPECT_EQ(again.skipped, 2);
    // N3 is sheet row 3, the 乙公司 row, and the message lists its company, contact and phone.
    EXPECT_EQ(IniFile(run.path("ImportLog.txt")).readString("LOG", "N3"), "重复，单位：乙公司,联系人：乙,电话：2");
    // Asked: "No" adds the row after all.
    o.askOnDuplicate = true;
    QStringList asked;
    Callbacks cb;
    // Returning false answers "No", so each duplicate is added again; every question text is
    // collected.
    cb.skipDuplicate = [&asked](const QString &q) {
        asked << q;
        return false;
    };
    EXPECT_EQ(ContactImport::run(db, rows, o, cb).written, 2);
    EXPECT_EQ(asked.value(1), "单位\"乙公司\"(联系人:乙)\"已经存在,是否跳过？点击\"是\"跳过,点击\"否\"继续添加！");
    // Two rows from the first run plus the two re-added after the "No" answers.
    EXPECT_EQ(count("CKPersonalInfoTable"), 4);
}

TEST_F(ImportTest, TheBatchListGetsItsParcelColumnsAndTheRemarkItsOrderNumber)
{
    const QList<QStringList> rows{{"收件人", "收件电话", "收件地址", "宝贝标题", "数量", "订单编号", "买家留言"},
                                  {"张三", "0755-1", "深圳", "茶叶", "2", "T1001", "轻放"}};
    // The batch-list scene writes to ReceiverList; 宝贝标题 goes to 内件说明 and 数量 to 件数.
    Options o = options(rows, Scene::BatchList);
    // With the order-number option on, the remark becomes the buyer's message followed by "
    // 订单号:T1001;".
    o.orderIdOn = true;
    EXPECT_EQ(ContactImport::run(db, rows, o).written, 1);
    const DbQuery q = db.query("select 联系人, 内件说明, 件数, 备注 from ReceiverList");
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.text(0, 1), "茶叶");
    EXPECT_EQ(q.text(0, 2), "2");
    EXPECT_EQ(q.text(0, 3), "轻放 订单号:T1001;");
}

TEST_F(ImportTest, WithoutNameContactAndAddressNothingRuns)
{
    // Only a phone column is matched, so name, contact and address are all missing and the run is
    // refused.
    const QList<QStringList> rows{{"电话"}, {"1"}};
    const Report r = ContactImport::run(db, rows, options(rows));
    EXPECT_FALSE(r.ran);
    EXPECT_EQ(r.error, "收、发件单位名称、联系人、地址不能同时为空，请选择有效的Excel数据文件并匹配项目！");
}

} // namespace
