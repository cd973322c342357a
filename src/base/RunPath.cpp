#include "base/RunPath.h"

#include "base/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace RunPath {

namespace {

QString withSlash(QString folder)
{
    folder = QDir::fromNativeSeparators(folder);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

bool canCreateFileIn(const QString &folder)
{
    QTemporaryFile probe(folder + QStringLiteral(".write-test-XXXXXX"));
    return probe.open();
}

// Copies one file when to does not exist yet. The copy is written under a
// temporary name beside to and renamed when complete, so an interrupted first
// start never leaves a half-copied database; the rename does not replace a
// file another start has put there meanwhile.
void copyFileMissing(const QString &from, const QString &to)
{
    if (!QFileInfo(from).isFile() || QFileInfo::exists(to))
        return;
    QFile src(from);
    if (!src.open(QIODevice::ReadOnly))
        return;
    QDir().mkpath(QFileInfo(to).absolutePath());
    QTemporaryFile tmp(to + QStringLiteral(".part-XXXXXX"));
    if (!tmp.open())
        return;
    while (!src.atEnd()) {
        const QByteArray chunk = src.read(1 << 20);
        if (chunk.isEmpty() || tmp.write(chunk) != chunk.size())
            return; // the temporary file goes with tmp
    }
    if (!tmp.flush())
        return;
    // Installed copies are read-only: the user's copy is not.
    tmp.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    tmp.close();
    tmp.setAutoRemove(false);
    if (!QFile::rename(tmp.fileName(), to)) // never replaces an existing file
        QFile::remove(tmp.fileName());
}

// Copies every file below from into to, keeping what already exists in to.
void copyTreeMissing(const QString &from, const QString &to)
{
    if (!QFileInfo(from).isDir())
        return;
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        copyFileMissing(src, to + u'/' + QDir(from).relativeFilePath(src));
    }
}

// Fills the per-user folder from the shipped content while it has no database
// (its first start, or a first start that was cut short). The database comes
// last, so its presence means the rest is there too.
QString seedPerUserFolder(const QString &shipped, const QString &perUserDir)
{
    const QString own = withSlash(perUserDir);
    QDir().mkpath(own);
    if (!QFileInfo::exists(own + QLatin1String(kDataDir) + QStringLiteral("EPData.ini"))) {
        copyTreeMissing(shipped + QLatin1String(kImageDir), own + QLatin1String(kImageDir));
        copyFileMissing(shipped + QStringLiteral("Config.ini"), own + QStringLiteral("Config.ini"));
        copyFileMissing(shipped + QString::fromUtf8(kUserGuide), own + QString::fromUtf8(kUserGuide));
        copyTreeMissing(shipped + QLatin1String(kDataDir), own + QLatin1String(kDataDir));
    }
    return own;
}

} // namespace

QString programFile()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    // Before the application object exists (font set-up runs that early).
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return self;
}

bool isWritableFolder(const QString &folder)
{
    const QString dir = withSlash(folder);
    if (!canCreateFileIn(dir))
        return false;
    const QString data = dir + QLatin1String(kDataDir);
    return !QFileInfo(data).isDir() || canCreateFileIn(data);
}

QString perUserFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return withSlash(base + QStringLiteral("/Veltra/Slipdeck"));
}

QString installedContentFolder(const QString &programDir)
{
    const QString content = QDir::cleanPath(withSlash(programDir) + QLatin1String(kInstalledContent));
    return QFileInfo(content).isDir() ? withSlash(content) : QString();
}

QString resolve(const QString &programDir, const QString &perUserDir)
{
    // The installed tree is not even probed for writing.
    const QString content = installedContentFolder(programDir);
    if (!content.isEmpty())
        return seedPerUserFolder(content, perUserDir);
    return resolve(programDir, perUserDir, isWritableFolder(programDir));
}

QString resolve(const QString &programDir, const QString &perUserDir, bool programDirWritable)
{
    const QString content = installedContentFolder(programDir);
    if (!content.isEmpty())
        return seedPerUserFolder(content, perUserDir);
    if (programDirWritable)
        return withSlash(programDir);
    return seedPerUserFolder(withSlash(programDir), perUserDir);
}

QString getRunPath()
{
    static const QString path = resolve(QFileInfo(programFile()).absolutePath(), perUserFolder());
    return path;
}

QString displayName(const QString &runPath)
{
    QString path = runPath;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return QDir::toNativeSeparators(path);
}

QString lastRunPathRecord() { return perUserFolder() + QStringLiteral("RunPath.ini"); }

QString noteRunPathInUse(const QString &runPath, const QString &programDir, const QString &recordFile)
{
    // One entry per program folder: copies of the program in other folders
    // have data folders of their own.
    const QString section = QStringLiteral("LastUsed");
    const QString key = withSlash(programDir);
    const QString now = withSlash(runPath);
    IniFile record(recordFile);
    const QString last = record.readString(section, key);
    if (last == now)
        return QString();
    record.writeString(section, key, now);
    record.updateFile();
    const QString nowData = QDir::toNativeSeparators(now + QLatin1String(kDataDir));
    if (last.isEmpty()) {
        // The first start of a copy whose own folder cannot be written: its
        // data go elsewhere, which the clerk would otherwise learn only from
        // the status bar. An installed copy always keeps them there.
        if (now == withSlash(programDir) || !installedContentFolder(programDir).isEmpty())
            return QString();
        return QStringLiteral("程序文件夹（%1）不能写入，软件的数据（单据、模板、设置）保存在个人数据文件夹：\n%2\n\n"
                              "备份或复制数据时请复制这个文件夹中的 Data 文件夹。"
                              "其他用户登录这台电脑时使用他们自己的个人数据文件夹，看不到这里保存的单据。")
            .arg(QDir::toNativeSeparators(withSlash(programDir)), nowData);
    }

    const QString lastData = QDir::toNativeSeparators(withSlash(last) + QLatin1String(kDataDir));
    const bool ownFolder = now != withSlash(programDir);
    QString why = ownFolder
        ? QStringLiteral("程序文件夹（%1）不能写入，本次改用个人数据文件夹。").arg(QDir::toNativeSeparators(withSlash(programDir)))
        : QStringLiteral("程序文件夹又可以写入了，本次改用程序文件夹中的数据。");
    return why + QStringLiteral("\n\n本次使用的数据（单据、模板、设置）：\n%1\n\n上次使用的数据：\n%2\n\n"
                                "两处的数据互不相通：上次保存的单据在这里看不到，这次保存的单据下次换回去时也看不到。"
                                "需要时请把单据所在的 Data 文件夹复制过来，或请管理员让程序文件夹保持可写（或只读）。")
                     .arg(nowData, lastData);
}

void ensureUserGuide(const QString &runPath)
{
    const QString target = withSlash(runPath) + QString::fromUtf8(kUserGuide);
    if (QFileInfo::exists(target))
        return;
    if (QFile::copy(QStringLiteral(":/data/") + QString::fromUtf8(kUserGuide), target))
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

void ensureUserConfig(const QString &runPath)
{
    const QString shipped = QStringLiteral(":/data/Config.ini");
    const QString target = withSlash(runPath) + QStringLiteral("Config.ini");
    if (!QFileInfo::exists(target)) {
        if (QFile::copy(shipped, target))
            QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        return;
    }
    // A file from an earlier start (or an older release) keeps the user's
    // settings; only the presets the program ships are brought in.
    const QString presets = QStringLiteral("PrinterWeKnow");
    IniFile user(target);
    if (!user.readString(presets, QStringLiteral("printers")).trimmed().isEmpty())
        return;
    const IniFile source(shipped);
    for (const QString &key : source.keys(presets))
        user.writeString(presets, key, source.readString(presets, key));
    user.updateFile();
}

} // namespace RunPath
