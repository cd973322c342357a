#pragma once

// Acceptance drafts printed in a run from the batch list MultiPrintCDHP: a
// list row set on a copy of the draft window's bill (the page it prints),
// the import of a spreadsheet's rows into the list with the header matched
// to the list's columns and the currency checked against the currency
// table, and the numbering of listed rows. Every value is bound.

#include "batch/ContactImport.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class BillDocument;
class DbConnection;

namespace DraftBatch {

inline const QString kTable = QStringLiteral("MultiPrintCDHP");

// ---- One list row on a draft
// The row by column name (as the list's select returns it).
using Row = QHash<QString, QString>;
// Sets the row on the bill the way the draft window takes each value, in the
// window's order: payee, drawer, paying bank, date of issue (read with any of
// "-", "/", "." between its parts), agreement number, due date (a typed date
// turned into capitals against the date of issue), currency, amount (in
// figures, capitals and cells), remark. The list's 票据编号 is not printed.
// Returns what the window would have said (an amount it refuses).
QStringList applyRow(BillDocument &bill, const Row &row, const std::function<QString(const QString &)> &moneyCodeOf);
// Reads a date of issue as the list holds it; invalid when it is none.
QDateTime readIssueDate(const QString &text);

// ---- Numbering
// 票据编号 of the rows with these IDs: one row gets number as it stands,
// several count up from it like the history's numbering ("AB0098C" →
// AB0098C, AB0099C, …). Returns the rows changed. Raises DbError.
int setNumbers(DbConnection &db, const QList<qint64> &ids, const QString &number);

// ---- Import from a sheet
struct Item {
    QString box;      // the window's drop-down
    QString label;    // its caption
    QString column;   // the list column it fills
    QStringList synonyms; // header texts that match it, lower case
};
// In the window's order.
const QList<Item> &items();
// The header texts compared: lower case, trimmed, double blanks single.
QString normalHeader(const QString &text);
// Box -> 1-based column. Each header goes to the first item (in matching
// order) listing it; a later column with a synonym of the same item
// replaces an earlier one.
QHash<QString, int> autoMatch(const QList<ContactImport::Column> &header);

struct ImportOptions {
    QHash<QString, int> columns; // box -> 1-based column, 0/absent = unset
    QString filePath;            // for the log
    QString logPath;             // ImportLog.txt
};
struct ImportCallbacks {
    // An empty currency while no default is set: true makes 人民币 the
    // default for this and every later empty currency.
    std::function<bool()> defaultToRmb;
    // After each row: the row number, the last one; true stops the run.
    std::function<bool(int row, int lastRow)> stop;
};
struct ImportReport {
    int written = 0;
    int failed = 0;
    bool stopped = false;
    QString abortMessage; // why the run stopped early ("导入中止，…"); rows before it stay
    QString summary;      // "导入完成，…"
};
// Imports rows 2.. of the sheet (rows[0] is the header) in one transaction.
ImportReport importRows(DbConnection &db, const QList<QStringList> &rows, const ImportOptions &options,
                        const ImportCallbacks &callbacks = {});

} // namespace DraftBatch
