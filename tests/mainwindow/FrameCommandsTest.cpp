/*
 * These tests drive the main frame Tfm_Main through its menu items, toolbar buttons, pop-up menu
 * and status panels. Each test builds a fresh frame with FrameFixture::makeFrame and fires items
 * by object name. It then reads the outcome from the scripted prompter, the URLs captured in
 * opened, the config store or the frame's services. Bill forms and commands are registered through
 * WindowRegistry while the frame lives, and the frame enables each item as soon as its window or
 * command is registered.
 */
#include "FrameFixture.h"

#include "base/IniFile.h"
#include "base/PrinterChoice.h"
#include "base/RunPath.h"
#include "base/ShellTexts.h"
#include "app/UserAccounts.h"
#include "db/Database.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

using FrameCommands = FrameFixture;

// Every item of the menus and the toolbar with its caption, shortcut and
// visibility, and the five status panels.
TEST_F(FrameCommands, MenusToolbarAndStatusBarAsDesigned)
{
    makeFrame();
    const struct {
        const char *name;
        QString caption;
        QString shortcut;
        bool visible;
    } items[] = {
        {"nBankCheck", "填开新票据", "", true},
        {"m_new_zp", "支票", "Ctrl+B", false},
        {"m_new_jzd", "进账单", "Ctrl+A", false},
        {"m_new_dhd", "电汇单", "Ctrl+D", false},
        {"m_new_JKD", "现金缴款单", "", false},
        {"m_new_cdhp", "承兑汇票", "", true},
        {"m_new_JWH", "境外汇款申请", "", false},
        {"m_new_Def", "定制单", "", false},
        {"m_new_kdd", "填写快递单", "", true},
        {"m_CloseALL", "关闭所有填开单据", "", true},
        {"mZPSearch", "支票管理(&Z)", "", false},
        {"mJZDSearch", "进帐单管理(&J) ", "", false},
        {"mDHDSearch", "电汇单管理(&D)", "", false},
        {"mCDHPSearch", "承兑汇票管理", "", true},
        {"mJWHSearch", "境外汇款申请书管理", "", false},
        {"mJKDSearch", "现金缴款单管理", "", false},
        {"mKDDSearch", "快递单管理", "", true},
        {"PersonalInfoManage", "单位及客户资料管理(&K) ", "", true},
        {"nDesign", "设计模式（票据模板界面及打印效果调整）", "", true},
        {"nImpExp", "票据模板导入", "", true},
        {"nTempManage", "票据模板管理（默认、显示、隐藏）", "", true},
        {"BaseSet", "字典管理(&N) 用途、到期提醒天数 等", "", true},
        {"N21", "币种设置", "", true},
        {"MenuSsSet", "省市代码设置(&O)", "", true},
        {"N23", "更改系统登录密码", "", true},
        {"mTemplateProperty", "打印整体偏移调整(&M)", "", true},
        {"mLockPrinter", "锁定/匹配票据打印机", "", true},
        {"PrinterConfig", "打印机设置 (&C)", "", true},
        {"N8", "添加打印机纸张规格", "", true},
        {"mItem_config", "  系统选项(&Y)", "", true},
        {"mPopPrint", "打印前弹出打印机配置窗口", "", true},
        {"mNeedLogin", "进入系统需要密码验证", "", true},
        {"mSystemBackImage", "启用系统背景图", "", true},
        {"mUseDefaultCPR", "启用默认出票人", "", true},
        {"updates", "  在线升级", "", true},
        {"mResetTemps", "  清除软件缓存文件", "", true},
        {"N1", "  修复压缩数据库", "", true},
        {"mLockDeskTop", "  锁定电脑屏幕", "", true},
        {"N10", "  显示\\隐藏在线中心", "", true},
        {"N7", "  邮政编码查询", "", true},
        {"CallCounter", "  计算器 (&U)", "", true},
        {"nHiddenOrShowBar", "显示/隐藏工具栏(&L)", "", true},
        {"N9281", "  升级到9.28", "", true}, // taking over and its undo stay reachable
        {"AboutSystem", "  关于 (&A)", "", true},
        {"SystemHelp", "  帮助 (&H)", "F1", true},
        {"nEnterFolder", "  进入软件文件夹", "", true},
        {"mRestartMe", "  重启软件", "", true},
        {"ExitSystem", "  退出 (&Q)", "", true},
        // pop-up menu of the background
        {"nZP", "支票", "", false},
        {"nJZD", "进账单", "", false},
        {"nDHD", "电汇单-业务委托书", "", false},
        {"nCDHP", "承兑汇票", "", true},
        {"nJKD", "缴款单", "", false},
        {"nJWH", "境外汇款申请书", "", false},
        {"nDef", "定制单", "", false},
        {"nKDD", "快递单", "", true},
        {"n_freash", "刷新", "", true},
        {"N15", "帮助", "", true},
    };
    // Each action is looked up by object name, and its caption must match exactly, including
    // leading and trailing spaces. isVisible reads the action's own visibility flag, not whether a
    // menu is on screen.
    for (const auto &it : items) {
        SCOPED_TRACE(it.name);
        QAction *a = frame->findChild<QAction *>(QString::fromLatin1(it.name));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), it.caption);
        EXPECT_EQ(a->shortcut().toString(), it.shortcut);
        EXPECT_EQ(a->isVisible(), it.visible);
    }
    // Empty names stand for separators. Hidden items such as nZP and nJWH still hold their places
    // in the menu's action list.
    const QStringList popupOrder{"nZP", "nJZD", "nDHD", "nCDHP", "nJKD", "nJWH", "", "nDef", "nKDD", "", "n_freash", "N15"};
    QStringList shownOrder;
    for (QAction *a : frame->popupMenu()->actions())
        shownOrder << a->objectName();
    EXPECT_EQ(shownOrder, popupOrder);

    const struct {
        const char *name;
        QString caption;
        QString hint;
        bool visible;
    } buttons[] = {
        {"ToolButton4", "填开新票据", "", true},
        {"tbSelfComp", "我方单位", "我方单位信息与帐户管理", true},
        {"tbCustomerComp", "往来单位(&K)", "客户地址账户资料管理", true},
        {"ToolButton9", "字典管理", "下拉字典设置与管理", false},
        {"ToolButton2", "模板管理", "克隆、删除、设置常用、默认模板", false},
        {"ToolButton5", "打印机(&C)", "打印机、打印方向及纸张设定（并不会启动打印）", true},
        {"ToolButton15", "新模板导入", "导入新票据模板", true},
        {"btFirstUser", "第一次用", "第一次使用软件前简读", true},
        {"ToolButton6", "  退出 (&Q)", "退出打印系统", true},
    };
    QToolBar *bar = frame->toolBarMain();
    const QList<QAction *> toolSlots = bar->actions();
    // Slots are paired with the table by position, so the toolbar's order matters as well as its
    // count of nine.
    ASSERT_EQ(toolSlots.size(), int(std::size(buttons)));
    for (int i = 0; i < toolSlots.size(); ++i) {
        const auto &b = buttons[i];
        SCOPED_TRACE(b.name);
        auto *w = qobject_cast<QToolButton *>(bar->widgetForAction(toolSlots[i]));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName(), QString::fromLatin1(b.name));
        EXPECT_EQ(w->text(), b.caption);
        EXPECT_EQ(w->toolTip(), b.hint);
        // Visibility is read from the slot action, because a toolbar hides a widget through its
        // action.
        EXPECT_EQ(toolSlots[i]->isVisible(), b.visible);
    }

    EXPECT_EQ(frame->statusText(0), QStringLiteral("系统已就绪"));
    EXPECT_EQ(frame->statusText(1), QStringLiteral("建议分辨率:1024x768以上"));
    EXPECT_EQ(frame->printerList()->placeholderText(), QStringLiteral("打印机列表"));
    EXPECT_EQ(frame->adPanel()->width(), 130);
}

// One bill form at a time, except the two kinds that skip the check; commands
// whose window does not exist yet stay disabled until it registers.
TEST_F(FrameCommands, OneOpenBillRule)
{
    makeFrame();
    // No window or command is registered yet, so these items start disabled.
    for (const char *item : {"m_new_cdhp", "m_new_kdd", "nKDD", "mCDHPSearch"})
        EXPECT_FALSE(frame->menuItem(QString::fromLatin1(item))->isEnabled()) << item;
    EXPECT_FALSE(frame->findChild<QToolButton *>(QStringLiteral("tbSelfComp"))->isEnabled());

    QStringList created;
    // Each factory records its kind and returns a bare QWidget, which is enough for the frame to
    // count an open child.
    for (const QString &kind : {WindowRegistry::kCDHP, WindowRegistry::kKDD, WindowRegistry::kDHD})
        WindowRegistry::registerBillForm(kind, [&created, kind](Tfm_Main &) -> QWidget * {
            created << kind;
            return new QWidget;
        });
    // Registration enables the matching item at once, without rebuilding the frame; m_new_zp stays
    // disabled because no factory exists for that kind.
    EXPECT_TRUE(frame->menuItem(QStringLiteral("m_new_kdd"))->isEnabled());
    EXPECT_FALSE(frame->menuItem(QStringLiteral("m_new_zp"))->isEnabled());

    // Trace: the first command opens a CDHP form. The next two are refused with kOpenBillFirst,
    // which gives two prompts and leaves created holding a single entry.
    trigger(QStringLiteral("m_new_cdhp"));
    trigger(QStringLiteral("m_new_kdd"));
    trigger(QStringLiteral("nKDD")); // the pop-up item runs the same command
    EXPECT_EQ(prompts.messages(), QStringList({ShellTexts::kOpenBillFirst, ShellTexts::kOpenBillFirst}));
    EXPECT_EQ(prompts.shown.last().caption, QStringLiteral("提示"));
    EXPECT_EQ(created, QStringList{WindowRegistry::kCDHP});

    // A DHD form opens even while the CDHP form is open, which brings the count to two.
    trigger(QStringLiteral("m_new_dhd"));
    EXPECT_EQ(created, QStringList({WindowRegistry::kCDHP, WindowRegistry::kDHD}));
    EXPECT_EQ(frame->openChildCount(), 2);

    trigger(QStringLiteral("m_CloseALL"));
    // Close-all defers deletion, so posted DeferredDelete events are flushed before counting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->openChildCount(), 0);
    trigger(QStringLiteral("m_new_kdd"));
    EXPECT_EQ(created.last(), WindowRegistry::kKDD);

    // A form that cannot open (no template) leaves nothing behind.
    trigger(QStringLiteral("m_CloseALL"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Registering a kind again replaces its factory. A factory that returns null must leave no
    // sub-window behind.
    WindowRegistry::registerBillForm(WindowRegistry::kCDHP, [](Tfm_Main &) -> QWidget * { return nullptr; });
    trigger(QStringLiteral("m_new_cdhp"));
    EXPECT_EQ(frame->openChildCount(), 0);

    // A registered tool command enables and runs.
    int runs = 0;
    // Registering a command enables its tool button at once; a click then runs it exactly once.
    WindowRegistry::registerCommand(QStringLiteral("tbSelfComp"), [&runs](Tfm_Main &) { ++runs; });
    auto *button = frame->findChild<QToolButton *>(QStringLiteral("tbSelfComp"));
    EXPECT_TRUE(button->isEnabled());
    button->click();
    EXPECT_EQ(runs, 1);
}

// An error escaping a command reaches the error display; the frame goes on.
// The engine's English words never stand alone there.
TEST_F(FrameCommands, UncaughtErrorIsShown)
{
    makeFrame();
    // The thrown DbError must arrive prefixed with "数据库错误：", under the caption 错误 and with the
    // error icon.
    WindowRegistry::registerCommand(QStringLiteral("mCDHPSearch"),
                                    [](Tfm_Main &) { throw DbError(QStringLiteral("no such table: DataCDHPTable")); });
    trigger(QStringLiteral("mCDHPSearch"));
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("数据库错误：no such table: DataCDHPTable"));
    EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Error);
}

TEST_F(FrameCommands, ExitQuestionNamesTheCompany)
{
    // An empty nm leaves Config.ini untouched, so the first case shows the default name.
    const struct {
        QString nm; // empty: no [Info] nm in Config.ini
        QString question;
    } cases[] = {
        {QString(), QStringLiteral("真的要退出【Veltra票据打印】系统吗？")},
        {QStringLiteral("华东财务"), QStringLiteral("真的要退出【华东财务票据打印】系统吗？")},
    };
    for (const auto &c : cases) {
        if (!c.nm.isEmpty()) {
            // The name is written before makeFrame, so the frame built next sees it.
            IniFile ini(run.path(QStringLiteral("Config.ini")));
            ini.writeString(QStringLiteral("Info"), QStringLiteral("nm"), c.nm);
            ini.updateFile();
        }
        makeFrame();
        frame->show();
        // Clearing the prompts keeps only the exit question. Answering "no" must leave the frame
        // visible.
        prompts.shown.clear();
        prompts.answers = {false};
        trigger(QStringLiteral("ExitSystem"));
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_EQ(prompts.shown[0].kind, QStringLiteral("ask"));
        EXPECT_EQ(prompts.shown[0].text, c.question);
        EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("确认"));
        EXPECT_TRUE(frame->isVisible());
    }
    // The toolbar's exit button runs the same command; answering "yes" hides the frame and closes
    // its database.
    prompts.answers = {true};
    frame->findChild<QToolButton *>(QStringLiteral("ToolButton6"))->click();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(frame->services().db().isOpen());
}

// The option items write "yes"/"no" and show what the store says.
TEST_F(FrameCommands, OptionMenuWritesAndRereadsTheStore)
{
    makeFrame();
    const struct {
        const char *item;
        QString key;
    } options[] = {
        {"mPopPrint", QStringLiteral("打印前弹出打印机设置")},
        {"mNeedLogin", QStringLiteral("进入系统需验证")},
        {"mUseDefaultCPR", QStringLiteral("启用默认出票人")},
        {"mSystemBackImage", QStringLiteral("启用系统背景")},
    };
    ConfigStore &config = frame->services().config();
    // The login option needs a 管理员 with a password, and a 管理员 to switch it off.
    frame->services().db().exec(QStringLiteral("insert into UserTable (UserName, RoleName, Passwd) values ('boss', :role, :pw)"),
                                {{QStringLiteral("role"), Role::Admin}, {QStringLiteral("pw"), PasswordHash::make(QStringLiteral("b"))}});
    frame->services().currentRole = Role::Admin;
    // Each item is triggered twice: its store value goes "yes" then "no", and the tick follows
    // each time.
    for (const auto &o : options) {
        SCOPED_TRACE(o.item);
        QAction *item = frame->menuItem(QString::fromLatin1(o.item));
        EXPECT_FALSE(item->isChecked());
        item->trigger();
        EXPECT_EQ(config.getConfigByname(o.key), QStringLiteral("yes"));
        EXPECT_TRUE(item->isChecked());
        item->trigger();
        EXPECT_EQ(config.getConfigByname(o.key), QStringLiteral("no"));
        EXPECT_FALSE(item->isChecked());
    }
    // Across all eight toggles, the restart notice is the only message shown.
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("需要重启软件才生效哦！")});

    // A new frame ticks what the store holds; only "yes"/"1" count as on.
    config.setConfigByname(QStringLiteral("打印前弹出打印机设置"), QStringLiteral("yes"));
    // A capital "Yes" is not accepted, so mNeedLogin stays unticked. The background option keeps
    // the "no" left by the loop.
    config.setConfigByname(QStringLiteral("进入系统需验证"), QStringLiteral("Yes"));
    config.setConfigByname(QStringLiteral("启用默认出票人"), QStringLiteral("1"));
    makeFrame();
    EXPECT_TRUE(frame->menuItem(QStringLiteral("mPopPrint"))->isChecked());
    EXPECT_FALSE(frame->menuItem(QStringLiteral("mNeedLogin"))->isChecked());
    EXPECT_TRUE(frame->menuItem(QStringLiteral("mUseDefaultCPR"))->isChecked());
    // The services mirror the options: triggering mPopPrint on a ticked item turns popPrinterSetup
    // off.
    EXPECT_TRUE(frame->services().popPrinterSetup);
    EXPECT_TRUE(frame->services().useDefaultDrawer);
    trigger(QStringLiteral("mPopPrint"));
    EXPECT_FALSE(frame->services().popPrinterSetup);
}

TEST_F(FrameCommands, DefaultPrinterPickedByNameAtStart)
{
    const QStringList printers{QStringLiteral("Office-Laser"), QStringLiteral("EPSON-LQ630K")};
    // The first frame only gives access to the store. The lower-case name then matches
    // "EPSON-LQ630K" at index 1, and the list's own spelling is what gets stored.
    makeFrame();
    frame->services().config().setConfigByname(QStringLiteral("DefaultPrinter"), QStringLiteral("epson-lq630k"));
    makeFrame(environment(printers));
    EXPECT_EQ(frame->printerList()->currentIndex(), 1);
    EXPECT_EQ(frame->services().currentPrinterName(), QStringLiteral("EPSON-LQ630K"));
    EXPECT_EQ(PrinterChoice::currentPrinter(), QStringLiteral("EPSON-LQ630K"));

    // An unknown name leaves the choice unchanged. A match in another letter case selects the
    // printer and keeps the list's spelling.
    frame->setDefaultPrinter(QStringLiteral("Unknown"));
    EXPECT_EQ(frame->services().currentPrinterName(), QStringLiteral("EPSON-LQ630K"));
    frame->setDefaultPrinter(QStringLiteral("office-laser"));
    EXPECT_EQ(frame->services().currentPrinterName(), QStringLiteral("Office-Laser"));

    // Blank entry with two printers: the system default stays.
    frame->services().config().setConfigByname(QStringLiteral("DefaultPrinter"), QString());
    // PrinterChoice is shared by the whole process and still holds the earlier choice, so it is
    // cleared as well. The list then stays unselected (index -1) while still holding both
    // printers.
    PrinterChoice::setCurrentPrinter(QString());
    makeFrame(environment(printers));
    EXPECT_EQ(frame->printerList()->currentIndex(), -1);
    EXPECT_TRUE(frame->services().currentPrinterName().isEmpty());
    EXPECT_TRUE(PrinterChoice::currentPrinter().isEmpty());
    EXPECT_EQ(frame->printerList()->count(), 2);

    // No printer installed: the set-up command says so and stops.
    makeFrame(environment({}));
    trigger(QStringLiteral("PrinterConfig"));
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text,
              QStringLiteral("没有检测到任何打印机驱动，无法设置,如果是新添加的打印机，请重新打开软件！"));
    EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Error);
}

// The help-type commands open the user guide shipped into the run folder; the
// folder command opens the run folder.
TEST_F(FrameCommands, HelpCommandsOpenTheUserGuide)
{
    makeFrame();
    const QString guide = run.runPath() + QString::fromUtf8(RunPath::kUserGuide);
    // The guide is deleted first, so the check afterwards proves the commands wrote it into the
    // run folder. Each of the five commands opens it exactly once.
    QFile::remove(guide);
    for (const char *item : {"N8", "updates", "N7", "SystemHelp", "N15"}) {
        opened.clear();
        trigger(QString::fromLatin1(item));
        ASSERT_EQ(opened.size(), 1) << item;
        EXPECT_EQ(opened[0].toLocalFile(), guide) << item;
    }
    QFile file(guide);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("第一次使用")));

    opened.clear();
    trigger(QStringLiteral("nEnterFolder"));
    ASSERT_EQ(opened.size(), 1);
    // Comparing QDir objects, which clean their paths, tolerates a trailing separator in the
    // opened URL.
    EXPECT_EQ(QDir(opened[0].toLocalFile()), QDir(run.runPath()));
}

// The clerk can always tell which folder holds the data: the status bar and
// the about box name it.
TEST_F(FrameCommands, AboutBoxAndStatusBarNameTheDataFolder)
{
    makeFrame();
    // displayName carries no trailing slash, and status panel 3 shows "数据：" followed by it.
    const QString folder = RunPath::displayName(run.runPath());
    EXPECT_FALSE(folder.endsWith(u'/'));
    EXPECT_EQ(frame->statusText(3), QStringLiteral("数据：") + folder);

    trigger(QStringLiteral("AboutSystem"));
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("关于"));
    // The about text must hold the version from versionText(4) and end with the data folder line.
    EXPECT_TRUE(prompts.shown[0].text.contains(QStringLiteral("当前版本：") + AppServices::versionText(4)));
    EXPECT_TRUE(prompts.shown[0].text.endsWith(QStringLiteral("数据文件夹：") + folder)) << prompts.shown[0].text;
}

TEST_F(FrameCommands, CalculatorFailureIsReported)
{
    IniFile ini(run.path(QStringLiteral("Config.ini")));
    // The calculator entry names a program with arguments that does not exist, so launching it
    // fails and the error prompt appears.
    ini.writeString(QStringLiteral("Config"), QStringLiteral("Calculator"), run.path(QStringLiteral("no-such-calc --mode basic")));
    ini.updateFile();
    makeFrame();
    trigger(QStringLiteral("CallCounter"));
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("系统计算器调用失败！"));
    EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("错误"));
}

// The online panel: hidden for the day it was hidden on, shown again by its
// commands; the first-use notes take the place of the background.
TEST_F(FrameCommands, OnlinePanelAndFirstUseNotes)
{
    makeFrame();
    frame->show();
    EXPECT_TRUE(frame->adPanel()->isVisible());
    // N10 hides the panel and records the day it was hidden; a frame built the same day keeps it
    // hidden.
    trigger(QStringLiteral("N10"));
    EXPECT_FALSE(frame->adPanel()->isVisible());

    makeFrame(); // same day: stays hidden
    frame->show();
    EXPECT_FALSE(frame->adPanel()->isVisible());
    // Storing the key for the previous day makes the next frame show the panel again.
    frame->services().config().setConfigByname(QStringLiteral("HideADPanelDate"),
                                               ShellTexts::adPanelDayKey(QDate::currentDate().addDays(-1)));
    makeFrame(); // another day: shown
    frame->show();
    EXPECT_TRUE(frame->adPanel()->isVisible());

    trigger(QStringLiteral("N10"));
    QToolButton *notes = frame->findChild<QToolButton *>(QStringLiteral("btFirstUser"));
    // The notes take the background's place. A double-click on the notes' viewport closes them,
    // brings the background back and shows the panel again.
    notes->click();
    EXPECT_TRUE(frame->firstReadNotes()->isVisible());
    EXPECT_FALSE(frame->backgroundImage()->isVisible());
    EXPECT_TRUE(frame->firstReadNotes()->toPlainText().contains(QStringLiteral("=【双击我关闭本提示】=")));

    QTest::mouseDClick(frame->firstReadNotes()->viewport(), Qt::LeftButton);
    EXPECT_FALSE(frame->firstReadNotes()->isVisible());
    EXPECT_TRUE(frame->backgroundImage()->isVisible());
    EXPECT_TRUE(frame->adPanel()->isVisible());
}

// With the frame itself focused, the wheel becomes Up/Down key presses.
TEST_F(FrameCommands, WheelTurnsIntoArrowKeys)
{
    makeFrame();
    frame->show();
    // The window must be active for focusWidget to report the frame.
    QApplication::setActiveWindow(frame.get());
    frame->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), frame.get());

    struct KeySpy : QObject {
        QList<int> keys;
        // The filter returns false, so key presses still reach the frame; it only records each key
        // code.
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::KeyPress)
                keys << static_cast<QKeyEvent *>(e)->key();
            return false;
        }
    } spy;
    frame->installEventFilter(&spy);

    QWidget *target = frame->mdiArea()->viewport();
    // 120 is one wheel notch. A positive y delta must become Up and a negative one Down, even
    // though the event is sent to the MDI viewport.
    for (int delta : {120, -120}) {
        QWheelEvent wheel(QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    }
    EXPECT_EQ(spy.keys, QList<int>({Qt::Key_Up, Qt::Key_Down}));
}
