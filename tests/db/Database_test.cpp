/*
 * Tests the database layer: connection strings, value binding and read-back, statement rules,
 * transactions, row sets, the added SQL functions and dialect translation. Most tests run through
 * DbFixture, which is parameterised over the embedded file and the test server, so the same
 * statements are checked on both engines. Tests declared with TEST call free functions or open
 * their own connection. Each fixture run creates table T afresh in SetUp and closes the connection
 * in TearDown.
 */
#include "db/Database.h"
#include "db/SqlDialect.h"

#include "support/TestServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The same statements on the embedded file and on the office's server.
class DbFixture : public ::testing::TestWithParam<TestEngine> {
protected:
    // The server branch skips when no test server is reachable, then runs the prelude statements
    // on a fresh server database. The file branch opens t.db in the temporary folder. Both
    // branches then create the same table T.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        if (onServer()) {
            SKIP_WITHOUT_TEST_SERVER();
            server = std::make_unique<TestServerDatabase>();
            db.setConnectionString(server->uri());
            for (const QString &s : serverPreludeStatements())
                db.exec(s);
        } else {
            db.setConnectionString(fileConnectionString(dir.path() + "/t.db"));
            db.open(true);
        }
        // Name is COLLATE NOCASE, which the later look-up of 'ZDQY' against the stored 'zdQY'
        // relies on. ID is an autoincrement key, so the counter-reset test can expect 1 again.
        db.exec("create table T (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT COLLATE NOCASE, "
                "金额 TEXT, N INTEGER, R REAL, D TEXT)");
    }
    void TearDown() override { db.close(); }
    bool onServer() const { return GetParam() == TestEngine::Server; }
    // Members are destroyed in reverse order, so db goes first, then the server database, then the
    // temporary folder: the connection never outlives what it points at.
    QTemporaryDir dir;
    std::unique_ptr<TestServerDatabase> server;
    DbConnection db;
};

TEST(DbConnectionString, PathIsTakenAfterDataSource)
{
    const QStringList runPaths = {"/opt/slip/", "/home/张三/票据 打印/", "/tmp/a;b/"};
    for (const QString &rp : runPaths) {
        const QString cs = mainConnectionString(rp);
        EXPECT_TRUE(cs.startsWith("Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";Data Source="));
        EXPECT_EQ(databasePathFromConnectionString(cs), rp + "Data/EPData.ini");
    }
    EXPECT_EQ(databasePathFromConnectionString(fileConnectionString("/x/p.vpk")), "/x/p.vpk");
}

// Connecting does not fail by itself; the first query does, carrying the engine's own message. The
// file must not be created as a side effect.
TEST(DbConnectionOpen, MissingFileFailsWithEngineMessageAndIsNotCreated)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/Data/EPData.ini";
    DbConnection db(fileConnectionString(path));
    try {
        db.query("select 1");
        FAIL() << "opening a missing database must fail";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains("unable to open database file")) << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(path));
}

TEST_P(DbFixture, ValuesAreBoundAndReadBackAsWritten)
{
    // The quotes and statement separator must end up stored as plain text. That only holds if
    // values are bound and never spliced into the SQL.
    const QString evil = "O'Neil'); drop table T; --";
    EXPECT_EQ(db.exec("insert into T (Name, 金额, N, R) values (:name, :amt, :n, :r)",
                      {{":name", evil}, {"AMT", "00123"}, {"n", 7}, {"r", 1234.5}}),
              1);
    db.exec("insert into T (Name, 金额) values (:n, :a)", {{"n", "zdQY"}, {"a", "1,234.50"}});
    EXPECT_TRUE(db.tableExists("T"));

    DbQuery q = db.query("select * from T order by ID");
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.text("name"), evil);       // field names without regard to case
    EXPECT_EQ(q.text("金额"), "00123");     // text stays text
    EXPECT_EQ(q.integer("n"), 7);
    EXPECT_EQ(q.text("R"), "1234.5");      // real as text, no trailing zeros
    EXPECT_EQ(q.text("D"), "");            // NULL as empty text
    // After the second next() the query is at its end, and reading a field there throws instead of
    // returning empty text.
    q.next();
    EXPECT_EQ(q.text(2), "1,234.50");
    EXPECT_EQ(q.integer("N"), 0);          // NULL as 0
    q.next();
    EXPECT_TRUE(q.eof());
    EXPECT_THROW(q.text("Name"), DbError);

    // Look-up columns compare without regard to letter case.
    EXPECT_EQ(db.scalarText("select 金额 from T where Name=:n", {{"n", "ZDQY"}}), "1,234.50");
    // Rows affected.
    EXPECT_EQ(db.exec("update T set N=1"), 2);
    // "1>2" matches no row, so the count of rows affected is 0, not an error.
    EXPECT_EQ(db.exec("update T set N=2 where 1>2"), 0);
}

// 0.1+0.2 is stored as 0.30000000000000004, which prints as "0.3" at 15 digits. 1e15 needs 16
// digits, so it takes the exponent form "1e+15".
TEST(DbValues, RealsReadAsTextWith15SignificantDigits)
{
    const std::vector<std::pair<double, const char *>> cases = {
        {3.0, "3"}, {0.1 + 0.2, "0.3"}, {1234.567, "1234.567"}, {-0.5, "-0.5"}, {1e15, "1e+15"}, {123456789012.25, "123456789012.25"}};
    for (const auto &[d, text] : cases)
        EXPECT_EQ(sqlValueToText(QVariant(d)), QString(text)) << d;
}

// Two statements in one call are refused whole, so T survives. A named parameter with no bound
// value is refused rather than read as NULL.
TEST_P(DbFixture, RefusesMoreThanOneStatementAndUnboundParameters)
{
    EXPECT_THROW(db.exec("delete from T; drop table T"), DbError);
    EXPECT_THROW(db.query("select * from T where Name=:missing"), DbError);
    EXPECT_TRUE(db.tableExists("T"));
    try {
        db.exec("insert into Nosuch values (1)");
        FAIL();
    } catch (const DbError &e) {
        // The engine's own words.
        EXPECT_EQ(e.message().contains(onServer() ? "\"nosuch\" does not exist" : "no such table: Nosuch"), true)
            << e.message().toStdString();
    }
}

// A transaction that leaves scope without commit() rolls back, so 'a' is gone. The inner
// uncommitted transaction undoes only 'c', and the outer commit keeps 'b'.
TEST_P(DbFixture, TransactionsRollBackUnlessCommittedAndNest)
{
    {
        DbTransaction t(db);
        db.exec("insert into T (Name) values ('a')");
    }
    EXPECT_EQ(db.scalarText("select count(*) from T"), "0");
    {
        DbTransaction outer(db);
        db.exec("insert into T (Name) values ('b')");
        {
            DbTransaction inner(db);
            db.exec("insert into T (Name) values ('c')");
        }
        outer.commit();
    }
    EXPECT_EQ(db.query("select Name from T").columnTexts(), QStringList{"b"});
}

// The row set covers rows of T where Name is 'x'. append, setField, post inserts a row and reads
// the engine's key back. edit, setField, post updates that same row, which the count of 1
// confirms.
TEST_P(DbFixture, RowSetAppendsReadsKeyBackAndEdits)
{
    DbRowSet rs(db, "T", "Name=:n", {{"n", "x"}});
    EXPECT_TRUE(rs.isEmpty());
    rs.append();
    rs.setField("name", "x");
    rs.setField("金额", "5.00");
    rs.post();
    EXPECT_EQ(rs.lastRowId(), 1);
    EXPECT_EQ(rs.text("ID"), "1"); // key assigned by the engine, read back
    rs.edit();
    rs.setField("N", 3);
    rs.post();
    EXPECT_EQ(db.scalarText("select N from T where ID=1"), "3");
    EXPECT_EQ(db.scalarText("select count(*) from T"), "1"); // second post updated, not inserted
    rs.edit();
    // An unknown column is refused at setField. A table name carrying a second statement is
    // refused when the row set is built.
    EXPECT_THROW(rs.setField("NoSuchColumn", 1), DbError);
    EXPECT_THROW(DbRowSet(db, "T; drop table T"), DbError);
}

// Per these cases, val skips leading currency marks, letters such as USD or HK$, and spaces,
// including spaces inside the digits. It drops thousands commas and stops at the first other
// character ("12abc3" gives 12). A text it cannot start on, such as "abc" or "EURO 5", gives 0.
TEST_P(DbFixture, UcaseValAndCdateFunctions)
{
    struct Case { const char *text; double value; };
    const std::vector<Case> vals = {{"￥1,234.50", 1234.5}, {"1234.50", 1234.5}, {" 12 345 ", 12345},
                                    {"-12.5元", -12.5}, {"$ 3", 3}, {"abc", 0}, {"", 0}, {"12abc3", 12},
                                    {"USD1,234.50", 1234.5}, {"HK$ 20", 20}, {"EURO 5", 0}};
    for (const Case &c : vals)
        EXPECT_DOUBLE_EQ(db.query("select val(:t)", {{"t", c.text}}).rows()[0][0].toDouble(), c.value) << c.text;

    db.exec("insert into T (Name, 金额) values ('a', '￥1,234.50')");
    db.exec("insert into T (Name, 金额) values ('b', '100')");
    db.exec("insert into T (Name, 金额) values ('c', ' ')");
    // The ' ' row is excluded by trim, so the sum is 1234.5 + 100 = 1334.5.
    EXPECT_EQ(db.scalarText("select sum(val([金额])) from T where 金额 is not null and trim(金额)<>''"), "1334.5");
    EXPECT_EQ(db.scalarText("select UCase(Name) from T where Name='A'"), "A");
    // cdate returns zero-padded date-and-time text, so '2026/3/7' becomes "2026-03-07 00:00:00".
    EXPECT_EQ(db.scalarText("select cdate('2026/3/7')"), "2026-03-07 00:00:00");
}

// Each case shows one rewrite: top N becomes a trailing LIMIT, "DELETE *" loses the star,
// autoincrement and long become SQLite types, datetime becomes TEXT, and a cdate literal becomes a
// numbered parameter.
TEST(SqlDialect, TranslatesStatementsOneForOne)
{
    struct Case { const char *in; const char *out; };
    const std::vector<Case> cases = {
        {"select top 1 * from T where 1=1", "select * from T where 1=1 LIMIT 1"},
        {"Select Distinct Top 10 Name from T order by Name;", "Select Distinct Name from T order by Name LIMIT 10;"},
        {"DELETE * FROM ReceiverList", "DELETE FROM ReceiverList"},
        {"create table MatchColumn (Id autoincrement(1,1) primary key,ItemName Text(50))",
         "create table MatchColumn (Id INTEGER PRIMARY KEY AUTOINCREMENT,ItemName Text(50))"},
        {" alter table DataCDHPTable ADD column 到期日期 datetime", " alter table DataCDHPTable ADD column 到期日期 TEXT"},
        {" alter table CKControl ADD column SrcX long", " alter table CKControl ADD column SrcX INTEGER"},
        {"select * from T where 出票日期>=cdate('2026-1-2')", "select * from T where 出票日期>=:__cdate0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(translateDialect(c.in).sql, QString(c.out)) << c.in;

    // The counter reset becomes a delete from sqlite_sequence. The table name is bound as a
    // parameter, not spliced in.
    const TranslatedSql reset = translateDialect("ALTER  TABLE ReceiverList ALTER  COLUMN   id   COUNTER   (1,1)");
    EXPECT_EQ(reset.sql, "DELETE FROM sqlite_sequence WHERE name = :__counter_table");
    ASSERT_EQ(reset.params.size(), 1);
    EXPECT_EQ(reset.params[0].second.toString(), "ReceiverList");

    // Parameters are numbered in order of appearance. A text cdate cannot read as a date binds
    // NULL rather than failing the statement.
    const TranslatedSql d = translateDialect("select 1 where x>cdate('2026年12月1日') or x<cdate('bad')");
    ASSERT_EQ(d.params.size(), 2);
    EXPECT_EQ(d.params[0].second.toString(), "2026-12-01 00:00:00");
    EXPECT_TRUE(d.params[1].second.isNull());
}

// The rows get dates 2026-01-01 to 01-03, so cdate('2026/1/2') matches the last two. "DELETE *
// FROM T" then reports all 3 rows.
TEST_P(DbFixture, DialectStatementsRunOnTheEngine)
{
    for (int i = 0; i < 3; ++i)
        db.exec("insert into T (Name, D) values (:n, :d)", {{"n", QString::number(i)}, {"d", "2026-01-0" + QString::number(i + 1) + " 00:00:00"}});
    EXPECT_EQ(db.query("select top 2 Name from T order by ID desc").recordCount(), 2);
    EXPECT_EQ(db.scalarText("select count(*) from T where D>=cdate('2026/1/2')"), "2");
    EXPECT_EQ(db.exec("DELETE * FROM T"), 3);
    db.exec("ALTER TABLE T ALTER COLUMN ID COUNTER (1,1)");
    db.exec("insert into T (Name) values ('again')");
    EXPECT_EQ(db.lastInsertRowId(), 1); // counter restarted

    // The datetime column is created as TEXT, and a bound QDateTime is stored as "yyyy-MM-dd
    // hh:mm:ss".
    db.exec(" alter table T ADD column 到期日期 datetime");
    db.exec("update T set 到期日期=:d", {{"d", QDateTime(QDate(2026, 5, 1), QTime(23, 59, 59))}});
    EXPECT_EQ(db.scalarText("select 到期日期 from T"), "2026-05-01 23:59:59");
    // Kept as text: compared as the clerk typed it, without regard to case.
    EXPECT_EQ(db.scalarText("select count(*) from T where 到期日期 like '2026-05%' and Name like 'AGAIN'"), "1");
}

// A probe query would wrongly pass on SQLite, so columnExists must read the table info. Table and
// column names match regardless of case ("t", "name").
TEST_P(DbFixture, ColumnTestsUseTheTableInfoNotAProbe)
{
    // SQLite accepts a double-quoted unknown name as a string literal.
    if (!onServer()) {
        EXPECT_NO_THROW(db.query("select \"NoSuch\" from T where 1>2"));
    }
    EXPECT_FALSE(db.columnExists("T", "NoSuch"));
    EXPECT_TRUE(db.columnExists("t", "name"));
    EXPECT_FALSE(db.columnExists("Nosuch", "Name"));
}

// The second connection sees the first one's committed insert. Its query keeps its count of 1
// after a later insert because the rows were read when the query ran.
TEST_P(DbFixture, SecondConnectionSeesCommittedWrites)
{
    DbConnection other(db.connectionString());
    db.exec("insert into T (Name) values ('w')");
    EXPECT_EQ(other.scalarText("select Name from T"), "w");
    DbQuery q = other.query("select * from T");
    db.exec("insert into T (Name) values ('w2')");
    EXPECT_EQ(q.recordCount(), 1); // read fully into memory
}

// engineName supplies the parameter names, so each test is reported once per engine.
INSTANTIATE_TEST_SUITE_P(Engines, DbFixture, ::testing::Values(TestEngine::Embedded, TestEngine::Server),
                         engineName);

} // namespace
