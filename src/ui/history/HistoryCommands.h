#pragma once

// The history windows in the frame: each kind's history command (its menu
// item), the acceptance draft's due list for the reminder's "Yes", and the
// hand-over that reopens a stored bill in its bill window.

#include <QString>

class AppServices;
class Tfm_Main;
struct HistoryKind;
struct PersonWindowHooks;

// Registers the history commands with the WindowRegistry (program start).
void registerHistoryWindows();

// Opens the kind's history window modally; dueList: with the drafts falling
// due soon listed (acceptance drafts).
void openHistoryWindow(Tfm_Main &frame, const HistoryKind &kind, bool dueList = false);
// Opens the kind's history window modally for picking rows into the batch
// list under group; returns when the window closes.
void openHistoryBatchPick(Tfm_Main &frame, const HistoryKind &kind, const QString &group);

// True when the kind's bill window exists in this program (a bill form is
// registered for its type code).
bool canReopenStoredBill(const HistoryKind &kind);

// The hand-over from a history to a bill window: asks to close other open
// bill windows, opens the kind's bill window through the frame and calls its
// BrowseOldCheck(template name, 流水号 as text). Bill windows outside the
// common bill form provide BrowseOldCheck as a Q_INVOKABLE method. False when
// the bill was not reopened.
bool reopenStoredBill(Tfm_Main &frame, const HistoryKind &kind, const QString &templateName, qint64 billId);

// Gives the address book the shared grid services (export, column widths,
// column set-up).
void addGridServices(PersonWindowHooks &hooks, AppServices &services);
