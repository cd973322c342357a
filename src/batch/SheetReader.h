#pragma once

// Reads a worksheet of a spreadsheet file into rows of cell texts,
// without any spreadsheet program. The format is told by the file's content,
// not its name:
//   - zip with an Office Open workbook (.xlsx) or an OpenDocument one (.ods):
//     their XML read straight from the zip;
//   - OLE2 compound file (.xls, also .et): BIFF8 read from its records
//     (the compound file opened by libgsf), older BIFF through FreeXL;
//   - XML Spreadsheet 2003 (often saved as .xls): through liborcus;
//   - anything else that reads as text: our own CSV parser (byte-order mark,
//     else UTF-8 when valid, else GB18030), quoted fields with separators
//     and line breaks.
// A workspace (.xlw) is refused by name. A damaged file gives a message,
// never a crash.
//
// Cell texts are what a spreadsheet program shows (batch/CellText.h):
// numbers through their number format (padded postcodes, fixed places,
// General with 15 significant digits), text kept as typed, dates as
// yyyy-MM-dd with " hh:mm:ss" only when the format shows a time; formulas as
// their stored result, computed when the file holds none; error values as
// their text (#N/A); booleans as TRUE/FALSE.

#include <QList>
#include <QString>
#include <QStringList>

namespace SheetReader {

enum class Format { Unknown, Xlsx, Ods, Xls, XmlSpreadsheet, Csv };

struct Sheet {
    Format format = Format::Unknown;
    QString sheetName;
    QStringList sheetNames; // every worksheet of the file, in order
    // Rows top to bottom, trailing empty rows dropped; each row as wide as its
    // last non-empty cell.
    QList<QStringList> rows;
    // The sheet's last row with a value (1-based), also when reading
    // stopped at maxRows; 0 when only rows tells.
    int totalRows = 0;
    int usedRows() const { return qMax(totalRows, int(rows.size())); }
};

struct Result {
    bool ok = false;
    QString error; // why the file could not be read, for "EXCEL导入错误," + error
    Sheet sheet;
    QStringList warnings; // what the clerk should know of a file that was read
};

// What the content says the file is (Unknown for an empty or unreadable file).
Format detect(const QString &path);

// Reads one worksheet (the first by default; a CSV file has one). maxRows > 0
// stops after that many rows (the caller's cap plus one, to tell that the
// file had more).
// The readers of workbooks (all but CSV) run in a child process where
// the platform has one, so that a file that makes them crash or hang gives
// a message.
Result read(const QString &path, int maxRows = 0, int sheetIndex = 0);
// The same in this process (the fuzz target, which must see such crashes).
Result readInProcess(const QString &path, int maxRows = 0, int sheetIndex = 0);

// The CSV parser on bytes (tests and the reader).
QList<QStringList> parseCsv(const QByteArray &bytes, int maxRows = 0);

// A number as a General cell shows it.
QString numberText(double value);

} // namespace SheetReader
