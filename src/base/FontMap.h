#pragma once

// The fonts the templates and windows name ("宋体", "黑体", "楷体", ...) mapped
// to the CJK fonts installed here, the same on screen, in the designer and on
// the printer: Qt's own substitution table, plus a fontconfig alias file for
// the parts of the system that ask fontconfig directly.

#include <QString>
#include <QStringList>
#include <QList>

namespace FontMap {

struct Substitution {
    QString family;        // as templates and windows name it
    QStringList installed; // preferred installed families, best first
};

// The shipped mapping.
const QList<Substitution> &substitutions();

// The installed family a named family maps to (first of its list), or the
// name itself when it is not in the mapping.
QString mappedFamily(const QString &family);

// Before the application object exists: writes the shipped fontconfig file
// (system configuration plus our aliases) to confPath and points fontconfig
// at it, unless the user already chose a fontconfig file. False when it could
// not be written.
bool prepareFontconfig(const QString &confPath);

// After the application object exists: registers the mapping with QFont.
void install();

} // namespace FontMap
