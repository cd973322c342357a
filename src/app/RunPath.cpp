#include "app/RunPath.h"

#include "app/IniFile.h"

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

// Copies every file below from into to, keeping what already exists in to.
void copyTreeMissing(const QString &from, const QString &to)
{
    if (!QFileInfo(from).isDir())
        return;
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = QDir(from).relativeFilePath(src);
        const QString dst = to + u'/' + rel;
        if (QFileInfo::exists(dst))
            continue;
        QDir().mkpath(QFileInfo(dst).absolutePath());
        if (QFile::copy(src, dst)) // installed copies are read-only: the user's copy is not
            QFile(dst).setPermissions(QFile(dst).permissions() | QFile::WriteOwner);
    }
}

void copyFileMissing(const QString &from, const QString &to)
{
    if (!QFileInfo(from).isFile() || QFileInfo::exists(to))
        return;
    if (QFile::copy(from, to))
        QFile(to).setPermissions(QFile(to).permissions() | QFile::WriteOwner);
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

QString resolve(const QString &programDir, const QString &perUserDir)
{
    return resolve(programDir, perUserDir, isWritableFolder(programDir));
}

QString resolve(const QString &programDir, const QString &perUserDir, bool programDirWritable)
{
    const QString installed = withSlash(programDir);
    if (programDirWritable)
        return installed;

    const QString own = withSlash(perUserDir);
    if (!QFileInfo(own).isDir()) {
        // First start of an installed copy: take over what it ships.
        QDir().mkpath(own);
        copyTreeMissing(installed + QLatin1String(kDataDir), own + QLatin1String(kDataDir));
        copyTreeMissing(installed + QLatin1String(kImageDir), own + QLatin1String(kImageDir));
        copyFileMissing(installed + QStringLiteral("Config.ini"), own + QStringLiteral("Config.ini"));
        copyFileMissing(installed + QString::fromUtf8(kUserGuide), own + QString::fromUtf8(kUserGuide));
    }
    return own;
}

QString getRunPath()
{
    static const QString path = resolve(QFileInfo(programFile()).absolutePath(), perUserFolder());
    return path;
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
