/*
 * Links the due-date reminder to the clerk's dialogs and to the frame's commands. TimeOutAlert
 * builds a DueReminder from the frame's database and configuration. It passes runDueReminder an
 * opener that calls openDueDraftList on the frame. runDueReminder shows the check's message, asks
 * the question when drafts fall due and runs the opener when the answer is yes. Any exception from
 * the whole chain is caught in TimeOutAlert and passed to the error display.
 */
#include "ui/app/DueReminderHook.h"

#include "ui/common/ErrorShow.h"
#include "base/Prompt.h"
#include "app/Reminder.h"
#include "ui/app/MainMDI.h"
#include "ui/app/WindowRegistry.h"

namespace DueReminderHook {

bool openDueDraftList(Tfm_Main &frame)
{
    // The due-list command is tried first; the first registered handler runs and ends the search.
    for (const QString &name : {kDueListCommand, kHistoryCommand}) {
        if (const auto handler = WindowRegistry::command(name)) {
            handler(frame);
            return true;
        }
    }
    return false;
}

} // namespace DueReminderHook

DueReminder::Outcome runDueReminder(DueReminder &reminder, const DueReminder::DueListOpener &openDueList,
                                    const QDate &today)
{
    const DueReminder::Check check = reminder.check(today);
    // The message is shown whether or not drafts fall due; the check's error flag picks both the
    // title and the icon.
    if (!check.message.isEmpty())
        alert(check.message, check.error ? QStringLiteral("错误") : QStringLiteral("提示"), false,
              check.error ? PromptIcon::Error : PromptIcon::Information);
    if (!check.due())
        return check.outcome;
    // The true argument makes the alert a question that returns the clerk's answer; "No" ends with
    // Declined and opens nothing.
    if (!alert(DueReminder::questionText(check.count, check.days), QStringLiteral("到期提醒"), true,
               PromptIcon::Question))
        return DueReminder::Outcome::Declined;
    // An empty opener, or one that returns false, leads to the "not available" message and the
    // Unavailable outcome.
    if (openDueList && openDueList())
        return DueReminder::Outcome::Listed;
    alert(DueReminder::unavailableText(), QStringLiteral("提示"));
    return DueReminder::Outcome::Unavailable;
}

void TimeOutAlert(Tfm_Main &frame)
{
    try {
        AppServices &services = frame.services();
        DueReminder reminder(services.db(), services.config());
        // today is left at its default, the current date.
        runDueReminder(reminder, [&frame] { return DueReminderHook::openDueDraftList(frame); });
    } catch (...) {
        // The form that runs the reminder is still created and shown.
        ErrorDisplay::showCurrent();
    }
}
