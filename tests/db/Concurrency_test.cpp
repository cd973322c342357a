// Two programs on one database: two first starts on a new folder, two
// writers saving bills at the same time, a writer that never lets go, and
// read-only use. The programs are this test program itself, started again
// with a task in its environment (test ChildTask.Run).

#include "kinds/BillKind.h"
#include "bills/BillStore.h"
#include "app/Maintenance.h"
#include "templates/DataBuilder.h"
#include "db/DataFolderLock.h"
#include "templates/Up2NewVersion.h"
#include "db/Database.h"
#include "support/TestRunDir.h"
#include "support/TestServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

// Waits until the wall clock reaches the given time (ms since the epoch), so
// that two programs begin together however long each took to start.
void waitUntil(qint64 msSinceEpoch)
{
    while (QDateTime::currentMSecsSinceEpoch() < msSinceEpoch)
        QThread::msleep(1);
}

// Runs this test program as a second program doing task; all of them start
// their work at startAt + their own delay.
QProcess *startChild(const QString &task, const QString &runPath, qint64 startAt, int delayMs, int count = 0)
{
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SLIP_CHILD_TASK", task);
    env.insert("SLIP_CHILD_RUN", runPath);
    env.insert("SLIP_CHILD_START", QString::number(startAt + delayMs));
    env.insert("SLIP_CHILD_COUNT", QString::number(count));
    env.insert("SLIP_CHILD_SOURCE", qEnvironmentVariable("SLIP_CHILD_SOURCE"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p->setProcessEnvironment(env);
    p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ChildTask.Run"});
    return p;
}

struct ChildResult {
    int exitCode = -1;
    QString out;
};

ChildResult finish(QProcess *p)
{
    EXPECT_TRUE(p->waitForFinished(120000));
    ChildResult r{p->exitCode(), QString::fromUtf8(p->readAllStandardOutput() + p->readAllStandardError())};
    delete p;
    return r;
}

QStringList leftovers(const QString &dataDir)
{
    return QDir(dataDir).entryList({"*.part", ".*.part", "*.lock"}, QDir::Files | QDir::Hidden);
}

} // namespace

// The second program's side. Skipped when run as an ordinary test.
TEST(ChildTask, Run)
{
    const QString task = qEnvironmentVariable("SLIP_CHILD_TASK");
    if (task.isEmpty())
        GTEST_SKIP() << "runs only as the second program of a concurrency test";
    const QString runPath = qEnvironmentVariable("SLIP_CHILD_RUN");
    const int count = qEnvironmentVariableIntValue("SLIP_CHILD_COUNT");
    waitUntil(qEnvironmentVariable("SLIP_CHILD_START").toLongLong());

    if (task == "start") {
        // What the program does first on start.
        const DataBuilder::DataFilesReport report = DataBuilder::prepareDataFiles(runPath);
        ASSERT_TRUE(report.damaged.isEmpty()) << report.damaged.toStdString();
        std::printf("created=%d\n", report.created ? 1 : 0);
    } else if (task == "hold-exclusive") {
        // A takeover or an upgrade under way for count ms.
        DataFolderLock::ExclusiveUse use(runPath, QStringLiteral("接管数据"));
        ASSERT_TRUE(use.ok()) << use.message().toStdString();
        QFile ready(runPath + "child-ready");
        ASSERT_TRUE(ready.open(QIODevice::WriteOnly));
        ready.close();
        QThread::msleep(count);
    } else if (task == "takeover") {
        // Takes over the installation in SLIP_CHILD_SOURCE (killed half-way by the test).
        DbConnection db(mainConnectionString(runPath));
        const Up2NewVersion::TakeoverResult t =
            Up2NewVersion::takeOver(qEnvironmentVariable("SLIP_CHILD_SOURCE"), runPath, db);
        std::printf("takeover ok=%d %s\n", t.ok ? 1 : 0, t.message.toUtf8().constData());
    } else if (task == "save" || task == "open-and-save") {
        // "open-and-save": a running program (it holds its data folder, as
        // every program does from its start) that saves bills one by one.
        const bool asProgram = task == "open-and-save";
        if (asProgram) {
            ASSERT_TRUE(DataFolderLock::holdShared(runPath).ok());
            QFile ready(runPath + "child-ready");
            ASSERT_TRUE(ready.open(QIODevice::WriteOnly));
        }
        DbConnection db(mainConnectionString(runPath));
        BillStore store(db, chequeKind());
        const QString me = QString::number(QCoreApplication::applicationPid());
        int failures = 0;
        for (int i = 0; i < count; ++i) {
            try {
                store.write(-1, {{QStringLiteral("收款人全称"), me + "-" + QString::number(i)},
                                 {QStringLiteral("票据编号"), QStringLiteral("No.%1-%2").arg(me).arg(i, 4, 10, QLatin1Char('0'))},
                                 {QStringLiteral("金额"), QStringLiteral("1.00")}});
                if (asProgram)
                    QThread::msleep(10);
            } catch (const DbError &e) {
                if (++failures == 1)
                    std::printf("first failure: %s\n", e.message().toUtf8().constData());
            }
        }
        std::printf("failures=%d\n", failures);
        EXPECT_EQ(failures, 0);
    }
}

TEST(Concurrency, TwoFirstStartsOnANewFolderBuildOneCompleteDatabase)
{
    // Two starts 0 to 100 ms apart, as a double-click gives them.
    for (const int gap : {0, 70}) {
        QTemporaryDir dir;
        const QString runPath = dir.path() + "/新装 票据/";
        QDir().mkpath(runPath);
        const qint64 startAt = QDateTime::currentMSecsSinceEpoch() + 1000;
        QProcess *first = startChild("start", runPath, startAt, 0);
        QProcess *second = startChild("start", runPath, startAt, gap);
        const ChildResult a = finish(first);
        const ChildResult b = finish(second);
        EXPECT_EQ(a.exitCode, 0) << gap << " ms: " << a.out.toStdString();
        EXPECT_EQ(b.exitCode, 0) << gap << " ms: " << b.out.toStdString();
        // Exactly one of them built it; the other found it whole.
        EXPECT_EQ(int(a.out.contains("created=1")) + int(b.out.contains("created=1")), 1)
            << gap << " ms: " << a.out.toStdString() << b.out.toStdString();

        const QString db = runPath + "Data/EPData.ini";
        EXPECT_EQ(DataBuilder::checkMainDatabase(db).state, DataBuilder::DatabaseCheck::State::Sound) << gap;
        DbConnection conn(fileConnectionString(db));
        EXPECT_GT(conn.scalarText("select count(*) from CKTypeTable").toInt(), 0) << gap;
        EXPECT_TRUE(leftovers(runPath + "Data").isEmpty()) << leftovers(runPath + "Data").join(' ').toStdString();
    }
}

TEST(Concurrency, TwoProgramsSavingBillsAtOnceLoseNone)
{
    TestRunDir run;
    const int perProgram = 400;
    const qint64 startAt = QDateTime::currentMSecsSinceEpoch() + 1000;
    QProcess *first = startChild("save", run.runPath(), startAt, 0, perProgram);
    QProcess *second = startChild("save", run.runPath(), startAt, 0, perProgram);
    const ChildResult a = finish(first);
    const ChildResult b = finish(second);
    EXPECT_EQ(a.exitCode, 0) << a.out.toStdString();
    EXPECT_EQ(b.exitCode, 0) << b.out.toStdString();
    EXPECT_TRUE(a.out.contains("failures=0")) << a.out.toStdString();
    EXPECT_TRUE(b.out.contains("failures=0")) << b.out.toStdString();

    DbConnection db(run.connectionString());
    EXPECT_EQ(db.scalarText("select count(*) from DataZPTable where 金额='1.00'").toInt(), 2 * perProgram);
    EXPECT_EQ(db.scalarText("select count(distinct 收款人全称) from DataZPTable where 金额='1.00'").toInt(),
              2 * perProgram);
}

// A takeover replaces the database file: done while another program has it
// open, that program would go on saving into the replaced file, each save
// reported as done. So it is refused, naming the other program, and so are
// the other operations that change what another program has open.
TEST(Concurrency, ATakeoverWhileAnotherProgramSavesIsRefusedAndNoBillIsLost)
{
    TestRunDir run;
    TestRunDir older; // the installation whose data would be taken over
    const int bills = 150;
    QProcess *other = startChild("open-and-save", run.runPath(), QDateTime::currentMSecsSinceEpoch(), 0, bills);
    const qint64 otherPid = other->processId();
    for (int i = 0; i < 600 && !QFile::exists(run.runPath() + "child-ready"); ++i)
        QThread::msleep(100);
    ASSERT_TRUE(QFile::exists(run.runPath() + "child-ready"));

    DbConnection here(run.connectionString());
    const QString names = QStringLiteral("进程 %1").arg(otherPid);
    const Up2NewVersion::TakeoverResult t = Up2NewVersion::takeOver(older.runPath(), run.runPath(), here);
    EXPECT_FALSE(t.ok);
    EXPECT_TRUE(t.message.contains(names)) << t.message.toStdString();
    EXPECT_TRUE(t.message.contains(QStringLiteral("不能接管数据"))) << t.message.toStdString();
    EXPECT_TRUE(Up2NewVersion::latestBackup(run.runPath()).isEmpty()); // nothing was touched

    const Maintenance::ClearReport cleared = Maintenance::clearCaches(here, run.runPath());
    EXPECT_FALSE(cleared.ok);
    EXPECT_TRUE(cleared.error.contains(names)) << cleared.error.toStdString();

    Up2NewVersion::Upgrader upgrader(here, run.path("Data/Template.a01"));
    const Up2NewVersion::Report upgraded = upgrader.run(true);
    EXPECT_FALSE(upgraded.ok);
    EXPECT_TRUE(upgraded.error.contains(names)) << upgraded.error.toStdString();

    const ChildResult r = finish(other);
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("failures=0")) << r.out.toStdString();
    EXPECT_EQ(here.scalarText("select count(*) from DataZPTable where 金额='1.00'").toInt(), bills);

    // Once the other program has ended, the folder is ours.
    EXPECT_TRUE(Up2NewVersion::takeOver(older.runPath(), run.runPath(), here).ok);
}

// A program started while another one takes the data over waits for it,
// and names it when the wait is too long.
TEST(Concurrency, AStartDuringATakeoverWaitsForItToEnd)
{
    TestRunDir run;
    QProcess *other = startChild("hold-exclusive", run.runPath(), QDateTime::currentMSecsSinceEpoch(), 0, 1500);
    const qint64 otherPid = other->processId();
    for (int i = 0; i < 600 && !QFile::exists(run.runPath() + "child-ready"); ++i)
        QThread::msleep(100);
    ASSERT_TRUE(QFile::exists(run.runPath() + "child-ready"));

    const DataFolderLock::UseResult early = DataFolderLock::holdShared(run.runPath(), 100);
    EXPECT_EQ(early.outcome, DataFolderLock::Outcome::Held);
    EXPECT_TRUE(early.message.contains(QStringLiteral("进程 %1").arg(otherPid))) << early.message.toStdString();

    const DataFolderLock::UseResult waited = DataFolderLock::holdShared(run.runPath(), 60000);
    EXPECT_TRUE(waited.ok()) << waited.message.toStdString();
    DataFolderLock::releaseShared(run.runPath());
    EXPECT_EQ(finish(other).exitCode, 0);
}

// A takeover killed while it copies the pictures is told at the next start,
// and its undo puts back what was there before.
TEST(Concurrency, ATakeoverKilledHalfWayIsToldAtTheNextStartAndCanBeUndone)
{
    TestRunDir run;
    TestRunDir older;
    {
        DbConnection db(older.connectionString());
        db.exec("insert into CKPersonalInfoTable (全称) values ('老版本单位')");
    }
    const QByteArray picture(64 * 1024, 'p');
    for (int i = 0; i < 500; ++i) {
        QFile f(older.path(QStringLiteral("Image/tpl%1.jpg").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(picture);
    }
    qputenv("SLIP_CHILD_SOURCE", older.runPath().toUtf8());
    QProcess *child = startChild("takeover", run.runPath(), QDateTime::currentMSecsSinceEpoch(), 0);
    qunsetenv("SLIP_CHILD_SOURCE");
    // Killed once it has begun to replace files (the first pictures arrive).
    bool begun = false;
    for (int i = 0; i < 60000 && !begun; ++i) {
        begun = QFile::exists(run.path("Image/tpl0.jpg"));
        if (!begun)
            QThread::usleep(500);
    }
    child->kill();
    const ChildResult r = finish(child);
    ASSERT_TRUE(begun) << r.out.toStdString();
    if (r.out.contains("takeover ok=1"))
        GTEST_SKIP() << "the takeover ended before it could be killed";

    const QString told = Up2NewVersion::interruptedTakeoverMessage(run.runPath());
    EXPECT_TRUE(told.contains(QStringLiteral("没有完成就中断了"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(Up2NewVersion::latestBackup(run.runPath()))));

    DbConnection here(run.connectionString());
    QString error;
    ASSERT_TRUE(Up2NewVersion::undoTakeover(Up2NewVersion::latestBackup(run.runPath()), run.runPath(), here, &error))
        << error.toStdString();
    EXPECT_EQ(here.scalarText("select count(*) from CKPersonalInfoTable where 全称='老版本单位'"), "0");
    EXPECT_FALSE(QFile::exists(run.path("Image/tpl0.jpg")));
    EXPECT_TRUE(Up2NewVersion::interruptedTakeoverMessage(run.runPath()).isEmpty());
}

// Two desks saving into the office's server at the same moment: every save
// kept, each under a key of its own and with its own number.
TEST(OnServerConcurrency, TwoProgramsSaving400BillsEachWithUniqueNumbersLoseNone)
{
    SKIP_WITHOUT_TEST_SERVER();
    TestRunDir run(TestEngine::Server);
    const int perProgram = 400;
    const qint64 startAt = QDateTime::currentMSecsSinceEpoch() + 1000;
    QProcess *first = startChild("save", run.runPath(), startAt, 0, perProgram);
    QProcess *second = startChild("save", run.runPath(), startAt, 0, perProgram);
    const ChildResult a = finish(first);
    const ChildResult b = finish(second);
    EXPECT_EQ(a.exitCode, 0) << a.out.toStdString();
    EXPECT_EQ(b.exitCode, 0) << b.out.toStdString();
    EXPECT_TRUE(a.out.contains("failures=0")) << a.out.toStdString();
    EXPECT_TRUE(b.out.contains("failures=0")) << b.out.toStdString();

    DbConnection db(run.connectionString());
    ASSERT_TRUE(db.isServer());
    const DbQuery q = db.query("select count(*), count(distinct 票据编号), count(distinct 流水号), "
                               "count(distinct 收款人全称) from DataZPTable where 金额='1.00'");
    ASSERT_EQ(q.recordCount(), 1);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(q.integer(c), 2 * perProgram) << c;
    // The next save gets a key after all of them.
    BillStore store(db, chequeKind());
    const qint64 next = store.write(-1, {{QStringLiteral("金额"), QStringLiteral("2.00")}}).billId;
    EXPECT_EQ(next, db.scalarText("select max(流水号) from DataZPTable").toLongLong());
}

TEST(Concurrency, AWriteTransactionWaitsForAnotherWriterInsteadOfFailing)
{
    TestRunDir run;
    DbConnection holder(run.connectionString());
    DbConnection saver(run.connectionString());
    saver.open();

    auto tx = std::make_unique<DbTransaction>(holder);
    holder.exec("insert into configtable (cname, cvalue) values ('held', '1')");
    std::atomic<bool> letGo{false};
    std::thread other([&] {
        QThread::msleep(300);
        letGo = true;
        tx->commit();
    });
    // Reads first, then writes: the save's own pattern.
    {
        DbTransaction mine(saver);
        EXPECT_TRUE(letGo.load()); // it could only begin once the other let go
        saver.scalarText("select count(*) from configtable");
        saver.exec("insert into configtable (cname, cvalue) values ('mine', '1')");
        mine.commit();
    }
    other.join();
    EXPECT_EQ(saver.scalarText("select count(*) from configtable where cname in ('held', 'mine')"), "2");
}

TEST(Concurrency, AWriterThatNeverLetsGoEndsInAClearChineseMessageAndNothingIsSaved)
{
    TestRunDir run;
    DbConnection holder(run.connectionString());
    DbTransaction held(holder);
    holder.exec("insert into configtable (cname, cvalue) values ('held', '1')");

    DbConnection saver(run.connectionString());
    saver.setBusyTimeout(200);
    BillStore store(saver, chequeKind());
    try {
        store.write(-1, {{QStringLiteral("收款人全称"), QStringLiteral("收款单位")}});
        FAIL() << "the save must not go through while another program writes";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isBusy());
        EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(kDatabaseBusyText))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("database is locked")) << e.message().toStdString();
    }
    held.rollback();
    EXPECT_EQ(saver.scalarText("select count(*) from DataZPTable where 收款人全称='收款单位'"), "0");
}

TEST(ReadOnlyUse, AReadOnlyConnectionLeavesTheFileAsItIsAndAnEmptyFileIsRefused)
{
    TestRunDir run;
    const auto bytes = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes(run.dbPath());
    {
        DbConnection db(run.connectionString());
        db.setReadOnly(true);
        EXPECT_TRUE(db.isReadOnly());
        EXPECT_GT(db.scalarText("select count(*) from CKTypeTable").toInt(), 0);
        EXPECT_EQ(db.scalarText("PRAGMA journal_mode"), "delete");
        EXPECT_THROW(db.exec("insert into configtable (cname) values ('x')"), DbError);
    }
    EXPECT_EQ(bytes(run.dbPath()), before);

    QFile::resize(run.dbPath(), 0);
    DbConnection empty(run.connectionString());
    try {
        empty.scalarText("select count(*) from configtable");
        FAIL() << "a 0-byte file is no database";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains("0 字节")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(run.dbPath())) << e.message().toStdString();
    }
    EXPECT_EQ(QFileInfo(run.dbPath()).size(), 0);
}
