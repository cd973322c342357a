#pragma once

// The two locks of a data folder (Data/ under the run path).
//
// The start lock "Data/EPData.ini.lock" lets one starting program build or
// check the database while a second one started at the same moment waits.
// The file carries the holder's pid and start time and is written complete
// before it appears (written under a unique name, then linked into place).
// Whether it is held is the kernel's answer (an flock on the file), so what a
// power cut or a killed program leaves (an empty file, garbage, a dead
// owner's file) is stale at once and taken over.
//
// The owner lock "Data/EPData.ini.inuse": every running program holds it
// shared for as long as it runs. The operations that replace or clear what
// other programs have open (taking the data over, the upgrade, clearing the
// caches, restoring a backup) take it exclusively and refuse while another
// program has the folder open, naming that program.
//
// The marker "Data/EPData.ini.inuse.<pid>": written (pid, start time,
// program) by every program that holds the folder shared and removed when it
// lets go, its clean exit. A marker whose program is gone tells the next
// start that a program ended without it (killed, crashed, the power lost),
// so that start checks the whole database file.

#include <QDateTime>
#include <QString>

namespace DataFolderLock {

inline constexpr char kStartLockName[] = "Data/EPData.ini.lock";
inline constexpr char kOwnerLockName[] = "Data/EPData.ini.inuse";
inline constexpr char kMarkerPrefix[] = "EPData.ini.inuse."; // in Data/, followed by the pid

// A program holding a lock.
struct Holder {
    qint64 pid = 0;
    QDateTime started; // invalid when unknown
    QString program;   // name of the program file, "" when unknown
    bool known() const { return pid > 0; }
    // "进程 1234（slipdeck，启动于 2026-12-13 17:50:01）", or "另一个程序"
    QString text() const;
};

// When the process pid started (from /proc); invalid when it is gone.
QDateTime processStartTime(qint64 pid);
// The holder as this process describes itself.
Holder thisProcess();

// Why a lock could not be taken.
enum class Outcome {
    Locked,       // taken
    Held,         // another program holds it
    DiskFull,     // the lock file cannot be written: 磁盘已满
    ReadOnly,     // the folder is on a read-only file system: 文件只读
    NoPermission, // the folder cannot be written: 没有写入权限
    Failed,       // another system error (the message carries its words)
};

class StartLock {
public:
    // lockFile: the full path of Data/EPData.ini.lock
    explicit StartLock(const QString &lockFile);
    ~StartLock();
    StartLock(const StartLock &) = delete;
    StartLock &operator=(const StartLock &) = delete;

    // Tries until taken, a cause other than Held, or timeoutMs has passed.
    Outcome tryLock(int timeoutMs);
    bool isLocked() const { return m_fd >= 0; }
    void unlock();
    // After a failure: the holder (Held) and the whole message for the clerk,
    // cause first.
    const Holder &holder() const { return m_holder; }
    QString message() const;
    Outcome outcome() const { return m_outcome; }

    // The contents written into a lock file, and their reading; a reading of
    // an empty or garbage file has pid 0.
    static QByteArray contents(const Holder &h);
    static Holder parse(const QByteArray &contents);

private:
    Outcome attempt();
    QString m_path;
    int m_fd = -1;
    Outcome m_outcome = Outcome::Failed;
    Holder m_holder;
    QString m_error; // the system's words
};

// The result of taking the owner lock.
struct UseResult {
    Outcome outcome = Outcome::Failed;
    Holder other;    // the program in the way (Held)
    QString message; // cause first; "" when Locked
    bool ok() const { return outcome == Outcome::Locked; }
};

// Takes runPath's owner lock shared and writes this program's marker (every
// program does this at start). Waits up to waitMs while another program
// holds it exclusively (a takeover running). A folder where the lock file
// cannot be made is used without it. Holds taken again in the same process
// are counted: each is let go by its own releaseShared.
UseResult holdShared(const QString &runPath, int waitMs = 30000);
// Lets go of one shared hold; the last one removes this program's marker (the
// clean exit) and the lock.
void releaseShared(const QString &runPath);

// This program's use of a data folder while the object lives: holdShared at
// its making, releaseShared at its end (the clean exit).
class InUse {
public:
    explicit InUse(const QString &runPath, int waitMs = 30000);
    ~InUse();
    InUse(const InUse &) = delete;
    InUse &operator=(const InUse &) = delete;
    const UseResult &result() const { return m_result; }

private:
    QString m_runPath;
    UseResult m_result;
};

// A marker left by a program that ended without its clean exit.
struct LeftMarker {
    QString path;
    QByteArray content;
    Holder holder;
};
// The markers in runPath's Data/ whose programs are gone (an empty or
// garbage marker included). They are removed; putBack() writes them again
// (the database turned out damaged: every later start checks it again).
QList<LeftMarker> takeMarkersOfAnUncleanEnd(const QString &runPath);
void putBack(const QList<LeftMarker> &markers);

// Takes runPath's owner lock exclusively for the life of the object; with
// this process holding it shared, the hold is raised and lowered again
// afterwards. ok() is false while any other program holds it; the message
// then names that program and the operation refused.
class ExclusiveUse {
public:
    // operation: what is refused, as the clerk reads it ("接管数据", "清除软件缓存" …)
    ExclusiveUse(const QString &runPath, const QString &operation);
    ~ExclusiveUse();
    ExclusiveUse(const ExclusiveUse &) = delete;
    ExclusiveUse &operator=(const ExclusiveUse &) = delete;
    bool ok() const { return m_result.ok(); }
    const UseResult &result() const { return m_result; }
    QString message() const { return m_result.message; }

private:
    QString m_key;
    int m_ownFd = -1;      // when this process held nothing before
    bool m_nested = false; // inside another exclusive use of this process
    UseResult m_result;
};

} // namespace DataFolderLock
