#pragma once

// The frame window fm_Main: hosts the bill forms as child windows, carries the
// main menu, the toolbar, the background picture with its pop-up menu and the
// status bar, and owns the shared services (AppServices) every window reaches
// through it.

#include "ui/app/WindowRegistry.h"
#include "ui/bills/BillFormHost.h"
#include "app/AppServices.h"
#include "app/UserAccounts.h"

#include <QDate>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPlainTextEdit;
class QPrinter;
class QTimer;
class QToolBar;
class QToolButton;

// What the frame takes from its surroundings; every member has a default
// (the real program file, the system's printers and screen).
struct FrameEnvironment {
    QString programFile;                       // full path of the program file
    std::function<QStringList()> printerNames; // installed printers, in the system's order
    std::function<int()> screenHeight;         // height of the screen in pixels
    QStringList *startLog = nullptr;           // receives the steps of the creation, in order
};

class Tfm_Main : public QMainWindow, public BillFormHost {
    Q_OBJECT
public:
    using Environment = FrameEnvironment;

    // runPath: the program folder with a trailing '/', its database reachable.
    explicit Tfm_Main(const QString &runPath, Environment environment = {}, QWidget *parent = nullptr);
    ~Tfm_Main() override;

    AppServices &services() { return *m_services; }
    const QString &getRunPath() const { return m_services->runPath(); }
    const QString &versionText() const { return m_versionText; }
    const QString &programFile() const { return m_env.programFile; }
    QDate today() const { return m_today; }
    int tickCount() const { return m_tickCount; }
    // The creation ended the application (started from an archive's folder).
    bool startAborted() const { return m_startAborted; }

    // ---- services of the frame
    // Selects the printer by name (see PrinterChoice::pickPrinter).
    void setDefaultPrinter(const QString &name);
    // The operator logged in, in the status bar (nothing when no one is).
    void showOperator();
    // false: the online panel's picture and label; true: the system background.
    void InitBackGround(bool mode);
    // The program's printer device for set-up and printing.
    QPrinter &printer();

    // ---- bill forms (child windows)
    // The bill commands: refuses with "请先关闭打开的单据！" while a child is open
    // unless checkOpenForms is false; then creates or shows the form.
    bool openBillForm(const QString &typeCode, bool checkOpenForms = true);
    // Creates the form when it does not exist and shows it; null when the
    // kind has no window yet or the form could not open.
    QWidget *createBillForm(const QString &typeCode);
    QWidget *billForm(const QString &typeCode) const;
    int openChildCount() const;
    // Asks each bill window to close, in order; one the clerk keeps (取消)
    // stops the round. True when none is left open.
    bool closeAllBillForms();
    // The templates the open bill windows show (their "tag").
    QList<int> openTemplateIds() const;

    // ---- rights (with the login on): false, after telling the clerk why,
    // when the logged-in role may not do this.
    bool allowed(Right right);
    bool mayRun(const QString &command);

    // ---- tool windows, created on first use and kept under their object
    // name; closing the frame closes "frmCom" and "fmLockPrinter", the
    // toolbar's exit closes "frmMutiPrint" first.
    QWidget *toolWindow(const QString &name) const;
    void keepToolWindow(const QString &name, QWidget *window);

    // Enables the commands whose windows are registered (WindowRegistry).
    void refreshCommands();

    // ---- controls
    QAction *menuItem(const QString &objectName) const; // main and pop-up menu items
    QToolBar *toolBarMain() const { return m_toolBar; }
    QMdiArea *mdiArea() const { return m_mdi; }
    QFrame *adPanel() const { return m_panalAd; }
    QLabel *backgroundImage() const { return m_image; }
    QPlainTextEdit *firstReadNotes() const { return m_memo; }
    QComboBox *printerList() const { return m_cbPrinters; }
    QMenu *popupMenu() const { return m_popup; }

    // ---- the frame as the bill windows see it
    QStringList printerNames() override;
    bool runCommand(const QString &name) override;
    bool hasCommand(const QString &name) override { return bool(WindowRegistry::command(name)); }
    QWidget *billWindow(const QString &typeCode) override { return createBillForm(typeCode); }
    void setNewBillMenuEnabled(bool enabled) override;
    QString statusText(int panel) const;

    // ---- commands
    void ExitSystemClick();      // "  退出 (&Q)"
    void ToolButton6Click();     // toolbar exit
    void PrinterConfigClick();   // "打印机设置 (&C)"
    void nHiddenOrShowBarClick();
    void btFirstUserClick();     // first-use notes on/off
    void SystemHelpClick();
    void AboutSystemClick();
    void CallCounterClick();
    void mLockDeskTopClick();
    void mRestartMeClick();
    void nEnterFolderClick();
    void N10Click();             // online panel on/off
    void n_freashClick();
    void m_CloseALLClick();
    // The option items of "  系统选项(&Y)".
    void mPopPrintClick();
    void mNeedLoginClick();
    void mUseDefaultCPRClick();
    void mSystemBackImageClick();

    // One clock tick (the timer calls it every second).
    void TimerSystemTimer();

    // With the option "进入系统需要密码验证" ticked and nobody asked yet, shows
    // the login (WindowRegistry::Hook::Login). False when the program must
    // end: the login was cancelled or gave no role. The start asks before any
    // bill form opens; the first clock tick only when the start did not.
    bool requireLogin();

protected:
    void closeEvent(QCloseEvent *event) override; // FormCloseQuery
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    void showDataFolder();
    void FormCreate();
    void step(const char *name);
    void applySysParams(const SysParams &params);
    void recordInstallation();
    void openUserGuide();
    void layoutBackground();
    // Runs a command; an error that escapes it reaches the error display.
    void guarded(const std::function<void()> &fn);
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption, bool visible,
                     std::function<void()> fn, const QKeySequence &shortcut = {});
    QAction *addRegisteredItem(QMenu *menu, const QString &name, const QString &caption, bool visible);
    QAction *addBillItem(QMenu *menu, const QString &name, const QString &caption, const QString &typeCode,
                         bool checkOpenForms, bool visible, const QKeySequence &shortcut = {});
    QToolButton *addToolButton(const QString &name, const QString &caption, const QString &hint, bool visible,
                               int icon, std::function<void()> fn);

    std::unique_ptr<AppServices> m_services;
    Environment m_env;
    QString m_versionText;
    QDate m_today;
    int m_tickCount = 0;
    bool m_startAborted = false;
    bool m_loginAsked = false;
    SysParams m_sys;

    QMdiArea *m_mdi = nullptr;
    QFrame *m_panalAd = nullptr;
    QLabel *m_adPicture = nullptr;
    QLabel *m_adLabel = nullptr;
    QLabel *m_image = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QToolBar *m_toolBar = nullptr;
    QComboBox *m_cbPrinters = nullptr;
    QMenu *m_popup = nullptr;
    QTimer *m_timer = nullptr;
    QList<QLabel *> m_panels;
    std::unique_ptr<QPrinter> m_printer;

    QHash<QString, QAction *> m_items;              // object name -> menu item
    QHash<QString, QString> m_registeredItems;      // menu item -> registered command
    QList<QPair<QToolButton *, QString>> m_registeredButtons; // toolbar button -> command
    QHash<QString, QString> m_billItems;            // menu item -> bill type code
    QHash<QString, QPointer<QMdiSubWindow>> m_billForms; // type code -> its child window
    QHash<QString, QPointer<QWidget>> m_toolWindows;
};

// The frame of the running program (null before it is built and after it is gone).
extern Tfm_Main *fm_Main;
