#pragma once

// The shared state and services of the running program, owned by the frame
// window fm_Main and reached through it. Holds no widgets, so every service is
// usable (and tested) without a screen. Later subsystems add their own small
// service classes here (catalogue, address book, dictionaries, ...).

#include "templates/ConfigStore.h"
#include "app/UserAccounts.h"

#include <QString>
#include <memory>

class DbConnection;
class CheckTypeCatalog;
class DictServices;
class DAOPerson;
class TPerson;

class AppServices {
public:
    // runPath: the program folder with a trailing '/'.
    explicit AppServices(const QString &runPath);
    ~AppServices();

    const QString &runPath() const { return m_runPath; }
    // Version of the program: mode 2 "major.minor", 3 adds the release, 4 the build.
    static QString versionText(int mode = 2);

    // The shared connection to Data/EPData.ini (connection string given on first use).
    DbConnection &db();
    QString connectionString() const;
    ConfigStore &config();
    // Template catalogue, dictionaries/currencies/regions and the address book,
    // all on the shared connection.
    CheckTypeCatalog &catalog();
    DictServices &dict();
    DAOPerson &persons();

    // The default drawer (address-book entry of group "默认出票人"), loaded at
    // start when the option is on and again by the address book's command.
    const TPerson *defaultDrawer() const { return m_defaultDrawer.get(); }
    void reloadDefaultDrawer();

    // Reads the four system options and sets the pop-up-printer and
    // default-drawer flags from them; the caller ticks the menu items.
    SysParams LoadSysParam();
    // An option menu item was clicked (see ConfigStore::toggleOption); the
    // flags follow the new state. Raises DbError when it cannot be written.
    SysParams toggleOption(const QString &key, bool currentlyTicked);

    // Shared state read and written by the windows.
    int currentTemplateId = 0;
    bool popPrinterSetup = false;  // pop-up-printer flag
    bool useDefaultDrawer = false; // default-drawer flag
    bool loginRequired = false;    // the option "进入系统需验证"
    QString currentUser;
    // The printer bills go to: the one name the current printer follows.
    QString currentPrinterName() const;
    QString currentRole;

    // Who is acting, for the account rules.
    AccessContext access() const { return {loginRequired, currentUser, currentRole}; }

private:
    void applyFlags(const SysParams &p);

    QString m_runPath;
    std::unique_ptr<DbConnection> m_db;
    std::unique_ptr<ConfigStore> m_config; // declared after m_db: released first
    std::unique_ptr<CheckTypeCatalog> m_catalog;
    std::unique_ptr<DictServices> m_dict;
    std::unique_ptr<DAOPerson> m_persons;
    std::unique_ptr<TPerson> m_defaultDrawer;
};
