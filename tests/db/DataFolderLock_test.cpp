// The start lock of a data folder: what a power cut or a killed start leaves
// is stale at once, and a lock that cannot be taken says why.

#include "templates/DataBuilder.h"
#include "db/DataFolderLock.h"
#include "db/Database.h"
#include "support/SmallDisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

using DataFolderLock::Outcome;
using DataFolderLock::StartLock;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The pid and start time of a program that has ended.
DataFolderLock::Holder endedProgram()
{
    QProcess p;
    p.start(QStringLiteral("/bin/sleep"), {QStringLiteral("0.2")});
    EXPECT_TRUE(p.waitForStarted());
    DataFolderLock::Holder h;
    h.pid = p.processId();
    h.started = DataFolderLock::processStartTime(h.pid);
    h.program = QStringLiteral("slipdeck");
    EXPECT_TRUE(p.waitForFinished());
    return h;
}

} // namespace

TEST(StartLock, WhatAPowerCutOrAKilledStartLeftIsTakenOverAtOnce)
{
    struct Case {
        const char *name;
        std::function<QByteArray()> contents;
    };
    const std::vector<Case> cases = {
        {"empty", [] { return QByteArray(); }},
        {"garbage", [] { return QByteArray("\x00\xff\x13garbage\n\n", 12); }},
        {"a program that has ended", [] { return StartLock::contents(endedProgram()); }},
        // A lock file of this very process written by hand: nobody holds it.
        {"a live pid that holds nothing", [] { return StartLock::contents(DataFolderLock::thisProcess()); }},
    };
    for (const Case &c : cases) {
        QTemporaryDir tmp;
        const QString runPath = tmp.path() + "/票据/";
        QDir().mkpath(runPath + "Data");
        writeFile(runPath + DataFolderLock::kStartLockName, c.contents());

        QElapsedTimer clock;
        clock.start();
        // The next start opens within 10 s (here: the lock is taken at once).
        const DataBuilder::DataFilesReport report = DataBuilder::prepareDataFiles(runPath);
        EXPECT_LT(clock.elapsed(), 10000) << c.name;
        EXPECT_TRUE(report.created) << c.name;
        EXPECT_TRUE(report.damaged.isEmpty()) << c.name;
        EXPECT_TRUE(QFileInfo::exists(runPath + "Data/EPData.ini")) << c.name;
        // Let go of after the start: no lock file and no temporary left.
        EXPECT_TRUE(QDir(runPath + "Data").entryList({"*.lock*", ".*.lock*"}, QDir::Files | QDir::Hidden).isEmpty())
            << c.name;
    }
}

TEST(StartLock, CarriesItsOwnerWrittenCompleteAndIsHeldAgainstASecondTaker)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("EPData.ini.lock");
    StartLock first(path);
    ASSERT_EQ(first.tryLock(0), Outcome::Locked);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const DataFolderLock::Holder written = StartLock::parse(f.readAll());
    EXPECT_EQ(written.pid, QCoreApplication::applicationPid());
    EXPECT_TRUE(written.started.isValid());
    EXPECT_EQ(written.started, DataFolderLock::processStartTime(written.pid));

    // A second taker (the kernel lock is per open file: this works in one
    // process as between two) waits, then says who holds it.
    StartLock second(path);
    EXPECT_EQ(second.tryLock(300), Outcome::Held);
    EXPECT_TRUE(second.message().contains(QStringLiteral("进程 %1").arg(written.pid))) << second.message().toStdString();
    EXPECT_TRUE(second.message().contains(written.started.toString("yyyy-MM-dd hh:mm:ss")));

    first.unlock();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(second.tryLock(0), Outcome::Locked);
}

// Each cause of a lock that cannot be taken is told as itself, and a folder
// that cannot be written still opens when nothing needs building.
TEST(StartLock, EachFailureSaysItsOwnCause)
{
    SmallDisk disk;
    if (!disk.valid())
        GTEST_SKIP() << "needs root to mount a small file system";
    const QString runPath = disk.path() + "run/";
    QDir().mkpath(runPath + "Data");

    // Full: the lock's contents cannot be written.
    disk.fill();
    {
        StartLock lock(runPath + DataFolderLock::kStartLockName);
        EXPECT_EQ(lock.tryLock(0), Outcome::DiskFull);
        EXPECT_TRUE(lock.message().startsWith(QStringLiteral("磁盘已满"))) << lock.message().toStdString();
        try {
            DataBuilder::prepareDataFiles(runPath);
            ADD_FAILURE() << "nothing can be built on a full disk";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("磁盘已满"))) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("另一个正在启动"))) << e.message().toStdString();
        }
    }
    disk.unfill();
    ASSERT_TRUE(DataBuilder::prepareDataFiles(runPath).created);

    // Read-only: the start opens the existing database and says so at once.
    ASSERT_TRUE(disk.setReadOnly(true));
    {
        StartLock lock(runPath + DataFolderLock::kStartLockName);
        EXPECT_EQ(lock.tryLock(0), Outcome::ReadOnly);
        EXPECT_TRUE(lock.message().startsWith(QStringLiteral("文件只读"))) << lock.message().toStdString();
        QElapsedTimer clock;
        clock.start();
        const DataBuilder::DataFilesReport report = DataBuilder::prepareDataFiles(runPath);
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_TRUE(report.damaged.isEmpty()) << report.damaged.toStdString();
        ASSERT_EQ(report.notices.size(), 1) << report.notices.join("|").toStdString();
        EXPECT_TRUE(report.notices.first().startsWith(QStringLiteral("文件只读"))) << report.notices.first().toStdString();
    }
    ASSERT_TRUE(disk.setReadOnly(false));
}

TEST(StartLock, AReadOnlyDatabaseIsSaidAtStart)
{
    QTemporaryDir tmp;
    const QString runPath = tmp.path() + "/";
    DataBuilder::prepareDataFiles(runPath);
    const QString db = runPath + "Data/EPData.ini";
    EXPECT_TRUE(DataBuilder::databaseWriteProblem(db).isEmpty());
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes read-only files (the read-only disk is tested above)";
    QFile::setPermissions(db, QFile::ReadOwner | QFile::ReadGroup);
    const DataBuilder::DataFilesReport report = DataBuilder::prepareDataFiles(runPath);
    ASSERT_EQ(report.notices.size(), 1);
    EXPECT_TRUE(report.notices.first().startsWith(QStringLiteral("文件只读")));
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
}
