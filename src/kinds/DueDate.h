#pragma once

// The acceptance draft's due date (汇票到期日): typed as a date or as "+N"
// days after issue, shown in capitals, stored as a date-time text for the
// due-date reminder.

#include <QDate>
#include <QString>

namespace DueDate {

// A typed date: "yyyy.M.d", "yyyy/M/d", "yyyy-M-d" or "yyyyMMdd"; invalid
// when none of them fits.
QDate readTyped(const QString &typed);
// What the clerk typed in the due-date box, read against the issue date:
// "+N" is N days after issue, else a typed date as readTyped reads it.
// Invalid when the text is neither (or is empty).
QDate resolve(const QString &typed, const QDate &issued);
// True for a text still to be turned into capitals: not empty and not
// already written with "年".
bool needsConversion(const QString &boxText);
// The date in capitals: "贰零贰陆年零叁月零伍日".
QString capitals(const QDate &date);
// The text of the due-date box as the stored 到期日期 ("yyyy-MM-dd 00:00:00");
// empty for an empty box. A text that is no date gives "" and sets error.
QString forStore(const QString &boxText, QString *error = nullptr);

} // namespace DueDate
