/*
 * Registers the "MutiPrintCDHP" command. Its handler opens the batch acceptance-draft window, or
 * brings forward the one already open. The window gets callbacks rather than the frame: one
 * fetches the frame's draft bill window, one opens the history picker for drafts, and the grid
 * export, layout and column services come from a PersonWindowHooks filled by addGridServices.
 */
#include "ui/batch/BatchCommands.h"

#include "kinds/BillKind.h"
#include "app/AppServices.h"
#include "ui/app/MainMDI.h"
#include "ui/app/WindowRegistry.h"
#include "ui/batch/MutiPrintCDHP.h"
#include "ui/bills/CheckForm.h"
#include "history/HistoryKinds.h"
#include "ui/history/HistoryCommands.h"
#include "ui/refdata/PersonManage.h"

namespace {

// The batch draft window: one at a time, beside the draft window, released
// when it closes.
void openDraftBatch(Tfm_Main &frame)
{
    const QString name = QStringLiteral("frmMutiPrintCDHP");
    // The kept window is found by its object name, so a second command raises it instead of
    // building another.
    if (QWidget *open = frame.toolWindow(name)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    DraftBatchHooks hooks;
    // This runs on each call, so it gives null when no draft bill window is open or that window is
    // not a TfmCheckForm.
    hooks.draftForm = [&frame]() -> TfmCheckForm * {
        return qobject_cast<TfmCheckForm *>(frame.billWindow(acceptanceDraftKind().typeCode));
    };
    hooks.pickFromHistory = [&frame](const QString &group) {
        openHistoryBatchPick(frame, acceptanceDraftHistory(), group);
    };
    PersonWindowHooks grid;
    addGridServices(grid, frame.services());
    hooks.exportGrid = grid.exportGrid;
    hooks.loadGridLayout = grid.loadGridLayout;
    hooks.saveGridLayout = grid.saveGridLayout;
    hooks.configureColumns = grid.configureColumns;
    auto *window = new TfrmMutiPrintCDHP(&frame, frame.services(), hooks);
    // Freed when it closes; keepToolWindow lets the next command find it while it is open.
    window->setAttribute(Qt::WA_DeleteOnClose);
    frame.keepToolWindow(name, window);
    window->show();
}

} // namespace

void registerBatchWindows()
{
    WindowRegistry::registerCommand(QStringLiteral("MutiPrintCDHP"), openDraftBatch);
}
