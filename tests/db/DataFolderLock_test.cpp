// The start lock of a data folder: what a power cut or a killed start leaves
// is stale at once, and a lock that cannot be taken says why.

#include "templates/DataBuilder.h"
#include "db/DataFolderLock.h"
#include "db/Database.h"
#include "support/SmallDisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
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

// Runs what under another user's ids in a process of its own and returns
// what it answered; root writes any file, so the causes a clerk meets are
// seen only as an ordinary user. Only file calls run there.
QString asUser(uid_t uid, const std::function<QString()> &what)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        ::close(fds[0]);
        QByteArray answer = "setresuid failed";
        if (setresgid(uid, uid, uid) == 0 && setresuid(uid, uid, uid) == 0)
            answer = what().toUtf8();
        const ssize_t written = ::write(fds[1], answer.constData(), size_t(answer.size()));
        _exit(written == answer.size() ? 0 : 1);
    }
    ::close(fds[1]);
    QByteArray answer;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        answer.append(buf, n);
    ::close(fds[0]);
    waitpid(child, nullptr, 0);
    return QString::fromUtf8(answer);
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

        // Taken at once: a lock that may not wait at all gets it.
        {
            StartLock lock(runPath + DataFolderLock::kStartLockName);
            EXPECT_EQ(lock.tryLock(0), Outcome::Locked) << c.name << ": " << lock.message().toStdString();
        }
        writeFile(runPath + DataFolderLock::kStartLockName, c.contents());
        const DataBuilder::DataFilesReport report = DataBuilder::prepareDataFiles(runPath);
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
        const DataBuilder::DataFilesReport report = DataBuilder::prepareDataFiles(runPath);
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

// Every program marks the folder while it uses it: a clean end removes the
// mark, a program killed keeps it, and the next start checks the whole file.
TEST(FolderInUse, AKilledProgramsMarkMakesTheNextStartCheckTheWholeFile)
{
    QTemporaryDir tmp;
    const QString runPath = tmp.path() + "/";
    const QString data = runPath + "Data";
    const auto marks = [&] { return QDir(data).entryList({QString(DataFolderLock::kMarkerPrefix) + "*"}, QDir::Files); };
    {
        const DataBuilder::DataFilesReport report = DataBuilder::prepareDataFiles(runPath);
        ASSERT_TRUE(report.inUse && report.inUse->result().ok());
        EXPECT_FALSE(report.uncleanEnd);
        // The mark carries this program, written whole.
        ASSERT_EQ(marks(), QStringList{QString(DataFolderLock::kMarkerPrefix) + QString::number(getpid())});
        QFile f(data + "/" + marks().first());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const DataFolderLock::Holder h = StartLock::parse(f.readAll());
        EXPECT_EQ(h.pid, getpid());
        EXPECT_EQ(h.started, DataFolderLock::processStartTime(h.pid));
        // A second use in the same program (a command run inside it) lets go
        // of its own hold only.
        { DataFolderLock::InUse again(runPath); EXPECT_TRUE(again.result().ok()); }
        EXPECT_EQ(marks().size(), 1);
    }
    EXPECT_TRUE(marks().isEmpty()); // the clean end
    EXPECT_FALSE(DataBuilder::prepareDataFiles(runPath).uncleanEnd);

    // A program that dies while it uses the folder: its mark stays.
    const pid_t child = fork();
    if (child == 0) {
        const bool held = DataFolderLock::holdShared(runPath).ok();
        _exit(held ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(marks(), QStringList{QString(DataFolderLock::kMarkerPrefix) + QString::number(child)});
    // Garbage under a mark's name counts as a program that is gone too.
    writeFile(data + "/" + DataFolderLock::kMarkerPrefix + "garbage", QByteArray("\x01\x02", 2));
    {
        const DataBuilder::DataFilesReport report = DataBuilder::prepareDataFiles(runPath);
        EXPECT_TRUE(report.uncleanEnd);
        EXPECT_EQ(marks().size(), 1); // only this program's
    }
    EXPECT_FALSE(DataBuilder::prepareDataFiles(runPath).uncleanEnd);
}

// As an ordinary user: a database file that cannot be written and a data
// folder without the right to write are each named by their own cause, and
// the start lock in such a folder says so instead of waiting.
TEST(StartLock, AnOrdinaryUserReadsTheCauseOfWhatItCannotWrite)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const uid_t user = 65534;
    QTemporaryDir tmp;
    ASSERT_TRUE(QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ReadOther | QFile::ExeOther));
    const QString runPath = tmp.path() + "/";
    DataBuilder::prepareDataFiles(runPath);
    const QByteArray data = QFile::encodeName(runPath + "Data");
    const QString db = runPath + "Data/EPData.ini";
    const QByteArray dbName = QFile::encodeName(db);
    const auto lockAnswer = [&] {
        StartLock lock(runPath + DataFolderLock::kStartLockName);
        const Outcome got = lock.tryLock(0);
        return QString::number(int(got)) + "|" + lock.message();
    };

    // The user owns the folder; the file is read-only.
    ASSERT_EQ(chown(data.constData(), user, user), 0);
    ASSERT_EQ(chown(dbName.constData(), user, user), 0);
    ASSERT_EQ(chmod(dbName.constData(), 0444), 0);
    const QString readOnly = asUser(user, [&] { return DataBuilder::databaseWriteProblem(db); });
    EXPECT_TRUE(readOnly.startsWith(QStringLiteral("文件只读"))) << readOnly.toStdString();
    EXPECT_EQ(asUser(user, lockAnswer).section('|', 0, 0).toInt(), int(Outcome::Locked));

    // The file may be written, the folder (where the engine keeps its journal) not.
    ASSERT_EQ(chmod(dbName.constData(), 0644), 0);
    ASSERT_EQ(chown(data.constData(), 0, 0), 0);
    ASSERT_EQ(chmod(data.constData(), 0755), 0);
    const QString noRight = asUser(user, [&] { return DataBuilder::databaseWriteProblem(db); });
    EXPECT_TRUE(noRight.startsWith(QStringLiteral("没有写入权限"))) << noRight.toStdString();
    const QString lock = asUser(user, lockAnswer);
    EXPECT_EQ(lock.section('|', 0, 0).toInt(), int(Outcome::NoPermission)) << lock.toStdString();
    EXPECT_TRUE(lock.section('|', 1).startsWith(QStringLiteral("没有写入权限"))) << lock.toStdString();
}
