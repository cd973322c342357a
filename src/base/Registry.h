#pragma once

// The installation record that other tools read (run path, version, program
// path). There is no system registry here, so the values live in a small
// key-value file "registry.ini" in the user's configuration folder
// (~/.config/Slipdeck/registry.ini): one "[root\key path]" section per key,
// "name=value" lines, UTF-8. Key paths and value names match without regard
// to letter case, as registry keys do.

#include <QString>

// The root key the program records its installation under.
inline const QString kRegistryCurrentUser = QStringLiteral("HKEY_CURRENT_USER");

// The text value valueName of root + keyPath. A missing value (or a missing
// file) reads "空"; a file that cannot be read gives "".
QString readRegistryText(const QString &root, const QString &keyPath, const QString &valueName);

// What the clerk is told when the record cannot be written.
inline const QString RegistryWriteError = QStringLiteral("注册表读写错误！");

// Writes the text value, creating the key and the file as needed; false on
// failure (the caller tells the clerk RegistryWriteError).
bool writeRegistryText(const QString &root, const QString &keyPath, const QString &valueName,
                       const QString &text);

// The file in use; setRegistryFile("") returns to the default location.
// Tests point it at a temporary file.
QString registryFile();
void setRegistryFile(const QString &path);
