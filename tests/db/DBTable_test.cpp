/*
 * Tests the TDBTable column helpers against a fresh run-folder database. It checks that
 * columnExists reads the table definition, how addColumn turns a type name and length into the
 * declared SQLite type and collation, and that bad or injected names, lengths and types are
 * refused without any change or prompt. It also checks that an older table gets its missing
 * columns exactly once. The fixture points its connection at the run folder in SetUp, and two
 * probes read back a column's declared type and collation.
 */
#include "support/TestRunDir.h"
#include "db/DBTable.h"
#include "db/Database.h"
#include "base/Prompt.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <vector>

namespace {

class TDBTableTest : public ::testing::Test {
protected:
    void SetUp() override { db.setConnectionString(run.connectionString()); }

    QString declaredType(const QString &table, const QString &column)
    {
        const DbQuery q = db.query("select type from pragma_table_info(:t) where name = :c collate nocase",
                                   {{"t", table}, {"c", column}});
        return q.isEmpty() ? QString() : q.text(0);
    }
    // Asks SQLite's column metadata call for the column's collation sequence name. Any error, such
    // as an unknown table or column, gives an empty string.
    QString collation(const QString &table, const QString &column)
    {
        const char *decl = nullptr;
        const char *coll = nullptr;
        int notNull = 0, pk = 0, autoinc = 0;
        if (sqlite3_table_column_metadata(db.handle(), "main", table.toUtf8().constData(),
                                          column.toUtf8().constData(), &decl, &coll, &notNull, &pk,
                                          &autoinc) != SQLITE_OK)
            return {};
        return QString::fromUtf8(coll);
    }

    // run is declared before db, so the run folder exists before SetUp hands its connection string
    // to db. It is also destroyed after db.
    TestRunDir run;
    DbConnection db;
};

} // namespace

TEST_F(TDBTableTest, ColumnExistsReadsTheTableDefinition)
{
    struct Case {
        const char *table;
        const char *column;
        bool exists;
    };
    // Each name below must be looked up, never run as SQL. Quoted names, trailing SQL and
    // statements in the table name all answer false.
    const std::vector<Case> cases = {
        {"ckControl", "CtlName", true},
        {"CKCONTROL", "ctllh", true}, // names without regard to case
        {"DataCDHPTable", "到期日期", true},
        {"ckControl", "NoSuchColumn", false},
        {"NoSuchTable", "ID", false},
        // A probe query would answer yes here: a double-quoted unknown name is a string.
        {"ckControl", "\"NoSuchColumn\"", false},
        {"ckControl", "CtlName from ckControl --", false},
        {"ckControl; drop table ckControl", "CtlName", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TDBTable::columnExists(c.table, c.column, db), c.exists) << c.table << "." << c.column;
    }
    // ckControl still being there shows that the "drop table" name was never executed.
    EXPECT_TRUE(db.tableExists("ckControl"));
}

TEST_F(TDBTableTest, AddedColumnsGetTheMappedTypeAndKeepValues)
{
    struct Case {
        const char *column;
        const char *length;
        const char *type;
        const char *declared;
        QVariant written;
        QVariant readBack;
    };
    // Type names match without regard to case. "String" with no length gets varchar(50), and a
    // given length such as 30 gives varchar(30). numeric, Number and long become INTEGER, so the
    // text "0042" is stored and read back as 42. varchar columns keep "00123" and "1,234.50" as
    // written.
    const std::vector<Case> cases = {
        {"C_String", "", "String", "varchar(50)", "00123", "00123"},
        {"C_Text", "30", "text", "varchar(30)", "1,234.50", "1,234.50"},
        {"C_TextNum", "10", "TEXT", "varchar(10)", "1234.50", "1234.50"},
        {"C_Numeric", "", "numeric", "INTEGER", "0042", qint64(42)},
        {"C_Number", "", "Number", "INTEGER", "7", qint64(7)},
        {"C_Long", "", "long", "INTEGER", "0042", qint64(42)},
        {"C_Integer", "", "integer", "INT", "0042", qint64(42)},
        {"到期日期", "", "datetime", "TEXT", "2024-03-01 00:00:00", "2024-03-01 00:00:00"},
        {"C_Double", "", "double", "double", "2.5", 2.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        // Emptying the table each round leaves one row, so the select below reads this case's
        // value.
        db.exec("delete from MatchColumn");
        ASSERT_TRUE(TDBTable::addColumn("MatchColumn", c.column, db, c.length, c.type));
        EXPECT_TRUE(TDBTable::columnExists("MatchColumn", c.column, db));
        EXPECT_EQ(declaredType("MatchColumn", c.column), c.declared);
        // The name is double-quoted so that Chinese and mixed-case names are used as identifiers.
        db.exec(QString("insert into MatchColumn (\"%1\") values (:v)").arg(c.column), {{"v", c.written}});
        const QVariant v = db.query(QString("select \"%1\" from MatchColumn").arg(c.column)).value(0);
        EXPECT_EQ(v, c.readBack);
        // Only columns read back as text are expected to compare without regard to case.
        if (c.readBack.typeId() == QMetaType::QString) {
            EXPECT_EQ(collation("MatchColumn", c.column), "NOCASE");
        }
    }
}

TEST_F(TDBTableTest, AddColumnFailsQuietlyAndChangesNothing)
{
    // The guard routes any prompt into prompts.shown, which must stay empty: failures are reported
    // by return value only.
    ScriptedPrompter prompts;
    PrompterGuard guard(&prompts);
    const QStringList before = db.columnNames("ckControl");

    struct Case {
        const char *table;
        const char *column;
        const char *length;
        const char *type;
    };
    // In order: a column that already exists, a missing table, a name carrying a definition, a
    // table name with a statement, a length closing the type and adding a statement, a type with a
    // statement, and an empty type.
    const std::vector<Case> cases = {
        {"ckControl", "CtlName", "50", "text"},           // exists already
        {"NoSuchTable", "Extra", "50", "text"},           // no table
        {"ckControl", "Extra varchar(5), x", "50", "text"},
        {"ckControl; drop table NameDict", "Extra", "50", "text"},
        {"ckControl", "Extra", "5); drop table NameDict; --", "text"},
        {"ckControl", "Extra", "", "int; drop table NameDict"},
        {"ckControl", "Extra", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(TDBTable::addColumn(c.table, c.column, db, c.length, c.type))
            << c.table << "." << c.column << " " << c.length << " " << c.type;
    }

    // The column list is unchanged and NameDict still exists, so none of the injected drops ran.
    EXPECT_EQ(db.columnNames("ckControl"), before);
    EXPECT_TRUE(db.tableExists("NameDict"));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

// Adding a column that is already there returns false. The new columns are appended in the order
// they were added.
TEST_F(TDBTableTest, AnOlderTableGetsItsMissingColumnsOnce)
{
    // A waybill history of an earlier release without the fee columns.
    db.exec("create table OldKDD (流水号 INTEGER PRIMARY KEY AUTOINCREMENT, 寄件单位 TEXT)");
    db.exec("insert into OldKDD (寄件单位) values ('某公司')");
    for (const char *column : {"体积", "代收金额", "自定义1"}) {
        EXPECT_FALSE(TDBTable::columnExists("OldKDD", column, db));
        EXPECT_TRUE(TDBTable::addColumn("OldKDD", column, db, "50", "String"));
        EXPECT_TRUE(TDBTable::columnExists("OldKDD", column, db));
        EXPECT_FALSE(TDBTable::addColumn("OldKDD", column, db, "50", "String"));
    }
    EXPECT_EQ(db.columnNames("OldKDD"), QStringList({"流水号", "寄件单位", "体积", "代收金额", "自定义1"}));
    // The existing row keeps its value, and the added column is NULL for it.
    const DbQuery row = db.query("select * from OldKDD");
    EXPECT_EQ(row.text("寄件单位"), "某公司");
    EXPECT_TRUE(row.value("体积").isNull());
}
