/*
 * Tests DataBuilder: splitting SQL scripts into statements, running scripts so that a failure
 * names its statement, and completing a run folder once without touching existing files. It also
 * covers refusing to build over any file and what the start makes of an EPData.ini it finds. The
 * last case is table-driven: each case makes a file, and some also add a leftover .part file or
 * the in-use marker of a program that ended uncleanly. Then prepareDataFiles runs, and its report,
 * the marker count and the file's bytes are compared with the expected outcome. The helper forges
 * that marker from a process known to have ended.
 */
#include "templates/DataBuilder.h"
#include "db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QLockFile>
#include <functional>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The in-use marker of a program that ended without its clean exit: a real
// marker whose process is gone.
void leaveMarkerOfAnUncleanEnd(const QString &dataDir)
{
    // A child that exits at once and is reaped gives a process id whose process is gone.
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    waitpid(gone, nullptr, 0);
    const QString path = dataDir + "/EPData.ini.inuse." + QString::number(gone);
    QByteArray content;
    {
        // Locking writes a real lock file for this process. It is read before unlock, which
        // removes it.
        QLockFile lock(path);
        ASSERT_TRUE(lock.tryLock(0));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        content = f.readAll();
        lock.unlock();
    }
    // Swaps the text before the first newline, the lock holder's id, for the gone child's id and
    // keeps the rest. Writing it back at the same path leaves a marker held by an ended process.
    content = QByteArray::number(qint64(gone)) + content.mid(content.indexOf('\n'));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

TEST(SplitStatements, CutsAtTheEndingSemicolonOnly)
{
    struct Case {
        const char *name;
        QString source;
        QStringList statements;
    };
    // Semicolons inside quotes, brackets and a trigger's begin…end stay in their statement.
    // Comments and empty statements are dropped, and a last statement without ";" is kept.
    const std::vector<Case> cases = {
        {"plain", "create table A (x);\ninsert into A values (1);", {"create table A (x)", "insert into A values (1)"}},
        {"quotes keep ; and --",
         "insert into A values ('a;b', 'it''s -- no comment', \"c;d\", [e;f]);",
         {"insert into A values ('a;b', 'it''s -- no comment', \"c;d\", [e;f])"}},
        {"comments dropped",
         "-- header; with a semicolon\n/* block; comment */ insert into A values (1); -- trailing\n",
         {"insert into A values (1)"}},
        {"blank statements and a last one without ;", ";;\n  ;insert into A values (2)\n", {"insert into A values (2)"}},
        {"only comments", "-- nothing to run yet\n/* none */\n", {}},
        {"trigger body",
         "create trigger T after insert on A begin update B set n = n + 1; delete from C; end;\nselect 1;",
         {"create trigger T after insert on A begin update B set n = n + 1; delete from C; end", "select 1"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DataBuilder::splitStatements(c.source), c.statements) << c.name;
    }
}

TEST(DataBuilder, ScriptRunsEveryStatementAndNamesTheOneThatFails)
{
    QTemporaryDir dir;
    DbConnection db(fileConnectionString(dir.filePath("t.db")));
    db.open(true);
    // The semicolon in 'a;1' is inside quotes, so the value arrives whole, as the check below
    // shows.
    DataBuilder::runScript(db, "create table A (x TEXT); insert into A values ('a;1'); insert into A values ('b');");
    EXPECT_EQ(db.scalarText("select group_concat(x, '|') from A"), "a;1|b");
    try {
        // The error text must carry both the engine's message and the failing statement.
        DataBuilder::runScript(db, "insert into A values ('c');\ninsert into NoSuch values (1);");
        FAIL() << "a failing statement must raise";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains("no such table: NoSuch")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("insert into NoSuch values (1)")) << e.message().toStdString();
    }
}

TEST(DataBuilder, RunFolderIsCompletedOnceAndExistingFilesAreKept)
{
    QTemporaryDir tmp;
    // Clerks install into folders with blanks and Chinese names.
    const QString runPath = tmp.path() + "/票据 打印/";
    QDir().mkpath(runPath);

    EXPECT_TRUE(DataBuilder::ensureDataFiles(runPath));
    for (const char *folder : {"Data", "Image", "Temp", "Temp/CheckIni"})
        EXPECT_TRUE(QFileInfo(runPath + folder).isDir()) << folder;
    ASSERT_TRUE(QFile::exists(runPath + "Data/EPData.ini"));
    ASSERT_TRUE(QFile::exists(runPath + "Data/Template.a01"));
    EXPECT_FALSE(QFile::exists(runPath + "Data/EPData.ini.part"));

    {
        DbConnection db(mainConnectionString(runPath));
        // A setting written now shows later that the database was not rebuilt.
        db.exec("insert into configtable (cname, cvalue) values ('DefaultPrinter', 'LQ-630K')");
        DbConnection pkg(fileConnectionString(runPath + "Data/Template.a01"));
        EXPECT_EQ(pkg.scalarText("select DMValue from _Config where DMName='version'"),
                  DataBuilder::programVersionText());
    }
    EXPECT_FALSE(DataBuilder::ensureDataFiles(runPath));

    // A lost blank package is made again; the clerk's database stays as it is.
    QFile::remove(runPath + "Data/Template.a01");
    EXPECT_TRUE(DataBuilder::ensureDataFiles(runPath));
    EXPECT_TRUE(QFile::exists(runPath + "Data/Template.a01"));
    DbConnection db(mainConnectionString(runPath));
    // 'defaultprinter' finds the row stored as 'DefaultPrinter', so cname is compared without
    // regard to case.
    EXPECT_EQ(db.scalarText("select cvalue from configtable where cname='defaultprinter'"), "LQ-630K");
}

TEST(DataBuilder, NeverBuildsOverAnExistingFile)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("EPData.ini");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    }
    // Both builders refuse a path that already exists and throw DbError. The bytes check below
    // shows the file was left as it was.
    EXPECT_THROW(DataBuilder::buildMainDatabase(path), DbError);
    EXPECT_THROW(DataBuilder::buildBlankPackage(path), DbError);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("not a database"));
}

// What the start makes of an EPData.ini it finds: one without any data is
// built anew (and said so), a damaged one is reported with its path and the
// way out and left exactly as it is.
TEST(DataBuilder, StartChecksTheDatabaseItFinds)
{
    QTemporaryDir tmp;
    const QString pristine = tmp.filePath("pristine.ini");
    DataBuilder::buildMainDatabase(pristine);
    // Gives an empty array when the file cannot be opened.
    const auto bytes = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray whole = bytes(pristine);
    // Many bills, then garbage over a page near the end of the file (their
    // pages come after the schema's).
    const auto damagedBillPage = [&](const QString &path) {
        QFile::copy(pristine, path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        {
            DbConnection db(fileConnectionString(path));
            db.exec("PRAGMA journal_mode=DELETE");
            DbTransaction tx(db);
            for (int i = 0; i < 3000; ++i)
                db.exec("insert into DataKDDTable (收件单位, 收件地址) values (:u, :a)",
                        {{"u", QString("收件单位%1").arg(i)}, {"a", QString("广东省广州市天河区某路%1号").arg(i)}});
            tx.commit();
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 page = 4096;
        ASSERT_TRUE(f.seek((f.size() / page - 3) * page));
        f.write(QByteArray(page, '\x5a'));
    };

    // Rebuilt means built anew with one notice naming the problem. Reported means a damage text is
    // given, the file keeps its bytes and ensureDataFiles throws. Kept means no report although a
    // full check still finds damage. Completed means missing columns are added and the check finds
    // it sound.
    enum class Expect { Rebuilt, Reported, Kept, Completed };
    struct Case {
        const char *name;
        std::function<void(const QString &)> make;
        Expect expect;
        QString problem;
        bool uncleanEnd = false; // the program before was killed
    };
    // Returns a maker that writes exactly the given bytes to its path.
    const auto withContent = [](const QByteArray &content) {
        return [content](const QString &path) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(content);
        };
    };
    const std::vector<Case> cases = {
        {"0 bytes", withContent(QByteArray()), Expect::Rebuilt, "0 字节"},
        {"no tables (an unfinished build)",
         [](const QString &path) {
             DbConnection db(fileConnectionString(path));
             // Leaves a file that has a user_version set but not a single table.
             db.open(true);
             db.exec("PRAGMA user_version=1");
         },
         Expect::Rebuilt, "没有任何数据表"},
        {"garbage", withContent(QByteArray(16384, '\x5a')), Expect::Reported, "file is not a database"},
        {"cut off", withContent(whole.left(whole.size() / 3)), Expect::Reported, QString(), true},
        // A page of bills gone bad: the engine's check of every page finds
        // it, and runs only after an unclean end; a clean end checks the
        // schema alone, at the same cost at any size.
        {"bad bill page after an unclean end", damagedBillPage, Expect::Reported, QString(), true},
        {"bad bill page after a clean end", damagedBillPage, Expect::Kept, QString()},
        {"missing column",
         [&](const QString &path) {
             QFile::copy(pristine, path);
             DbConnection db(fileConnectionString(path));
             db.exec("alter table ckControl drop column CtlX");
         },
         Expect::Reported, "ckControl.CtlX"},
        {"missing table",
         [&](const QString &path) {
             QFile::copy(pristine, path);
             DbConnection db(fileConnectionString(path));
             db.exec("drop table DataCDHPTable");
         },
         Expect::Reported, "表 DataCDHPTable"},
        // An earlier release's database: the start adds the columns bills
        // of this release are stored with.
        {"history column of a later release",
         [&](const QString &path) {
             QFile::copy(pristine, path);
             DbConnection db(fileConnectionString(path));
             // The index on 到期日期 is dropped first, since SQLite does not drop a column that an
             // index uses.
             db.exec("drop index if exists DataCDHPTable_到期日期");
             db.exec("alter table DataCDHPTable drop column 到期日期");
             db.exec("alter table DataJWHTable drop column 日期格式");
         },
         Expect::Completed, QString()},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString runPath = dir.path() + "/";
        QDir().mkpath(runPath + "Data");
        const QString db = runPath + "Data/EPData.ini";
        c.make(db);
        const QByteArray before = bytes(db);
        // What a build killed half-way left behind.
        const QString leftover = runPath + "Data/.EPData.ini.Ab12Cd.part";
        withContent("half a database")(leftover);
        if (c.uncleanEnd)
            leaveMarkerOfAnUncleanEnd(runPath + "Data");

        const DataBuilder::DataFilesReport report = DataBuilder::prepareDataFiles(runPath);
        EXPECT_FALSE(QFile::exists(leftover)) << c.name;
        EXPECT_EQ(report.uncleanEnd, c.uncleanEnd) << c.name;
        // This program's marker, and the gone one's again while the file is damaged.
        EXPECT_EQ(QDir(runPath + "Data").entryList({"EPData.ini.inuse.*"}, QDir::Files).size(),
                  c.uncleanEnd && c.expect == Expect::Reported ? 2 : 1)
            << c.name;
        if (c.expect == Expect::Completed) {
            EXPECT_TRUE(report.damaged.isEmpty()) << c.name << ": " << report.damaged.toStdString();
            EXPECT_TRUE(report.notices.isEmpty()) << c.name;
            EXPECT_EQ(DataBuilder::checkMainDatabase(db).state, DataBuilder::DatabaseCheck::State::Sound) << c.name;
        } else if (c.expect == Expect::Kept) {
            EXPECT_TRUE(report.damaged.isEmpty()) << c.name << ": " << report.damaged.toStdString();
            EXPECT_TRUE(report.notices.isEmpty()) << c.name;
            EXPECT_EQ(DataBuilder::checkMainDatabase(db).state, DataBuilder::DatabaseCheck::State::Damaged) << c.name;
        } else if (c.expect == Expect::Rebuilt) {
            EXPECT_TRUE(report.damaged.isEmpty()) << c.name << ": " << report.damaged.toStdString();
            EXPECT_TRUE(report.created) << c.name;
            ASSERT_EQ(report.notices.size(), 1) << c.name;
            EXPECT_TRUE(report.notices.first().contains(c.problem)) << report.notices.first().toStdString();
            EXPECT_EQ(DataBuilder::checkMainDatabase(db).state, DataBuilder::DatabaseCheck::State::Sound) << c.name;
        } else {
            EXPECT_TRUE(report.damaged.contains(QDir::toNativeSeparators(db))) << c.name;
            EXPECT_TRUE(report.damaged.contains(c.problem)) << c.name << ": " << report.damaged.toStdString();
            EXPECT_TRUE(report.damaged.contains("备份")) << c.name; // the way out
            EXPECT_EQ(bytes(db), before) << c.name << ": a damaged file is never touched";
            // A damaged database makes ensureDataFiles throw rather than build over it.
            EXPECT_THROW(DataBuilder::ensureDataFiles(runPath), DbError) << c.name;
        }
    }
}
