#include "templates/Up2NewVersion.h"

#include "kinds/BillKind.h"

#include "db/DBTable.h"
#include "templates/DataBuilder.h"
#include "db/Database.h"
#include "db/DataFolderLock.h"
#include "base/FailureCause.h"

#include <QDateTime>
#include <QDir>
#include <optional>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace Up2NewVersion {

namespace {

const QString kString = QStringLiteral("String");
const QString kLong = QStringLiteral("long");

QList<ColumnSpec> feeColumns(const QString &table)
{
    QList<ColumnSpec> out{{table, QStringLiteral("体积"), kString, QStringLiteral("50")},
                          {table, QStringLiteral("代收金额"), kString, QStringLiteral("30")}};
    for (const char *name : {"手续费", "保价金额", "保价费", "运费", "加急费", "包装费", "送货费", "其他费", "金额大写1",
                             "自定义3", "自定义4", "自定义5"})
        out << ColumnSpec{table, QString::fromUtf8(name), kString, QStringLiteral("50")};
    return out;
}

bool sameFileName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Pictures that belong to the program itself and are drawn by this build:
// never taken over from an older installation.
bool isProgramPicture(const QString &fileName)
{
    return fileName.toUpper().startsWith(QLatin1String("SYS_"))
           || sameFileName(fileName, QStringLiteral("dhd_default.jpg"));
}

const QStringList kPictureFilters{QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.bmp"),
                                  QStringLiteral("*.png"), QStringLiteral("*.gif")};

QString dbFile(const QString &runPath) { return runPath + QStringLiteral("Data/EPData.ini"); }

void removeSqliteFiles(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// Replaces the target in one step (QFile::rename refuses an existing one).
bool replaceFile(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                            error);
    return !error;
}

// A consistent copy of a database file, made by the engine (it takes a
// write-ahead log beside the source into account) without writing to the
// source. The copy is checked before it is kept.
void copyDatabase(const QString &source, const QString &target)
{
    if (isPreviousFormat(source))
        throw DbError(previousFormatMessage(source));
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    auto fail = [&](const QString &what) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        removeSqliteFiles(target);
        throw DbError(what + msg + QStringLiteral(" (") + source + u')');
    };
    if (rc != SQLITE_OK)
        fail(QString());
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &stmt, nullptr) != SQLITE_OK)
        fail(QString());
    const QByteArray targetName = QFile::encodeName(target);
    sqlite3_bind_text(stmt, 1, targetName.constData(), int(targetName.size()), SQLITE_TRANSIENT);
    rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        fail(QString());
    sqlite3_close(db);

    DbConnection copy(fileConnectionString(target));
    const QString check = copy.scalarText(QStringLiteral("PRAGMA quick_check"));
    copy.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    copy.close();
    if (check.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0) {
        removeSqliteFiles(target);
        throw DbError(QStringLiteral("数据文件已损坏：") + check + QStringLiteral(" (") + source + u')');
    }
}

const QString kManifest = QStringLiteral("takeover.txt");
const QString kRunningMark = QStringLiteral("takeover-running.txt");

} // namespace

// ---------------------------------------------------------------- tables of the upgrade

const QList<ColumnSpec> &databaseColumns()
{
    static const QList<ColumnSpec> columns = [] {
        const QString ctl = QStringLiteral("CKControl");
        QList<ColumnSpec> c;
        for (const char *name : {"ctlLH", "ctlH", "ctlW", "NeedShow", "NeedPrint", "SrcX", "SrcY", "SrcW", "SrcH"})
            c << ColumnSpec{ctl, QString::fromLatin1(name), kLong, QString()};
        c << ColumnSpec{ctl, QStringLiteral("CtlType"), kString, QStringLiteral("30")}
          << ColumnSpec{ctl, QStringLiteral("InitValue"), kString, QStringLiteral("80")}
          << ColumnSpec{QStringLiteral("NameDict"), QStringLiteral("CtlData"), kString, QStringLiteral("100")}
          << ColumnSpec{QStringLiteral("NameDict"), QStringLiteral("CtlType"), kString, QStringLiteral("20")}
          << ColumnSpec{QStringLiteral("CKTypeTable"), QStringLiteral("IsCommon"), kString, QStringLiteral("10")}
          << ColumnSpec{QStringLiteral("CKTypeTable"), QStringLiteral("PWidth"), kLong, QString()}
          << ColumnSpec{QStringLiteral("CKTypeTable"), QStringLiteral("PHeight"), kLong, QString()};
        c << feeColumns(QStringLiteral("ReceiverList"));
        c << feeColumns(QStringLiteral("DataKDDTable"));
        c << ColumnSpec{QStringLiteral("DataKDDTable"), QStringLiteral("自定义1"), kString, QStringLiteral("50")}
          << ColumnSpec{QStringLiteral("DataKDDTable"), QStringLiteral("自定义2"), kString, QStringLiteral("50")};
        // Run-time additions of later releases, made here too so that an
        // upgraded file has every column of a new one.
        c << ColumnSpec{QStringLiteral("CKTypeTable"), QStringLiteral("IniFile"), kString, QStringLiteral("50")};
        c << startColumns();
        return c;
    }();
    return columns;
}

const QList<ColumnSpec> &startColumns()
{
    const QString ctl = QStringLiteral("CKControl");
    static const QList<ColumnSpec> columns = {
        {ctl, QStringLiteral("BarSource"), kString, QStringLiteral("30")},
        {ctl, QStringLiteral("BarText"), kString, QStringLiteral("200")},
        {ctl, QStringLiteral("BarQuiet"), kLong, QString()},
        {ctl, QStringLiteral("BarHRT"), kLong, QString()},
        {QStringLiteral("ReceiverList"), QStringLiteral("快递单号"), kString, QStringLiteral("50")},
        {QStringLiteral("DataCDHPTable"), QStringLiteral("到期日期"), QStringLiteral("datetime"), QString()},
        {QStringLiteral("DataJWHTable"), QStringLiteral("居民类型"), kString, QStringLiteral("20")},
        {QStringLiteral("DataJWHTable"), QStringLiteral("日期格式"), kString, QStringLiteral("30")},
        {QStringLiteral("DataDHDTable"), QStringLiteral("支付密码"), kString, QStringLiteral("40")},
        {QStringLiteral("DataDEFTable"), QStringLiteral("支付密码"), kString, QStringLiteral("40")},
    };
    return columns;
}

QStringList addMissingStartColumns(DbConnection &db)
{
    QStringList problems;
    QHash<QString, QStringList> have;
    for (const ColumnSpec &c : startColumns()) {
        if (!have.contains(c.table)) {
            if (!db.tableExists(c.table))
                continue; // a table made on demand gets every column then
            have.insert(c.table, db.columnNames(c.table));
        }
        if (have.value(c.table).contains(c.column, Qt::CaseInsensitive))
            continue;
        QString error;
        if (!TDBTable::addColumn(c.table, c.column, db, c.length, c.type, &error))
            problems << c.table + u'.' + c.column + QStringLiteral("：") + error;
    }
    return problems;
}

const QList<ColumnSpec> &packageColumns()
{
    static const QList<ColumnSpec> columns = [] {
        const QString ctl = QStringLiteral("_CKControl");
        QList<ColumnSpec> c;
        for (const char *name : {"SrcX", "SrcY", "SrcH", "SrcW", "NeedShow", "NeedPrint", "CtlLH"})
            c << ColumnSpec{ctl, QString::fromLatin1(name), kLong, QString()};
        c << ColumnSpec{ctl, QStringLiteral("CtlType"), kString, QStringLiteral("30")}
          << ColumnSpec{ctl, QStringLiteral("InitValue"), kString, QStringLiteral("60")}
          << ColumnSpec{ctl, QStringLiteral("BarSource"), kString, QStringLiteral("30")}
          << ColumnSpec{ctl, QStringLiteral("BarText"), kString, QStringLiteral("200")}
          << ColumnSpec{ctl, QStringLiteral("BarQuiet"), kLong, QString()}
          << ColumnSpec{ctl, QStringLiteral("BarHRT"), kLong, QString()}
          << ColumnSpec{QStringLiteral("_CKTypeTable"), QStringLiteral("PWidth"), kLong, QString()}
          << ColumnSpec{QStringLiteral("_CKTypeTable"), QStringLiteral("PHeight"), kLong, QString()};
        return c;
    }();
    return columns;
}

const QList<ItemSpec> &waybillItems()
{
    static const QList<ItemSpec> items = [] {
        QList<ItemSpec> i{
            {QStringLiteral("体积"), QStringLiteral("zdTiJi"), 357},
            {QStringLiteral("代收金额"), QStringLiteral("zdDaisJE"), 357},
            {QStringLiteral("手续费"), QStringLiteral("zdShouxuFee"), 358},
            {QStringLiteral("保价金额"), QStringLiteral("zdBJJE"), 359},
            {QStringLiteral("保价费"), QStringLiteral("zdBJFee"), 360},
            {QStringLiteral("运费"), QStringLiteral("zdYunFee"), 361},
            {QStringLiteral("寄方编码"), QStringLiteral("zdJFKHBM"), 29},
            {QStringLiteral("加急费"), QStringLiteral("zdJiaJiFee"), 362},
            {QStringLiteral("包装费"), QStringLiteral("zdBaoZFee"), 363},
            {QStringLiteral("送货费"), QStringLiteral("zdSongHFee"), 364},
            {QStringLiteral("其他费"), QStringLiteral("zdQiTaFee"), 365},
            {QStringLiteral("金额大写1"), QStringLiteral("zdJEDX1"), 366},
        };
        for (int n = 0; n <= 12; ++n)
            i << ItemSpec{QStringLiteral("勾选%1").arg(n), QStringLiteral("DEFCHECK%1").arg(n), 409 + n};
        for (int n = 3; n <= 5; ++n)
            i << ItemSpec{QStringLiteral("自定义%1").arg(n), QStringLiteral("zdDef%1").arg(n), 467 + n};
        // The barcodes of electronic waybills, after every printed text.
        i << ItemSpec{QStringLiteral("单号条码"), QStringLiteral("zdTiaoMa"), 760, QStringLiteral("BARCODE")}
          << ItemSpec{QStringLiteral("单号二维码"), QStringLiteral("zdErWeiMa"), 770, QStringLiteral("QRCODE")};
        return i;
    }();
    return items;
}

QString firstNameOf(const QString &typeName)
{
    int cut = typeName.indexOf(QStringLiteral("（"));
    if (cut < 0)
        cut = typeName.indexOf(QLatin1Char('('));
    return cut < 0 ? QString() : typeName.left(cut);
}

int fillTypeFirstNames(DbConnection &db)
{
    const QString table = QStringLiteral("CKTypeTable");
    const QString column = QStringLiteral("TypeFirstName");
    int changed = 0;
    if (!TDBTable::columnExists(table, column, db)) {
        QString error;
        if (!TDBTable::addColumn(table, column, db, QStringLiteral("50"), kString, &error))
            throw DbError(error);
        ++changed;
    }
    DbTransaction tx(db);
    const DbQuery q = db.query(QStringLiteral("select rowid, TypeName from CKTypeTable "
                                              "where TypeFirstName is null or TypeFirstName=''"));
    for (int r = 0; r < q.recordCount(); ++r) {
        const QString first = firstNameOf(q.text(r, 1));
        if (first.isEmpty())
            continue;
        changed += db.exec(QStringLiteral("update CKTypeTable set TypeFirstName=:first where rowid=:row"),
                           {{QStringLiteral("first"), first}, {QStringLiteral("row"), q.rows().at(r).at(0)}});
    }
    tx.commit();
    return changed;
}

QString currentVersion() { return DataBuilder::programVersionText(); }

QString storedVersion(DbConnection &db)
{
    try {
        return db.scalarText(QStringLiteral("select cvalue from configtable where ltrim(rtrim(cname))=:name"),
                             {{QStringLiteral("name"), QStringLiteral("version")}});
    } catch (const DbError &) {
        return {};
    }
}

// ---------------------------------------------------------------- the upgrade

Upgrader::Upgrader(DbConnection &db, const QString &blankPackage) : m_db(db), m_blankPackage(blankPackage) {}

void Upgrader::advance(int n, const QString &text)
{
    if (m_progress)
        m_progress(n, text);
}

int Upgrader::addColumns(DbConnection &db, const QList<ColumnSpec> &columns, Report &report)
{
    int added = 0;
    for (const ColumnSpec &c : columns) {
        if (!TDBTable::columnExists(c.table, c.column, db)) {
            QString error;
            if (TDBTable::addColumn(c.table, c.column, db, c.length, c.type, &error))
                ++added;
            else
                report.failures << QStringLiteral("修改表结构(") + c.column + QStringLiteral(")错误,Error=") + error;
        }
        advance(1, QStringLiteral("升级表存储结构...") + c.table);
    }
    return added;
}

int Upgrader::upgradePackage(Report &report)
{
    advance(1, QStringLiteral("升级模板样本结构"));
    if (QFileInfo::exists(m_blankPackage) && isPreviousFormat(m_blankPackage))
        throw DbError(previousFormatMessage(m_blankPackage));
    // Missing or damaged: made anew, of this build's structure already.
    if (DataBuilder::repairBlankPackage(m_blankPackage))
        return 1;
    DbConnection package(fileConnectionString(m_blankPackage));
    int changed = addColumns(package, packageColumns(), report);
    if (!package.tableExists(QStringLiteral("_Config"))) {
        package.exec(QStringLiteral("create table _Config (Id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                    "DMName TEXT COLLATE NOCASE, DMValue TEXT COLLATE NOCASE, CheckTypeId INTEGER)"));
        ++changed;
    }
    const SqlParams version{{QStringLiteral("name"), QStringLiteral("version")},
                            {QStringLiteral("value"), currentVersion()}};
    const int rows = int(package.query(QStringLiteral("select Id from _Config where DMName=:name"),
                                       {version.first()}).recordCount());
    if (rows == 0)
        changed += package.exec(QStringLiteral("insert into _Config (DMName, DMValue, CheckTypeId) "
                                               "values (:name, :value, 0)"), version);
    else
        changed += package.exec(QStringLiteral("update _Config set DMValue=:value "
                                               "where DMName=:name and DMValue is not :value collate binary"),
                                version);
    package.close();
    return changed;
}

int Upgrader::addWaybillItems(Report &report)
{
    int added = 0;
    for (const ItemSpec &item : waybillItems()) {
        const QString code = item.code.toUpper();
        try {
            const SqlParams key{{QStringLiteral("kind"), waybillKind().kindName}, {QStringLiteral("code"), code}};
            if (m_db.query(QStringLiteral("select Id from NameDict where CheckTypeName=:kind and CtlName=:code"), key)
                    .isEmpty())
                added += m_db.exec(QStringLiteral("insert into NameDict (CheckTypeName, CtlName, CtlLabel, PrintItem, "
                                                  "CtlType, ShowOrd) values (:kind, :code, :label, 1, :type, :ord)"),
                                   {key.at(0), key.at(1), {QStringLiteral("label"), item.label},
                                    {QStringLiteral("type"), item.type}, {QStringLiteral("ord"), item.showOrd}});
        } catch (const DbError &e) {
            report.failures << QStringLiteral("升级模型数据失败(") + waybillKind().kindName + u',' + item.code
                                   + QStringLiteral("):") + e.message();
        }
        advance(1, QStringLiteral("升级单据模型..."));
    }
    return added;
}

int Upgrader::normaliseItems()
{
    int changed = 0;
    changed += m_db.exec(QStringLiteral("update NameDict set CtlName=upper(CtlName) "
                                        "where CtlName is not upper(CtlName) collate binary"));
    advance(1, QStringLiteral("编码大小写修正..."));
    // Only items without a type: LABEL, SHAPE, IMAGE and CHECKBOX items keep theirs.
    changed += m_db.exec(QStringLiteral("update NameDict set CtlType='TEXT' "
                                        "where CtlType is null or trim(CtlType)=''"));
    advance(1, QStringLiteral("编码修正，控件类型TEXT..."));
    changed += m_db.exec(QStringLiteral("update NameDict set CtlType='CHECKBOX' "
                                        "where CtlName like 'DEFCHECK%' and CtlType is not 'CHECKBOX' collate binary"));
    advance(1, QStringLiteral("编码修正，控件类型CHECKBOX..."));
    return changed;
}

int Upgrader::markCommonTemplates(Report &report)
{
    const QString table = QStringLiteral("ckTypeTable");
    const QString common = QStringLiteral("是");
    struct Condition {
        QString sql;
        SqlParams params;
    };
    QList<Condition> conditions;
    for (const char *name : {"邮政快递", "申通速递", "圆通速递", "韵达快运", "顺丰速运"})
        conditions << Condition{QStringLiteral("TypeName like :pattern and Visiable=:on"),
                                {{QStringLiteral("pattern"), u'%' + QString::fromUtf8(name) + u'%'},
                                 {QStringLiteral("on"), QStringLiteral("启用")}}};
    conditions << Condition{QStringLiteral("IsDefault=:def"), {{QStringLiteral("def"), QStringLiteral("默认")}}};
    int changed = 0;
    for (const Condition &c : conditions) {
        SqlParams params = c.params;
        params.append({QStringLiteral("common"), common});
        try {
            changed += m_db.exec(QStringLiteral("update ckTypeTable set IsCommon=:common where ") + c.sql
                                     + QStringLiteral(" and IsCommon is not :common"),
                                 params);
        } catch (const DbError &e) {
            report.failures << table + QStringLiteral("表升级数据失败.") + e.message();
        }
        advance(5, table + QStringLiteral("升级数据"));
    }
    return changed;
}

int Upgrader::storeVersion()
{
    const SqlParams params{{QStringLiteral("value"), currentVersion()}, {QStringLiteral("name"), QStringLiteral("version")}};
    if (storedVersion(m_db) == currentVersion())
        return 0;
    if (m_db.exec(QStringLiteral("update configtable set cvalue=:value where cname=:name"), params) == 0)
        m_db.exec(QStringLiteral("insert into configtable (cvalue, cname) values (:value, :name)"), params);
    return 1;
}

Report Upgrader::run(bool force)
{
    Report report;
    try {
        if (isPreviousFormat(m_db.databasePath()))
            throw DbError(previousFormatMessage(m_db.databasePath()));
        if (!force && storedVersion(m_db) == currentVersion()) {
            report.alreadyCurrent = true;
            return report;
        }
        // Columns are added under the feet of every program that has the
        // database open: only with the folder to ourselves.
        std::optional<DataFolderLock::ExclusiveUse> use;
        const QFileInfo dbInfo(m_db.databasePath());
        if (dbInfo.absoluteDir().dirName().compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0) {
            use.emplace(dbInfo.absolutePath() + QStringLiteral("/../"), QStringLiteral("升级"));
            if (!use->ok())
                throw DbError(use->message());
        }
        // The program's database changes in one transaction: an unexpected
        // failure leaves it as it was.
        {
            DbTransaction tx(m_db);
            report.changes += addColumns(m_db, databaseColumns(), report);
            tx.commit();
        }
        report.changes += upgradePackage(report);
        DbTransaction tx(m_db);
        report.changes += fillTypeFirstNames(m_db);
        report.changes += addWaybillItems(report);
        report.changes += normaliseItems();
        const DbQuery templates = m_db.query(QStringLiteral("select CheckTypeID from CKTypeTable"));
        for (int r = 0; r < templates.recordCount(); ++r)
            advance(1, QStringLiteral("升级模板数据.."));
        report.changes += markCommonTemplates(report);
        report.changes += storeVersion();
        tx.commit();
        report.ok = true;
    } catch (const DbError &e) {
        report.error = e.message();
    }
    return report;
}

// ---------------------------------------------------------------- takeover

FolderCheck checkInstallation(const QString &programFile)
{
    FolderCheck c;
    const QString file = programFile.trimmed();
    if (file.isEmpty() || file == QStringLiteral("请选择..")) {
        c.message = QStringLiteral("请先点【浏览】选择早期安装的票据打印软件的主程序文件~");
        return c;
    }
    const QFileInfo info(file);
    if (!info.exists() || !info.isFile()) {
        c.message = QStringLiteral("主程序文件无效~");
        return c;
    }
    c.folder = info.absolutePath() + u'/';
    const QString db = dbFile(c.folder);
    if (!QFileInfo(db).isFile()) {
        c.message = QStringLiteral("主程序数据文件无效，请重新选择符合完整的主程序文件~");
        return c;
    }
    if (isPreviousFormat(db)) {
        c.message = previousFormatMessage(db);
        return c;
    }
    c.ok = true;
    c.message = QStringLiteral("环境OK，可以升级~");
    return c;
}

QString interruptedTakeover(const QString &targetRunPath, QString *sourceRunPath)
{
    const QString backup = latestBackup(targetRunPath);
    if (backup.isEmpty() || !QFileInfo::exists(backup + kRunningMark))
        return {};
    if (sourceRunPath) {
        QFile mark(backup + kRunningMark);
        *sourceRunPath = mark.open(QIODevice::ReadOnly) ? QString::fromUtf8(mark.readAll()) : QString();
    }
    return backup;
}

QString interruptedTakeoverMessage(const QString &targetRunPath)
{
    QString source;
    const QString backup = interruptedTakeover(targetRunPath, &source);
    if (backup.isEmpty())
        return {};
    return QStringLiteral("上次接管老版本数据（来自 %1）没有完成就中断了：数据文件可能已换成老版本的，模板图片可能只复制了一部分。\n"
                          "接管前的数据备份在：%2\n\n"
                          "请打开菜单【帮 助】→【升级到9.28】，用【撤销接管】恢复接管前的数据，或重新接管一次。")
        .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(backup));
}

QString latestBackup(const QString &targetRunPath)
{
    const QDir dir(targetRunPath + QStringLiteral("Data/Backup"));
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QString &name : names)
        if (QFileInfo::exists(dir.filePath(name) + u'/' + kManifest))
            return dir.filePath(name) + u'/';
    return {};
}

bool undoTakeover(const QString &backupFolder, const QString &targetRunPath, DbConnection &target, QString *error)
{
    const DataFolderLock::ExclusiveUse use(targetRunPath, QStringLiteral("还原备份"));
    if (!use.ok()) {
        if (error)
            *error = use.message();
        return false;
    }
    QFile manifest(backupFolder + kManifest);
    if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("备份不完整：") + backupFolder;
        return false;
    }
    const QStringList lines = QString::fromUtf8(manifest.readAll()).split(u'\n', Qt::SkipEmptyParts);
    manifest.close();
    target.close();
    bool ok = true;
    const QString imageDir = targetRunPath + QStringLiteral("Image/");
    for (const QString &line : lines) {
        const QString name = line.mid(2);
        QFile::remove(imageDir + name + QStringLiteral(".takeover")); // of a takeover cut short
        if (line.startsWith(QLatin1String("A ")))
            ok = (QFile::remove(imageDir + name) || !QFileInfo::exists(imageDir + name)) && ok;
        else if (line.startsWith(QLatin1String("R "))) {
            const QString tmp = imageDir + name + QStringLiteral(".undo");
            QFile::remove(tmp);
            ok = QFile::copy(backupFolder + QStringLiteral("Image/") + name, tmp) && replaceFile(tmp, imageDir + name)
                 && ok;
        }
    }
    const QString db = dbFile(targetRunPath);
    const QString tmp = db + QStringLiteral(".undo");
    QFile::remove(tmp);
    if (QFile::copy(backupFolder + QStringLiteral("EPData.ini"), tmp) && replaceFile(tmp, db)) {
        QFile::remove(db + QStringLiteral("-wal"));
        QFile::remove(db + QStringLiteral("-shm"));
    } else {
        QFile::remove(tmp);
        ok = false;
    }
    if (!ok && error)
        *error = QStringLiteral("还原备份失败，请手工从") + QDir::toNativeSeparators(backupFolder) + QStringLiteral("复制回去");
    if (ok) {
        QFile::rename(backupFolder + kManifest, backupFolder + kManifest + QStringLiteral(".undone"));
        QFile::remove(backupFolder + kRunningMark);
    }
    return ok;
}

TakeoverResult takeOver(const QString &sourceRunPath, const QString &targetRunPath, DbConnection &target)
{
    TakeoverResult result;
    const QString source = QDir(sourceRunPath).absolutePath() + u'/';
    const QString here = QDir(targetRunPath).absolutePath() + u'/';
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(here).canonicalFilePath()) {
        result.message = QStringLiteral("所选的就是当前软件的文件夹，无需接管数据~");
        return result;
    }
    // Replacing the file under another program that has it open would lose
    // what that program saves afterwards: only with the folder to ourselves.
    const DataFolderLock::ExclusiveUse use(here, QStringLiteral("接管数据"));
    if (!use.ok()) {
        result.message = use.message();
        return result;
    }
    const QString db = dbFile(here);
    const QString incoming = db + QStringLiteral(".takeover");
    QString backup;
    bool replaced = false;
    try {
        // 1. A checked copy of the older database beside ours.
        removeSqliteFiles(incoming);
        copyDatabase(dbFile(source), incoming);

        // 2. The backup of everything the takeover replaces.
        backup = here + QStringLiteral("Data/Backup/")
                 + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")) + u'/';
        if (!QDir().mkpath(backup + QStringLiteral("Image")))
            throw DbError(QStringLiteral("不能建立备份文件夹：") + backup);
        target.exec(QStringLiteral("VACUUM INTO :file"), {{QStringLiteral("file"), backup + QStringLiteral("EPData.ini")}});
        QStringList manifest;
        const QDir sourceImages(source + QStringLiteral("Image"));
        const QString imageDir = here + QStringLiteral("Image/");
        QDir().mkpath(imageDir);
        QStringList pictures;
        for (const QString &name : sourceImages.entryList(kPictureFilters, QDir::Files)) {
            if (isProgramPicture(name))
                continue;
            pictures << name;
            if (QFileInfo::exists(imageDir + name)) {
                if (!QFile::copy(imageDir + name, backup + QStringLiteral("Image/") + name))
                    throw DbError(QStringLiteral("不能备份图片：") + name);
                manifest << QStringLiteral("R ") + name;
            } else {
                manifest << QStringLiteral("A ") + name;
            }
        }
        {
            QSaveFile m(backup + kManifest);
            if (!m.open(QIODevice::WriteOnly | QIODevice::Text))
                throw DbError(QStringLiteral("不能写备份清单：") + m.errorString());
            m.write((QStringLiteral("# ") + source + u'\n' + manifest.join(u'\n') + u'\n').toUtf8());
            if (!m.commit())
                throw DbError(QStringLiteral("不能写备份清单：") + m.errorString());
        }

        // 3. Replace: the database in one rename, then the pictures. A mark
        // beside the backup says a takeover is under way until it is done, so
        // that one killed half-way is told at the next start.
        {
            QSaveFile mark(backup + kRunningMark);
            if (!mark.open(QIODevice::WriteOnly) || mark.write(source.toUtf8()) < 0 || !mark.commit())
                throw DbError(FailureCause::withCause(FailureCause::probeWrite(backup),
                                                      QStringLiteral("不能写备份清单：") + mark.errorString()));
        }
        target.close();
        replaced = true;
        if (!replaceFile(incoming, db))
            throw DbError(QStringLiteral("不能替换数据文件：") + db);
        QFile::remove(db + QStringLiteral("-wal"));
        QFile::remove(db + QStringLiteral("-shm"));
        for (const QString &name : std::as_const(pictures)) {
            const QString tmp = imageDir + name + QStringLiteral(".takeover");
            QFile::remove(tmp);
            if (!QFile::copy(sourceImages.filePath(name), tmp) || !replaceFile(tmp, imageDir + name)) {
                QFile::remove(tmp);
                throw DbError(QStringLiteral("不能复制图片：") + name);
            }
            ++result.pictures;
        }
        QFile::remove(backup + kRunningMark);
        result.ok = true;
        result.backupFolder = backup;
        return result;
    } catch (const DbError &e) {
        removeSqliteFiles(incoming);
        result.message = e.message();
        if (replaced) {
            QString undoError;
            if (!undoTakeover(backup, here, target, &undoError))
                result.message += u'\n' + undoError;
        }
        return result;
    }
}

} // namespace Up2NewVersion
