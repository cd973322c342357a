/*
 * Wires the history windows into the main frame. It registers one command per history kind plus
 * the due-list command, builds the hook set a history window calls back through, and hands a
 * stored bill over to its bill window. runHistoryWindow is the common path: it builds the hooks,
 * points them at the window once it exists, registers the window with the frame as a tool window,
 * applies the caller's set-up and runs it modally. addGridServices gives the address book the same
 * export, column width and column set-up routines the history window uses.
 */
#include "ui/history/HistoryCommands.h"

#include "app/AppServices.h"
#include "templates/ConfigStore.h"
#include "base/Desktop.h"
#include "app/Reminder.h"
#include "ui/app/DueReminderHook.h"
#include "ui/app/MainMDI.h"
#include "ui/app/WindowRegistry.h"
#include "ui/bills/CheckForm.h"
#include "base/IniFile.h"
#include "history/GridExport.h"
#include "ui/history/DbGrid.h"
#include "ui/history/ExportWindow.h"
#include "ui/history/GridConfig.h"
#include "ui/history/HistoryWindow.h"
#include "refdata/DAOPerson.h"
#include "ui/refdata/DMConfig.h"
#include "ui/refdata/PersonManage.h"
#include "templates/CheckTypeCatalog.h"
#include "base/Prompt.h"
#include "ui/common/WidgetPrompter.h"

#include <QMetaObject>

namespace {

// owner is taken by reference and the lambdas capture that reference, so pickCompany and
// openDueSettings see the window pointer the caller stores after construction; the hooks must not
// be called after the caller's variable is gone.
HistoryWindowHooks hooksFor(Tfm_Main &frame, QWidget *&owner)
{
    HistoryWindowHooks h;
    AppServices &services = frame.services();
    h.reopen = [&frame](const HistoryKind &kind, const QString &templateName, qint64 id) {
        return reopenStoredBill(frame, kind, templateName, id);
    };
    h.canReopen = [](const HistoryKind &kind) { return canReopenStoredBill(kind); };
    h.storedChanged = [&frame](const HistoryKind &kind) {
        // Null when no bill window of this type code is open or it is not the common bill form;
        // then nothing is told.
        if (auto *bill = qobject_cast<TfmCheckForm *>(frame.billForm(kind.bill->typeCode)))
            bill->storedRowsChanged(kind.numberColumn);
    };
    h.pickCompany = [&services, &frame, &owner](const QString &group, const QString &title) -> QStringList {
        PersonWindowHooks personHooks;
        personHooks.billFormOpen = [&frame] { return frame.openChildCount() > 0; };
        personHooks.closeBillForms = [&frame] { frame.closeAllBillForms(); };
        const auto p = fetchOnePerson(services.db(), &services.config(), personHooks, group, title, owner);
        // An empty list means nothing was picked; callers check for at least four entries, in the
        // order full name, contact, bank, account.
        if (!p)
            return {};
        return {p->fullName, p->contact, p->bank, p->account};
    };
    h.quickCode = [&services](const QString &code) {
        // A database error counts as no match, so the caller keeps the typed text.
        try {
            const auto p = services.persons().findByQuickCode(code);
            return p ? p->fullName : QString();
        } catch (const DbError &) {
            return QString();
        }
    };
    // Left empty here; runHistoryWindow replaces it with the kind's template names.
    h.templateNames = [&services]() -> QStringList { return {}; };
    h.openDueSettings = [&services, &owner] {
        gotoDictManage(services, owner, QStringLiteral("all"), ReminderSetting::Days);
    };
    h.dueSoon = [&services] {
        DueReminder reminder(services.db(), services.config());
        return reminder.TimeOutAlertSQLBuild();
    };
    h.browse = [](const QUrl &url) { return Desktop::BrowseURL(url.toString(QUrl::FullyEncoded)); };
    return h;
}

} // namespace

// A registered bill form for the type code is the whole test.
bool canReopenStoredBill(const HistoryKind &kind) { return bool(WindowRegistry::billForm(kind.bill->typeCode)); }

bool reopenStoredBill(Tfm_Main &frame, const HistoryKind &kind, const QString &templateName, qint64 billId)
{
    const QString code = kind.bill->typeCode;
    if (!canReopenStoredBill(kind))
        return false;
    const QString caption = QStringLiteral("查看历史单据");
    // Asks only when some bill window is open and it is not this type's; an open window of the
    // same type is reused without a question.
    if (frame.openChildCount() > 0 && !frame.billForm(code)) {
        if (!alert(QStringLiteral("自动关闭已打开的单据吗？"), caption, true, PromptIcon::Question)) {
            alert(QStringLiteral("请先关闭正在编辑的单据模块！"), caption);
            return false;
        }
        // closeAllBillForms reports false when an open window stays open, and the hand-over stops.
        if (!frame.closeAllBillForms())
            return false; // the clerk kept the open bill
    }
    QWidget *form = frame.createBillForm(code);
    if (!form)
        return false;
    const QString id = QString::number(billId);
    // The common bill form is called directly; any other form is reached by method name below.
    if (auto *bill = dynamic_cast<TfmCheckForm *>(form)) {
        bill->BrowseOldCheck(templateName, id);
        return true;
    }
    // invokeMethod returns false when the form has no invokable BrowseOldCheck taking two strings,
    // which becomes "not reopened".
    return QMetaObject::invokeMethod(form, "BrowseOldCheck", Q_ARG(QString, templateName), Q_ARG(QString, id));
}

namespace {

void runHistoryWindow(Tfm_Main &frame, const HistoryKind &kind, const std::function<void(TfmSearch &)> &setUp)
{
    QWidget *owner = nullptr;
    AppServices &services = frame.services();
    HistoryWindowHooks hooks = hooksFor(frame, owner);
    // Overrides the empty list from hooksFor; reads the last-name list for the kind's bill and
    // shows any notes the catalog gathered while loading. kind is captured by reference and
    // outlives the window, which ends in this scope.
    hooks.templateNames = [&services, &kind] {
        const QStringList names = services.catalog().loadCheckTypeLastNameList(kind.bill->kindName);
        showNotes(services.catalog().takeNotes());
        return names;
    };
    TfmSearch window(kind, services.db(), services.config(), hooks, &frame);
    // From here on the hooks use this window as owner; before this line pickCompany and
    // openDueSettings would get a null owner.
    owner = &window;
    // The frame learns of the window before exec blocks.
    frame.keepToolWindow(kind.windowName, &window);
    setUp(window);
    window.exec();
}

} // namespace

void openHistoryWindow(Tfm_Main &frame, const HistoryKind &kind, bool dueList)
{
    runHistoryWindow(frame, kind, [dueList](TfmSearch &window) {
        if (dueList)
            window.showDueSoon();
    });
}

void openHistoryBatchPick(Tfm_Main &frame, const HistoryKind &kind, const QString &group)
{
    runHistoryWindow(frame, kind, [&group](TfmSearch &window) { window.setBatchPick(true, group); });
}

void registerHistoryWindows()
{
    // Each command captures its own kind pointer, so every menu item opens its own kind's history.
    for (const HistoryKind *kind : historyKinds())
        WindowRegistry::registerCommand(kind->command(), [kind](Tfm_Main &f) { openHistoryWindow(f, *kind); });
    // The reminder's due list always opens the acceptance draft history with the due-soon rows
    // listed.
    WindowRegistry::registerCommand(DueReminderHook::kDueListCommand, [](Tfm_Main &f) {
        openHistoryWindow(f, acceptanceDraftHistory(), true);
    });
}

void addGridServices(PersonWindowHooks &hooks, AppServices &services)
{
    // The grid's top-level window is the parent, so the export window sits over whichever window
    // holds the grid.
    hooks.exportGrid = [&services](DbGrid *grid, const QString &title) {
        ExportGrid2Excel(grid->window(), grid, title, services.runPath());
    };
    hooks.loadGridLayout = [&services](DbGrid *grid, const QString &formName) {
        // Loading only changes the model; applyColumnLayout makes the grid show it.
        GridColsWidthLoad(services.config().userIni(), *grid->gridModel(), formName);
        grid->applyColumnLayout();
    };
    hooks.saveGridLayout = [&services](DbGrid *grid, const QString &formName) {
        if (!GridColsWidthSave(services.config().userIni(), *grid->gridModel(), formName))
            alert(QStringLiteral("保存表格列宽异常！"), QStringLiteral("提示"));
    };
    hooks.configureColumns = [&services](DbGrid *grid, const QString &formName) {
        GridColsConfigration(grid->window(), grid, services.config().userIni(), formName);
    };
}
