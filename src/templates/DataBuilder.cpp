#include "templates/DataBuilder.h"

#include "base/Version.h"
#include "db/Database.h"
#include "db/DataFolderLock.h"
#include "base/FailureCause.h"
#include "templates/Up2NewVersion.h"
#include "templates/ContentBuilder.h"
#include "templates/SystemPictures.h"
#include "templates/ServerData.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryFile>

#include <cerrno>
#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace DataBuilder {

namespace {

const QString kSchemaDir = QStringLiteral(":/data/schema/");
const QString kSeedDir = QStringLiteral(":/data/seed/");

QString readSource(const QString &resourcePath)
{
    QFile f(resourcePath);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Data source missing from the program: %1").arg(resourcePath));
    return QString::fromUtf8(f.readAll());
}

// Seed files of the main database or of the blank package, in name order so
// that later files may rely on rows of earlier ones.
QStringList seedFiles(bool forPackage)
{
    QStringList out;
    const QStringList names =
        QDir(kSeedDir).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        if (name.startsWith(QLatin1String("package"), Qt::CaseInsensitive) == forPackage)
            out << kSeedDir + name;
    }
    return out;
}

void removeDatabaseFiles(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// Builds beside the target under a name of its own and renames at the end, so
// that an interrupted or failed build never leaves a half-made file that would
// later be taken for a real database, and two programs building at once never
// write into the same file.
void buildFile(const QString &path, const QString &schemaFile, bool forPackage)
{
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("The database file exists already: %1").arg(path));
    const QFileInfo target(path);
    QDir().mkpath(target.absolutePath());
    QString part;
    {
        QTemporaryFile unique(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                              + QStringLiteral(".XXXXXX.part"));
        unique.setAutoRemove(false);
        if (!unique.open())
            throw DbError(QStringLiteral("无法在文件夹中建立数据库文件：%1（%2）")
                              .arg(target.absolutePath(), unique.errorString()));
        part = unique.fileName();
    }
    try {
        {
            DbConnection conn(fileConnectionString(part));
            conn.open(true);
            {
                DbTransaction tx(conn);
                runScript(conn, readSource(schemaFile));
                for (const QString &seed : seedFiles(forPackage))
                    runScript(conn, readSource(seed));
                // The delivered templates and their items come from the
                // content sources (data/content/).
                if (!forPackage)
                    ContentBuilder::writeDatabaseContent(conn);
                if (forPackage) {
                    conn.exec(QStringLiteral("insert into _Config (DMName, DMValue, CheckTypeId) "
                                             "values (:name, :value, 0)"),
                              {{QStringLiteral("name"), QStringLiteral("version")},
                               {QStringLiteral("value"), programVersionText()}});
                }
                tx.commit();
            }
            // A delivered file stands alone: no write-ahead log beside it, so it
            // can be copied (new packages are copies) and read from anywhere.
            // Switching back also writes everything into the file itself.
            conn.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            conn.close();
        }
        QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        // Never over an existing file: rename refuses to replace one.
        if (!QFile::rename(part, path))
            throw DbError(QStringLiteral("Cannot write the database file: %1").arg(path));
    } catch (...) {
        removeDatabaseFiles(part);
        throw;
    }
}

// The tables and columns of the shipped schema, from an in-memory build made
// once per process.
QList<QPair<QString, QStringList>> buildShippedSchema()
{
    DbConnection mem(fileConnectionString(QStringLiteral(":memory:")));
    mem.open(true);
    runScript(mem, readSource(kSchemaDir + QStringLiteral("main.sql")));
    QList<QPair<QString, QStringList>> tables;
    const DbQuery q = mem.query(QStringLiteral("select name from sqlite_master where type='table' "
                                               "and name not like 'sqlite_%' order by name"));
    for (int r = 0; r < q.recordCount(); ++r)
        tables.append({q.text(r, 0), mem.columnNames(q.text(r, 0))});
    return tables;
}

const QList<QPair<QString, QStringList>> &shippedSchema()
{
    static const QList<QPair<QString, QStringList>> tables = buildShippedSchema();
    return tables;
}

// Tables the program creates by itself when they are missing.
bool createdOnDemand(const QString &table)
{
    return table.compare(QLatin1String("MatchColumn"), Qt::CaseInsensitive) == 0;
}

// Columns the schema upgrade adds to a database of an earlier release (the
// catalogue adds the kind's first name by itself).
bool addedByUpgrade(const QString &table, const QString &column)
{
    if (table.compare(QLatin1String("CKTypeTable"), Qt::CaseInsensitive) == 0
        && column.compare(QLatin1String("TypeFirstName"), Qt::CaseInsensitive) == 0)
        return true;
    for (const Up2NewVersion::ColumnSpec &c : Up2NewVersion::databaseColumns())
        if (c.table.compare(table, Qt::CaseInsensitive) == 0 && c.column.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

namespace {
void checkSchema(DbConnection &db, SchemaCheck schema, DatabaseCheck &check);
}

DatabaseCheck checkMainDatabase(const QString &path, SchemaCheck schema, EngineCheck engine)
{
    DatabaseCheck check;
    const QFileInfo file(path);
    if (file.isFile() && file.size() == 0) {
        check.state = DatabaseCheck::State::Empty;
        check.problem = QStringLiteral("文件是空的（0 字节）");
        return check;
    }
    try {
        DbConnection db(fileConnectionString(path));
        db.setReadOnly(true);
        if (engine == EngineCheck::Full) {
            const DbQuery quick = db.query(QStringLiteral("PRAGMA quick_check"));
            const QStringList findings = quick.columnTexts();
            if (findings != QStringList{QStringLiteral("ok")}) {
                check.state = DatabaseCheck::State::Damaged;
                check.problem = QStringLiteral("数据库引擎检查未通过：") + findings.mid(0, 5).join(QStringLiteral("；"));
                return check;
            }
        }
        if (db.scalarText(QStringLiteral("select count(*) from sqlite_master where type='table'")).toInt() == 0) {
            check.state = DatabaseCheck::State::Empty;
            check.problem = QStringLiteral("文件里没有任何数据表");
            return check;
        }
        checkSchema(db, schema, check);
    } catch (const DbError &e) {
        check.state = DatabaseCheck::State::Damaged;
        check.problem = QStringLiteral("无法读取：") + e.message();
    }
    return check;
}

DatabaseCheck checkServerDatabase(const QString &uri, SchemaCheck schema)
{
    DatabaseCheck check;
    try {
        DbConnection db(uri);
        db.setReadOnly(true);
        if (db.tableNames().isEmpty()) {
            check.state = DatabaseCheck::State::Empty;
            check.problem = QStringLiteral("服务器上的数据库里没有任何数据表（请先用 slipdeck-mkdata --server 建立）");
            return check;
        }
        checkSchema(db, schema, check);
    } catch (const DbError &e) {
        check.state = DatabaseCheck::State::Damaged;
        check.problem = e.message();
    }
    return check;
}

namespace {
void checkSchema(DbConnection &db, SchemaCheck schema, DatabaseCheck &check)
{
    {
        QStringList missing;
        for (const auto &[table, columns] : shippedSchema()) {
            if (!db.tableExists(table)) {
                if (!createdOnDemand(table))
                    missing << QStringLiteral("表 ") + table;
                continue;
            }
            const QStringList have = db.columnNames(table);
            for (const QString &column : columns)
                if (!have.contains(column, Qt::CaseInsensitive)
                    && !(schema == SchemaCheck::BeforeUpgrade && addedByUpgrade(table, column)))
                    missing << table + u'.' + column;
        }
        if (!missing.isEmpty()) {
            check.state = DatabaseCheck::State::Damaged;
            check.problem = QStringLiteral("缺少数据表或字段：") + missing.mid(0, 8).join(QStringLiteral("，"))
                            + (missing.size() > 8 ? QStringLiteral(" 等 %1 项").arg(missing.size()) : QString());
        }
    }
}
} // namespace

bool repairBlankPackage(const QString &path)
{
    if (QFileInfo::exists(path)) {
        try {
            DbConnection pkg(fileConnectionString(path));
            pkg.setReadOnly(true);
            if (pkg.scalarText(QStringLiteral("PRAGMA quick_check")) == QLatin1String("ok")
                && pkg.tableExists(QStringLiteral("_CKTypeTable")) && pkg.tableExists(QStringLiteral("_CKControl")))
                return false;
        } catch (const DbError &) {
        }
        // Nothing of the clerk's is in it: it is made from the sources alone.
        removeDatabaseFiles(path);
    }
    buildBlankPackage(path);
    return true;
}

QString damagedDatabaseMessage(const QString &path, const QString &problem)
{
    return QStringLiteral("数据库文件已损坏或不完整，软件不能使用它：\n%1\n\n问题：%2\n\n"
                          "解决办法：\n"
                          "  1、用备份的数据库文件替换它（文件名保持 EPData.ini）；\n"
                          "  2、或者把它改名保存（例如 EPData.ini.损坏），再重新启动本软件，"
                          "软件会建立一个新的出厂数据库（原有的单据和资料不在新数据库中）。")
        .arg(QDir::toNativeSeparators(path), problem);
}

QString databaseWriteProblem(const QString &path)
{
    const QFileInfo file(path);
    const QByteArray dir = QFile::encodeName(file.absolutePath());
    QString cause;
    QString what;
    struct statvfs fs {};
    if (statvfs(dir.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY)) {
        cause = FailureCause::ReadOnly;
        what = QStringLiteral("数据库所在的磁盘或文件夹只能读");
    } else if (access(QFile::encodeName(file.absoluteFilePath()).constData(), W_OK) != 0) {
        cause = errno == EACCES || errno == EROFS ? FailureCause::ReadOnly : FailureCause::fromErrno(errno);
        what = QStringLiteral("数据库文件是只读的");
    } else if (access(dir.constData(), W_OK) != 0) {
        // The engine keeps its journal beside the file.
        cause = FailureCause::NoPermission;
        what = QStringLiteral("数据文件夹不能写入");
    } else {
        return QString();
    }
    return FailureCause::withCause(cause, what + QStringLiteral("：") + QDir::toNativeSeparators(path))
           + QStringLiteral("\n\n软件可以打开，单据可以查看和打印，但保存单据、模板和设置会失败。"
                            "请去掉文件的只读属性、给数据文件夹写入权限，或把软件放到可以写入的文件夹。");
}

QString programVersionText()
{
    return QStringLiteral("%1.%2").arg(SLIP_VERSION_MAJOR).arg(SLIP_VERSION_MINOR);
}

void buildMainDatabase(const QString &path)
{
    buildFile(path, kSchemaDir + QStringLiteral("main.sql"), false);
}

void buildBlankPackage(const QString &path)
{
    buildFile(path, kSchemaDir + QStringLiteral("package.sql"), true);
}

void runMainSchema(DbConnection &conn) { runScript(conn, readSource(kSchemaDir + QStringLiteral("main.sql"))); }

void runMainSeed(DbConnection &conn)
{
    for (const QString &seed : seedFiles(false))
        runScript(conn, readSource(seed));
}

DataFilesReport prepareDataFiles(const QString &runPath)
{
    DataFilesReport report;
    const QDir root(runPath);
    for (const char *folder : {"Data", "Image", "Temp", "Temp/CheckIni"})
        root.mkpath(QLatin1String(folder));

    // An office's shared database on a server: nothing to build here; the
    // server's template pictures are this machine's cache in Image/.
    if (const QString server = configuredServer(runPath); !server.isEmpty()) {
        const DatabaseCheck check = checkServerDatabase(server, SchemaCheck::BeforeUpgrade);
        if (check.state != DatabaseCheck::State::Sound) {
            report.damaged = QStringLiteral("服务器上的数据库不能使用：\n%1\n\n问题：%2")
                                 .arg(serverUriForDisplay(server), check.problem);
            return report;
        }
        try {
            DbConnection conn(server);
            ServerData::refreshPictureCache(conn, root.filePath(QStringLiteral("Image")));
        } catch (const DbError &) {
        }
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            SystemPictures::writeAll(root.filePath(QStringLiteral("Image")), true);
        return report;
    }

    const QString mainDb = root.filePath(QStringLiteral("Data/EPData.ini"));
    const QString blankPackage = root.filePath(QStringLiteral("Data/Template.a01"));
    if (!QFileInfo(root.filePath(QStringLiteral("Data"))).isDir())
        throw DbError(FailureCause::withCause(FailureCause::probeWrite(runPath),
                                              QStringLiteral("无法建立数据文件夹：")
                                                  + QDir::toNativeSeparators(root.filePath(QStringLiteral("Data")))));
    // A second program started at the same moment waits here until the first
    // has built (or checked) the files. What a killed start or a power cut
    // left (an empty, a garbage or a dead program's lock file) is taken over
    // at once.
    QList<DataFolderLock::LeftMarker> leftMarkers;
    DataFolderLock::StartLock lock(mainDb + QStringLiteral(".lock"));
    const DataFolderLock::Outcome got = lock.tryLock(120000);
    const bool locked = got == DataFolderLock::Outcome::Locked;
    if (got == DataFolderLock::Outcome::Held)
        throw DbError(lock.message());
    if (!locked) {
        // A folder that cannot be written (read-only, no permission, full)
        // can still be used when nothing needs building; its cause is told.
        if (!QFileInfo::exists(mainDb) || !QFileInfo::exists(blankPackage))
            throw DbError(lock.message());
        report.notices << lock.message() + QStringLiteral("\n\n软件可以打开，但保存单据、模板和设置会失败。");
    }

    if (locked) {
        // Builds happen only under the lock: what a killed one left is garbage.
        const QDir data(root.filePath(QStringLiteral("Data")));
        const QStringList leftovers{QStringLiteral(".EPData.ini.*.part*"), QStringLiteral(".Template.a01.*.part*"),
                                    QStringLiteral("EPData.ini.part*")};
        for (const QString &name : data.entryList(leftovers, QDir::Files | QDir::Hidden))
            QFile::remove(data.filePath(name));
        // A lock file or a marker being written by a start killed before it
        // was put in place (a live one exists for a moment only).
        const QDateTime minuteAgo = QDateTime::currentDateTime().addSecs(-60);
        for (const QFileInfo &f : data.entryInfoList({QStringLiteral(".EPData.ini.lock.*"), QStringLiteral(".EPData.ini.inuse.*")},
                                                     QDir::Files | QDir::Hidden))
            if (f.lastModified() < minuteAgo)
                QFile::remove(f.absoluteFilePath());
        leftMarkers = DataFolderLock::takeMarkersOfAnUncleanEnd(runPath);
        report.uncleanEnd = !leftMarkers.isEmpty();
    }
    // From here on this program uses the folder: the owner lock held shared
    // and its marker written, until the report's hold is dropped. A takeover
    // or an upgrade under way in another program is waited for; the files
    // are not looked at while it replaces them.
    report.inUse = std::make_shared<DataFolderLock::InUse>(runPath);
    if (report.inUse->result().outcome == DataFolderLock::Outcome::Held) {
        DataFolderLock::putBack(leftMarkers);
        return report;
    }
    if (!QFileInfo::exists(mainDb)) {
        buildMainDatabase(mainDb);
        report.created = true;
    } else {
        const DatabaseCheck check = checkMainDatabase(
            mainDb, SchemaCheck::BeforeUpgrade, report.uncleanEnd ? EngineCheck::Full : EngineCheck::SchemaOnly);
        if (check.state == DatabaseCheck::State::Empty && locked) {
            // Nothing of the clerk's is in it (a build that never finished, or a
            // file emptied by hand): build the delivered database in its place.
            removeDatabaseFiles(mainDb);
            buildMainDatabase(mainDb);
            report.created = true;
            report.notices << QStringLiteral("数据库文件 %1 没有任何数据（%2），已重新建立出厂数据库。")
                                  .arg(QDir::toNativeSeparators(mainDb), check.problem);
        } else if (check.state != DatabaseCheck::State::Sound) {
            report.damaged = damagedDatabaseMessage(mainDb, check.problem);
            DataFolderLock::putBack(leftMarkers);
            return report;
        } else if (locked) {
            try {
                DbConnection conn(fileConnectionString(mainDb));
                const QStringList problems = Up2NewVersion::addMissingStartColumns(conn);
                if (!problems.isEmpty())
                    report.notices << QStringLiteral("数据库缺少本版本的字段，且无法补上（保存这些单据会失败）：")
                                          + problems.join(QStringLiteral("；"));
            } catch (const DbError &e) {
                report.notices << QStringLiteral("数据库缺少本版本的字段，且无法补上：") + e.message();
            }
        }
    }
    if (!QFileInfo::exists(blankPackage)) {
        buildBlankPackage(blankPackage);
        report.created = true;
    } else if (locked && repairBlankPackage(blankPackage)) {
        report.created = true;
    }
    if (locked) {
        const QString problem = databaseWriteProblem(mainDb);
        if (!problem.isEmpty())
            report.notices << problem;
    }
    // Template pictures are drawn from the same sources; a lost or unreadable
    // one is drawn again, but only for a template the database still has (the
    // template manager deletes the picture with the template). Drawing text
    // needs the GUI application (fonts).
    // A picture that cannot be drawn or written leaves its bill window with
    // the fallback picture; it does not stop the program from starting.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        try {
            QStringList pictures;
            {
                DbConnection conn(fileConnectionString(mainDb));
                pictures = conn.query(QStringLiteral("select ImgFile from CKTypeTable")).columnTexts();
            }
            ContentBuilder::writePictures(root.filePath(QStringLiteral("Image")), true, &pictures);
        } catch (const DbError &) {
        }
        // The program's own pictures (fallback form, splash, background,
        // explanations); the cache clearing removes some of them.
        SystemPictures::writeAll(root.filePath(QStringLiteral("Image")), true);
    }
    return report;
}

bool ensureDataFiles(const QString &runPath)
{
    const DataFilesReport report = prepareDataFiles(runPath);
    if (!report.damaged.isEmpty())
        throw DbError(report.damaged);
    return report.created;
}

QStringList splitStatements(const QString &sql)
{
    enum class State { Normal, Quoted, LineComment, BlockComment };
    QStringList out;
    QString current;
    bool hasContent = false; // anything but blanks and comments since the last end
    State state = State::Normal;
    QChar closing;
    const qsizetype n = sql.size();

    auto finish = [&]() {
        if (hasContent)
            out << current.trimmed();
        current.clear();
        hasContent = false;
    };

    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        switch (state) {
        case State::Normal:
            if (c == u'-' && next == u'-') {
                state = State::LineComment;
                current += u' ';
                ++i;
            } else if (c == u'/' && next == u'*') {
                state = State::BlockComment;
                current += u' ';
                ++i;
            } else if (c == u';') {
                if (!hasContent) {
                    current.clear();
                    break;
                }
                // Inside a trigger body the ';' ends an inner statement only;
                // the engine's own test knows where the whole one ends.
                const QByteArray probe = (current + u';').toUtf8();
                if (sqlite3_complete(probe.constData()))
                    finish();
                else
                    current += c;
            } else {
                if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
                    state = State::Quoted;
                    closing = c == u'[' ? QChar(u']') : c;
                }
                if (!c.isSpace())
                    hasContent = true;
                current += c;
            }
            break;
        case State::Quoted:
            // A doubled quote closes and at once reopens: the text stays whole.
            current += c;
            if (c == closing)
                state = State::Normal;
            break;
        case State::LineComment:
            if (c == u'\n') {
                state = State::Normal;
                current += c;
            }
            break;
        case State::BlockComment:
            if (c == u'*' && next == u'/') {
                state = State::Normal;
                ++i;
            }
            break;
        }
    }
    finish();
    return out;
}

void runScript(DbConnection &conn, const QString &sql)
{
    for (const QString &statement : splitStatements(sql)) {
        try {
            conn.exec(statement);
        } catch (const DbError &e) {
            throw DbError(e.message() + QStringLiteral(" [in: ") + statement.left(200) + u']');
        }
    }
}

} // namespace DataBuilder
