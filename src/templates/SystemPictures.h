#pragma once

// The program's own pictures under "Image/": the fallback template picture,
// the splash, the frame background and the explanatory pictures of the offset
// window (feed direction) and of design mode (how item positions are
// measured). All drawn here with QPainter, so the same build gives the same
// bytes. Drawing text needs a QGuiApplication.

#include <QIcon>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

namespace SystemPictures {

inline const QString BlankForm = QStringLiteral("dhd_default.jpg");
inline const QString Splash = QStringLiteral("Sys_boot.jpg");
inline const QString Background = QStringLiteral("sys_bg.jpg");
inline const QString FeedPortrait = QStringLiteral("sys_exZX.jpg");
inline const QString FeedLandscape = QStringLiteral("sys_exHX.jpg");
inline const QString PositionExplained = QStringLiteral("sys_PosExp.jpg");

struct Picture {
    QString fileName;
    QSize size; // the size the windows show it at
};

// Every system picture with its size, in a fixed order.
QList<Picture> all();

// The picture named fileName (one of the names above), drawn; a null image
// for any other name. versionText ("9.33") goes onto the splash; empty means
// this program's own version.
QImage draw(const QString &fileName, const QString &versionText = QString());

// Writes image as a baseline JPEG at a fixed quality (no metadata that
// changes from run to run), under a temporary name renamed into place when
// complete. False when the file cannot be written (an older file stays).
bool writeJpeg(const QImage &image, const QString &path);

// The program's icon, drawn for each size it is installed in (desktop menu,
// window title, task bar), transparent around a rounded square.
inline const QString IconName = QStringLiteral("slipdeck");
inline const QList<int> IconSizes{16, 24, 32, 48, 64, 128, 256};
QImage drawProgramIcon(int size);
// Every size of the icon in one QIcon, for the program's windows.
QIcon programIcon();
// Writes the icon into an icon theme folder (a "hicolor" folder):
// <themeDir>/<n>x<n>/apps/slipdeck.png for every size, each PNG under a
// temporary name renamed when complete. Returns the files that could not be
// written.
QStringList writeIconTheme(const QString &themeDir);

// True when the file at path is a picture the program can show: not empty,
// of a known format with a valid size, and, for a JPEG, not cut off (its end
// marker is there). Reads only the header and the last bytes.
bool isReadablePicture(const QString &path);

// Draws every system picture into imageDir (created when missing): all of
// them, replacing older copies, or with onlyMissing just those not there or
// not readable (a program folder at start: the clerk's files are kept, and
// pictures removed by the cache clearing or damaged come back). Returns the
// names that could not be written.
QStringList writeAll(const QString &imageDir, bool onlyMissing = false, const QString &versionText = QString());

} // namespace SystemPictures
