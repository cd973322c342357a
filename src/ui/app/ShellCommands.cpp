/*
 * Binds the frame's shell commands and hooks in the WindowRegistry: the login hook, the account
 * window, cache clearing, the database check and the upgrade window. Each command receives the
 * frame and reaches the database, run path and program file through it. The upgrade window gets
 * two hooks: one closes the frame's bill forms before data is replaced, and one reads the recorded
 * run path. The catalogue gets a callback that opens that same window.
 */
#include "ui/app/ShellCommands.h"

#include "app/AppServices.h"
#include "app/Maintenance.h"
#include "ui/app/MainMDI.h"
#include "ui/app/UserWindows.h"
#include "ui/app/WindowRegistry.h"
#include "ui/app/Up2NewVersion.h"
#include "templates/CheckTypeCatalog.h"
#include "base/Prompt.h"
#include "base/Registry.h"

#include <QPointer>

namespace ShellCommands {

void clearCaches(Tfm_Main &frame)
{
    const Maintenance::ClearReport report = Maintenance::clearCaches(frame.services().db(), frame.getRunPath());
    if (!report.ok) {
        alert(Maintenance::kClearFailed + report.error, QStringLiteral("错误"), false, PromptIcon::Error);
        return;
    }
    // With no child window open, only a notice is shown. Otherwise the clerk is told to reopen,
    // and every bill form is closed after that message.
    if (frame.openChildCount() == 0) {
        alert(Maintenance::kCleared, QStringLiteral("提示"));
        return;
    }
    alert(Maintenance::kClearedReopen, QStringLiteral("提示"));
    frame.closeAllBillForms();
}

void openUpgrade(Tfm_Main &frame)
{
    TfrmUp2NewVersion::Hooks hooks;
    // The QPointer becomes null if the frame is destroyed, so the hook then does nothing instead
    // of touching a deleted frame.
    QPointer<Tfm_Main> f(&frame);
    hooks.beforeTakeover = [f] {
        if (f)
            f->closeAllBillForms();
    };
    hooks.recordedRunPath = [] {
        const QString path = readRegistryText(kRegistryCurrentUser, QStringLiteral("\\software\\Veltra\\Slipdeck\\VLTBPS_CDHP"),
                                              QStringLiteral("RunPath"));
        // A stored value of "空" is turned into an empty string, which the upgrade window treats as
        // no recorded path.
        return path == QStringLiteral("空") ? QString() : path;
    };
    // Destroys itself when closed.
    auto *window = new TfrmUp2NewVersion(&frame, frame.services().db(), frame.getRunPath(), frame.programFile(),
                                         std::move(hooks));
    // exec() runs a modal loop, so this command returns only after the upgrade window has closed.
    window->exec();
}

} // namespace ShellCommands

void registerShellCommands()
{
    using namespace WindowRegistry;
    // The operator display is refreshed after the login dialog returns, whether it was accepted or
    // cancelled.
    registerHook(Hook::Login, [](Tfm_Main &f) {
        UserWindows::runLogin(&f, f.services());
        f.showOperator();
    });
    registerCommand(QStringLiteral("N23"), [](Tfm_Main &f) { UserWindows::openUserCommand(&f, f.services()); });
    registerCommand(QStringLiteral("mResetTemps"), ShellCommands::clearCaches);
    registerCommand(QStringLiteral("N1"), [](Tfm_Main &f) {
        // The report's sound flag picks both the caption and the icon: set gives a notice, clear
        // gives an error.
        const Maintenance::DatabaseCheckReport report = Maintenance::checkDatabase(f.getRunPath());
        alert(report.message, report.sound ? QStringLiteral("提示") : QStringLiteral("错误"), false,
              report.sound ? PromptIcon::Information : PromptIcon::Error);
    });
    registerCommand(QStringLiteral("N9281"), ShellCommands::openUpgrade);
    // A template look-up that finds CKTypeTable.IsCommon missing opens the
    // upgrade window (the catalogue then asks for a restart).
    registerHook(Hook::FrameCreated, [](Tfm_Main &f) {
        // The catalogue may call back after the frame is gone; the guarded pointer turns that call
        // into nothing.
        QPointer<Tfm_Main> frame(&f);
        f.services().catalog().setSchemaUpgrade([frame] {
            if (frame)
                ShellCommands::openUpgrade(*frame);
        });
    });
}
