/*
 * Exercises the settings layer on the fixture's fresh run folder: system settings in configtable,
 * per-template settings in DMTable, the per-template check INI cache under Temp/CheckIni, the user
 * Config.ini and Debug.ini, and two AppServices helpers. ConfigRun::SetUp creates template 9001
 * with the items ZDA, ZDB and ZDC, so each test only adds layout rows or settings on top of it.
 * Several tests drop or rename tables to reach the failure paths. They then check how each call
 * reports the failure: empty text, a thrown DbError, false with lastError, a prompt, or a null
 * result.
 */
#include "ConfigRun.h"

#include "base/IniFile.h"
#include "base/Prompt.h"

#include <QFile>

namespace {

// Reads a whole file as UTF-8 for exact-content checks. The open result is not checked, so a
// missing file gives empty text and the assertions that follow fail instead.
QString fileText(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

using SystemSettings = ConfigRun;

// Values holding apostrophes are stored and returned unchanged. A second write under a name that
// differs only in letter case updates the existing row instead of adding one.
TEST_F(SystemSettings, ValuesRoundTripAndUpdateInPlace)
{
    ConfigStore &cfg = store();
    EXPECT_EQ(cfg.getConfigByname("DefaultPrinter"), "");
    cfg.setConfigByname("DefaultPrinter", "O'Neil's LQ-630K");
    cfg.setConfigByname("O'Neil", "a'b");
    EXPECT_EQ(cfg.getConfigByname("DefaultPrinter"), "O'Neil's LQ-630K");
    EXPECT_EQ(cfg.getConfigByname("O'Neil"), "a'b");

    // Names match without regard to letter case, for the writer and the reader alike.
    cfg.setConfigByname("defaultprinter", "OKI");
    EXPECT_EQ(cfg.getConfigByname("DefaultPrinter"), "OKI");
    EXPECT_EQ(cfg.getConfigByname("DEFAULTPRINTER"), "OKI");
    // The row keeps the spelling it was first written with; the case-insensitive write replaced
    // only the value, leaving one row.
    EXPECT_EQ(db().scalarText("select count(*) from configtable where cname='DefaultPrinter'"), "1");
}

// The reader finds a name padded with trailing spaces, so it compares trimmed names. The writer's
// exact match misses that row and inserts a second row under the same trimmed name.
TEST_F(SystemSettings, RowWithTrailingSpacesIsReadButNotUpdated)
{
    db().exec("insert into configtable (cname,cvalue) values('version  ','9.28')");
    EXPECT_EQ(store().getConfigByname("version"), "9.28");

    // The writer matches the name exactly and adds a second row.
    store().setConfigByname("version", "9.33");
    EXPECT_EQ(db().scalarText("select count(*) from configtable where trim(cname)='version'"), "2");
    const QString now = store().getConfigByname("version");
    // With two rows sharing a trimmed name, either value is accepted, so which row the reader
    // returns is left open.
    EXPECT_TRUE(now == "9.28" || now == "9.33") << now.toStdString();
}

// With configtable gone, the calls fail in three different ways: the reader answers empty text,
// the writer throws DbError, and LoadSysParam reports needLogin as off.
TEST_F(SystemSettings, DatabaseFailures)
{
    db().exec("drop table configtable");
    EXPECT_EQ(store().getConfigByname("version"), ""); // silent
    EXPECT_THROW(store().setConfigByname("version", "1"), DbError);
    EXPECT_FALSE(store().LoadSysParam().needLogin);
}

// Of the listed values, only "1" and lowercase "yes" count as on; capitalised, space-led, other
// words and empty all count as off. Each value is also stored under SysOption::NeedLogin and read
// back through LoadSysParam, so the static check and the loaded parameter must agree.
TEST_F(SystemSettings, OptionValues)
{
    const std::vector<std::pair<QString, bool>> cases = {
        {"1", true}, {"yes", true}, {"Yes", false}, {"YES", false}, {" yes", false},
        {"no", false}, {"0", false}, {"checked", false}, {"是", false}, {"", false},
    };
    for (const auto &[value, on] : cases) {
        EXPECT_EQ(ConfigStore::isOptionOn(value), on) << value.toStdString();
        store().setConfigByname(SysOption::NeedLogin, value);
        EXPECT_EQ(store().LoadSysParam().needLogin, on) << value.toStdString();
    }
}

// toggleOption takes the menu item's current tick and stores the opposite, so false writes "yes"
// and true writes "no". It returns the reloaded SysParams and updates the matching AppServices
// member. Toggling one option leaves the others alone: popPrinterSetup stays on after the
// UseDefaultDrawer toggle.
TEST_F(SystemSettings, OptionMenuWritesTheOppositeOfTheTick)
{
    const SysParams none = services->LoadSysParam();
    EXPECT_FALSE(none.needLogin || none.popPrinterSetup || none.useDefaultDrawer || none.systemBackground);

    SysParams p = services->toggleOption(SysOption::PopPrinterSetup, false);
    EXPECT_EQ(store().getConfigByname("打印前弹出打印机设置"), "yes");
    EXPECT_TRUE(p.popPrinterSetup);
    EXPECT_TRUE(services->popPrinterSetup);

    p = services->toggleOption(SysOption::UseDefaultDrawer, false);
    EXPECT_TRUE(p.useDefaultDrawer && p.popPrinterSetup);
    EXPECT_TRUE(services->useDefaultDrawer);

    p = services->toggleOption(SysOption::PopPrinterSetup, true);
    EXPECT_EQ(store().getConfigByname("打印前弹出打印机设置"), "no");
    EXPECT_FALSE(p.popPrinterSetup);
    EXPECT_FALSE(services->popPrinterSetup);
    EXPECT_TRUE(p.useDefaultDrawer);

    store().setConfigByname("启用系统背景", "1"); // "1" from older versions also counts
    store().setConfigByname("进入系统需验证", "yes");
    // LoadSysParam reads the options under their stored names, so values written straight through
    // the store show up without any toggle.
    p = services->LoadSysParam();
    EXPECT_TRUE(p.systemBackground && p.needLogin);
}

using TemplateSettings = ConfigRun;

// DMTable keeps one row per template and name, whatever the letter case. Template 9002 (kTemplate
// + 1) gets its own row. Reads for template 0 or for an unknown name return empty text.
TEST_F(TemplateSettings, OneRowPerNameWhateverTheLetterCase)
{
    ConfigStore &cfg = store();
    EXPECT_TRUE(cfg.setCheckConfigByName(kTemplate, "cfgDateChinese", "1"));
    EXPECT_TRUE(cfg.setCheckConfigByName(kTemplate, "CFGDATECHINESE", "O'Neil"));
    EXPECT_TRUE(cfg.setCheckConfigByName(kTemplate + 1, "cfgDateChinese", "0"));

    // Only rows of 9001 are selected, so the 9002 row written above is not counted here.
    const DbQuery rows = db().query("select DMName,DMValue from DMTable where CheckTypeID=:id", {{"id", kTemplate}});
    ASSERT_EQ(rows.recordCount(), 1);
    EXPECT_EQ(rows.text("DMName"), "cfgDateChinese"); // the name as first given
    EXPECT_EQ(rows.text("DMValue"), "O'Neil");

    EXPECT_EQ(cfg.getDMValueByName("CfgDateChinese", kTemplate), "O'Neil");
    EXPECT_EQ(cfg.getDMValueByName("cfgDateChinese", kTemplate + 1), "0");
    EXPECT_EQ(cfg.getDMValueByName("cfgDateChinese", 0), "");
    EXPECT_EQ(cfg.getDMValueByName("O'Neil", kTemplate), "");
}

// With DMTable missing, the reader answers empty and the writer returns false without showing a
// prompt. lastError then holds the setting name, a fixed prefix and the database message, which
// names the table.
TEST_F(TemplateSettings, WriteFailureIsAnsweredWithItsMessage)
{
    ScriptedPrompter prompts;
    PrompterGuard guard(&prompts);
    db().exec("drop table DMTable");
    EXPECT_EQ(store().getDMValueByName("cfgA", kTemplate), "");
    EXPECT_FALSE(store().setCheckConfigByName(kTemplate, "cfgA", "1"));
    EXPECT_TRUE(prompts.shown.isEmpty()); // the window that wrote shows it
    EXPECT_TRUE(store().lastError().startsWith("cfgA设置模板参数错误:")) << store().lastError().toStdString();
    EXPECT_TRUE(store().lastError().contains("DMTable"));
}

using CheckIni = ConfigRun;

// buildCheckIniFile writes <run>/Temp/CheckIni/<id>.ini and records the bare file name in
// CKTypeTable.IniFile. [view] lists the kind's NameDict items with a trailing comma, the view
// sections hold item.x-style layout keys, and [viewdv] holds initial values. [CheckConfig] keeps
// this template's two cfg-prefixed names in their own case but leaves out the dictionary entry and
// the other template's setting.
TEST_F(CheckIni, BuildWritesLayoutItemsAndRememberedOptions)
{
    // The layout row is named zdA in lower case, yet it is written as ZDA, under the spelling of
    // the NameDict item.
    addLayout("zdA", 120, 40, 200, 22, 1, "O'Neil");
    addLayout("ZDB", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), ""); // no screen layout
    store().setCheckConfigByName(kTemplate, "cfgDefaultMoney", "美元");
    store().setCheckConfigByName(kTemplate, "CFGJEDXYuan", "1");
    store().setCheckConfigByName(kTemplate, "用途", "货款"); // a dictionary entry, not a setting
    store().setCheckConfigByName(kTemplate + 1, "cfgOther", "1");

    store().buildCheckIniFile(kTemplate);

    const QString path = store().checkIniPath(kTemplate);
    EXPECT_EQ(path, runPath() + "Temp/CheckIni/9001.ini");
    const QString text = fileText(path);
    EXPECT_TRUE(text.contains("[view]\nConfigItems=ZDA,ZDB,ZDC,\n")) << text.toStdString();
    // An item without a position is written with an empty value rather than left out.
    EXPECT_TRUE(text.contains("[viewx]\nZDA.x=120\nZDB.x=\n"));
    EXPECT_TRUE(text.contains("[viewdv]\nZDA.dv=O'Neil\n"));
    EXPECT_TRUE(text.contains("[CheckConfig]\ncfgDefaultMoney=美元\nCFGJEDXYuan=1\n"));
    EXPECT_FALSE(text.contains("用途"));
    EXPECT_FALSE(text.contains("cfgOther"));

    IniFile ini(path);
    EXPECT_EQ(ini.readInteger("viewy", "zda.y", 0), 40);
    EXPECT_EQ(ini.readInteger("vieww", "ZDA.w", 0), 200);
    EXPECT_EQ(ini.readInteger("viewh", "ZDA.h", 0), 22);
    EXPECT_EQ(ini.readInteger("viewv", "ZDA.v", 0), 1);
    // Missing screen values fall back to the readers' defaults.
    EXPECT_EQ(ini.readInteger("viewx", "ZDB.x", 30), 30);
    EXPECT_EQ(ini.readInteger("viewv", "ZDB.v", 0), 0);
    // getInifCheckConfigByName finds [CheckConfig] keys whatever their letter case, and it answers
    // empty text for a null IniFile.
    EXPECT_EQ(ConfigStore::getInifCheckConfigByName(&ini, "CFGDEFAULTMONEY"), "美元");
    EXPECT_EQ(ConfigStore::getInifCheckConfigByName(nullptr, "cfgDefaultMoney"), "");

    EXPECT_EQ(db().scalarText("select IniFile from CKTypeTable where CheckTypeID=:id", {{"id", kTemplate}}),
              "9001.ini");
}

// OpenCheckInif builds the file when CKTypeTable.IniFile is empty and otherwise reads the file
// already on disk. Each stage sets SrcX to a new value so the read-back shows whether a rebuild
// happened: 10 after the change to 11 means the cache was used, while 12 and 13 mean it was
// rebuilt.
TEST_F(CheckIni, OpenUsesTheCacheAndRebuildsAMissingFile)
{
    addLayout("ZDA", 10, 20, 30, 40, 1, "");
    auto first = store().OpenCheckInif(kTemplate); // no IniFile recorded: built now
    ASSERT_TRUE(first);
    EXPECT_EQ(first->readInteger("viewx", "ZDA.x", 0), 10);

    // The cache stays as it is while the template records its file.
    db().exec("update ckControl set SrcX=11");
    EXPECT_EQ(store().OpenCheckInif(kTemplate)->readInteger("viewx", "ZDA.x", 0), 10);

    // A file deleted by hand is rebuilt rather than leaving every item hidden.
    ASSERT_TRUE(QFile::remove(store().checkIniPath(kTemplate)));
    db().exec("update ckControl set SrcX=12");
    auto rebuilt = store().OpenCheckInif(kTemplate);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->readInteger("viewx", "ZDA.x", 0), 12);
    // NeedShow also comes back as 1, so the rebuilt file holds the full layout and not just the
    // position.
    EXPECT_EQ(rebuilt->readInteger("viewv", "ZDA.v", 0), 1);

    // Clearing the recorded name (cache reset) also rebuilds.
    db().exec("update CKTypeTable set IniFile=''");
    db().exec("update ckControl set SrcX=13");
    EXPECT_EQ(store().OpenCheckInif(kTemplate)->readInteger("viewx", "ZDA.x", 0), 13);
}

// A cache that cannot be read whole (emptied, cut off by a full disk,
// overwritten) is rebuilt like a missing one, never shown as a bill window
// without input fields.
TEST_F(CheckIni, OpenRebuildsACacheThatCannotBeReadWhole)
{
    // Two items and one setting put content in several sections, so each cut-off case below breaks
    // the file in a different place.
    addLayout("ZDA", 10, 20, 30, 40, 1, "");
    addLayout("ZDB", 50, 60, 70, 80, 1, "");
    store().setCheckConfigByName(kTemplate, "cfgDefaultMoney", "美元");
    ASSERT_TRUE(store().OpenCheckInif(kTemplate));
    const QString path = store().checkIniPath(kTemplate);
    // A freshly built file must pass checkIniComplete before the damaged copies are compared
    // against it.
    ASSERT_TRUE(ConfigStore::checkIniComplete(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();

    struct Case {
        const char *name;
        QByteArray content;
    };
    // Cutting at indexOf("[vieww]") drops the width section and everything after it. Cutting at
    // indexOf("cfgDefaultMoney") + 5 keeps only "cfgDe", so the settings end on a broken line.
    const std::vector<Case> cases = {
        {"0 bytes", QByteArray()},
        {"cut off in the layout", whole.left(whole.indexOf("[vieww]"))},
        {"cut off in the settings", whole.left(whole.indexOf("cfgDefaultMoney") + 5)},
        {"garbage", QByteArray(300, '\x01')},
    };
    // Each case overwrites the file, opens it, and expects a rebuild: ZDB.w is 70 again, the
    // setting is back, and the file passes the check. The next case therefore starts from a whole
    // file.
    for (const Case &c : cases) {
        // Truncate keeps shorter content from leaving the old file's tail after it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        EXPECT_FALSE(ConfigStore::checkIniComplete(path)) << c.name;
        auto ini = store().OpenCheckInif(kTemplate);
        ASSERT_TRUE(ini) << c.name;
        EXPECT_EQ(ini->readInteger("vieww", "ZDB.w", 0), 70) << c.name;
        EXPECT_EQ(ini->readInteger("viewv", "ZDB.v", 0), 1) << c.name;
        EXPECT_EQ(ConfigStore::getInifCheckConfigByName(ini.get(), "cfgDefaultMoney"), "美元") << c.name;
        EXPECT_TRUE(ConfigStore::checkIniComplete(path)) << c.name;
    }
}

TEST_F(CheckIni, KindFromFirstNameOrFullName)
{
    struct Case {
        QString first;
        QString full;
        QString items;
    };
    const std::vector<Case> cases = {
        {"其他单", "测试单（甲行）", "ZDX,"},  // the first name wins
        {"", "测试单(乙行)", "ZDA,ZDB,ZDC,"}, // half-width bracket
        {"", "测试单", "ZDA,ZDB,ZDC,"},       // no bracket at all
        {"", "", ""},
    };
    for (const Case &c : cases) {
        // There is no where clause, so every template row is renamed; only kTemplate is built, so
        // only its names matter here.
        db().exec("update CKTypeTable set TypeFirstName=:f, TypeName=:n", {{"f", c.first}, {"n", c.full}});
        store().buildCheckIniFile(kTemplate);
        EXPECT_EQ(IniFile(store().checkIniPath(kTemplate)).readString("view", "ConfigItems", "<none>"), c.items)
            << c.full.toStdString();
    }
}

// A build that fails on a missing ckControl table raises nothing and leaves the earlier file as it
// was. Once CKTypeTable is gone, OpenCheckInif returns null instead of a file.
TEST_F(CheckIni, FailedBuildKeepsThePreviousFile)
{
    addLayout("ZDA", 10, 20, 30, 40, 1, "");
    store().buildCheckIniFile(kTemplate);
    db().exec("drop table ckControl");
    store().buildCheckIniFile(kTemplate); // silent
    EXPECT_EQ(IniFile(store().checkIniPath(kTemplate)).readInteger("viewx", "ZDA.x", 0), 10);

    db().exec("drop table CKTypeTable");
    EXPECT_EQ(store().OpenCheckInif(kTemplate), nullptr);
}

using UserIni = ConfigRun;

// setINIConfigByname writes to [Config] in <run>/Config.ini, and a separate reader sees the value
// at once. Lookups ignore the letter case of the section and the key. Writes made through
// userIni() stay pending until OpenUserIniFile is called again or AppServices is released.
TEST_F(UserIni, ConfigSectionAndFlushes)
{
    store().setINIConfigByname("KDDView_DBLOPEN", "1");
    store().setINIConfigByname("Owner", "O'Neil");
    IniFile onDisk(runPath() + "Config.ini");
    EXPECT_EQ(onDisk.readString("Config", "kddview_dblopen"), "1");
    EXPECT_EQ(onDisk.readString("CONFIG", "owner"), "O'Neil");
    EXPECT_EQ(store().getINIConfigByname("OWNER"), "O'Neil");
    EXPECT_EQ(store().getINIConfigByname("missing"), "");

    // Reopening flushes what windows wrote without flushing themselves.
    store().userIni().writeString("FM_MAIN", "TOOLBARMAIN", "0");
    // Reopening writes out the pending TOOLBARMAIN change, as the raw file text checked below
    // shows.
    IniFile &reopened = store().OpenUserIniFile();
    EXPECT_EQ(reopened.readString("fm_main", "toolbarmain", "1"), "0");
    EXPECT_TRUE(fileText(runPath() + "Config.ini").contains("[FM_MAIN]\nTOOLBARMAIN=0\n"));

    // So does releasing the store when the program ends.
    store().userIni().writeString("Info", "nm", "某公司");
    // Resetting the pointer destroys AppServices and writes the pending [Info] entry. The run
    // folder still exists at that point, so the value can be read back.
    services.reset();
    EXPECT_EQ(IniFile(runPath() + "Config.ini").readString("info", "NM"), "某公司");
}

// DebugOut writes the key as given, while DebugOutN adds -1, -2 to successive calls with the same
// key. The file holds every line right after the calls, with no explicit flush.
TEST_F(UserIni, DebugLinesAreNumberedAndWrittenAtOnce)
{
    store().DebugOut("start", "O'Neil=1");
    store().DebugOutN("print", "a");
    store().DebugOutN("print", "b");
    const QString text = fileText(runPath() + "Debug.ini");
    EXPECT_EQ(text, "[debug]\nstart=O'Neil=1\nprint-1=a\nprint-2=b\n");
}

// versionText(n) returns the first n dot-separated parts of the version, and the default gives the
// same text as n = 2.
TEST(AppServicesVersion, Modes)
{
    EXPECT_EQ(AppServices::versionText(2), "9.33");
    EXPECT_EQ(AppServices::versionText(3), "9.33.0");
    EXPECT_EQ(AppServices::versionText(4), "9.33.0.1");
    EXPECT_EQ(AppServices::versionText(), "9.33");
}

// Building AppServices on a folder without a database succeeds. The database path is runPath +
// "Data/EPData.ini", kept with its spaces and non-ASCII characters.
TEST(AppServicesConnection, SharedConnectionUsesTheRunPath)
{
    AppServices app("/opt/票据 打印/");
    EXPECT_EQ(app.db().databasePath(), "/opt/票据 打印/Data/EPData.ini");
    EXPECT_EQ(app.connectionString(), mainConnectionString("/opt/票据 打印/"));
    // No database there: reads answer empty text instead of failing.
    EXPECT_EQ(app.config().getConfigByname("version"), "");
}

} // namespace
