#pragma once

// Housekeeping of the tools menu that needs no window: clearing the caches
// and the orphaned template data. The window side (messages, closing the bill
// forms) is the frame's.

#include <QString>
#include <QStringList>

class DbConnection;

namespace Maintenance {

inline const QString kCleared = QStringLiteral("缓存清除成功！");
inline const QString kClearedReopen = QStringLiteral("缓存清除需要关闭开单界面重新打开！");
inline const QString kClearFailed = QStringLiteral("清除软件缓存失败！");
inline const QString kDatabaseSound = QStringLiteral("数据库检查完毕，没有发现问题。");

struct ClearReport {
    bool ok = false;
    QString error;               // the engine's message when !ok
    int rowsRemoved = 0;         // templates, layouts and settings deleted
    QStringList picturesRemoved; // file names under Image/
};

// Forgets every check INI (they are rebuilt on next use), deletes templates of
// bill kinds that no longer exist, layouts of deleted templates and of unknown
// items, and settings of deleted templates (shared rows, id 0, stay); all in
// one transaction. Then deletes the pictures under runPath's Image/ that no
// template uses, keeping every picture of the program itself (the fallback
// form picture and the "sys_" pictures). When the template pictures cannot be
// read, no picture is deleted.
ClearReport clearCaches(DbConnection &db, const QString &runPath);

// "  修复压缩数据库": the whole database file under runPath checked by the
// engine (every page, as after an unclean end) and against the shipped
// schema. The message for the clerk, and whether the file is sound.
struct DatabaseCheckReport {
    bool sound = false;
    QString message;
};
DatabaseCheckReport checkDatabase(const QString &runPath);

// True for a picture the program uses by its fixed name.
bool isProgramPicture(const QString &fileName);

} // namespace Maintenance
