#pragma once

// Database files of the original desktop engine, which this program cannot
// open: recognised by their header, explained to the clerk.

#include <QString>

namespace Up2NewVersion {

// True when the file starts like a database of the original desktop engine
// ("Standard Jet DB" / "Standard ACE DB" at offset 4).
bool isPreviousFormat(const QString &path);
// What the clerk is told about such a file.
QString previousFormatMessage(const QString &path);

} // namespace Up2NewVersion
