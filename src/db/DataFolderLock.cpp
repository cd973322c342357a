#include "db/DataFolderLock.h"

#include "base/FailureCause.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DataFolderLock {

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

QByteArray readProc(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qint64 bootTimeSeconds()
{
    for (const QByteArray &line : readProc(QStringLiteral("/proc/stat")).split('\n'))
        if (line.startsWith("btime "))
            return line.mid(6).trimmed().toLongLong();
    return 0;
}

QString programOf(qint64 pid)
{
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (!exe.isEmpty())
        return QFileInfo(exe).fileName();
    return QString::fromUtf8(readProc(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed());
}

Outcome outcomeOf(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return Outcome::DiskFull;
    case EROFS:
        return Outcome::ReadOnly;
    case EACCES:
    case EPERM:
        return Outcome::NoPermission;
    default:
        return Outcome::Failed;
    }
}

QString causeText(Outcome o)
{
    switch (o) {
    case Outcome::DiskFull:
        return FailureCause::DiskFull;
    case Outcome::ReadOnly:
        return FailureCause::ReadOnly;
    case Outcome::NoPermission:
        return FailureCause::NoPermission;
    default:
        return QString();
    }
}

QString systemWords(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

bool sameFile(int fd, const QByteArray &path)
{
    struct stat a {}, b {};
    return fstat(fd, &a) == 0 && ::stat(path.constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

// Is the owner recorded in a lock file still running? Only used where the
// file system has no kernel locks.
bool alive(const Holder &h)
{
    if (!h.known())
        return false;
    const QDateTime started = processStartTime(h.pid);
    if (!started.isValid())
        return false;
    // A pid used again by another program is not the owner.
    return !h.started.isValid() || qAbs(started.secsTo(h.started)) <= 2;
}

} // namespace

QString Holder::text() const
{
    if (!known())
        return QStringLiteral("另一个程序");
    QStringList about;
    if (!program.isEmpty())
        about << program;
    if (started.isValid())
        about << QStringLiteral("启动于 ") + started.toString(kTimeFormat);
    QString t = QStringLiteral("进程 %1").arg(pid);
    if (!about.isEmpty())
        t += QStringLiteral("（") + about.join(QStringLiteral("，")) + QStringLiteral("）");
    return t;
}

QDateTime processStartTime(qint64 pid)
{
    if (pid <= 0)
        return {};
    const QByteArray stat = readProc(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    // Fields after the name: state is field 3, the start time field 22.
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 20)
        return {};
    const qint64 ticks = fields.at(19).toLongLong();
    const long hz = sysconf(_SC_CLK_TCK);
    const qint64 boot = bootTimeSeconds();
    if (hz <= 0 || boot <= 0)
        return {};
    return QDateTime::fromSecsSinceEpoch(boot + ticks / hz);
}

Holder thisProcess()
{
    Holder h;
    h.pid = qint64(getpid());
    h.started = processStartTime(h.pid);
    h.program = programOf(h.pid);
    return h;
}

// ---------------------------------------------------------------- start lock

StartLock::StartLock(const QString &lockFile) : m_path(lockFile) {}

StartLock::~StartLock() { unlock(); }

QByteArray StartLock::contents(const Holder &h)
{
    return QByteArray::number(h.pid) + '\n' + h.started.toString(kTimeFormat).toUtf8() + '\n' + h.program.toUtf8()
           + '\n';
}

Holder StartLock::parse(const QByteArray &contents)
{
    Holder h;
    const QList<QByteArray> lines = contents.split('\n');
    bool ok = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0)
        return h;
    h.pid = pid;
    h.started = QDateTime::fromString(QString::fromUtf8(lines.value(1).trimmed()), kTimeFormat);
    h.program = QString::fromUtf8(lines.value(2).trimmed()).left(80);
    return h;
}

Outcome StartLock::attempt()
{
    const QByteArray path = QFile::encodeName(m_path);
    const QFileInfo info(m_path);
    QByteArray tmp = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                                       + QStringLiteral(".XXXXXX"));
    // Our own file, complete before it carries the lock's name.
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        m_error = systemWords(err);
        return outcomeOf(err);
    }
    const auto fail = [&](int err) {
        m_error = systemWords(err);
        ::close(fd);
        ::unlink(tmp.constData());
        return outcomeOf(err);
    };
    if (!writeAll(fd, contents(thisProcess())) || fsync(fd) != 0)
        return fail(errno);
    fchmod(fd, 0644);
    flock(fd, LOCK_EX | LOCK_NB); // a new file: nobody else has it
    for (int round = 0; round < 20; ++round) {
        if (::link(tmp.constData(), path.constData()) == 0) {
            ::unlink(tmp.constData());
            m_fd = fd;
            return Outcome::Locked;
        }
        if (errno != EEXIST)
            return fail(errno);
        const int old = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (old < 0) {
            if (errno == ENOENT)
                continue; // let go of meanwhile: try again at once
            return fail(errno);
        }
        bool stale = false;
        if (flock(old, LOCK_EX | LOCK_NB) == 0) {
            // Nobody holds it: what is left of a program that is gone (or of
            // a power cut: empty, garbage). Only if it is still the lock file.
            stale = sameFile(old, path);
            if (!stale) {
                ::close(old);
                continue;
            }
        } else if (errno != EWOULDBLOCK) {
            // A file system without kernel locks: judge by the owner recorded.
            QFile f;
            stale = !(f.open(old, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) && alive(parse(f.read(4096))));
        }
        if (!stale) {
            QFile f;
            if (f.open(old, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
                m_holder = parse(f.read(4096));
            ::close(old);
            ::close(fd);
            ::unlink(tmp.constData());
            return Outcome::Held;
        }
        // Ours replaces it in one step; whoever waits on the old one finds
        // it is no longer the lock file.
        if (::rename(tmp.constData(), path.constData()) != 0) {
            const int err = errno;
            ::close(old);
            return fail(err);
        }
        ::close(old);
        m_fd = fd;
        return Outcome::Locked;
    }
    return fail(EAGAIN);
}

Outcome StartLock::tryLock(int timeoutMs)
{
    if (m_fd >= 0)
        return m_outcome = Outcome::Locked;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        m_holder = Holder();
        m_outcome = attempt();
        if (m_outcome != Outcome::Held || clock.elapsed() >= timeoutMs)
            return m_outcome;
        QThread::msleep(100);
    }
}

void StartLock::unlock()
{
    if (m_fd < 0)
        return;
    const QByteArray path = QFile::encodeName(m_path);
    if (sameFile(m_fd, path))
        ::unlink(path.constData());
    ::close(m_fd);
    m_fd = -1;
}

QString StartLock::message() const
{
    const QString folder = QDir::toNativeSeparators(QFileInfo(m_path).absolutePath());
    switch (m_outcome) {
    case Outcome::Locked:
        return QString();
    case Outcome::Held:
        return QStringLiteral("另一个正在启动的本软件（%1）长时间没有建好数据库，请稍后再启动：%2")
            .arg(m_holder.text(), QDir::toNativeSeparators(m_path));
    case Outcome::Failed:
        return QStringLiteral("无法在数据文件夹 %1 中建立启动锁文件（%2）").arg(folder, m_error);
    default:
        return causeText(m_outcome)
               + QStringLiteral("：无法在数据文件夹 %1 中建立启动锁文件（%2）").arg(folder, m_error);
    }
}

// ---------------------------------------------------------------- owner lock

namespace {

struct SharedHold {
    int fd = -1;
    int count = 0;  // holds taken in this process
    QString marker; // this program's marker, "" when it could not be written
};
QMutex g_mutex;
QHash<QString, SharedHold> g_holds;   // by canonical Data/ folder
QHash<QString, int> g_exclusiveDepth; // exclusive uses under way in this process

QString keyOf(const QString &runPath)
{
    const QString data = QDir(runPath).absoluteFilePath(QStringLiteral("Data"));
    const QString canonical = QFileInfo(data).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(data) : canonical;
}

QString ownerFile(const QString &runPath) { return QDir(runPath).absoluteFilePath(QLatin1String(kOwnerLockName)); }

QString dataFolder(const QString &runPath) { return QDir(runPath).absoluteFilePath(QStringLiteral("Data")); }

// Writes a file complete under a unique name beside path, then renames it
// into place: a reader never sees half of it. False when it cannot be.
bool writeWhole(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    QByteArray tmp =
        QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = writeAll(fd, bytes) && fchmod(fd, 0644) == 0;
    ::close(fd);
    if (ok && ::rename(tmp.constData(), QFile::encodeName(path).constData()) == 0)
        return true;
    ::unlink(tmp.constData());
    return false;
}

// This program's marker in runPath's Data/; "" when it cannot be written (a
// read-only folder: nothing can be saved there to check at the next start).
QString writeMarker(const QString &runPath)
{
    const QString path = QDir(dataFolder(runPath)).filePath(QLatin1String(kMarkerPrefix) + QString::number(getpid()));
    return writeWhole(path, StartLock::contents(thisProcess())) ? path : QString();
}

int openOwnerFile(const QString &runPath, int *err)
{
    const QByteArray path = QFile::encodeName(ownerFile(runPath));
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && (errno == EROFS || errno == EACCES || errno == EPERM))
        fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); // a read lock needs no more
    if (fd < 0)
        *err = errno;
    return fd;
}

// One fcntl record lock over the whole file: F_RDLCK, F_WRLCK or F_UNLCK.
bool setLock(int fd, short type)
{
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    while (fcntl(fd, F_SETLK, &l) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

Holder holderOf(int fd, short wanted)
{
    struct flock l {};
    l.l_type = wanted;
    l.l_whence = SEEK_SET;
    Holder h;
    if (fcntl(fd, F_GETLK, &l) == 0 && l.l_type != F_UNLCK && l.l_pid > 0) {
        h.pid = l.l_pid;
        h.started = processStartTime(h.pid);
        h.program = programOf(h.pid);
    }
    return h;
}

} // namespace

UseResult holdShared(const QString &runPath, int waitMs)
{
    UseResult r;
    QMutexLocker guard(&g_mutex);
    const QString key = keyOf(runPath);
    if (g_holds.contains(key)) {
        ++g_holds[key].count;
        r.outcome = Outcome::Locked;
        return r;
    }
    int err = 0;
    const int fd = openOwnerFile(runPath, &err);
    if (fd < 0) {
        r.outcome = outcomeOf(err);
        r.message = FailureCause::withCause(causeText(r.outcome), QStringLiteral("无法建立文件 %1（%2）")
                                                                       .arg(QDir::toNativeSeparators(ownerFile(runPath)),
                                                                            systemWords(err)));
        return r;
    }
    QElapsedTimer clock;
    clock.start();
    while (!setLock(fd, F_RDLCK)) {
        const int err = errno;
        if ((err != EAGAIN && err != EACCES) || clock.elapsed() >= waitMs) {
            const bool held = err == EAGAIN || err == EACCES;
            r.outcome = held ? Outcome::Held : Outcome::Failed;
            r.other = holderOf(fd, F_RDLCK);
            r.message = held ? QStringLiteral("另一个本软件（%1）正在接管、升级或清理这个数据文件夹，请等它完成后再启动：%2")
                                   .arg(r.other.text(), QDir::toNativeSeparators(key))
                             : QStringLiteral("无法锁定数据文件夹 %1（%2）")
                                   .arg(QDir::toNativeSeparators(key), systemWords(err));
            ::close(fd);
            return r;
        }
        QThread::msleep(100);
    }
    g_holds.insert(key, SharedHold{fd, 1, writeMarker(runPath)});
    r.outcome = Outcome::Locked;
    return r;
}

void releaseShared(const QString &runPath)
{
    QMutexLocker guard(&g_mutex);
    const QString key = keyOf(runPath);
    const auto it = g_holds.find(key);
    if (it == g_holds.end() || --it->count > 0)
        return;
    const SharedHold hold = g_holds.take(key);
    if (!hold.marker.isEmpty())
        ::unlink(QFile::encodeName(hold.marker).constData());
    if (hold.fd >= 0)
        ::close(hold.fd);
}

InUse::InUse(const QString &runPath, int waitMs) : m_runPath(runPath), m_result(holdShared(runPath, waitMs)) {}

InUse::~InUse()
{
    if (m_result.ok())
        releaseShared(m_runPath);
}

QList<LeftMarker> takeMarkersOfAnUncleanEnd(const QString &runPath)
{
    QList<LeftMarker> left;
    const QDir data(dataFolder(runPath));
    for (const QFileInfo &f :
         data.entryInfoList({QLatin1String(kMarkerPrefix) + u'*'}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QByteArray path = QFile::encodeName(f.absoluteFilePath());
        LeftMarker m;
        m.path = f.absoluteFilePath();
        // Not through a symbolic link, nor a device: a marker is a small file.
        if (!f.isSymLink()) {
            const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                QFile file;
                if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
                    m.content = file.read(4096);
                else
                    ::close(fd);
            }
        }
        m.holder = StartLock::parse(m.content);
        if (alive(m.holder))
            continue;
        if (::unlink(path.constData()) == 0)
            left.append(m);
    }
    return left;
}

void putBack(const QList<LeftMarker> &markers)
{
    for (const LeftMarker &m : markers)
        writeWhole(m.path, m.content);
}

ExclusiveUse::ExclusiveUse(const QString &runPath, const QString &operation) : m_key(keyOf(runPath))
{
    QMutexLocker guard(&g_mutex);
    // Inside another exclusive use of this process (a failed takeover
    // restoring its backup): the folder is ours already.
    if (g_exclusiveDepth.value(m_key) > 0) {
        ++g_exclusiveDepth[m_key];
        m_nested = true;
        m_result.outcome = Outcome::Locked;
        return;
    }
    int fd = g_holds.value(m_key).fd;
    if (fd < 0) {
        int err = 0;
        fd = m_ownFd = openOwnerFile(runPath, &err);
        if (fd < 0) {
            m_result.outcome = outcomeOf(err);
            m_result.message = FailureCause::withCause(
                causeText(m_result.outcome),
                QStringLiteral("无法%1：不能建立文件 %2（%3）")
                    .arg(operation, QDir::toNativeSeparators(ownerFile(runPath)), systemWords(err)));
            return;
        }
    }
    if (setLock(fd, F_WRLCK)) {
        m_result.outcome = Outcome::Locked;
        g_exclusiveDepth[m_key] = 1;
        return;
    }
    const int err = errno;
    if (err == EAGAIN || err == EACCES) {
        m_result.outcome = Outcome::Held;
        m_result.other = holderOf(fd, F_WRLCK);
        m_result.message = QStringLiteral("另一个本软件（%1）正在使用这个数据文件夹，不能%2。\n"
                                          "请先关闭其他正在使用这些数据的本软件（包括其他电脑或用户打开的），再%2。\n数据文件夹：%3")
                               .arg(m_result.other.text(), operation, QDir::toNativeSeparators(m_key));
    } else {
        m_result.outcome = err == EBADF ? Outcome::ReadOnly : outcomeOf(err);
        m_result.message = FailureCause::withCause(causeText(m_result.outcome),
                                                   QStringLiteral("无法%1：不能锁定数据文件夹 %2（%3）")
                                                       .arg(operation, QDir::toNativeSeparators(m_key), systemWords(err)));
    }
    if (m_ownFd >= 0) {
        ::close(m_ownFd);
        m_ownFd = -1;
    }
}

ExclusiveUse::~ExclusiveUse()
{
    QMutexLocker guard(&g_mutex);
    if (m_result.ok() && --g_exclusiveDepth[m_key] <= 0)
        g_exclusiveDepth.remove(m_key);
    if (m_nested)
        return;
    if (m_ownFd >= 0) {
        ::close(m_ownFd); // lets go of the lock
        return;
    }
    if (m_result.ok()) {
        const int fd = g_holds.value(m_key).fd;
        if (fd >= 0)
            setLock(fd, F_RDLCK); // shared again, as every running program
    }
}

} // namespace DataFolderLock
