#pragma once

// Where the program keeps its files. The run path is the folder of the program
// file with Data/, Image/ and Temp/ beside it (the portable layout). When that
// folder cannot be written (an installed copy), the run path is a per-user data
// folder, seeded from the installed copy on first start. Always forward
// slashes and a trailing '/'.

#include <QString>

namespace RunPath {

// The one spelling of each folder and file under the run path.
inline constexpr char kDataDir[] = "Data/";
inline constexpr char kImageDir[] = "Image/";
inline constexpr char kTempDir[] = "Temp/";
inline constexpr char kUserGuide[] = "使用说明.txt";

// Full path of the running program file. Usable before the application object
// exists (read from the process itself).
QString programFile();

// True when files can be created in folder (and in its Data/ when that exists).
bool isWritableFolder(const QString &folder);

// The run path for a program living in programDir: programDir itself when it
// can be written, else perUserDir, which is seeded from programDir the first
// time (Data/, Image/, Config.ini and the user guide are copied over, nothing
// that already exists is replaced). Both folders may carry a trailing '/'.
QString resolve(const QString &programDir, const QString &perUserDir);
// The same with the writability of programDir already known.
QString resolve(const QString &programDir, const QString &perUserDir, bool programDirWritable);

// The per-user data folder used when the program folder is read-only.
QString perUserFolder();

// The run path of this process: computed once, on first request, from the
// location of the program file.
QString getRunPath();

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
