#include "ui/app/DueReminderHook.h"

#include "db/ErrorDisplay.h"
#include "app/Reminder.h"
#include "ui/app/MainMDI.h"
#include "ui/app/WindowRegistry.h"

namespace DueReminderHook {

bool openDueDraftList(Tfm_Main &frame)
{
    for (const QString &name : {kDueListCommand, kHistoryCommand}) {
        if (const auto handler = WindowRegistry::command(name)) {
            handler(frame);
            return true;
        }
    }
    return false;
}

} // namespace DueReminderHook

void TimeOutAlert(Tfm_Main &frame)
{
    try {
        AppServices &services = frame.services();
        DueReminder reminder(services.db(), services.config());
        reminder.TimeOutAlert([&frame] { return DueReminderHook::openDueDraftList(frame); });
    } catch (...) {
        // The form that runs the reminder is still created and shown.
        ErrorDisplay::showCurrent();
    }
}
