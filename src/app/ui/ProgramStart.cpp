#include "app/ui/ProgramStart.h"

#include "app/ShellTexts.h"
#include "app/ui/Boot.h"
#include "app/ui/WindowRegistry.h"

#include <QApplication>
#include <QScreen>

void registerProgramWindows()
{
    // Each window of the program registers its command or bill kind here
    // (WindowRegistry::registerCommand / registerBillForm / registerHook) as
    // it lands; the frame enables the matching menu items and buttons.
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
