// Two programs on one database: two first starts on a new folder, two
// writers saving bills at the same time, a writer that never lets go, and
// read-only use. The programs are this test program itself, started again
// with a task in its environment (test ChildTask.Run).

#include "kinds/BillKind.h"
#include "bills/BillStore.h"
#include "templates/DataBuilder.h"
#include "db/Database.h"
#include "support/TestRunDir.h"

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
    } else if (task == "save") {
        DbConnection db(mainConnectionString(runPath));
        BillStore store(db, chequeKind());
        const QString me = QString::number(QCoreApplication::applicationPid());
        int failures = 0;
        for (int i = 0; i < count; ++i) {
            try {
                store.write(-1, {{QStringLiteral("收款人全称"), me + "-" + QString::number(i)},
                                 {QStringLiteral("金额"), QStringLiteral("1.00")}});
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
