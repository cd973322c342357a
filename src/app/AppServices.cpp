#include "app/AppServices.h"

#include "base/PrinterChoice.h"

#include "base/Version.h"
#include "db/Database.h"
#include "refdata/DAOPerson.h"
#include "refdata/DMServices.h"
#include "templates/CheckTypeCatalog.h"
#include "templates/TemplateRepository.h"

#include <QStringList>

AppServices::AppServices(const QString &runPath)
    : m_runPath(runPath), m_db(std::make_unique<DbConnection>())
{
}

AppServices::~AppServices() = default;

QString AppServices::versionText(int mode)
{
    const QStringList parts{QString::number(SLIP_VERSION_MAJOR), QString::number(SLIP_VERSION_MINOR),
                            QString::number(SLIP_VERSION_PATCH), QString::number(SLIP_VERSION_TWEAK)};
    return parts.mid(0, qBound(2, mode, 4)).join(u'.');
}

DbConnection &AppServices::db()
{
    if (m_db->connectionString().isEmpty()) {
        m_db->ensureConnectionString(mainConnectionString(m_runPath));
        // On an office's server, template changes made at other desks reach
        // this program's windows.
        TemplateChanges::instance().listenTo(m_db->connectionString());
    }
    return *m_db;
}

QString AppServices::connectionString() const { return mainConnectionString(m_runPath); }

ConfigStore &AppServices::config()
{
    if (!m_config)
        m_config = std::make_unique<ConfigStore>(db(), m_runPath);
    return *m_config;
}

CheckTypeCatalog &AppServices::catalog()
{
    if (!m_catalog)
        m_catalog = std::make_unique<CheckTypeCatalog>(db());
    return *m_catalog;
}

DictServices &AppServices::dict()
{
    if (!m_dict)
        m_dict = std::make_unique<DictServices>(db());
    return *m_dict;
}

DAOPerson &AppServices::persons()
{
    if (!m_persons)
        m_persons = std::make_unique<DAOPerson>(db());
    return *m_persons;
}

void AppServices::reloadDefaultDrawer()
{
    m_defaultDrawer = persons().loadDefaultDrawer();
}

void AppServices::applyFlags(const SysParams &p)
{
    popPrinterSetup = p.popPrinterSetup;
    useDefaultDrawer = p.useDefaultDrawer;
    loginRequired = p.needLogin;
}

SysParams AppServices::LoadSysParam()
{
    const SysParams p = config().LoadSysParam();
    applyFlags(p);
    return p;
}

SysParams AppServices::toggleOption(const QString &key, bool currentlyTicked)
{
    const SysParams p = config().toggleOption(key, currentlyTicked);
    applyFlags(p);
    return p;
}

QString AppServices::currentPrinterName() const
{
    return PrinterChoice::currentPrinter();
}
