#pragma once

// The text a spreadsheet program shows for a number cell, from the cell's
// number format code: what a clerk reads in the sheet is what an import
// stores.
//   - General: up to 15 significant digits (as spreadsheet programs show a
//     double), whole numbers without ".0" or exponent, so a 19-digit account
//     typed as a number reads 6228480012345680000;
//   - codes that pad or fix digits: "000000" gives 010020, "0.00" 12.50,
//     "0%" 50%; grouping commas, currency signs and literal texts are left
//     out, so that an amount stays an amount;
//   - dates as yyyy-MM-dd, with " hh:mm:ss" only when the code shows a time;
//     times alone as hh:mm:ss.

#include <QString>

namespace CellText {

struct DateKind {
    bool date = false;
    bool time = false;
};

// Whether a format code shows a date, a time or both (quoted texts, escaped
// characters and [..] parts skipped; "m" is minutes beside hours or seconds).
DateKind kindOfCode(const QString &code);

// The code of a built-in number format id of an Office Open or BIFF workbook
// ("" for General and ids without one).
QString builtInCode(int id);

// A number as General shows it.
QString general(double value);

// A number as a cell with this format code shows it (the rules above).
QString shown(double value, const QString &code, bool date1904 = false);

// A serial day number (1900 or 1904 system) as yyyy-MM-dd[ hh:mm:ss]; empty
// when it is no date.
QString serialDate(double serial, bool date1904, bool withTime);

// The text of a spreadsheet error code as BIFF stores it (0x2A -> "#N/A").
QString biffErrorText(int code);

} // namespace CellText
