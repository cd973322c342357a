#pragma once

// Runs the due-date reminder (app/Reminder.h) for the frame and routes its
// "Yes" to the acceptance-draft history.
//
// The acceptance-draft form calls TimeOutAlert(frame) as the last step of its
// creation, after its template is applied; a form that closes itself for want
// of a default template does not call it. The function has the shape of a
// WindowRegistry::CommandHandler, so it can also be registered as one.
//
// The history window, when it exists, registers:
// - kDueListCommand: show the history with its due-soon list ("快到期的"),
//   modally; this is what "Yes" runs;
// - kHistoryCommand ("mCDHPSearch", its menu command): used by "Yes" when no
//   due-list command is registered.
// With neither registered, "Yes" tells the clerk that the list is not
// available yet.

#include "app/Reminder.h"

#include <QDate>
#include <QString>

class Tfm_Main;

// Runs the reminder's check and talks to the clerk: the repair's message, or
// the question when drafts fall due ("Yes" opens the list, or says it cannot).
// ReminderDaysError leaves it.
DueReminder::Outcome runDueReminder(DueReminder &reminder, const DueReminder::DueListOpener &openDueList,
                                    const QDate &today = QDate::currentDate());

namespace DueReminderHook {
inline const QString kDueListCommand = QStringLiteral("mCDHPDueSoon");
inline const QString kHistoryCommand = QStringLiteral("mCDHPSearch");

// Runs the history's due-list (or, failing that, its menu) command; false
// when neither is registered.
bool openDueDraftList(Tfm_Main &frame);
} // namespace DueReminderHook

// Never throws: an error (a day count that is not a whole number, a database
// failure) goes to the error display, and the calling form carries on.
void TimeOutAlert(Tfm_Main &frame);
