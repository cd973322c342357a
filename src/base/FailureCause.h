#pragma once

// What went wrong, in the clerk's words, before the words of the engine or
// the system: "磁盘已满", "文件只读", "没有写入权限" … Every failure message
// that can come from the file system starts with its cause.

#include <QString>

namespace FailureCause {

inline const QString DiskFull = QStringLiteral("磁盘已满");
inline const QString ReadOnly = QStringLiteral("文件只读");
inline const QString NoPermission = QStringLiteral("没有写入权限");
inline const QString NotFound = QStringLiteral("文件或文件夹不存在");
inline const QString TooLarge = QStringLiteral("文件超过了系统允许的大小");
inline const QString IoError = QStringLiteral("读写磁盘出错");
inline const QString Damaged = QStringLiteral("文件已损坏");

// The cause of a system error number; "" when it names none of the above.
QString fromErrno(int err);
// The cause of an engine result code (primary or extended); "" when none.
QString fromSqlite(int code);
// "cause：detail" when the cause is known, else detail.
QString withCause(const QString &cause, const QString &detail);
// The cause of the last failed write under path, found after the fact: a full
// disk, a read-only file or folder, or no write permission. Used where the
// writer (a PDF device, a zip library) gives only its own words. "" when the
// folder looks writable and not full.
QString probeWrite(const QString &path);

} // namespace FailureCause
