#include "app/Maintenance.h"

#include "templates/DataBuilder.h"
#include "db/Database.h"
#include "db/DataFolderLock.h"
#include "templates/SystemPictures.h"

#include <QDir>
#include <QFile>

namespace Maintenance {

bool isProgramPicture(const QString &fileName)
{
    if (fileName.toUpper().contains(QLatin1String("SYS_")))
        return true;
    for (const SystemPictures::Picture &p : SystemPictures::all())
        if (p.fileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return true;
    return fileName.compare(SystemPictures::BlankForm, Qt::CaseInsensitive) == 0;
}

ClearReport clearCaches(DbConnection &db, const QString &runPath)
{
    ClearReport report;
    // Deleting templates and pictures another program shows is not a cache
    // to clear: only with the folder to ourselves.
    const DataFolderLock::ExclusiveUse use(runPath, QStringLiteral("清除软件缓存"));
    if (!use.ok()) {
        report.error = use.message();
        return report;
    }
    try {
        DbTransaction tx(db);
        db.exec(QStringLiteral("update ckTypeTable set IniFile=''"));
        report.rowsRemoved += db.exec(QStringLiteral(
            "delete from ckTypeTable where TypeFirstName<>'' and TypeFirstName is not null "
            "and TypeFirstName not in (select CheckTypeName from NameDict where CheckTypeName is not null)"));
        report.rowsRemoved += db.exec(QStringLiteral(
            "delete from ckControl where CheckTypeID not in "
            "(select CheckTypeID from ckTypeTable where CheckTypeID is not null)"));
        report.rowsRemoved += db.exec(QStringLiteral(
            "delete from ckControl where CtlName not in (select CtlName from NameDict where CtlName is not null)"));
        report.rowsRemoved += db.exec(QStringLiteral(
            "delete from DMTable where CheckTypeID not in "
            "(select CheckTypeID from ckTypeTable where CheckTypeID is not null) and CheckTypeID<>0"));
        tx.commit();
    } catch (const DbError &e) {
        report.error = e.message();
        return report;
    }
    report.ok = true;

    // Pictures: without the list of used ones nothing can be judged unused.
    QStringList used;
    try {
        for (const QString &file : db.query(QStringLiteral("select ImgFile from CKTypeTable")).columnTexts())
            if (!file.trimmed().isEmpty())
                used << file.toUpper();
    } catch (const DbError &) {
        return report;
    }
    const QDir images(runPath + QStringLiteral("Image"));
    for (const QString &name : images.entryList({QStringLiteral("*.jpg")}, QDir::Files)) {
        if (isProgramPicture(name))
            continue;
        const QString upper = name.toUpper();
        bool inUse = false;
        for (const QString &u : std::as_const(used))
            if (u.contains(upper)) {
                inUse = true;
                break;
            }
        if (!inUse && QFile::remove(images.filePath(name)))
            report.picturesRemoved << name;
    }
    return report;
}

DatabaseCheckReport checkDatabase(const QString &runPath)
{
    // The office's server keeps its own files sound: its tables are checked.
    if (const QString server = configuredServer(runPath); !server.isEmpty()) {
        const DataBuilder::DatabaseCheck check =
            DataBuilder::checkServerDatabase(server, DataBuilder::SchemaCheck::BeforeUpgrade);
        if (check.state == DataBuilder::DatabaseCheck::State::Sound)
            return {true, kDatabaseSound};
        return {false, QStringLiteral("服务器上的数据库不能使用：\n%1\n\n问题：%2")
                           .arg(serverUriForDisplay(server), check.problem)};
    }
    const QString path = runPath + QStringLiteral("Data/EPData.ini");
    const DataBuilder::DatabaseCheck check =
        DataBuilder::checkMainDatabase(path, DataBuilder::SchemaCheck::BeforeUpgrade, DataBuilder::EngineCheck::Full);
    if (check.state == DataBuilder::DatabaseCheck::State::Sound)
        return {true, kDatabaseSound};
    return {false, DataBuilder::damagedDatabaseMessage(path, check.problem)};
}

} // namespace Maintenance
