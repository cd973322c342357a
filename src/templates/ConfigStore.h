#pragma once

// The settings services: system settings (configtable), per-template settings
// (DMTable rows "cfg..."), the user INI "Config.ini", the per-template check
// INI cache under Temp/CheckIni/, and "Debug.ini".

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class DbConnection;
class IniFile;

// Keys of the four system options in configtable.
namespace SysOption {
inline const QString NeedLogin = QStringLiteral("进入系统需验证");
inline const QString PopPrinterSetup = QStringLiteral("打印前弹出打印机设置");
inline const QString UseDefaultDrawer = QStringLiteral("启用默认出票人");
inline const QString SystemBackground = QStringLiteral("启用系统背景");
} // namespace SysOption

struct SysParams {
    bool needLogin = false;         // "进入系统需验证"
    bool popPrinterSetup = false;   // "打印前弹出打印机设置"
    bool useDefaultDrawer = false;  // "启用默认出票人"
    bool systemBackground = false;  // "启用系统背景"
};

class ConfigStore {
public:
    // runPath ends with '/'.
    ConfigStore(DbConnection &db, const QString &runPath);
    ~ConfigStore(); // flushes the user INI and the debug INI

    // configtable
    QString getConfigByname(const QString &name);                  // "" on any error
    void setConfigByname(const QString &name, const QString &value); // raises DbError
    static bool isOptionOn(const QString &value);                  // "1" or "yes" exactly
    bool configOption(const QString &name) { return isOptionOn(getConfigByname(name)); }
    SysParams LoadSysParam();
    // An option item of the menu was clicked: the store writes "no" when the
    // item is ticked, else "yes", and answers the options as they now are.
    // Raises DbError when the value cannot be written.
    SysParams toggleOption(const QString &key, bool currentlyTicked);

    // DMTable per-template settings
    QString getDMValueByName(const QString &name, int templateId); // "" on any error
    // False on a database error, with name + "设置模板参数错误:" + error in
    // lastError() for the window to show.
    bool setCheckConfigByName(int templateId, const QString &name, const QString &value);
    QString lastError() const { return m_lastError; }

    // Check INI
    QString checkIniPath(int templateId) const; // <run>/Temp/CheckIni/<id>.ini
    void buildCheckIniFile(int templateId);     // failures end it silently
    // Builds the file first when the template has none recorded, or the file
    // is gone or cannot be read whole (empty, cut off, garbage). Null on
    // failure; the caller owns the object.
    std::unique_ptr<IniFile> OpenCheckInif(int templateId);
    static QString getInifCheckConfigByName(const IniFile *ini, const QString &name);
    // True when the check INI at path is a whole file as buildCheckIniFile
    // writes it: the item list and as many layout and setting entries as it
    // says it holds.
    static bool checkIniComplete(const QString &path);
    // CtlName of every item of a bill kind, in database order (raises DbError).
    QStringList itemNamesOfKind(const QString &kindName);

    // User INI "Config.ini"
    IniFile &OpenUserIniFile(); // flushes the open one, reopens
    IniFile &userIni();         // opens on first use
    void setINIConfigByname(const QString &name, const QString &value); // section "Config", flushed
    QString getINIConfigByname(const QString &name);

    // "Debug.ini"
    IniFile &OpenDebugInif();
    void DebugOut(const QString &key, const QString &value);
    void DebugOutN(const QString &name, const QString &value);

    const QString &runPath() const { return m_runPath; }

private:
    QMetaObject::Connection m_templateWatch;
    QString templateKindName(int templateId);
    void ensureCheckIniFolder() const;

    DbConnection &m_db;
    QString m_runPath;
    std::unique_ptr<IniFile> m_userIni;
    std::unique_ptr<IniFile> m_debugIni;
    int m_debugCounter = 0;
    QString m_lastError;
};
