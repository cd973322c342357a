#pragma once

// Due-date reminders for acceptance drafts. Two shared settings (DMTable,
// template id 0) switch the reminder on and give the number of days to look
// ahead; the check counts the issued drafts falling due in that window and
// asks whether to list them.
//
// Who calls what:
// - The acceptance-draft form runs the check once at the end of its creation,
//   after its template is applied, through TimeOutAlert(Tfm_Main &) in
//   "app/ui/DueReminderHook.h". A form that closes itself for want of a
//   default template never gets there, so no check runs then.
// - The acceptance-draft history takes the statement of its due-soon list
//   ("快到期的") from TimeOutAlertSQLBuild, so the list and the reminder
//   always agree.

#include "db/Database.h"

#include <QDate>
#include <QString>
#include <functional>
#include <stdexcept>

class ConfigStore;

namespace ReminderSetting {
inline const QString Switch = QStringLiteral("承兑是否提醒到期");
inline const QString Days = QStringLiteral("承兑到期提醒天数");
inline const QString SwitchDefault = QStringLiteral("否");
inline const QString DaysDefault = QStringLiteral("7");
} // namespace ReminderSetting

// The day count is not a whole number. It is left to the caller, whose error
// display shows it; no reminder is shown.
class ReminderDaysError : public std::runtime_error {
public:
    explicit ReminderDaysError(const QString &message);
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The drafts falling due: a select on DataCDHPTable ordered by due date, with
// its values bound. Empty sql when reminders are off.
struct DueDraftStatement {
    int days = 0;
    QString sql;
    SqlParams params;
    bool isEmpty() const { return sql.isEmpty(); }
};

class DueReminder {
public:
    // Both must outlive the reminder (the frame's shared connection and store).
    DueReminder(DbConnection &db, ConfigStore &config);

    // ---- settings (DMTable, template id 0)
    // "1", "是" and "yes" switch the reminder on; anything else is off.
    static bool isSwitchOn(const QString &value);
    QString switchText();
    QString daysText();
    bool isOn() { return isSwitchOn(switchText()); }
    // Stored as "是"/"否", the values the dictionary window shows.
    bool setOn(bool on);
    bool setDays(int days);

    // ---- the check
    // Reminders off: an empty statement. A missing switch is created as "否"
    // (and the day count as "7" when it has none), which also means off.
    // On: the drafts marked "已用" due from the start of today up to the end of
    // today + days; an empty day count means 7, one that is not a whole
    // number raises ReminderDaysError.
    DueDraftStatement TimeOutAlertSQLBuild(const QDate &today = QDate::currentDate());

    // The question asked when drafts fall due.
    static QString questionText(int draftCount, int days);

    enum class Outcome {
        Off,          // reminders switched off: nothing asked
        NoneDue,      // nothing falls due: nothing asked
        Declined,     // asked, the clerk said No
        Listed,       // asked, Yes, the due drafts were listed
        Unavailable,  // asked, Yes, but nothing can list them yet (the clerk is told)
        Repaired,     // the due-date column was missing and has been added
        Failed,       // the statement failed for another reason (silent)
    };
    // Shows the drafts falling due; false when no window can list them.
    using DueListOpener = std::function<bool()>;

    // What the check found: Off, NoneDue, Repaired or Failed (with the
    // message for the clerk, if any), or drafts due: Declined until the
    // window has asked the question (questionText) and opened the list.
    struct Check {
        Outcome outcome = Outcome::Off;
        int count = 0; // drafts falling due
        int days = 0;
        QString message; // for the clerk: the repair, or why it failed
        bool error = false;
        bool due() const { return count > 0; }
    };
    // Runs the check without asking anything. ReminderDaysError leaves it.
    Check check(const QDate &today = QDate::currentDate());
    // Said when the clerk wants the list and no window can show it.
    static QString unavailableText();

private:
    Check repairDueDateColumn();

    DbConnection &m_db;
    ConfigStore &m_config;
};
