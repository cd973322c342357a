#include "app/ui/ProgramStart.h"

#include "app/ShellTexts.h"
#include "app/ui/Boot.h"
#include "app/ui/MainMDI.h"
#include "app/ui/WindowRegistry.h"
#include "app/AppServices.h"
#include "refdata/ui/Com.h"
#include "refdata/ui/DMConfig.h"
#include "refdata/ui/PersonManage.h"
#include "refdata/ui/SsSet.h"

#include <QApplication>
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
    registerHook(Hook::DefaultDrawer, [](Tfm_Main &f) { f.services().reloadDefaultDrawer(); });

    // The dictionary window is built afresh for each use (it destroys itself).
    registerCommand(QStringLiteral("BaseSet"), [](Tfm_Main &f) {
        gotoDictManage(f.services(), &f, QString::number(f.services().currentTemplateId), QString());
    });
    registerCommand(QStringLiteral("N21"), [](Tfm_Main &f) { openKeptDialog<TfrmCom>(f, QStringLiteral("frmCom")); });
    registerCommand(QStringLiteral("MenuSsSet"),
                    [](Tfm_Main &f) { openKeptDialog<TfrmSsSet>(f, QStringLiteral("frmSsSet")); });
}

std::unique_ptr<Tfm_Main> startProgram(const QString &runPath, StartOptions options)
{
    auto log = [&](const char *step) {
        if (options.log)
            options.log->append(QString::fromLatin1(step));
    };

    log("createFrame");
    if (options.log && !options.environment.startLog)
        options.environment.startLog = options.log;
    auto frame = std::make_unique<Tfm_Main>(runPath, options.environment);
    if (frame->startAborted())
        return nullptr;
    // Without a window manager "maximised" means nothing: cover the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        frame->setGeometry(screen->availableGeometry());
    frame->showMaximized();

    log("acceptanceDraft");
    frame->createBillForm(WindowRegistry::kCDHP); // no window for the kind yet: nothing opens

    log("exportWindow");
    if (const auto exportWindow = WindowRegistry::hook(WindowRegistry::Hook::ExportWindow))
        exportWindow(*frame);

    log("processEvents");
    QCoreApplication::processEvents();

    if (options.showSplash) {
        log("splash");
        {
            Tfm_Boot boot(runPath);
            boot.showForOneTick();
            boot.hide();
        }
        log("splashDone");
    }

    log("title");
    QGuiApplication::setApplicationDisplayName(ShellTexts::kAppTitle);
    return frame;
}
