/*
 * Gives tests a small tmpfs mounted over a temporary directory, so low space and a read-only disk
 * can be produced. The constructor mounts only when the directory is valid and the process runs as
 * root; otherwise path() names an ordinary temporary directory. fill writes one file until a given
 * number of bytes remain, unfill deletes it, setReadOnly remounts, and the destructor detaches the
 * mount.
 */
#include "support/SmallDisk.h"

#include <QFile>
#include <QProcess>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

SmallDisk::SmallDisk(int sizeKb)
{
    // Mounting needs root; without it the directory is left as it is and nothing is mounted.
    if (!m_dir.isValid() || geteuid() != 0)
        return;
    const QByteArray target = QFile::encodeName(m_dir.path());
    // For example, sizeKb 64 gives the option "size=64k".
    const QByteArray options = "size=" + QByteArray::number(sizeKb) + "k";
    m_mounted = ::mount("tmpfs", target.constData(), "tmpfs", 0, options.constData()) == 0;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

QString SmallDisk::path() const { return m_dir.path() + u'/'; }

void SmallDisk::fill(qint64 leaveBytes)
{
    QFile f(path() + QStringLiteral("fill"));
    if (!f.open(QIODevice::Append))
        return;
    const QByteArray block(4096, 'x');
    for (;;) {
        struct statvfs fs {};
        if (statvfs(QFile::encodeName(m_dir.path()).constData(), &fs) != 0)
            break;
        // Free space is the blocks open to ordinary users times the block size; 10 blocks of 4096
        // give 40960 bytes.
        const qint64 free = qint64(fs.f_bavail) * qint64(fs.f_frsize);
        if (free <= leaveBytes)
            break;
        // The last write is trimmed to stop at the limit: 6000 bytes free and 2048 to leave gives
        // 3952 bytes.
        const qint64 n = qMin<qint64>(block.size(), free - leaveBytes);
        // A short write or a failed flush ends the loop once the disk takes no more.
        if (f.write(block.constData(), n) != n || !f.flush())
            break;
    }
}

void SmallDisk::unfill() { QFile::remove(path() + QStringLiteral("fill")); }

bool SmallDisk::setReadOnly(bool readOnly)
{
    if (!m_mounted)
        return false;
    const QByteArray target = QFile::encodeName(m_dir.path());
    // Remounts the same tmpfs with or without MS_RDONLY, and only when this object mounted it.
    return ::mount("tmpfs", target.constData(), "tmpfs", MS_REMOUNT | (readOnly ? MS_RDONLY : 0), nullptr) == 0;
}
