#include "base/FailureCause.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace FailureCause {

QString fromErrno(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return DiskFull;
    case EROFS:
        return ReadOnly;
    case EACCES:
    case EPERM:
        return NoPermission;
    case ENOENT:
    case ENOTDIR:
        return NotFound;
    case EFBIG:
        return TooLarge;
    case EIO:
        return IoError;
    default:
        return QString();
    }
}

QString fromSqlite(int code)
{
    switch (code & 0xff) {
    case SQLITE_FULL:
        return DiskFull;
    case SQLITE_READONLY:
        return ReadOnly;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return NoPermission;
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开数据库文件");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Damaged;
    case SQLITE_IOERR:
        return IoError;
    case SQLITE_TOOBIG:
        return TooLarge;
    default:
        return QString();
    }
}

QString withCause(const QString &cause, const QString &detail)
{
    if (cause.isEmpty())
        return detail;
    if (detail.isEmpty())
        return cause;
    return cause + QStringLiteral("：") + detail;
}

QString probeWrite(const QString &path)
{
    const QFileInfo info(path);
    QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    while (!folder.isEmpty() && !QFileInfo(folder).isDir() && folder != QDir(folder).absoluteFilePath(QStringLiteral("..")))
        folder = QFileInfo(folder).absolutePath();
    const QByteArray dir = QFile::encodeName(folder);
    struct statvfs fs {};
    if (statvfs(dir.constData(), &fs) == 0) {
        if (fs.f_flag & ST_RDONLY)
            return ReadOnly;
        // A few blocks left is as full as none: nothing of size fits.
        if (fs.f_bavail * fs.f_frsize < 64 * 1024)
            return DiskFull;
    }
    if (info.exists() && !info.isDir() && access(QFile::encodeName(info.absoluteFilePath()).constData(), W_OK) != 0)
        return fromErrno(errno) == NoPermission ? ReadOnly : fromErrno(errno);
    if (access(dir.constData(), W_OK) != 0)
        return fromErrno(errno);
    return QString();
}

} // namespace FailureCause
