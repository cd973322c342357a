#pragma once

// Where the program keeps its files. The run path is the folder of the program
// file with Data/, Image/ and Temp/ beside it (the portable layout). An
// installed copy (the program file in .../bin, its content in
// .../share/slipdeck) and a portable copy whose folder cannot be written use a
// per-user data folder instead, seeded from the shipped content on first
// start; nothing is ever written into an installed tree. Always forward
// slashes and a trailing '/'.

#include <QString>

namespace RunPath {

// The one spelling of each folder and file under the run path.
inline constexpr char kDataDir[] = "Data/";
inline constexpr char kImageDir[] = "Image/";
inline constexpr char kTempDir[] = "Temp/";
inline constexpr char kUserGuide[] = "使用说明.txt";
// Where an installed copy keeps its content, seen from the folder of the
// program file: /usr/bin -> /usr/share/slipdeck (also inside an unpacked
// package, whatever its root).
inline constexpr char kInstalledContent[] = "../share/slipdeck/";

// Full path of the running program file. Usable before the application object
// exists (read from the process itself).
QString programFile();

// True when files can be created in folder (and in its Data/ when that exists).
bool isWritableFolder(const QString &folder);

// The content folder of an installed copy whose program file lies in
// programDir (with a trailing '/'), or empty when programDir is a portable
// program folder.
QString installedContentFolder(const QString &programDir);

// The run path for a program living in programDir:
// - installed copy: perUserDir, seeded from the installed content;
// - portable copy: programDir itself when it can be written, else perUserDir,
//   seeded from programDir.
// Seeding happens while perUserDir has no database yet: Data/, Image/,
// Config.ini and the user guide are copied over, each file under a temporary
// name and renamed when complete; nothing that already exists is replaced.
// Both folders may carry a trailing '/'.
QString resolve(const QString &programDir, const QString &perUserDir);
// The same with the writability of programDir already known (an installed
// copy never uses its own folder, writable or not).
QString resolve(const QString &programDir, const QString &perUserDir, bool programDirWritable);

// The per-user data folder ($XDG_DATA_HOME/Veltra/Slipdeck, by default
// ~/.local/share/Veltra/Slipdeck).
QString perUserFolder();

// The run path of this process: computed once, on first request, from the
// location of the program file. It is the folder that holds the clerk's data.
QString getRunPath();

// The run path as the clerk reads it in the status bar and the about box
// (native separators, no trailing separator).
QString displayName(const QString &runPath);
// The file where the data folder of the last start is kept (in the per-user
// folder, which can always be written).
QString lastRunPathRecord();
// Records runPath as the data folder in use in recordFile and answers what
// the clerk must be told once when it differs from the folder of the last
// start (bills saved there are not seen here), and at the first start of a
// copy whose own folder cannot be written, where its data are kept; "" when
// nothing changed. programDir tells which of the two folders is which.
QString noteRunPathInUse(const QString &runPath, const QString &programDir, const QString &recordFile);

// Writes the shipped user guide into the run path when it is missing there.
void ensureUserGuide(const QString &runPath);
// Writes the shipped "Config.ini" (printer-model presets and interface
// defaults) into the run path when it is missing there. An existing file
// that lacks the presets (section "PrinterWeKnow") gets the shipped section
// added; everything else in it is kept.
void ensureUserConfig(const QString &runPath);

// The start-from-archive test: an archive tool's temporary folder carries '$'.
inline bool looksLikeArchiveFolder(const QString &runPath) { return runPath.contains(u'$'); }

} // namespace RunPath
