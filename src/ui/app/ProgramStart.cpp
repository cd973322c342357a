#include "ui/app/ProgramStart.h"

#include "base/ShellTexts.h"
#include "ui/app/Boot.h"
#include "ui/app/MainMDI.h"
#include "ui/app/ShellCommands.h"
#include "ui/app/WindowRegistry.h"
#include "app/AppServices.h"
#include "ui/batch/BatchCommands.h"
#include "ui/batch/ImportWindow.h"
#include "ui/batch/MatchAddr.h"
#include "ui/batch/MutiPrint.h"
#include "ui/bills/CheckCDHP.h"
#include "ui/bills/CheckJWH.h"
#include "ui/bills/CheckKDD.h"
#include "ui/bills/CheckDEF.h"
#include "ui/bills/CheckDHD.h"
#include "ui/bills/CheckJKD.h"
#include "ui/bills/CheckJZD.h"
#include "ui/bills/CheckZP.h"
#include "history/HistoryKinds.h"
#include "ui/history/HistoryCommands.h"
#include "ui/printer/LockPrinter.h"
#include "ui/printer/PrintOffset.h"
#include "ui/refdata/Com.h"
#include "ui/refdata/DMConfig.h"
#include "ui/refdata/PersonManage.h"
#include "ui/refdata/SsSet.h"
#include "ui/templates/DesignWindows.h"
#include "ui/templates/TemplateWindows.h"

#include "base/Desktop.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScreen>

namespace {

// The address book is kept after its first use and reopened with the filter
// of the command that opens it.
void openAddressBook(Tfm_Main &frame, const QString &type, const QString &tabText)
{
    const QString name = QStringLiteral("fm_PersonManage");
    auto *window = qobject_cast<Tfm_PersonManage *>(frame.toolWindow(name));
    if (!window) {
        PersonWindowHooks hooks;
        hooks.reloadDefaultDrawer = [&frame] { frame.services().reloadDefaultDrawer(); };
        hooks.billFormOpen = [&frame] { return frame.openChildCount() > 0; };
        hooks.closeBillForms = [&frame] { frame.closeAllBillForms(); };
        addGridServices(hooks, frame.services());
        hooks.importFromSpreadsheet = [&frame](QWidget *owner) {
            TfrmImport importer(owner, frame.services(), ContactImport::Scene::AddressBook);
            importer.exec();
        };
        window = new Tfm_PersonManage(frame.services().db(), &frame.services().config(), hooks, type,
                                      tabText, &frame);
        frame.keepToolWindow(name, window);
    }
    window->showFiltered(type, tabText);
    window->exec();
}

template <class Window>
void openKeptDialog(Tfm_Main &frame, const QString &name)
{
    auto *window = qobject_cast<Window *>(frame.toolWindow(name));
    if (!window) {
        window = new Window(&frame, frame.services(), frame.services().currentTemplateId);
        frame.keepToolWindow(name, window);
    }
    window->exec();
}

// The offset window opens on the template in the menu item's data when it is
// above 0 (other windows put their template there), else on the current one.
// It is built afresh for each opening.
void openPrintOffset(Tfm_Main &frame)
{
    QAction *item = frame.menuItem(QStringLiteral("mTemplateProperty"));
    const int tag = item ? item->data().toInt() : 0;
    AppServices &services = frame.services();
    bool design = false;
    {
        TfrmPrintOffset window(&frame, services, tag > 0 ? tag : services.currentTemplateId);
        window.setItemDesignAvailable(bool(WindowRegistry::command(QStringLiteral("nDesign"))));
        window.exec();
        design = window.designRequested();
    }
    if (design)
        if (const auto openDesign = WindowRegistry::command(QStringLiteral("nDesign")))
            openDesign(frame);
}

PrinterWindowHooks printerHooks(Tfm_Main &frame)
{
    PrinterWindowHooks hooks;
    for (int i = 0; i < frame.printerList()->count(); ++i)
        hooks.printers << frame.printerList()->itemText(i);
    hooks.setDefaultPrinter = [&frame](const QString &name) { frame.setDefaultPrinter(name); };
    hooks.raiseFrame = [&frame] {
        frame.raise();
        frame.activateWindow();
    };
    return hooks;
}

// The lock window is built for each opening and destroyed when it closes.
void openLockPrinter(Tfm_Main &frame)
{
    QPointer<TfmLockPrinter> window = new TfmLockPrinter(&frame, frame.services(), printerHooks(frame));
    frame.keepToolWindow(QStringLiteral("fmLockPrinter"), window);
    window->exec();
    delete window.data();
}

// The address parser is kept after its first use; the waybill window opens it
// for one party, the batch window in list mode.
void openMatchAddr(Tfm_Main &frame, bool listMode)
{
    const QString name = QStringLiteral("frmMatchAddr");
    auto *window = qobject_cast<TfrmMatchAddr *>(frame.toolWindow(name));
    if (!window) {
        MatchAddrHooks hooks;
        hooks.waybillWindow = [&frame] {
            return qobject_cast<TfmCheckForm *>(frame.billForm(WindowRegistry::kKDD));
        };
        window = new TfrmMatchAddr(&frame, frame.services(), hooks);
        frame.keepToolWindow(name, window);
    }
    window->openModal(listMode);
}

// Batch waybills, opened modally from the waybill window; one at a time.
void openBatchWaybills(Tfm_Main &frame)
{
    const QString name = QStringLiteral("frmMutiPrint");
    if (QWidget *open = frame.toolWindow(name); open && open->isVisible()) {
        open->raise();
        return;
    }
    MutiPrintHooks hooks;
    hooks.waybillForm = [&frame]() -> TfmCheckForm * {
        return dynamic_cast<TfmCheckForm *>(frame.billForm(WindowRegistry::kKDD));
    };
    hooks.importSheet = [&frame](QWidget *owner) {
        TfrmImport importer(owner, frame.services(), ContactImport::Scene::BatchList);
        // A batch list may hold the same receiver twice on purpose.
        if (auto *judge = importer.findChild<QCheckBox *>(QStringLiteral("ckJudgeRepeated")); judge && judge->isChecked())
            judge->click();
        importer.exec();
    };
    hooks.pickFromHistory = [&frame](QWidget *) { openHistoryBatchPick(frame, waybillHistory(), QString()); };
    hooks.runCommand = [&frame](const QString &command) { return frame.runCommand(command); };
    hooks.hasCommand = [&frame](const QString &command) { return frame.hasCommand(command); };
    hooks.browse = [](const QUrl &url) { return Desktop::BrowseURL(url.toString(QUrl::FullyEncoded)); };
    QPointer<TfrmMutiPrint> window = new TfrmMutiPrint(frame.services(), hooks, &frame);
    frame.keepToolWindow(name, window);
    window->exec();
    delete window.data();
}

} // namespace

void registerProgramWindows()
{
    // Each window of the program registers its command or bill kind here;
    // the frame enables the matching menu items and buttons.
    using namespace WindowRegistry;

    registerCommand(QStringLiteral("PersonalInfoManage"),
                    [](Tfm_Main &f) { openAddressBook(f, QString(), QString()); });
    registerCommand(QStringLiteral("tbSelfComp"), [](Tfm_Main &f) {
        openAddressBook(f, QStringLiteral("我方单位"), QStringLiteral("【我方单位】"));
    });
    registerCommand(QStringLiteral("tbCustomerComp"), [](Tfm_Main &f) {
        openAddressBook(f, QStringLiteral("往来单位"), QStringLiteral("【往来单位】"));
    });
    registerBillForm(kZP, [](Tfm_Main &f) { return createCheckZP(f); });
    registerBillForm(kJZD, [](Tfm_Main &f) { return createCheckJZD(f); });
    registerBillForm(kDHD, [](Tfm_Main &f) { return createCheckDHD(f); });
    registerBillForm(kJKD, [](Tfm_Main &f) { return createCheckJKD(f); });
    registerBillForm(kDef, [](Tfm_Main &f) { return createCheckDef(f); });
    registerBillForm(kCDHP, [](Tfm_Main &f) { return createCheckCDHP(f); });
    registerBillForm(kKDD, [](Tfm_Main &f) { return createCheckKDD(f); });
    registerBillForm(kJWH, [](Tfm_Main &f) { return createCheckJWH(f); });
    registerHook(Hook::DefaultDrawer, [](Tfm_Main &f) { f.services().reloadDefaultDrawer(); });

    // The dictionary window is built afresh for each use (it destroys itself).
    registerCommand(QStringLiteral("BaseSet"), [](Tfm_Main &f) {
        gotoDictManage(f.services(), &f, QString::number(f.services().currentTemplateId), QString());
    });
    registerCommand(QStringLiteral("mTemplateProperty"), openPrintOffset);
    registerCommand(QStringLiteral("mLockPrinter"), openLockPrinter);
    registerCommand(TfmCheckKDD::BatchCommand, openBatchWaybills);
    registerCommand(QStringLiteral("N21"), [](Tfm_Main &f) { openKeptDialog<TfrmCom>(f, QStringLiteral("frmCom")); });
    registerCommand(QStringLiteral("MenuSsSet"),
                    [](Tfm_Main &f) { openKeptDialog<TfrmSsSet>(f, QStringLiteral("frmSsSet")); });
    registerCommand(TfmCheckKDD::AddressCommand, [](Tfm_Main &f) { openMatchAddr(f, false); });
    registerCommand(QStringLiteral("MatchAddrList"), [](Tfm_Main &f) { openMatchAddr(f, true); });
    registerTemplateWindows();
    registerShellCommands();
    registerDesignWindows();
    registerHistoryWindows();
    registerBatchWindows();
}

std::unique_ptr<Tfm_Main> startProgram(const QString &runPath, StartOptions options)
{
    auto log = [&](const char *step) {
        if (options.log)
            options.log->append(QString::fromLatin1(step));
    };

    // The splash shows while the start works: its half second is counted
    // from its appearance, not added after the frame is ready.
    std::unique_ptr<Tfm_Boot> boot;
    if (options.showSplash) {
        log("splash");
        boot = std::make_unique<Tfm_Boot>(runPath);
        boot->showNow();
    }

    log("createFrame");
    if (options.log && !options.environment.startLog)
        options.environment.startLog = options.log;
    auto frame = std::make_unique<Tfm_Main>(runPath, options.environment);
    if (frame->startAborted())
        return nullptr;
    // With the login option on, nothing of the data shows before the login:
    // no frame, no bill form, no due-date reminder.
    if (!frame->requireLogin())
        return nullptr;
    // Without a window manager "maximised" means nothing: cover the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        frame->setGeometry(screen->availableGeometry());
    frame->showMaximized();

    log("acceptanceDraft");
    // Runs the due-date reminder; without a default template nothing opens.
    frame->createBillForm(WindowRegistry::kCDHP);

    log("exportWindow");
    if (const auto exportWindow = WindowRegistry::hook(WindowRegistry::Hook::ExportWindow))
        exportWindow(*frame);

    log("processEvents");
    QCoreApplication::processEvents();

    if (boot) {
        boot->waitForTick();
        boot->hide();
        boot.reset();
        log("splashDone");
    }

    log("title");
    // The caption names the program already; no application display name,
    // which the window system would append to it a second time.
    frame->setWindowTitle(ShellTexts::windowCaption(frame->versionText()));
    return frame;
}
