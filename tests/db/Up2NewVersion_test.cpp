#include "templates/Up2NewVersion.h"

#include "templates/DataBuilder.h"
#include "db/Database.h"
#include "support/TestRunDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

using namespace Up2NewVersion;

// Every table's columns with the affinity SQLite gives their declared type.
QMap<QString, QString> schemaOf(DbConnection &db)
{
    QMap<QString, QString> out;
    const DbQuery tables = db.query("select name from sqlite_master where type='table' and name not like 'sqlite%'");
    for (const QString &table : tables.columnTexts()) {
        const DbQuery cols = db.query("select name, type from pragma_table_info(:t)", {{"t", table}});
        for (int r = 0; r < cols.recordCount(); ++r) {
            const QString type = cols.text(r, 1).toUpper();
            const QString affinity = type.contains("INT") ? "INTEGER"
                                     : (type.contains("CHAR") || type.contains("TEXT") || type.contains("CLOB"))
                                         ? "TEXT"
                                         : type.isEmpty() ? "BLOB" : "NUMERIC";
            out.insert(table.toLower() + "." + cols.text(r, 0).toLower(), affinity);
        }
    }
    return out;
}

// Every row of every table, all columns, as text.
QStringList dump(DbConnection &db, const QStringList &onlyColumns = {})
{
    QStringList out;
    const DbQuery tables =
        db.query("select name from sqlite_master where type='table' and name not like 'sqlite%' order by name");
    for (const QString &table : tables.columnTexts()) {
        const DbQuery rows = db.query("select rowid, * from \"" + table + "\" order by rowid");
        for (int r = 0; r < rows.recordCount(); ++r) {
            QStringList cells{table, rows.text(r, 0)};
            for (int c = 1; c < rows.fieldCount(); ++c) {
                const QString key = table.toLower() + "." + rows.fieldNames().at(c).toLower();
                if (onlyColumns.isEmpty() || onlyColumns.contains(key))
                    cells << rows.fieldNames().at(c) + "=" + rows.text(r, c);
            }
            out << cells.join('|');
        }
    }
    return out;
}

class Upgrade : public ::testing::Test {
protected:
    void SetUp() override
    {
        DbConnection fresh(run.connectionString());
        newSchema = schemaOf(fresh);
    }

    // Takes the database back to the column set of an earlier release: every
    // column the upgrade adds is dropped (and its indexes with it).
    void makeOld()
    {
        for (const char *index : {"CKTypeTable_TypeFirstName", "DataCDHPTable_到期日期"})
            db.exec(QString("drop index if exists \"%1\"").arg(QString::fromUtf8(index)));
        QList<ColumnSpec> columns = databaseColumns();
        columns << ColumnSpec{"CKTypeTable", "TypeFirstName", "String", "50"};
        for (const ColumnSpec &c : columns)
            db.exec("alter table \"" + c.table + "\" drop column \"" + c.column + "\"");
        db.exec("delete from configtable where cname='version'");
        // Items of the waybill as an older release had them: in mixed case,
        // some without a type.
        db.exec("delete from NameDict where CheckTypeName='快递单' and CtlName in ('ZDTIJI', 'DEFCHECK5', 'ZDDEF4')");
        db.exec("insert into NameDict (CheckTypeName, CtlName, CtlLabel) values ('快递单', 'zdTiJi', '体积')");
    }

    QString packagePath() const { return run.path("Data/Template.a01"); }

    TestRunDir run;
    DbConnection db{run.connectionString()};
    QMap<QString, QString> newSchema;
};

// An old database becomes the current schema with every row and value kept,
// and a second run changes nothing.
TEST_F(Upgrade, OldColumnSetUpgradesWithoutLossAndOnlyOnce)
{
    makeOld();
    const QMap<QString, QString> oldSchema = schemaOf(db);
    ASSERT_LT(oldSchema.size(), newSchema.size());
    const QStringList before = dump(db, oldSchema.keys());
    const int nameDictBefore = db.scalarText("select count(*) from NameDict").toInt();

    Upgrader upgrader(db, packagePath());
    int progress = 0;
    upgrader.setProgress([&](int n, const QString &) { progress += n; });
    const Report first = upgrader.run();
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_TRUE(first.failures.isEmpty()) << first.failures.join('\n').toStdString();
    EXPECT_GT(first.changes, 0);
    EXPECT_GT(progress, 0);
    EXPECT_LE(progress, kProgressMax);

    // Same columns with the same affinities as a new database.
    EXPECT_EQ(schemaOf(db), newSchema);
    // Nothing lost: the old columns of every row read as before, except the
    // item codes, which are upper-cased, and the two waybill items added back.
    const QStringList after = dump(db, oldSchema.keys());
    QStringList expected = before;
    for (QString &line : expected)
        line.replace("CtlName=zdTiJi", "CtlName=ZDTIJI");
    const QSet<QString> afterRows(after.begin(), after.end());
    for (const QString &line : std::as_const(expected))
        EXPECT_TRUE(afterRows.contains(line)) << line.toStdString();
    // Two waybill items and the "version" setting are the only new rows.
    EXPECT_EQ(after.size(), expected.size() + 3);
    EXPECT_EQ(db.scalarText("select count(*) from NameDict").toInt(), nameDictBefore + 2);
    EXPECT_EQ(db.scalarText("select count(*) from NameDict where CheckTypeName='快递单' and CtlName='ZDTIJI'"), "1");
    EXPECT_EQ(db.scalarText("select CtlType from NameDict where CtlName='DEFCHECK5'"), "CHECKBOX");
    EXPECT_EQ(db.scalarText("select count(*) from CKTypeTable where TypeFirstName is null or TypeFirstName=''"),
              db.scalarText("select count(*) from CKTypeTable where TypeName not like '%（%' and TypeName not like '%(%'"));
    EXPECT_EQ(storedVersion(db), currentVersion());

    // The second run stops at the version; forced, it finds nothing to do.
    const QStringList upgraded = dump(db);
    EXPECT_TRUE(Upgrader(db, packagePath()).run().alreadyCurrent);
    const Report second = Upgrader(db, packagePath()).run(true);
    EXPECT_TRUE(second.ok);
    EXPECT_EQ(second.changes, 0);
    EXPECT_EQ(dump(db), upgraded);
}

// Only items without a type become TEXT; the check items become CHECKBOX.
TEST_F(Upgrade, ItemTypesAreKeptWhereSet)
{
    const struct {
        const char *code;
        const char *type; // nullptr: no type
        const char *expected;
    } cases[] = {
        {"ZDLABELX", "LABEL", "LABEL"}, {"ZDSHAPEX", "SHAPE", "SHAPE"},   {"ZDIMAGEX", "IMAGE", "IMAGE"},
        {"ZDEMPTY", "", "TEXT"},        {"ZDNULL", nullptr, "TEXT"},      {"DEFCHECK99", "TEXT", "CHECKBOX"},
        {"zdlower", "TEXT", "TEXT"},
    };
    for (const auto &c : cases)
        db.exec("insert into NameDict (CheckTypeName, CtlName, CtlType) values ('定制单', :c, :t)",
                {{"c", QString::fromLatin1(c.code)}, {"t", c.type ? QVariant(QString::fromLatin1(c.type)) : QVariant()}});
    const Report r = Upgrader(db, packagePath()).run(true);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    for (const auto &c : cases)
        EXPECT_EQ(db.scalarText("select CtlType from NameDict where CtlName=:c collate nocase",
                                {{"c", QString::fromLatin1(c.code)}}),
                  QString::fromLatin1(c.expected))
            << c.code;
    EXPECT_EQ(db.scalarText("select CtlName from NameDict where CtlName='zdlower'"), "ZDLOWER");
}

// The blank package gets its missing columns and the version row.
TEST_F(Upgrade, BlankPackageIsUpgraded)
{
    DataBuilder::buildBlankPackage(packagePath());
    {
        DbConnection package(fileConnectionString(packagePath()));
        for (const ColumnSpec &c : packageColumns())
            package.exec("alter table \"" + c.table + "\" drop column \"" + c.column + "\"");
        package.exec("drop table _Config");
    }
    const Report r = Upgrader(db, packagePath()).run(true);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    DbConnection package(fileConnectionString(packagePath()));
    for (const ColumnSpec &c : packageColumns())
        EXPECT_TRUE(package.columnExists(c.table, c.column)) << c.column.toStdString();
    EXPECT_EQ(package.scalarText("select DMValue from _Config where DMName='version'"), currentVersion());

    // A missing package is made anew.
    package.close();
    QFile::remove(packagePath());
    ASSERT_TRUE(Upgrader(db, packagePath()).run(true).ok);
    EXPECT_TRUE(QFileInfo::exists(packagePath()));
}

void writeJetFile(const QString &path, const char *signature)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray head(4, '\0');
    head[0] = 0;
    head[1] = 1;
    head += signature;
    head += QByteArray(2048, '\0');
    f.write(head);
}

// Files of the original desktop engine are recognised and named as such.
TEST_F(Upgrade, PreviousFormatIsReported)
{
    for (const char *signature : {"Standard Jet DB", "Standard ACE DB"}) {
        const QString path = run.path("old/Data/EPData.ini");
        writeJetFile(path, signature);
        EXPECT_TRUE(isPreviousFormat(path));
        DbConnection conn(fileConnectionString(path));
        try {
            conn.query("select 1");
            ADD_FAILURE() << "opened";
        } catch (const DbError &e) {
            EXPECT_EQ(e.message(), previousFormatMessage(path));
        }
        QFile program(run.path("old/slipdeck.exe"));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.close();
        const FolderCheck check = checkInstallation(run.path("old/slipdeck.exe"));
        EXPECT_FALSE(check.ok);
        EXPECT_TRUE(check.message.contains("Access"));
    }
    EXPECT_FALSE(isPreviousFormat(run.dbPath()));
    EXPECT_TRUE(previousFormatMessage("x").contains("无法打开"));
}

// Taking over an older installation: its data and pictures arrive, ours are
// backed up, and the undo puts everything back.
TEST_F(Upgrade, TakeoverCopiesAndUndoRestores)
{
    TestRunDir old;
    {
        DbConnection oldDb(old.connectionString());
        oldDb.exec("insert into CKPersonalInfoTable (全称) values ('老版本单位')");
    }
    QFile::copy(old.path("Data/EPData.ini"), old.path("Data/EPData.ini.keep"));
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    QDir().mkpath(old.path("Image"));
    write(old.path("Image/custom_tpl.jpg"), "old custom");
    write(old.path("Image/shared.jpg"), "old shared");
    write(old.path("Image/sys_bg.jpg"), "old background");
    write(run.path("Image/shared.jpg"), "our shared");
    write(run.path("Image/sys_bg.jpg"), "our background");
    write(old.path("slipdeck.exe"), "");
    const QStringList ourRows = dump(db);

    const FolderCheck check = checkInstallation(old.path("slipdeck.exe"));
    ASSERT_TRUE(check.ok) << check.message.toStdString();
    EXPECT_EQ(check.message, "环境OK，可以升级~");
    db.query("select 1"); // our connection is open
    const TakeoverResult t = takeOver(check.folder, run.runPath(), db);
    ASSERT_TRUE(t.ok) << t.message.toStdString();
    EXPECT_EQ(t.pictures, 2);
    EXPECT_EQ(db.scalarText("select count(*) from CKPersonalInfoTable where 全称='老版本单位'"), "1");
    auto read = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    EXPECT_EQ(read(run.path("Image/custom_tpl.jpg")), "old custom");
    EXPECT_EQ(read(run.path("Image/shared.jpg")), "old shared");
    EXPECT_EQ(read(run.path("Image/sys_bg.jpg")), "our background");
    EXPECT_EQ(latestBackup(run.runPath()), t.backupFolder);
    // The older installation is left as it was.
    EXPECT_EQ(read(old.path("Data/EPData.ini")), read(old.path("Data/EPData.ini.keep")));

    QString error;
    ASSERT_TRUE(undoTakeover(t.backupFolder, run.runPath(), db, &error)) << error.toStdString();
    EXPECT_EQ(dump(db), ourRows);
    EXPECT_EQ(read(run.path("Image/custom_tpl.jpg")), "<missing>");
    EXPECT_EQ(read(run.path("Image/shared.jpg")), "our shared");
    EXPECT_TRUE(latestBackup(run.runPath()).isEmpty());

    // Our own folder is not taken over.
    EXPECT_FALSE(takeOver(run.runPath(), run.runPath(), db).ok);
}

// A source that is not a database leaves ours untouched.
TEST_F(Upgrade, FailedTakeoverChangesNothing)
{
    TestRunDir old;
    {
        QFile f(old.path("Data/EPData.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(4096, 'x'));
    }
    const QStringList ourRows = dump(db);
    const TakeoverResult t = takeOver(old.runPath(), run.runPath(), db);
    EXPECT_FALSE(t.ok);
    EXPECT_FALSE(t.message.isEmpty());
    EXPECT_EQ(dump(db), ourRows);
    EXPECT_FALSE(QFileInfo::exists(run.path("Data/EPData.ini.takeover")));
}

TEST(UpgradeTables, FirstNamesAndWaybillItems)
{
    EXPECT_EQ(firstNameOf("承兑汇票（工行）"), "承兑汇票");
    EXPECT_EQ(firstNameOf("快递单(顺丰)"), "快递单");
    EXPECT_EQ(firstNameOf("无括号"), "");
    EXPECT_EQ(waybillItems().size(), 12 + 13 + 3 + 2);
    EXPECT_EQ(waybillItems().last().showOrd, 770);
    EXPECT_EQ(waybillItems().last().type, "QRCODE");
}

} // namespace
