#pragma once

// The grid services every list window shares: column widths and hidden
// columns remembered per window in Config.ini (one key per column index),
// and the export of a grid's rows to a CSV file in GB18030 (what Chinese
// spreadsheet users open with a double click) or to an .xlsx workbook.
// Exports read the rows through a cursor, so memory stays flat however many
// rows a history holds; files are written under a temporary name and renamed
// when complete.

#include "db/Database.h"
#include "db/DbCursor.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class IniFile;
class DbGridModel;

// ---- layout

// Key of a column in the window's section: "DBGRID1.W0".
QString gridColumnKey(const QString &gridName, int column);
// Writes width (or -1 when hidden) of every column; false for an empty
// window name (the window shows "保存表格列宽异常！") or a grid without fields.
bool GridColsWidthSave(IniFile &ini, const DbGridModel &model, const QString &windowName,
                       const QString &gridName = QStringLiteral("DBGrid1"));
// Reads every column's key: above 0 the width, below 1 hidden. A missing key
// keeps the width the window gave the column, 40 when it gave none.
bool GridColsWidthLoad(const IniFile &ini, DbGridModel &model, const QString &windowName,
                       const QString &gridName = QStringLiteral("DBGrid1"));

// ---- export

struct ExportColumn {
    int field = 0;    // field index in the rows
    QString title;    // header text
};

// A stop request: called every few rows with the number written so far;
// false stops the export (the rows written so far stay).
using ExportTick = std::function<bool(qint64 done)>;

struct ExportResult {
    bool ok = false;
    qint64 rows = 0;     // data rows written
    bool stopped = false;
    QString error;       // the reason when not ok
};

// One CSV field: quoted when it holds ',', '"', CR or LF, quotes doubled.
QString csvField(const QString &value);

// Writes the header (every title quoted) and the rows of the cursor, one line
// each (CR LF), GB18030.
ExportResult exportCsv(DbCursor &rows, const QList<ExportColumn> &columns, const QString &path,
                       const ExportTick &tick = {});
// Writes an .xlsx: header row bold, every cell text (numbers of any length
// stay as typed), column widths from the longest text, font size 9. Written
// row by row (constant memory).
ExportResult exportXlsx(DbCursor &rows, const QList<ExportColumn> &columns, const QString &path,
                        const QString &sheetTitle, const ExportTick &tick = {});

// "Export20240105_143005.csv" for that moment.
QString defaultExportName(const QDateTime &now, const QString &suffix = QStringLiteral(".csv"));
// A chosen name without the suffix anywhere in it gets it appended.
QString exportFileName(const QString &chosen, const QString &suffix = QStringLiteral(".csv"));
