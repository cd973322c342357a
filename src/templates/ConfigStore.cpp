/*
 * Keeps the program's settings in five stores: configtable rows for the system options, DMTable
 * rows per template, the user INI, the debug INI, and a cached check INI per template under
 * Temp/CheckIni. The check INI is a copy of a template's CKControl layout and "cfg" settings.
 * OpenCheckInif rebuilds it through buildCheckIniFile when CKTypeTable records no IniFile for the
 * template or the file fails checkIniComplete. The constructor's watch on TemplateChanges deletes
 * the cached file of any changed template, so the next opening rebuilds it. The store owns the
 * user and debug INI objects, opens each on first use, and flushes it on reopen and in the
 * destructor.
 */
#include "templates/ConfigStore.h"

#include "templates/CheckTypeCatalog.h"
#include "templates/TemplateRepository.h"

#include <QFile>

#include "base/IniFile.h"
#include "db/Database.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kCheckConfig = QStringLiteral("CheckConfig");
} // namespace

ConfigStore::ConfigStore(DbConnection &db, const QString &runPath) : m_db(db), m_runPath(runPath)
{
    // A template that changed has a stale layout cache: the next opening
    // builds it afresh from the tables.
    m_templateWatch = QObject::connect(&TemplateChanges::instance(), &TemplateChanges::changed, [this](int id) {
        // Ids of zero or below name no template. Removing a file that is not there does nothing,
        // so a template without a cache is unaffected.
        if (id > 0)
            QFile::remove(checkIniPath(id));
    });
}

ConfigStore::~ConfigStore()
{
    // Disconnect first: the lambda captures this, and a change signalled after the store is gone
    // would otherwise call checkIniPath on a destroyed object.
    QObject::disconnect(m_templateWatch);
    // The main window releases the store on close: keep what was written.
    if (m_userIni && m_userIni->isModified())
        m_userIni->updateFile();
    if (m_debugIni && m_debugIni->isModified())
        m_debugIni->updateFile();
}

// ---------------------------------------------------------------- configtable

QString ConfigStore::getConfigByname(const QString &name)
{
    // Any DbError answers "", which isOptionOn reads as off, so an unreadable option behaves as an
    // unticked one.
    try {
        // The trimmed name loses the column's NOCASE collation: ask for it again,
        // so that a row the writer updates (cname=:pname) is also the row read.
        return m_db.scalarText(
            QStringLiteral("Select cvalue From configtable Where ltrim(rtrim(cname))=:pname COLLATE NOCASE"),
            {{QStringLiteral("pname"), name}});
    } catch (const DbError &) {
        return {};
    }
}

void ConfigStore::setConfigByname(const QString &name, const QString &value)
{
    // Both statements share the same bound values. The update runs first so an existing row keeps
    // its place; a DbError from either statement reaches the caller.
    const SqlParams params{{QStringLiteral("pvalue"), value}, {QStringLiteral("pname"), name}};
    const int changed =
        m_db.exec(QStringLiteral("update configtable set cvalue=:pvalue Where cname=:pname"), params);
    // No row has exactly this name, so one is added. A second call with the same name then finds
    // it and updates it.
    if (changed == 0)
        m_db.exec(QStringLiteral("insert into configtable (cvalue,cname) values(:pvalue,:pname)"), params);
}

bool ConfigStore::isOptionOn(const QString &value)
{
    // Only these two exact spellings count as on. "Yes", "true" or " 1" read as off, and
    // toggleOption writes "yes" or "no".
    return value == QLatin1String("1") || value == QLatin1String("yes");
}

// Each option is a separate query through configOption, so one failed read turns only that option
// off.
SysParams ConfigStore::LoadSysParam()
{
    SysParams p;
    p.needLogin = configOption(SysOption::NeedLogin);
    p.popPrinterSetup = configOption(SysOption::PopPrinterSetup);
    p.useDefaultDrawer = configOption(SysOption::UseDefaultDrawer);
    p.systemBackground = configOption(SysOption::SystemBackground);
    return p;
}

SysParams ConfigStore::toggleOption(const QString &key, bool currentlyTicked)
{
    // A ticked item is being unticked, so it stores "no". Re-reading all four options gives the
    // values as stored rather than as requested.
    setConfigByname(key, currentlyTicked ? QStringLiteral("no") : QStringLiteral("yes"));
    return LoadSysParam();
}

// ---------------------------------------------------------------- DMTable

QString ConfigStore::getDMValueByName(const QString &name, int templateId)
{
    // DMName is upper-cased in the query and the name upper-cased here, so "cfgX" finds a row
    // stored as "CFGX".
    try {
        return m_db.scalarText(
            QStringLiteral("Select DMValue From DMTable Where CheckTypeID=:pCheckTypeId and ucase(DMName)=:pname"),
            {{QStringLiteral("pCheckTypeId"), templateId}, {QStringLiteral("pname"), name.toUpper()}});
    } catch (const DbError &) {
        return {};
    }
}

bool ConfigStore::setCheckConfigByName(int templateId, const QString &name, const QString &value)
{
    // lastError keeps the message of the last failure; a later success does not clear it.
    try {
        // The first row of that name (any letter case) holds the setting.
        TemplateRepository(m_db).setConfig(templateId, name, value);
        return true;
    } catch (const DbError &e) {
        m_lastError = name + QStringLiteral("设置模板参数错误:") + e.message();
        return false;
    }
}

// ---------------------------------------------------------------- check INI

namespace {

// These counts are written by buildCheckIniFile into section "view" and checked by
// checkIniComplete.
const QString kLayoutRows = QStringLiteral("LayoutRows");
const QString kSettingRows = QStringLiteral("SettingRows");
// Every layout row writes one key into each of these six sections, so a whole file has the same
// key count in all of them.
const char *const kLayoutSections[] = {"viewx", "viewy", "viewh", "vieww", "viewv", "viewdv"};

// Items with a layout (one key each in every layout section).
int layoutItemCount(const IniFile &ini) { return int(ini.keys(QStringLiteral("viewx")).size()); }

} // namespace

// A file is whole only when the path is a regular file, ConfigItems exists, LayoutRows parses as
// an integer and equals the key count of each layout section, and the CheckConfig keys number at
// least SettingRows. For example, LayoutRows=12 with 11 keys in viewdv fails, and so does a value
// that does not parse.
bool ConfigStore::checkIniComplete(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    const IniFile ini(path);
    if (!ini.valueExists(QStringLiteral("view"), QStringLiteral("ConfigItems")))
        return false;
    bool ok = false;
    const int layoutRows = ini.readString(QStringLiteral("view"), kLayoutRows).toInt(&ok);
    if (!ok)
        return false;
    for (const char *section : kLayoutSections)
        if (ini.keys(QLatin1String(section)).size() != layoutRows)
            return false;
    const int settingRows = ini.readString(QStringLiteral("view"), kSettingRows).toInt(&ok);
    return ok && ini.keys(kCheckConfig).size() >= settingRows;
}

QString ConfigStore::checkIniPath(int templateId) const
{
    // runPath must end with '/', or the path runs the folder name into "Temp".
    return m_runPath + QStringLiteral("Temp/CheckIni/") + QString::number(templateId) + QStringLiteral(".ini");
}

void ConfigStore::ensureCheckIniFolder() const
{
    // QDir::mkdir makes one level at a time, so Temp comes before Temp/CheckIni. A folder that
    // already exists makes the call fail harmlessly.
    QDir run(m_runPath);
    run.mkdir(QStringLiteral("Temp"));
    run.mkdir(QStringLiteral("Temp/CheckIni"));
}

QString ConfigStore::templateKindName(int templateId)
{
    // A fresh catalogue on each call reads the template's kind from the database, so a renamed
    // kind is seen at once.
    return CheckTypeCatalog(m_db).loadCheckTypeFirstNameByID(templateId);
}

QStringList ConfigStore::itemNamesOfKind(const QString &kindName)
{
    // DbError is not caught here and reaches the caller; buildCheckIniFile catches it.
    const DbQuery q = m_db.query(QStringLiteral("select CtlName from NameDict where CheckTypeName=:Name"),
                                 {{QStringLiteral("Name"), kindName}});
    QStringList names;
    for (int r = 0; r < q.recordCount(); ++r)
        names << q.text(r, 0);
    return names;
}

// Rewrites the check INI from the tables. Any DbError, or an INI write that fails, leaves the
// earlier file and the CKTypeTable record untouched.
void ConfigStore::buildCheckIniFile(int templateId)
{
    ensureCheckIniFolder();
    try {
        IniFile ini(checkIniPath(templateId));
        // Clearing every section first stops items deleted from CKControl or DMTable from
        // lingering in the rebuilt file.
        for (const char *s : {"view", "viewx", "viewy", "viewh", "vieww", "viewv", "viewdv", "CheckConfig"})
            ini.eraseSection(QLatin1String(s));

        QString items;
        for (const QString &name : itemNamesOfKind(templateKindName(templateId)))
            items += name + u',';
        ini.writeString(QStringLiteral("view"), QStringLiteral("ConfigItems"), items);

        const SqlParams id{{QStringLiteral("id"), templateId}};
        const DbQuery layout = m_db.query(
            QStringLiteral("select ucase(CtlName) as CtlName,SrcX,SrcY,SrcH,SrcW,NeedShow,InitValue "
                           "from CKControl where CheckTypeId=:id"),
            id);
        for (int r = 0; r < layout.recordCount(); ++r) {
            // CtlName comes upper-cased from the query, so layout keys never differ by letter case
            // from one build to the next.
            const QString code = layout.text(r, 0);
            ini.writeString(QStringLiteral("viewx"), code + QStringLiteral(".x"), layout.text(r, 1));
            ini.writeString(QStringLiteral("viewy"), code + QStringLiteral(".y"), layout.text(r, 2));
            ini.writeString(QStringLiteral("viewh"), code + QStringLiteral(".h"), layout.text(r, 3));
            ini.writeString(QStringLiteral("vieww"), code + QStringLiteral(".w"), layout.text(r, 4));
            ini.writeString(QStringLiteral("viewv"), code + QStringLiteral(".v"), layout.text(r, 5));
            ini.writeString(QStringLiteral("viewdv"), code + QStringLiteral(".dv"), layout.text(r, 6));
        }

        const DbQuery cfg = m_db.query(
            QStringLiteral("select DMName,DMValue from DMTable where CheckTypeId=:id and DMName like 'cfg%'"), id);
        // Only DMTable rows whose name starts with "cfg" are copied, into section CheckConfig, one
        // key per DMName.
        for (int r = 0; r < cfg.recordCount(); ++r)
            ini.writeString(kCheckConfig, cfg.text(r, 0), cfg.text(r, 1));
        // How much a complete file holds: a damaged one is told by the counts.
        ini.writeInteger(QStringLiteral("view"), kLayoutRows, layoutItemCount(ini));
        // Both counts are taken from the keys now in the file, not from the query rows. Two
        // CKControl rows with the same name collapse into one key, and the count still matches
        // what checkIniComplete finds.
        ini.writeInteger(QStringLiteral("view"), kSettingRows, int(ini.keys(kCheckConfig).size()));

        // A failed build leaves the previous file as it was.
        if (!ini.updateFile())
            return;
        // The file name is recorded only after the file was written, so OpenCheckInif finds a
        // record only for a file that was once complete.
        TemplateRepository(m_db).setIniFile(templateId, QString::number(templateId) + QStringLiteral(".ini"));
    } catch (const DbError &) {
    }
}

std::unique_ptr<IniFile> ConfigStore::OpenCheckInif(int templateId)
{
    try {
        // Rows with an empty or null IniFile are filtered out, so the query comes back empty both
        // for a missing template and for one never built.
        const DbQuery recorded = m_db.query(
            QStringLiteral("select IniFile from CKTypeTable where CheckTypeId=:id and IniFile<>'' and "
                           "IniFile is not null"),
            {{QStringLiteral("id"), templateId}});
        // A file deleted by hand, emptied or cut off would otherwise leave
        // every item hidden.
        if (recorded.isEmpty() || !checkIniComplete(checkIniPath(templateId)))
            buildCheckIniFile(templateId);
        // Creates the folder even when no build ran, so the returned object can write its file
        // later.
        ensureCheckIniFolder();
        return std::make_unique<IniFile>(checkIniPath(templateId));
    } catch (const DbError &) {
        return nullptr;
    }
}

QString ConfigStore::getInifCheckConfigByName(const IniFile *ini, const QString &name)
{
    // A null INI, such as a failed OpenCheckInif, reads as "".
    return ini ? ini->readString(kCheckConfig, name, QString()) : QString();
}

// ---------------------------------------------------------------- user INI

IniFile &ConfigStore::OpenUserIniFile()
{
    // Flushes pending writes of the object about to be replaced; otherwise they would be lost with
    // it.
    if (m_userIni)
        m_userIni->updateFile();
    m_userIni = std::make_unique<IniFile>(m_runPath + QStringLiteral("Config.ini"));
    return *m_userIni;
}

IniFile &ConfigStore::userIni()
{
    // Opens Config.ini on first use and then reuses the same object, so unflushed writes stay
    // visible to later reads.
    return m_userIni ? *m_userIni : OpenUserIniFile();
}

void ConfigStore::setINIConfigByname(const QString &name, const QString &value)
{
    IniFile &ini = userIni();
    ini.writeString(QStringLiteral("Config"), name, value);
    // Written to disk at once rather than waiting for the destructor.
    ini.updateFile();
}

QString ConfigStore::getINIConfigByname(const QString &name)
{
    return userIni().readString(QStringLiteral("Config"), name, QString());
}

// ---------------------------------------------------------------- debug INI

IniFile &ConfigStore::OpenDebugInif()
{
    if (m_debugIni)
        m_debugIni->updateFile();
    m_debugIni = std::make_unique<IniFile>(m_runPath + QStringLiteral("Debug.ini"));
    return *m_debugIni;
}

void ConfigStore::DebugOut(const QString &key, const QString &value)
{
    // Opens Debug.ini on the first line written and keeps it open for the rest.
    IniFile &ini = m_debugIni ? *m_debugIni : OpenDebugInif();
    ini.writeString(QStringLiteral("debug"), key, value);
    // Diagnostic lines are most useful when the program dies right after them.
    ini.updateFile();
}

void ConfigStore::DebugOutN(const QString &name, const QString &value)
{
    // The counter starts at zero for each store, so two calls DebugOutN("load", ...) write the
    // keys load-1 and load-2 instead of overwriting one key.
    ++m_debugCounter;
    DebugOut(name + u'-' + QString::number(m_debugCounter), value);
}
