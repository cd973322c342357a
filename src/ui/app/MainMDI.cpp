/*
 * Builds the main frame: the MDI area for bill windows and the online-centre panel. It also builds
 * the menus, toolbar and status bar, whose items are kept by object name in m_items. Most commands
 * go through WindowRegistry: menu and tool items look up their handler when triggered.
 * refreshCommands enables each item or button only while a handler or bill-form factory is
 * registered. FormCreate runs the start-up in order and, at the end, starts the one-second timer.
 * The timer's first tick asks for the login when that option is on. Every handler runs inside
 * guarded, so exceptions go to the error display.
 */
#include "ui/app/MainMDI.h"
#include "ui/common/OpenOrShow.h"
#include "ui/app/HelpWindow.h"
#include "ui/app/MdiScroll.h"

#include "kinds/BillKind.h"
#include "kinds/KindSlips.h"

#include "base/Desktop.h"
#include "ui/common/ErrorShow.h"
#include "base/IniFile.h"
#include "base/PrinterChoice.h"
#include "base/RunPath.h"
#include "base/ShellTexts.h"
#include "app/UserAccounts.h"
#include "ui/app/WindowRegistry.h"
#include "db/Database.h"
#include "base/Prompt.h"
#include "base/Registry.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

// Set in the constructor and cleared in the destructor only while it still points at this frame.
Tfm_Main *fm_Main = nullptr;

namespace {

// Colours and sizes of the frame.
const QColor kFrameColour(200, 225, 190);   // light green client area
const QColor kToolBarColour(205, 217, 245); // light blue toolbar
// The ad label's pixel width is derived from this: 10 less for the picture.
constexpr int kAdPanelWidth = 130;

const QString kInstallKey = QStringLiteral("\\software\\Veltra\\Slipdeck\\VLTBPS_CDHP");

// Option keys of configtable, one per item of "  系统选项(&Y)".
const QString kOptNeedLogin = QStringLiteral("进入系统需验证");
const QString kOptPopPrint = QStringLiteral("打印前弹出打印机设置");
const QString kOptDefaultDrawer = QStringLiteral("启用默认出票人");
const QString kOptBackground = QStringLiteral("启用系统背景");

// The notes shown in m_memo. Their last line asks for a double click, which eventFilter answers by
// putting the notes away.
QString firstReadText()
{
    return QStringLiteral(
        "第一次使用本软件，请先花一分钟看完以下三步：\n"
        "  第一步：把打印机的进纸挡板固定在一个位置，以后每次放票据都靠着它放，不要再移动挡板。\n"
        "  第二步：先用一张票据试打，对照打印结果在【打印设置】-【打印整体偏移调整】里校准模板的整体偏移，"
        "单位是毫米，点一下就是移动一毫米（参考值：爱普生LQ-630K 上移2、左移1；映美FP-312K 下移1、右移2）。\n"
        "  第三步：在【打印设置】-【锁定/匹配票据打印机】里锁定票据专用打印机，以免打到别的打印机上。\n"
        "使用小技巧：\n"
        "  · 单个项目位置不准，进入“设计模式”拖动调整即可；不需要打印的项目也可以在设计模式里隐藏。\n"
        "  · 点击开票界面上的两个红色框，可以直接从单位资料里选取出票人或收款人。\n"
        "  · 用途等下拉框里的内容在“字典管理”里维护。\n"
        "  · 已保存的票据可以在历史管理中找到，用“复制”重新开具。\n"
        "  · 快递单支持批量打印，还能从一段地址文字中自动识别收件人、电话和地址。\n"
        "==========【双击我关闭本提示】==========");
}

void setLabelPixmap(QLabel *label, const QString &file)
{
    QPixmap pix;
    if (!file.isEmpty() && pix.load(file))
        label->setPixmap(pix);
    else
        label->clear(); // a missing or unreadable picture leaves it empty
}

} // namespace

// ============================================================== construction

Tfm_Main::Tfm_Main(const QString &runPath, Environment environment, QWidget *parent)
    : QMainWindow(parent), m_services(std::make_unique<AppServices>(runPath)), m_env(std::move(environment))
{
    // Each hook that was not supplied gets the real one, so a caller-supplied value always wins.
    if (m_env.programFile.isEmpty())
        m_env.programFile = RunPath::programFile();
    if (!m_env.printerNames)
        m_env.printerNames = [] { return QPrinterInfo::availablePrinterNames(); };
    if (!m_env.screenHeight)
        m_env.screenHeight = [] {
            // Without a primary screen the height is 0, which is below any minimum and brings up
            // the low-resolution text in FormCreate.
            const QScreen *s = QGuiApplication::primaryScreen();
            return s ? s->geometry().height() : 0;
        };

    // Set first, so both already name this frame while the rest of construction runs.
    fm_Main = this;
    setBillFormHost(this);
    setObjectName(QStringLiteral("fm_Main"));
    buildWindow();
    FormCreate();
    refreshCommands();
    // An aborted start skips the FrameCreated hook; FormCreate has then also left the timer
    // stopped.
    if (!m_startAborted)
        if (const auto created = WindowRegistry::hook(WindowRegistry::Hook::FrameCreated))
            created(*this);
    qApp->installEventFilter(this); // the wheel rule needs the wheel before the child under the cursor
}

Tfm_Main::~Tfm_Main()
{
    // Closing the window moves the focus out of the open bill window, whose
    // items then read through the services: close it while they still live
    // (the members go before the window itself closes).
    hide();
    // Taken off the application before the members go, so no event reaches a half-destroyed frame.
    qApp->removeEventFilter(this);
    if (fm_Main == this)
        fm_Main = nullptr;
    if (billFormHost() == this)
        setBillFormHost(nullptr);
}

// The names come from the hidden combo box, filled once in FormCreate, not from a fresh query.
QStringList Tfm_Main::printerNames()
{
    QStringList names;
    if (m_cbPrinters)
        for (int i = 0; i < m_cbPrinters->count(); ++i)
            names << m_cbPrinters->itemText(i);
    return names;
}

// Returns false only when no handler is registered; a command that the role refuses still returns
// true, after allowed has shown the refusal.
bool Tfm_Main::runCommand(const QString &name)
{
    const auto handler = WindowRegistry::command(name);
    if (!handler)
        return false;
    // With the login on, the role decides who may change templates, data
    // and caches.
    if (!mayRun(name))
        return true;
    handler(*this);
    return true;
}

bool Tfm_Main::mayRun(const QString &command)
{
    // A command with no right mapped to it is always allowed.
    const std::optional<Right> right = rightForCommand(command);
    return !right || allowed(*right);
}

bool Tfm_Main::allowed(Right right)
{
    // The refusal text comes from the same access context that denied the right.
    const AccessContext who = m_services->access();
    if (who.may(right))
        return true;
    alert(who.refusal(right), QStringLiteral("提示"), false, PromptIcon::Warning);
    return false;
}

// Sub-windows with no "tag" property, or a tag of 0 or below, are left out, so only positive
// template ids are listed.
QList<int> Tfm_Main::openTemplateIds() const
{
    QList<int> ids;
    for (const QMdiSubWindow *w : m_mdi->subWindowList())
        if (w->widget())
            if (const int tag = w->widget()->property("tag").toInt(); tag > 0)
                ids << tag;
    return ids;
}

// This only disables the whole background pop-up menu; the main-menu items keep their own state.
void Tfm_Main::setNewBillMenuEnabled(bool enabled)
{
    if (m_popup)
        m_popup->setEnabled(enabled);
}

// Builds every widget, but leaves the data-dependent state (checks, visibility, printers) to
// FormCreate.
void Tfm_Main::buildWindow()
{
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);
    setWindowState(Qt::WindowMaximized);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::NoContextMenu); // no toolbar pop-up of QMainWindow

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientPanel"));
    auto *row = new QHBoxLayout(client);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_mdi = new QMdiArea(client);
    m_mdi->setObjectName(QStringLiteral("MDIClient"));
    m_mdi->setBackground(kFrameColour);
    // The viewport filter is what lets eventFilter keep the background label sized to the client
    // area.
    m_mdi->viewport()->installEventFilter(this);
    // A bill taller than the screen (an A4 application) scrolls instead of being cut off.
    scrollBillWindows(m_mdi);
    row->addWidget(m_mdi, 1);

    m_panalAd = new QFrame(client);
    m_panalAd->setObjectName(QStringLiteral("panalAd"));
    m_panalAd->setFixedWidth(kAdPanelWidth);
    m_panalAd->setFrameShape(QFrame::StyledPanel);
    auto *adLayout = new QVBoxLayout(m_panalAd);
    adLayout->setContentsMargins(4, 4, 4, 4);
    m_adPicture = new QLabel(m_panalAd);
    m_adPicture->setObjectName(QStringLiteral("imgAd"));
    m_adPicture->setScaledContents(true);
    m_adPicture->setFixedSize(kAdPanelWidth - 10, 160);
    m_adLabel = new QLabel(m_panalAd);
    m_adLabel->setObjectName(QStringLiteral("lbAd"));
    m_adLabel->setWordWrap(true);
    // The panel's words lead to the chapters that explain them.
    m_adLabel->setTextFormat(Qt::RichText);
    m_adLabel->setText(QStringLiteral("Veltra在线中心<br><br>按F1查看使用说明，了解<a href=\"02-bills.md\">套打</a>、"
                                      "<a href=\"01-first-start.md\">校准</a>和<a href=\"08-batch.md\">批量打印</a>的方法。"));
    // Each link's href is a chapter file name, passed straight to showChapter.
    connect(m_adLabel, &QLabel::linkActivated, this, [this](const QString &chapter) {
        guarded([chapter] { HelpManual::showChapter(chapter); });
    });
    adLayout->addWidget(m_adPicture);
    adLayout->addWidget(m_adLabel);
    adLayout->addStretch(1);
    // Both stay hidden until InitBackGround(false) decides whether the picture loaded.
    m_adPicture->hide();
    m_adLabel->hide();
    row->addWidget(m_panalAd);
    setCentralWidget(client);

    // Background picture and the first-use notes lie on the client area,
    // beneath the bill forms.
    m_image = new QLabel(m_mdi->viewport());
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setScaledContents(true);
    m_image->setAttribute(Qt::WA_TranslucentBackground);
    m_image->setContextMenuPolicy(Qt::CustomContextMenu);
    m_image->lower();

    m_memo = new QPlainTextEdit(m_mdi->viewport());
    m_memo->setObjectName(QStringLiteral("MemoFirstRead"));
    QFont mf(QStringLiteral("宋体"));
    mf.setPixelSize(15);
    m_memo->setFont(mf);
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::WidgetWidth); // the notes read without scrolling sideways
    m_memo->setPlainText(firstReadText());
    // 64 px high at first; btFirstUserClick stretches the notes over the whole background each
    // time they are shown.
    m_memo->setGeometry(0, 0, m_mdi->viewport()->width(), 64);
    // The filter sits on the memo's viewport because that is the widget that gets the mouse double
    // click.
    m_memo->viewport()->installEventFilter(this);
    m_memo->hide();

    // Never shown; it holds the installed printer names and the chosen index for setDefaultPrinter
    // and printerNames.
    m_cbPrinters = new QComboBox(this);
    m_cbPrinters->setObjectName(QStringLiteral("cbPrinters"));
    m_cbPrinters->setPlaceholderText(QStringLiteral("打印机列表"));
    m_cbPrinters->hide();

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("TimerSystem"));
    // Started only at the end of FormCreate, so the first tick, which asks for the login, comes
    // after the start-up.
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { guarded([this] { TimerSystemTimer(); }); });

    buildMenus();
    buildToolBar();
    buildStatusBar();

    // Makes one handler for each widget, so the pop-up opens at the click mapped from that
    // widget's own coordinates.
    auto popupAt = [this](QWidget *w) {
        return [this, w](const QPoint &pos) { m_popup->popup(w->mapToGlobal(pos)); };
    };
    connect(m_image, &QWidget::customContextMenuRequested, this, popupAt(m_image));
    m_mdi->viewport()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_mdi->viewport(), &QWidget::customContextMenuRequested, this, popupAt(m_mdi->viewport()));
}

// Every item is recorded in m_items by object name, and a later item with the same name replaces
// the entry. Its handler always runs inside guarded.
QAction *Tfm_Main::addItem(QMenu *menu, const QString &name, const QString &caption, bool visible,
                           std::function<void()> fn, const QKeySequence &shortcut)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    a->setVisible(visible);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    if (fn)
        connect(a, &QAction::triggered, this, [this, fn] { guarded(fn); });
    m_items.insert(name, a);
    return a;
}

// The handler is looked up when the item is triggered, so a command registered after the menus
// were built still runs. Whether the item is enabled is left to refreshCommands, through
// m_registeredItems.
QAction *Tfm_Main::addRegisteredItem(QMenu *menu, const QString &name, const QString &caption, bool visible)
{
    QAction *a = addItem(menu, name, caption, visible, [this, name] {
        if (const auto handler = WindowRegistry::command(name))
            handler(*this);
    });
    m_registeredItems.insert(name, name);
    return a;
}

// m_billItems maps the item to its bill type code, so refreshCommands can enable it only while a
// form factory exists for that code.
QAction *Tfm_Main::addBillItem(QMenu *menu, const QString &name, const QString &caption, const QString &typeCode,
                               bool checkOpenForms, bool visible, const QKeySequence &shortcut)
{
    QAction *a = addItem(
        menu, name, caption, visible, [this, typeCode, checkOpenForms] { openBillForm(typeCode, checkOpenForms); },
        shortcut);
    m_billItems.insert(name, typeCode);
    return a;
}

void Tfm_Main::buildMenus()
{
    using namespace WindowRegistry;
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    // Top-level menus stay out of m_items; sub-menus go in, so their actions can be found by name.
    auto topMenu = [bar](const QString &name, const QString &title) {
        QMenu *m = bar->addMenu(title);
        m->setObjectName(name);
        m->menuAction()->setObjectName(name);
        return m;
    };
    auto subMenu = [this](QMenu *parent, const QString &name, const QString &title) {
        QMenu *m = parent->addMenu(title);
        m->setObjectName(name);
        m->menuAction()->setObjectName(name);
        m_items.insert(name, m->menuAction());
        return m;
    };

    QMenu *bills = topMenu(QStringLiteral("MenuBills"), QStringLiteral("新票据填开(&F)"));
    QMenu *bank = subMenu(bills, QStringLiteral("nBankCheck"), QStringLiteral("填开新票据"));
    // With checkOpenForms true, the kind refuses to open while any bill window is open; false lets
    // it open beside the others.
    addBillItem(bank, chequeKind().newBillCommand, chequeKind().newBillCaption, kZP, true, false, QKeySequence(QStringLiteral("Ctrl+B")));
    addBillItem(bank, depositSlipKind().newBillCommand, depositSlipKind().newBillCaption, kJZD, true, false, QKeySequence(QStringLiteral("Ctrl+A")));
    addBillItem(bank, wireTransferKind().newBillCommand, wireTransferKind().newBillCaption, kDHD, false, false, QKeySequence(QStringLiteral("Ctrl+D")));
    addBillItem(bank, cashSlipKind().newBillCommand, cashSlipKind().newBillCaption, kJKD, false, false);
    addBillItem(bank, acceptanceDraftKind().newBillCommand, acceptanceDraftKind().newBillCaption, kCDHP, true, true);
    addBillItem(bank, remittanceKind().newBillCommand, remittanceKind().newBillCaption, kJWH, true, false);
    addBillItem(bank, customBillKind().newBillCommand, customBillKind().newBillCaption, kDef, true, false);
    addBillItem(bank, waybillKind().newBillCommand, waybillKind().newBillCaption, kKDD, true, true);
    addItem(bills, QStringLiteral("m_CloseALL"), QStringLiteral("关闭所有填开单据"), true, [this] { m_CloseALLClick(); });

    QMenu *history = topMenu(QStringLiteral("MenuHistory"), QStringLiteral("历史开票管理(&S)"));
    addRegisteredItem(history, chequeKind().historyCommand, chequeKind().historyCaption, false);
    addRegisteredItem(history, depositSlipKind().historyCommand, depositSlipKind().historyCaption, false);
    addRegisteredItem(history, wireTransferKind().historyCommand, wireTransferKind().historyCaption, false);
    addRegisteredItem(history, acceptanceDraftKind().historyCommand, acceptanceDraftKind().historyCaption, true);
    addRegisteredItem(history, remittanceKind().historyCommand, remittanceKind().historyCaption, false);
    addRegisteredItem(history, cashSlipKind().historyCommand, cashSlipKind().historyCaption, false);
    addRegisteredItem(history, customBillKind().historyCommand, customBillKind().historyCaption, false);
    addRegisteredItem(history, waybillKind().historyCommand, waybillKind().historyCaption, true);

    QMenu *system = topMenu(QStringLiteral("MenuSystem"), QStringLiteral("系统管理(&M)"));
    addRegisteredItem(system, QStringLiteral("PersonalInfoManage"), QStringLiteral("单位及客户资料管理(&K) "), true);
    addRegisteredItem(system, QStringLiteral("nDesign"), QStringLiteral("设计模式（票据模板界面及打印效果调整）"), true);
    addRegisteredItem(system, QStringLiteral("nImpExp"), QStringLiteral("票据模板导入"), true);
    addRegisteredItem(system, QStringLiteral("nTempManage"), QStringLiteral("票据模板管理（默认、显示、隐藏）"), true);
    addRegisteredItem(system, QStringLiteral("BaseSet"), QStringLiteral("字典管理(&N) 用途、到期提醒天数 等"), true);
    addRegisteredItem(system, QStringLiteral("N21"), QStringLiteral("币种设置"), true);
    addRegisteredItem(system, QStringLiteral("MenuSsSet"), QStringLiteral("省市代码设置(&O)"), true);
    addRegisteredItem(system, QStringLiteral("N23"), QStringLiteral("更改系统登录密码"), true);

    QMenu *print = topMenu(QStringLiteral("MenuPrint"), QStringLiteral("打印设置(&P)"));
    addRegisteredItem(print, QStringLiteral("mTemplateProperty"), QStringLiteral("打印整体偏移调整(&M)"), true);
    addRegisteredItem(print, QStringLiteral("mLockPrinter"), QStringLiteral("锁定/匹配票据打印机"), true);
    addItem(print, QStringLiteral("PrinterConfig"), QStringLiteral("打印机设置 (&C)"), true, [this] { PrinterConfigClick(); });
    addItem(print, QStringLiteral("N8"), QStringLiteral("添加打印机纸张规格"), true, [this] { openUserGuide(); });

    QMenu *tools = topMenu(QStringLiteral("MenuTools"), QStringLiteral("工具(&T)"));
    QMenu *options = subMenu(tools, QStringLiteral("mItem_config"), QStringLiteral("  系统选项(&Y)"));
    addItem(options, QStringLiteral("mPopPrint"), QStringLiteral("打印前弹出打印机配置窗口"), true, [this] { mPopPrintClick(); });
    addItem(options, QStringLiteral("mNeedLogin"), QStringLiteral("进入系统需要密码验证"), true, [this] { mNeedLoginClick(); });
    addItem(options, QStringLiteral("mSystemBackImage"), QStringLiteral("启用系统背景图"), true, [this] { mSystemBackImageClick(); });
    addItem(options, QStringLiteral("mUseDefaultCPR"), QStringLiteral("启用默认出票人"), true, [this] { mUseDefaultCPRClick(); });
    // These four are checkable so that applySysParams can show each option's stored state on them.
    for (const QString &n : {QStringLiteral("mPopPrint"), QStringLiteral("mNeedLogin"), QStringLiteral("mSystemBackImage"),
                             QStringLiteral("mUseDefaultCPR")})
        m_items.value(n)->setCheckable(true);
    addItem(tools, QStringLiteral("updates"), QStringLiteral("  在线升级"), true, [this] {
        m_panalAd->show();
        openUserGuide();
    });
    addRegisteredItem(tools, QStringLiteral("mResetTemps"), QStringLiteral("  清除软件缓存文件"), true);
    addRegisteredItem(tools, QStringLiteral("N1"), QStringLiteral("  修复压缩数据库"), true);
    addItem(tools, QStringLiteral("mLockDeskTop"), QStringLiteral("  锁定电脑屏幕"), true, [this] { mLockDeskTopClick(); });
    addItem(tools, QStringLiteral("N10"), QStringLiteral("  显示\\隐藏在线中心"), true, [this] { N10Click(); });
    addItem(tools, QStringLiteral("N7"), QStringLiteral("  邮政编码查询"), true, [this] { openUserGuide(); });
    addItem(tools, QStringLiteral("CallCounter"), QStringLiteral("  计算器 (&U)"), true, [this] { CallCounterClick(); });

    // An action straight on the menu bar, so one click toggles the toolbar with no menu in
    // between.
    QAction *toggleBar = bar->addAction(QStringLiteral("显示/隐藏工具栏(&L)"));
    toggleBar->setObjectName(QStringLiteral("nHiddenOrShowBar"));
    connect(toggleBar, &QAction::triggered, this, [this] { guarded([this] { nHiddenOrShowBarClick(); }); });
    m_items.insert(toggleBar->objectName(), toggleBar);

    QMenu *help = topMenu(QStringLiteral("MenuHelp"), QStringLiteral("帮 助(&H)"));
    // Visible: taking the data over from an older installation, and undoing
    // that, must be reachable at any time.
    addRegisteredItem(help, QStringLiteral("N9281"), QStringLiteral("  升级到9.28"), true);
    addItem(help, QStringLiteral("AboutSystem"), QStringLiteral("  关于 (&A)"), true, [this] { AboutSystemClick(); });
    // F1 is also the shortcut here; the manual's F1 filter, when installed, takes the key before
    // this shortcut sees it.
    addItem(help, QStringLiteral("SystemHelp"), QStringLiteral("  帮助 (&H)"), true, [this] { SystemHelpClick(); },
            QKeySequence(Qt::Key_F1));
    addItem(help, QStringLiteral("mManual"), QStringLiteral("  使用说明 (&M)"), true, [this] { openUserGuide(); });
    addItem(help, QStringLiteral("nEnterFolder"), QStringLiteral("  进入软件文件夹"), true, [this] { nEnterFolderClick(); });
    addItem(help, QStringLiteral("mRestartMe"), QStringLiteral("  重启软件"), true, [this] { mRestartMeClick(); });
    addItem(help, QStringLiteral("ExitSystem"), QStringLiteral("  退出 (&Q)"), true, [this] { ExitSystemClick(); });

    // Pop-up menu of the background: each bill item runs the main-menu item of its kind.
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    // The main items must exist already. A pop-up item triggers its main item only while that item
    // is enabled. It copies the main item's type code, so refreshCommands also sets the pop-up
    // item's state.
    auto mirror = [this](const QString &name, const QString &caption, const QString &mainItem, bool visible) {
        QAction *target = m_items.value(mainItem);
        addItem(m_popup, name, caption, visible, [target] { if (target->isEnabled()) target->trigger(); });
        m_billItems.insert(name, m_billItems.value(mainItem));
    };
    mirror(QStringLiteral("nZP"), QStringLiteral("支票"), QStringLiteral("m_new_zp"), false);
    mirror(QStringLiteral("nJZD"), QStringLiteral("进账单"), QStringLiteral("m_new_jzd"), false);
    mirror(QStringLiteral("nDHD"), QStringLiteral("电汇单-业务委托书"), QStringLiteral("m_new_dhd"), false);
    mirror(QStringLiteral("nCDHP"), QStringLiteral("承兑汇票"), QStringLiteral("m_new_cdhp"), true);
    mirror(QStringLiteral("nJKD"), QStringLiteral("缴款单"), QStringLiteral("m_new_JKD"), false);
    mirror(QStringLiteral("nJWH"), QStringLiteral("境外汇款申请书"), QStringLiteral("m_new_JWH"), false);
    m_popup->addSeparator();
    mirror(QStringLiteral("nDef"), QStringLiteral("定制单"), QStringLiteral("m_new_Def"), false);
    mirror(QStringLiteral("nKDD"), QStringLiteral("快递单"), QStringLiteral("m_new_kdd"), true);
    m_popup->addSeparator();
    addItem(m_popup, QStringLiteral("n_freash"), QStringLiteral("刷新"), true, [this] { n_freashClick(); });
    addItem(m_popup, QStringLiteral("N15"), QStringLiteral("帮助"), true, [this] { SystemHelpClick(); });
}

// The icon number is a QStyle::StandardPixmap value. Visibility is set on the toolbar's action for
// the button, because that action is what shows or hides a widget in a toolbar.
QToolButton *Tfm_Main::addToolButton(const QString &name, const QString &caption, const QString &hint, bool visible,
                                     int icon, std::function<void()> fn)
{
    auto *b = new QToolButton(m_toolBar);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIcon(style()->standardIcon(QStyle::StandardPixmap(icon)));
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(79, 43);
    b->setAutoRaise(true);
    if (fn)
        connect(b, &QToolButton::clicked, this, [this, fn] { guarded(fn); });
    QAction *slot = m_toolBar->addWidget(b);
    slot->setObjectName(name + QStringLiteral("Slot"));
    slot->setVisible(visible);
    return b;
}

void Tfm_Main::buildToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBarMain"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setFixedHeight(45);
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->setStyleSheet(QStringLiteral("QToolBar#ToolBarMain { background: %1; border: none; spacing: 2px; }")
                                 .arg(kToolBarColour.name()));
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    QToolButton *newBill = addToolButton(QStringLiteral("ToolButton4"), QStringLiteral("填开新票据"), QString(), true,
                                         QStyle::SP_FileIcon, nullptr);
    // The button drops down the same "nBankCheck" sub-menu as the main menu, so both share the
    // bill items and their enabled state.
    newBill->setMenu(m_items.value(QStringLiteral("nBankCheck"))->menu());
    newBill->setPopupMode(QToolButton::InstantPopup);

    // Each button is recorded with its command, so refreshCommands can enable it only while that
    // command is registered.
    auto registered = [this](const QString &name, const QString &caption, const QString &hint, bool visible,
                             int icon, const QString &command) {
        QToolButton *b = addToolButton(name, caption, hint, visible, icon, [this, command] {
            if (const auto handler = WindowRegistry::command(command))
                handler(*this);
        });
        m_registeredButtons.append({b, command});
    };
    registered(QStringLiteral("tbSelfComp"), QStringLiteral("我方单位"), QStringLiteral("我方单位信息与帐户管理"), true,
               QStyle::SP_DirHomeIcon, QStringLiteral("tbSelfComp"));
    registered(QStringLiteral("tbCustomerComp"), QStringLiteral("往来单位(&K)"), QStringLiteral("客户地址账户资料管理"),
               true, QStyle::SP_DirIcon, QStringLiteral("tbCustomerComp"));
    registered(QStringLiteral("ToolButton9"), QStringLiteral("字典管理"), QStringLiteral("下拉字典设置与管理"), false,
               QStyle::SP_FileDialogDetailedView, QStringLiteral("BaseSet"));
    registered(QStringLiteral("ToolButton2"), QStringLiteral("模板管理"), QStringLiteral("克隆、删除、设置常用、默认模板"),
               false, QStyle::SP_FileDialogListView, QStringLiteral("nTempManage"));
    addToolButton(QStringLiteral("ToolButton5"), QStringLiteral("打印机(&C)"),
                  QStringLiteral("打印机、打印方向及纸张设定（并不会启动打印）"), true, QStyle::SP_ComputerIcon,
                  [this] { PrinterConfigClick(); });
    registered(QStringLiteral("ToolButton15"), QStringLiteral("新模板导入"), QStringLiteral("导入新票据模板"), true,
               QStyle::SP_DialogOpenButton, QStringLiteral("nImpExp"));
    addToolButton(QStringLiteral("btFirstUser"), QStringLiteral("第一次用"), QStringLiteral("第一次使用软件前简读"), true,
                  QStyle::SP_MessageBoxInformation, [this] { btFirstUserClick(); });
    addToolButton(QStringLiteral("ToolButton6"), QStringLiteral("  退出 (&Q)"), QStringLiteral("退出打印系统"), true,
                  QStyle::SP_DialogCloseButton, [this] { ToolButton6Click(); });
}

void Tfm_Main::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setFixedHeight(18);
    bar->setSizeGripEnabled(false);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setStyleSheet(QStringLiteral("QStatusBar::item { border: none; }"));
    // Panel indexes are used elsewhere: 0 for status or low-resolution text, 1 for the operator, 2
    // for the clock, 3 for the data folder, 4 for the program file.
    const QList<QPair<int, QString>> panels{
        {100, QStringLiteral("系统已就绪")},
        {150, QStringLiteral("建议分辨率:1024x768以上")},
        {200, QStringLiteral("当前时间:")},
        {140, QStringLiteral("精确套打 · 一次成功")},
        {65, QString()},
    };
    for (int i = 0; i < panels.size(); ++i) {
        auto *l = new QLabel(panels[i].second, bar);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // A thin divider instead of a sunken frame: the CJK line needs the full 18 px.
        l->setStyleSheet(QStringLiteral("QLabel { border: none; border-right: 1px solid #a0a0a0; padding: 0 2px; }"));
        l->setFixedHeight(18);
        // The given widths were made for a narrower font: never cut a fixed text.
        if (i < panels.size() - 1)
            l->setFixedWidth(qMax(panels[i].first, l->fontMetrics().horizontalAdvance(panels[i].second) + 8));
        else
            l->setMinimumWidth(panels[i].first); // the last panel takes what is left, as the path needs
        bar->addWidget(l, i == panels.size() - 1 ? 1 : 0);
        m_panels.append(l);
    }
}

// ============================================================== FormCreate

void Tfm_Main::step(const char *name)
{
    // Each start step is logged by name only when the environment supplies a log.
    if (m_env.startLog)
        m_env.startLog->append(QString::fromLatin1(name));
}

// The steps run in the order shown, and each is named in the start log before it runs.
void Tfm_Main::FormCreate()
{
    step("versionText");
    m_versionText = AppServices::versionText(2);

    step("today");
    m_today = QDate::currentDate();

    step("LoadSysParam");
    // The menu items already exist, so the loaded options can be shown on their checks at once.
    applySysParams(m_services->LoadSysParam());

    step("adPanel");
    // The panel stays hidden only on the day that was stored when it was hidden; on a later day
    // the key no longer matches and the panel shows.
    if (m_services->config().getConfigByname(QStringLiteral("HideADPanelDate")) == ShellTexts::adPanelDayKey(m_today))
        m_panalAd->hide();

    step("OpenUserIniFile");
    // The user INI must be open before the toolbar and ShowAllKinds settings below are read from
    // it.
    m_services->config().OpenUserIniFile();

    step("InitBackGround(false)");
    InitBackGround(false);

    step("currentTemplateId");
    m_services->currentTemplateId = 0;

    step("toolbar");
    const QString bar = m_services->config().userIni().readString(QStringLiteral("FM_MAIN"), QStringLiteral("TOOLBARMAIN"),
                                                                  QStringLiteral("1"));
    // The default "1" shows the toolbar; any other stored value hides it.
    m_toolBar->setVisible(bar == QLatin1String("1"));

    // Offices that use the kinds this configuration hides switch them on
    // with [Config] ShowAllKinds=1 in Config.ini.
    if (m_services->config().userIni().readString(QStringLiteral("Config"), QStringLiteral("ShowAllKinds"))
        == QLatin1String("1"))
        for (const char *name : {"m_new_zp", "m_new_jzd", "m_new_dhd", "m_new_JKD", "m_new_JWH", "m_new_Def",
                                 "mZPSearch", "mJZDSearch", "mDHDSearch", "mJWHSearch", "mJKDSearch", "mDEFSearch", "nZP", "nJZD",
                                 "nDHD", "nJKD", "nJWH", "nDef"})
            if (QAction *item = m_items.value(QLatin1String(name)))
                item->setVisible(true);

    step("screenHeight");
    if (m_env.screenHeight() < ShellTexts::kMinScreenHeight)
        m_panels[0]->setText(ShellTexts::kLowResolution);

    step("InitBackGround(true)");
    // Runs after the options were loaded, so the background follows the stored mSystemBackImage
    // check.
    InitBackGround(true);

    step("tickCount");
    m_tickCount = 0;

    step("programFile");
    m_panels[4]->setText(m_env.programFile);
    m_panels[4]->setToolTip(m_env.programFile);
    showDataFolder();

    step("runPathCheck");
    // The flag makes the constructor skip the FrameCreated hook; returning here also leaves the
    // timer stopped, so no login is asked.
    if (RunPath::looksLikeArchiveFolder(getRunPath())) {
        alert(ShellTexts::archiveWarning(m_versionText), QStringLiteral("提示"));
        m_startAborted = true; // the program ends; nothing else of the start-up runs
        return;
    }

    step("installRecord");
    recordInstallation();

    step("caption");
    setWindowTitle(ShellTexts::windowCaption(m_versionText));

    step("printers");
    m_cbPrinters->clear();
    m_cbPrinters->addItems(m_env.printerNames());

    step("setDefaultPrinter");
    // A non-empty name here means setDefaultPrinter reads no configured fallback of its own.
    setDefaultPrinter(m_services->config().getConfigByname(QStringLiteral("DefaultPrinter")));

    step("defaultDrawer");
    // The default-drawer hook runs only when that option is on and a hook is registered; its
    // exceptions go to the error display.
    if (m_services->useDefaultDrawer)
        if (const auto load = WindowRegistry::hook(WindowRegistry::Hook::DefaultDrawer))
            guarded([&] { load(*this); });

    m_timer->start();
}

// Thanks to ||, the first failure ends the chain. RunPath and Version are written only when they
// differ, but FullPath is written every time.
void Tfm_Main::recordInstallation()
{
    // Other tools find the program through this record. After one failure
    // the rest is skipped so the clerk sees the message once.
    const QString root = kRegistryCurrentUser;
    auto updateIfDifferent = [&](const QString &name, const QString &value) {
        if (readRegistryText(root, kInstallKey, name) == value)
            return true;
        return writeRegistryText(root, kInstallKey, name, value);
    };
    if (!updateIfDifferent(QStringLiteral("RunPath"), getRunPath())
        || !updateIfDifferent(QStringLiteral("Version"), m_versionText)
        || !writeRegistryText(root, kInstallKey, QStringLiteral("FullPath"), m_env.programFile))
        alert(RegistryWriteError, QStringLiteral("提示"));
}

// Panel 3 names the folder that holds the data (beside the program, or the
// user's own folder for an installed copy), shortened in the middle when long.
void Tfm_Main::showDataFolder()
{
    // With a fixed 360 px, a text 500 px wide is elided to 352 px and the panel is 360 wide. A 100
    // px text gets a panel 140 wide, the lower limit.
    QLabel *panel = m_panels[3];
    const QString folder = RunPath::displayName(getRunPath());
    const QString text = ShellTexts::dataFolderStatus(folder);
    const QFontMetrics fm = panel->fontMetrics();
    const int room = 360;
    panel->setText(fm.elidedText(text, Qt::ElideMiddle, room - 8));
    panel->setToolTip(QStringLiteral("数据文件夹：") + folder);
    panel->setFixedWidth(qMin(room, qMax(140, fm.horizontalAdvance(text) + 8)));
}

// Stores the options and brings the four menu checks into line with them; every option toggle
// calls this with the new state.
void Tfm_Main::applySysParams(const SysParams &p)
{
    m_sys = p;
    m_items.value(QStringLiteral("mNeedLogin"))->setChecked(p.needLogin);
    m_items.value(QStringLiteral("mSystemBackImage"))->setChecked(p.systemBackground);
    m_items.value(QStringLiteral("mPopPrint"))->setChecked(p.popPrinterSetup);
    m_items.value(QStringLiteral("mUseDefaultCPR"))->setChecked(p.useDefaultDrawer);
}

// ============================================================== services

void Tfm_Main::setDefaultPrinter(const QString &name)
{
    QStringList installed;
    for (int i = 0; i < m_cbPrinters->count(); ++i)
        installed << m_cbPrinters->itemText(i);
    QString configured;
    if (name.trimmed().isEmpty())
        configured = m_services->config().getConfigByname(QStringLiteral("DefaultPrinter"));
    const int index = PrinterChoice::pickPrinter(name, configured, installed);
    if (index < 0)
        return;
    // The installed spelling: the device needs the exact name.
    const QString chosen = installed.at(index);
    m_cbPrinters->setCurrentIndex(index);
    PrinterChoice::setCurrentPrinter(chosen);
    if (m_printer)
        m_printer->setPrinterName(chosen);
}

// The device is made on first use at high resolution and starts on the current printer, when one
// is set. setDefaultPrinter keeps it on the chosen printer afterwards.
QPrinter &Tfm_Main::printer()
{
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        const QString current = PrinterChoice::currentPrinter();
        if (!current.isEmpty())
            m_printer->setPrinterName(current);
    }
    return *m_printer;
}

// false sets up the online-centre panel's picture and label, and true sets up the client-area
// background. FormCreate calls both, false first.
void Tfm_Main::InitBackGround(bool mode)
{
    if (!mode) {
        setLabelPixmap(m_adPicture, getRunPath() + QLatin1String(RunPath::kImageDir) + QStringLiteral("sys_ad.jpg"));
        // The picture box is hidden when the file was missing or unreadable, so the label moves
        // up.
        m_adPicture->setVisible(!m_adPicture->pixmap().isNull());
        m_adLabel->show();
        m_adLabel->setToolTip(m_adLabel->text());
        return;
    }
    if (m_items.value(QStringLiteral("mSystemBackImage"))->isChecked()) {
        setLabelPixmap(m_image, getRunPath() + QLatin1String(RunPath::kImageDir) + QStringLiteral("sys_bg.jpg"));
        layoutBackground();
        m_image->show();
    } else {
        // Switching the background off clears the picture but leaves the label in place.
        m_image->clear();
        m_image->update();
        update();
    }
}

// Also resizes the first-use notes while they are up, so they keep covering the whole area.
void Tfm_Main::layoutBackground()
{
    const QRect area = m_mdi->viewport()->rect();
    m_image->setGeometry(area);
    m_image->lower();
    if (m_memo->isVisible())
        m_memo->setGeometry(0, 0, m_image->width(), m_image->height());
}

// With no user logged in, the panel goes back to the resolution hint; otherwise it shows the user
// and, when set, the role in brackets.
void Tfm_Main::showOperator()
{
    QLabel *panel = m_panels.value(1);
    if (!panel)
        return;
    const QString user = m_services->currentUser;
    const QString text = user.isEmpty() ? QStringLiteral("建议分辨率:1024x768以上")
                                        : QStringLiteral("操作员：") + user
                                              + (m_services->currentRole.isEmpty()
                                                     ? QString()
                                                     : QStringLiteral("（") + m_services->currentRole + QStringLiteral("）"));
    panel->setText(text);
    panel->setFixedWidth(qMax(150, panel->fontMetrics().horizontalAdvance(text) + 8));
}

// An out-of-range panel index gives an empty string instead of failing.
QString Tfm_Main::statusText(int panel) const
{
    return panel >= 0 && panel < m_panels.size() ? m_panels[panel]->text() : QString();
}

QAction *Tfm_Main::menuItem(const QString &objectName) const { return m_items.value(objectName); }

// Every menu, tool-button and timer handler runs through this, so an exception reaches the error
// display instead of the event loop.
void Tfm_Main::guarded(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (...) {
        ErrorDisplay::showCurrent();
    }
}

// Call again whenever registrations change: the items and buttons only reflect what is registered
// at the time of the call.
void Tfm_Main::refreshCommands()
{
    for (auto it = m_registeredItems.cbegin(); it != m_registeredItems.cend(); ++it)
        m_items.value(it.key())->setEnabled(bool(WindowRegistry::command(it.value())));
    for (const auto &[button, command] : std::as_const(m_registeredButtons))
        button->setEnabled(bool(WindowRegistry::command(command)));
    for (auto it = m_billItems.cbegin(); it != m_billItems.cend(); ++it)
        m_items.value(it.key())->setEnabled(bool(WindowRegistry::billForm(it.value())));
    m_items.value(QStringLiteral("mLockDeskTop"))->setEnabled(Desktop::canLockScreen());
}

// ============================================================== bill forms

int Tfm_Main::openChildCount() const { return int(m_mdi->subWindowList().size()); }

// Keys are lower case, so "ZP" and "zp" name the same window; the QPointer turns null once its
// sub-window is deleted.
QWidget *Tfm_Main::billForm(const QString &typeCode) const
{
    const QPointer<QMdiSubWindow> sub = m_billForms.value(typeCode.toLower());
    return sub ? sub->widget() : nullptr;
}

// Keeps at most one window per kind. An existing one is shown and activated again; otherwise the
// factory makes a form, and a null form means the kind could not open.
QWidget *Tfm_Main::createBillForm(const QString &typeCode)
{
    const QString code = typeCode.toLower();
    QPointer<QMdiSubWindow> sub = m_billForms.value(code);
    if (!sub || !sub->widget()) {
        const auto factory = WindowRegistry::billForm(code);
        if (!factory)
            return nullptr;
        QPointer<QWidget> form = factory(*this);
        if (!form)
            return nullptr; // the form could not open (no template)
        sub = m_mdi->addSubWindow(form);
        // With WA_DeleteOnClose, closing the sub-window deletes it, and its entry in m_billForms
        // turns null.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        form->installEventFilter(this); // a form that closes itself takes its child window along
        m_billForms.insert(code, sub);
    }
    sub->show();
    m_mdi->setActiveSubWindow(sub);
    // Lowered again, so the background never covers the newly shown form.
    m_image->lower();
    return sub->widget();
}

// The wait cursor is restored on both paths; an exception goes on to the caller, which for menu
// items is guarded.
bool Tfm_Main::openBillForm(const QString &typeCode, bool checkOpenForms)
{
    if (checkOpenForms && openChildCount() > 0) {
        alert(ShellTexts::kOpenBillFirst, QStringLiteral("提示"));
        return false;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QWidget *form = nullptr;
    try {
        form = createBillForm(typeCode);
    } catch (...) {
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
    return form != nullptr;
}

// The windows are asked in list order, and asking stops at the first that refuses. True only when
// no sub-window is left afterwards.
bool Tfm_Main::closeAllBillForms()
{
    for (QMdiSubWindow *sub : m_mdi->subWindowList())
        if (!sub->close())
            return false; // the clerk keeps this one: the others are not asked
    return m_mdi->subWindowList().isEmpty();
}

void Tfm_Main::m_CloseALLClick() { closeAllBillForms(); }

QWidget *Tfm_Main::toolWindow(const QString &name) const { return m_toolWindows.value(name); }

void Tfm_Main::keepToolWindow(const QString &name, QWidget *window) { m_toolWindows.insert(name, window); }

// ============================================================== commands

void Tfm_Main::ExitSystemClick()
{
    const QString name = m_services->config().userIni().readString(QStringLiteral("Info"), QStringLiteral("nm"),
                                                                    QStringLiteral("Veltra"));
    if (alert(ShellTexts::exitQuestion(name), QStringLiteral("确认"), true, PromptIcon::Information)) {
        if (!close())
            return; // a bill window stayed open
        QCoreApplication::quit();
    }
}

// An open batch-print window is closed before the exit question.
void Tfm_Main::ToolButton6Click()
{
    if (QWidget *batch = toolWindow(QStringLiteral("frmMutiPrint")); batch && batch->isVisible())
        batch->close();
    ExitSystemClick();
}

// The dialog only sets up the shared printer. Canceling it is not an error; the message below
// appears only when the device was not valid or an exception was thrown before the dialog ran.
void Tfm_Main::PrinterConfigClick()
{
    if (m_cbPrinters->count() == 0) {
        alert(QStringLiteral("没有检测到任何打印机驱动，无法设置,如果是新添加的打印机，请重新打开软件！"),
              QStringLiteral("错误"), false, PromptIcon::Error);
        return;
    }
    bool opened = false;
    try {
        QPrinter &device = printer();
        if (device.isValid()) {
            QPrintDialog dialog(&device, this);
            dialog.setObjectName(QStringLiteral("PrinterSetupDialog1"));
            dialog.setWindowTitle(QStringLiteral("打印机设置"));
            dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
            dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
            dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
            dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
            // A set-up dialog: it confirms the settings, it does not print.
            if (auto *buttons = dialog.findChild<QDialogButtonBox *>())
                if (QPushButton *ok = buttons->button(QDialogButtonBox::Ok))
                    ok->setText(QStringLiteral("确定"));
            opened = true;
            const bool accepted = dialog.exec() == QDialog::Accepted;
            // Only an accepted dialog makes its printer the current one for later prints.
            if (accepted)
                PrinterChoice::setCurrentPrinter(device.printerName());
        }
    } catch (...) {
        opened = false;
    }
    if (!opened)
        alert(QStringLiteral("打开打印机设置对话框出错，请确认打印机是否可用！"), QStringLiteral("提示"));
}

// The choice is written under [FM_MAIN] TOOLBARMAIN, which FormCreate reads at the next start.
void Tfm_Main::nHiddenOrShowBarClick()
{
    const bool show = m_toolBar->isHidden();
    m_toolBar->setVisible(show);
    IniFile &ini = m_services->config().userIni();
    ini.writeString(QStringLiteral("FM_MAIN"), QStringLiteral("TOOLBARMAIN"), show ? QStringLiteral("1") : QStringLiteral("0"));
    ini.updateFile();
}

// Toggles the notes. Shown, they cover the background and hide the picture; put away, they bring
// back the picture and the online panel.
void Tfm_Main::btFirstUserClick()
{
    m_memo->setGeometry(0, 0, m_image->width(), m_image->height());
    const bool show = m_memo->isHidden();
    m_memo->setVisible(show);
    if (show) {
        m_memo->raise();
        m_image->hide();
    } else {
        m_image->show();
        m_panalAd->show();
    }
}

// showChapter returns false only when no manual folder is found.
void Tfm_Main::openUserGuide()
{
    // The manual's start page; the short text guide where no manual was
    // installed with the program.
    if (HelpManual::showChapter(QString()))
        return;
    RunPath::ensureUserGuide(getRunPath());
    openOrShow(this, getRunPath() + QString::fromUtf8(RunPath::kUserGuide));
}

void Tfm_Main::SystemHelpClick()
{
    m_panalAd->show();
    openUserGuide();
}

void Tfm_Main::AboutSystemClick()
{
    alert(ShellTexts::aboutText(AppServices::versionText(4), RunPath::displayName(getRunPath())),
          QStringLiteral("关于"));
}

void Tfm_Main::CallCounterClick()
{
    const QString command = m_services->config().getINIConfigByname(QStringLiteral("Calculator"));
    if (!Desktop::startCalculator(command))
        alert(QStringLiteral("系统计算器调用失败！"), QStringLiteral("错误"), false, PromptIcon::Error);
}

void Tfm_Main::mLockDeskTopClick() { Desktop::lockScreen(); }

// Nothing happens unless the clerk confirms and every bill window closes; the new process is
// started before this one closes and quits.
void Tfm_Main::mRestartMeClick()
{
    if (!alert(QStringLiteral("确定要重开软件吗?"), QStringLiteral("重启软件"), true))
        return;
    if (!closeAllBillForms())
        return; // a bill window stayed open: nothing restarts
    Desktop::restartProgram(m_env.programFile); // a failed start is not reported
    close();
    QCoreApplication::quit();
}

void Tfm_Main::nEnterFolderClick() { openOrShow(this, getRunPath()); }

// Showing the panel stores an empty date; hiding it stores today's key, which FormCreate compares
// against at the next start.
void Tfm_Main::N10Click()
{
    // Hiding the panel hides it for the rest of the day; showing it again
    // forgets that.
    const bool show = m_panalAd->isHidden();
    m_panalAd->setVisible(show);
    m_services->config().setConfigByname(QStringLiteral("HideADPanelDate"),
                                         show ? QString() : ShellTexts::adPanelDayKey(QDate::currentDate()));
}

void Tfm_Main::n_freashClick()
{
    if (m_panalAd->isHidden())
        m_panalAd->show();
    InitBackGround(true);
}

// toggleOption stores the flipped value and returns the new options, which applySysParams then
// shows on the menu checks.
void Tfm_Main::mPopPrintClick() { applySysParams(m_services->toggleOption(kOptPopPrint, m_sys.popPrinterSetup)); }
void Tfm_Main::mNeedLoginClick()
{
    // Switching it on needs a 管理员 with a password (else nobody could log
    // in at the next start); while it is on, only a 管理员 switches it off.
    const AccountResult allowed =
        UserAccounts(m_services->db()).checkLoginOption(m_services->access(), !m_sys.needLogin);
    if (!allowed.ok) {
        // A triggered checkable action has already flipped its check, so a refusal sets it back to
        // the stored state.
        m_items.value(QStringLiteral("mNeedLogin"))->setChecked(m_sys.needLogin);
        alert(allowed.message, allowed.caption);
        return;
    }
    applySysParams(m_services->toggleOption(kOptNeedLogin, m_sys.needLogin));
}
void Tfm_Main::mUseDefaultCPRClick()
{
    applySysParams(m_services->toggleOption(kOptDefaultDrawer, m_sys.useDefaultDrawer));
}

// Switching off only takes effect after a restart, while switching on loads the background at
// once.
void Tfm_Main::mSystemBackImageClick()
{
    QAction *item = m_items.value(QStringLiteral("mSystemBackImage"));
    if (m_sys.systemBackground) {
        m_services->config().setConfigByname(kOptBackground, QStringLiteral("no"));
        m_sys.systemBackground = false;
        item->setChecked(false);
        alert(QStringLiteral("需要重启软件才生效哦！"), QStringLiteral("提示"));
    } else {
        m_services->config().setConfigByname(kOptBackground, QStringLiteral("yes"));
        m_sys.systemBackground = true;
        item->setChecked(true);
        InitBackGround(true);
    }
}

// ============================================================== clock

void Tfm_Main::TimerSystemTimer()
{
    ++m_tickCount;
    QLabel *clock = m_panels[2];
    clock->setText(ShellTexts::clockText(QDateTime::currentDateTime()));
    const int needed = clock->fontMetrics().horizontalAdvance(clock->text()) + 8;
    if (needed > clock->width())
        clock->setFixedWidth(needed);

    // Only the first tick asks for the login; when it fails, the frame closes and the program
    // quits.
    if (m_tickCount == 1 && !requireLogin()) {
        close();
        QCoreApplication::quit();
    }
    // The online panel shows local content only: nothing to fetch on later ticks.
}

// Returns true when the option is off, no login hook is registered, or the login was already
// asked. Otherwise success means the hook left a non-empty role.
bool Tfm_Main::requireLogin()
{
    if (m_loginAsked || !m_items.value(QStringLiteral("mNeedLogin"))->isChecked())
        return true;
    const auto login = WindowRegistry::hook(WindowRegistry::Hook::Login);
    if (!login)
        return true;
    m_loginAsked = true; // the clock keeps ticking while the dialog is up
    step("login");
    login(*this);
    return !m_services->currentRole.isEmpty();
}

// ============================================================== events

void Tfm_Main::closeEvent(QCloseEvent *event)
{
    // The bill windows close first, each asking about its unsaved bill as it
    // does on its own; one that stays open keeps the program open.
    if (!closeAllBillForms()) {
        event->ignore();
        return;
    }
    // Failures while closing are ignored.
    m_timer->stop();
    try {
        m_services->db().close();
    } catch (...) {
    }
    // These tool windows are closed by name, when they were kept with keepToolWindow.
    for (const QString &name : {QStringLiteral("frmCom"), QStringLiteral("fmLockPrinter")})
        if (QWidget *w = toolWindow(name))
            w->close();
    try {
        m_services->config().userIni().updateFile();
    } catch (...) {
    }
    event->accept();
}

// The base class runs first, so the new size is known before the notes are put away.
void Tfm_Main::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (m_memo && m_memo->isVisible())
        btFirstUserClick(); // resizing while the notes are up puts them away
}

// The filter is installed on the application, the MDI viewport, the notes' viewport and each bill
// form, and every case checks which object it came from.
bool Tfm_Main::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Wheel:
        // With the frame itself focused, the wheel scrolls like the arrow keys.
        if (QApplication::focusWidget() == this) {
            const auto *wheel = static_cast<QWheelEvent *>(event);
            // Wheel up sends Up and wheel down sends Down; only the frame itself, when it has the
            // focus, gets the key.
            const int key = wheel->angleDelta().y() > 0 ? Qt::Key_Up : Qt::Key_Down;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(this, &press);
            return true;
        }
        break;
    case QEvent::Resize:
        if (m_mdi && watched == m_mdi->viewport())
            layoutBackground();
        break;
    case QEvent::MouseButtonDblClick:
        if (m_memo && watched == m_memo->viewport()) {
            guarded([this] { btFirstUserClick(); });
            return true;
        }
        break;
    case QEvent::Close:
        // A bill form closing itself: its child window goes with it.
        if (auto *w = qobject_cast<QWidget *>(watched)) {
            for (const QPointer<QMdiSubWindow> &sub : std::as_const(m_billForms))
                if (sub && sub->widget() == w) {
                    QPointer<QMdiSubWindow> s = sub;
                    // The check is put off to the next turn of the event loop, because a form's
                    // close can still be refused after this event. The sub-window closes only when
                    // its form is gone or hidden by then.
                    QTimer::singleShot(0, this, [s] {
                        if (s && (!s->widget() || s->widget()->isHidden()))
                            s->close();
                    });
                }
        }
        break;
    default:
        break;
    }
    // No case except the wheel and the double click consumes the event; all others pass on.
    return QMainWindow::eventFilter(watched, event);
}
