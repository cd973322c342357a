#include "FrameFixture.h"

#include "app/AppServices.h"
#include "base/IniFile.h"
#include "base/ShellTexts.h"
#include "ui/app/ProgramStart.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QToolBar>

namespace {
const QString kInstallKey = QStringLiteral("\\software\\Veltra\\Slipdeck\\VLTBPS_CDHP");

bool splashShown()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("fm_Boot") && w->isVisible())
            return true;
    return false;
}
} // namespace

using StartupTest = FrameFixture;

// The program start runs its steps in the fixed order, the later windows'
// steps included, and leaves a frame with the acceptance draft open.
TEST_F(StartupTest, RunsStepsInOrderWithLaterWindowsPluggedIn)
{
    QStringList log;
    WindowRegistry::registerBillForm(WindowRegistry::kCDHP, [&log](Tfm_Main &f) -> QWidget * {
        log << QStringLiteral("cdhp form");
        // The frame is complete when the first bill form is built; the
        // splash shows while the start works.
        EXPECT_EQ(fm_Main, &f);
        EXPECT_TRUE(f.windowTitle().startsWith(QStringLiteral("Veltra票据打印V") + f.versionText()));
        EXPECT_TRUE(splashShown());
        return new QWidget;
    });
    WindowRegistry::registerHook(WindowRegistry::Hook::ExportWindow, [&log](Tfm_Main &f) {
        log << QStringLiteral("export window");
        EXPECT_NE(f.billForm(WindowRegistry::kCDHP), nullptr);
    });

    StartOptions options;
    options.log = &log;
    options.environment = environment();
    frame = startProgram(run.runPath(), options);
    ASSERT_NE(frame, nullptr);

    const QStringList expected{
        "splash", "createFrame",
        // FormCreate
        "versionText", "today", "LoadSysParam", "adPanel", "OpenUserIniFile", "InitBackGround(false)",
        "currentTemplateId", "toolbar", "screenHeight", "InitBackGround(true)", "tickCount", "programFile",
        "runPathCheck", "installRecord", "caption", "printers", "setDefaultPrinter", "defaultDrawer",
        // program start
        "acceptanceDraft", "cdhp form", "exportWindow", "export window", "processEvents", "splashDone",
        "title"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(splashShown());
    // The program's name shows once in the caption.
    EXPECT_EQ(frame->windowTitle(), ShellTexts::windowCaption(frame->versionText()));
    EXPECT_EQ(frame->windowTitle().count(ShellTexts::kAppTitle), 1);
    EXPECT_EQ(frame->openChildCount(), 1);
    EXPECT_EQ(frame->versionText(), AppServices::versionText(2));
    EXPECT_EQ(frame->statusText(4), run.path(QStringLiteral("slipdeck")));

    // The install record for other tools.
    const QString root = kRegistryCurrentUser;
    EXPECT_EQ(readRegistryText(root, kInstallKey, QStringLiteral("RunPath")), run.runPath());
    EXPECT_EQ(readRegistryText(root, kInstallKey, QStringLiteral("Version")), frame->versionText());
    EXPECT_EQ(readRegistryText(root, kInstallKey, QStringLiteral("FullPath")), run.path(QStringLiteral("slipdeck")));
}

// A question of the start (the due-date reminder's window) is never hidden
// behind the splash: the splash steps aside when a modal window shows.
TEST_F(StartupTest, SplashStepsAsideForAModalWindow)
{
    bool shownBefore = false, shownAfter = true;
    WindowRegistry::registerBillForm(WindowRegistry::kCDHP, [&](Tfm_Main &f) -> QWidget * {
        shownBefore = splashShown();
        QDialog reminder(&f);
        reminder.setModal(true);
        reminder.show();
        shownAfter = splashShown();
        return new QWidget;
    });
    StartOptions options;
    options.environment = environment();
    frame = startProgram(run.runPath(), options);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(shownBefore);
    EXPECT_FALSE(shownAfter);
    EXPECT_FALSE(splashShown());
}

// Without a window for the acceptance draft the start still completes and no
// bill form is open.
TEST_F(StartupTest, StartsWithoutLaterWindows)
{
    StartOptions options;
    options.showSplash = false;
    options.environment = environment();
    frame = startProgram(run.runPath(), options);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->openChildCount(), 0);
    EXPECT_TRUE(frame->isVisible());
}

// A run path with "$" (an archive tool's temporary folder): the warning, and
// the program ends without recording the installation.
TEST_F(StartupTest, RefusesToRunFromArchiveFolder)
{
    const QString archiveRun = run.path(QStringLiteral("Rar$EXa0.123/"));
    QDir().mkpath(archiveRun + QStringLiteral("Data"));
    ASSERT_TRUE(QFile::copy(run.dbPath(), archiveRun + QStringLiteral("Data/EPData.ini")));

    StartOptions options;
    options.showSplash = false;
    options.environment = environment();
    EXPECT_EQ(startProgram(archiveRun, options), nullptr);

    ASSERT_EQ(prompts.shown.size(), 1);
    const QString version = AppServices::versionText(2);
    const QString message = prompts.shown.first().text;
    EXPECT_TRUE(message.startsWith(QStringLiteral("请不要从压缩包中直接运行软件，这样会使你的软件设置失效，建议：\n")));
    EXPECT_TRUE(message.contains(QStringLiteral("  1、鼠标右击压缩包解压到非系统盘（例如： D:\\Veltra软件SlipdeckV") + version
                                 + QStringLiteral("\\，再运行）;\n")));
    EXPECT_TRUE(message.contains(QStringLiteral("\n  2、使用软件前，请查看一下软件目录的：使用说明.txt; \n")));
    EXPECT_TRUE(message.contains(QStringLiteral("\n  3、不明之处，请及时咨询Veltra或访问正版软件官方网站寻求帮助！\n\n")));
    EXPECT_EQ(readRegistryText(kRegistryCurrentUser, kInstallKey, QStringLiteral("RunPath")), QStringLiteral("空"));
}

TEST_F(StartupTest, LowScreenIsNotedInFirstPanel)
{
    const struct {
        int height;
        QString panel0;
    } cases[] = {
        {749, QStringLiteral("显示器分辨率太低")},
        {750, QStringLiteral("系统已就绪")},
    };
    for (const auto &c : cases) {
        makeFrame(environment({}, c.height));
        EXPECT_EQ(frame->statusText(0), c.panel0) << c.height;
    }
}

// The toolbar's visibility is remembered in Config.ini across starts.
TEST_F(StartupTest, ToolbarStateSurvivesRestart)
{
    makeFrame();
    EXPECT_FALSE(frame->toolBarMain()->isHidden());
    trigger(QStringLiteral("nHiddenOrShowBar"));
    EXPECT_TRUE(frame->toolBarMain()->isHidden());

    makeFrame();
    EXPECT_TRUE(frame->toolBarMain()->isHidden());
    EXPECT_EQ(IniFile(run.path(QStringLiteral("Config.ini"))).readString(QStringLiteral("FM_MAIN"), QStringLiteral("TOOLBARMAIN")),
              QStringLiteral("0"));

    trigger(QStringLiteral("nHiddenOrShowBar"));
    makeFrame();
    EXPECT_FALSE(frame->toolBarMain()->isHidden());
}

// The first clock tick asks for the login when the option is on; nobody
// logged in (no role) ends the program.
TEST_F(StartupTest, FirstTickLoginWithoutRoleEndsProgram)
{
    makeFrame();
    frame->services().config().setConfigByname(QStringLiteral("进入系统需验证"), QStringLiteral("yes"));
    makeFrame();
    int logins = 0;
    QString role;
    WindowRegistry::registerHook(WindowRegistry::Hook::Login, [&](Tfm_Main &f) {
        ++logins;
        f.services().currentRole = role;
    });
    frame->show();

    frame->TimerSystemTimer();
    EXPECT_TRUE(frame->statusText(2).startsWith(QStringLiteral(" 当前时间：")));
    EXPECT_EQ(logins, 1);
    EXPECT_FALSE(frame->isVisible());

    // A role keeps it running; later ticks do not ask again.
    makeFrame();
    frame->show();
    role = QStringLiteral("管理员");
    frame->TimerSystemTimer();
    frame->TimerSystemTimer();
    EXPECT_EQ(logins, 2);
    EXPECT_TRUE(frame->isVisible());
}
