#pragma once

// Opening a file or folder for the clerk (an export, a log, the program's
// folder) with the desktop's opener. Where the desktop has none, a text file
// is shown in a viewer of the program's own and anything else is named with
// its path, so the clerk always sees something happen.

#include <QString>

class QWidget;

// The viewer (object name "fmTextViewer") shows files up to this size.
inline constexpr qint64 kViewerMaxBytes = 4 * 1024 * 1024;

void openOrShow(QWidget *parent, const QString &path);
