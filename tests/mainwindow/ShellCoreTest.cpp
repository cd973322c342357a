/*
 * Checks the start-up helpers one function at a time: choosing a printer by name, resolving and
 * seeding the run path, naming folders for display, spotting an archive tool's folder, and mapping
 * template font names to installed faces. Each run-path test builds its own tree in temporary
 * folders and calls RunPath with explicit program and per-user paths, so nothing outside those
 * folders is read or written. The font test needs FontMap::install before any QFont lookup, and it
 * puts FONTCONFIG_FILE back after prepareFontconfig sets it, so later tests see the environment
 * they started with.
 */
#include "base/FontMap.h"
#include "base/PrinterChoice.h"
#include "base/RunPath.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QFontInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(PrinterChoice, PicksByNameWithoutRegardToCase)
{
    // Doubling the list as two + two gives equal names at 0 and 2, so the expected 0 shows the
    // first match wins.
    const QStringList two{QStringLiteral("Office-Laser"), QStringLiteral("EPSON-LQ630K")};
    const QStringList one{QStringLiteral("EPSON-LQ630K")};
    const struct {
        const char *what;
        QString name;
        QString configured;
        QStringList installed;
        // Index into installed, or -1 when nothing matches.
        int expected;
    } cases[] = {
        {"other letter case", QStringLiteral("epson-lq630k"), QString(), two, 1},
        {"first of equal names wins", QStringLiteral("office-laser"), QString(), two + two, 0},
        {"blank name takes the entry", QStringLiteral("  "), QStringLiteral("OFFICE-LASER"), two, 0},
        {"blank everywhere, two printers", QString(), QString(), two, -1},
        {"blank everywhere, one printer: no match", QString(), QString(), one, -1},
        {"unknown name", QStringLiteral("PDF"), QString(), two, -1},
        {"no printers", QStringLiteral("PDF"), QString(), {}, -1},
        {"given name wins over the entry", QStringLiteral("EPSON-LQ630K"), QStringLiteral("Office-Laser"), two, 1},
    };
    // Even a single installed printer is not picked when both the given name and the entry are
    // blank.
    for (const auto &c : cases)
        EXPECT_EQ(PrinterChoice::pickPrinter(c.name, c.configured, c.installed), c.expected) << c.what;
}

// A read-only program folder: the per-user folder becomes the run path and is
// seeded once from the installed copy, never overwriting the user's files.
TEST(RunPath, InstalledCopySeedsPerUserFolder)
{
    QTemporaryDir installed, home;
    QDir(installed.path()).mkpath(QStringLiteral("Data"));
    QDir(installed.path()).mkpath(QStringLiteral("Image"));
    // A failed ASSERT_TRUE here leaves only the lambda, not the test; the QFile closes at the end
    // of the lambda, so the data are on disk before resolve reads them.
    auto write = [](const QString &path, const QByteArray &data) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    write(installed.path() + QStringLiteral("/Data/EPData.ini"), "shipped db");
    write(installed.path() + QStringLiteral("/Image/sys_bg.jpg"), "picture");
    write(installed.path() + QStringLiteral("/Config.ini"), "[Info]\nnm=x\n");

    // With true the program folder itself is returned, with a separator added, and the per-user
    // folder is not used.
    EXPECT_EQ(RunPath::resolve(installed.path(), home.path() + QStringLiteral("/u"), true), installed.path() + u'/');

    const QString own = home.path() + QStringLiteral("/u/");
    // The per-user path already ends in a separator and comes back unchanged, now holding copies
    // of Data, Image and Config.ini.
    EXPECT_EQ(RunPath::resolve(installed.path(), own, false), own);
    QFile db(own + QStringLiteral("Data/EPData.ini"));
    ASSERT_TRUE(db.open(QIODevice::ReadWrite));
    EXPECT_EQ(db.readAll(), QByteArray("shipped db"));
    EXPECT_TRUE(QFile::exists(own + QStringLiteral("Image/sys_bg.jpg")));
    EXPECT_TRUE(QFile::exists(own + QStringLiteral("Config.ini")));

    // Truncating and closing before the second resolve makes sure the user's text is what that
    // call finds on disk.
    db.resize(0);
    db.write("user's data");
    db.close();
    RunPath::resolve(installed.path(), own, false);
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    EXPECT_EQ(db.readAll(), QByteArray("user's data"));
}

// Everything below root: path, type, size, mode and time of change.
QStringList treeSnapshot(const QString &root)
{
    QStringList out;
    // Hidden entries are included so that a dot-named probe file would change the snapshot.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // The root's own change time is kept too, because creating and then deleting an entry directly
    // under root still changes it.
    out << QString::number(QFileInfo(root).lastModified().toMSecsSinceEpoch());
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        out << QStringLiteral("%1 %2 %3 %4").arg(f.filePath()).arg(f.size()).arg(int(f.permissions()))
                   .arg(f.lastModified().toMSecsSinceEpoch());
    }
    // Sorting makes the comparison independent of the order the iterator visits entries.
    out.sort();
    return out;
}

// An installed copy (program file in <root>/usr/bin, content in
// <root>/usr/share/slipdeck) always keeps the user's data in the per-user
// folder, even when its own tree could be written, and writes nothing there,
// not even a probe. A first start cut short is completed on the next one.
TEST(RunPath, InstalledCopyUsesPerUserFolderAndLeavesItsTreeAlone)
{
    QTemporaryDir root, home;
    const QString bin = root.path() + QStringLiteral("/usr/bin");
    const QString share = root.path() + QStringLiteral("/usr/share/slipdeck/");
    QDir().mkpath(bin);
    QDir().mkpath(share + QStringLiteral("Data"));
    QDir().mkpath(share + QStringLiteral("Image"));
    auto write = [](const QString &path, const QByteArray &data) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    write(share + QStringLiteral("Data/EPData.ini"), "shipped db");
    write(share + QStringLiteral("Data/Template.a01"), "blank package");
    write(share + QStringLiteral("Image/sys_bg.jpg"), "picture");
    write(share + QStringLiteral("Config.ini"), "[Info]\nnm=x\n");
    // The shipped database is read-only, yet the user's copy must open for writing further down.
    QFile(share + QStringLiteral("Data/EPData.ini")).setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);

    EXPECT_EQ(RunPath::installedContentFolder(bin), share);
    EXPECT_EQ(RunPath::installedContentFolder(bin + u'/'), share);
    // Passing the share folder itself finds no ../share/slipdeck beside it, so the result is
    // empty.
    EXPECT_EQ(RunPath::installedContentFolder(share), QString()); // a portable folder has no ../share/slipdeck

    const QStringList before = treeSnapshot(root.path());
    const QString own = home.path() + QStringLiteral("/data/Veltra/Slipdeck/");
    // The installed copy yields the per-user folder both with the default third argument and with
    // true.
    EXPECT_EQ(RunPath::resolve(bin, own), own);
    EXPECT_EQ(RunPath::resolve(bin, own, true), own);
    // Equal snapshots show that sizes, modes and change times under the installed tree are all
    // untouched.
    EXPECT_EQ(treeSnapshot(root.path()), before);

    QFile db(own + QStringLiteral("Data/EPData.ini"));
    ASSERT_TRUE(db.open(QIODevice::ReadWrite)); // the user's copy can be written
    EXPECT_EQ(db.readAll(), QByteArray("shipped db"));
    db.close();
    for (const char *file : {"Data/Template.a01", "Image/sys_bg.jpg", "Config.ini"})
        EXPECT_TRUE(QFile::exists(own + QLatin1String(file))) << file;
    // No temporary copies left behind.
    QDirIterator it(own, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        EXPECT_FALSE(it.next().contains(QStringLiteral(".part"))) << it.filePath().toStdString();

    // A start cut short before the database was copied: the next one
    // completes the folder, keeping what the user already has.
    ASSERT_TRUE(QFile::remove(own + QStringLiteral("Data/EPData.ini")));
    // Removing two seeded files and rewriting Config.ini stands for a start that stopped halfway;
    // the next resolve must restore the missing files and keep the edited one.
    ASSERT_TRUE(QFile::remove(own + QStringLiteral("Data/Template.a01")));
    write(own + QStringLiteral("Config.ini"), "[Info]\nnm=mine\n");
    RunPath::resolve(bin, own);
    EXPECT_TRUE(QFile::exists(own + QStringLiteral("Data/EPData.ini")));
    EXPECT_TRUE(QFile::exists(own + QStringLiteral("Data/Template.a01")));
    QFile config(own + QStringLiteral("Config.ini"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_EQ(config.readAll(), QByteArray("[Info]\nnm=mine\n"));
}

TEST(RunPath, DisplayNameDropsTheTrailingSeparator)
{
    EXPECT_EQ(RunPath::displayName(QStringLiteral("/home/clerk/.local/share/Veltra/Slipdeck/")),
              QStringLiteral("/home/clerk/.local/share/Veltra/Slipdeck"));
    // The root folder is returned as "/" rather than an empty string.
    EXPECT_EQ(RunPath::displayName(QStringLiteral("/")), QStringLiteral("/"));
}

TEST(RunPath, ArchiveFolderIsRecognised)
{
    // The "$" segment marks the temporary folder an archive tool unpacks into; an ordinary install
    // path is not flagged.
    EXPECT_TRUE(RunPath::looksLikeArchiveFolder(QStringLiteral("/tmp/Rar$EXa1.234/Slipdeck/")));
    EXPECT_FALSE(RunPath::looksLikeArchiveFolder(QStringLiteral("/opt/slipdeck/")));
}

// The names templates use reach the installed CJK faces, in Qt and through
// the shipped fontconfig file.
TEST(FontMap, TemplateFontsReachInstalledCjkFaces)
{
    // The mapping must be in place before the QFont lookups below, or the family names would
    // resolve to whatever faces the system picks.
    FontMap::install();
    const struct {
        QString family;
        QString face;
    } cases[] = {
        {QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC")},
        {QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC")},
        {QStringLiteral("黑体"), QStringLiteral("Noto Sans CJK SC")},
        {QStringLiteral("楷体"), QStringLiteral("AR PL UKai CN")},
    };
    // QFontInfo reports the face actually matched, not the family that was asked for.
    for (const auto &c : cases)
        EXPECT_EQ(QFontInfo(QFont(c.family, 12)).family(), c.face) << c.family.toStdString();

    // Only the fontconfig half is skipped; the Qt checks above have already run.
    const QString fcMatch = QStandardPaths::findExecutable(QStringLiteral("fc-match"));
    if (fcMatch.isEmpty())
        GTEST_SKIP() << "fc-match not installed";
    QTemporaryDir dir;
    const QString conf = dir.path() + QStringLiteral("/fonts/slipdeck-fonts.conf");
    // prepareFontconfig sets the variable for the whole process, so the old value is saved and
    // restored to keep it from leaking into later tests.
    const QByteArray before = qgetenv("FONTCONFIG_FILE");
    qunsetenv("FONTCONFIG_FILE");
    ASSERT_TRUE(FontMap::prepareFontconfig(conf));
    EXPECT_EQ(qgetenv("FONTCONFIG_FILE"), QFile::encodeName(conf));
    if (before.isEmpty())
        qunsetenv("FONTCONFIG_FILE");
    else
        qputenv("FONTCONFIG_FILE", before);

    for (const auto &c : cases) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The variable was just restored in this process, so each child gets the config path
        // explicitly in its own environment.
        env.insert(QStringLiteral("FONTCONFIG_FILE"), conf);
        p.setProcessEnvironment(env);
        // The format prints only the first family name with no trailing newline, so the output
        // compares directly with the face.
        p.start(fcMatch, {QStringLiteral("-f"), QStringLiteral("%{family[0]}"), c.family});
        ASSERT_TRUE(p.waitForFinished());
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), c.face) << c.family.toStdString();
    }
}
