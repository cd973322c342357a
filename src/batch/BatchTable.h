#pragma once

// The batch lists (ReceiverList for waybills, MultiPrintCDHP for acceptance
// drafts) as both batch windows read and change them: the listing statement
// with its keyword filter and order, and the column rewrite that joins
// columns and texts into one column. Column names come only from the
// table's real columns; every text the clerk typed is a bound value.

#include "db/Database.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace BatchTable {

// The listing: keyword over one or more columns ("包含": contains, else
// equal), ordered by a column (ID when empty or unknown).
struct ListFilter {
    QString baseWhere;         // a fixed condition of the window's own, or empty
    QStringList filterColumns; // columns the keyword is looked for in
    bool equal = false;        // "等于" instead of "包含"
    QString keyword;           // trimmed by the caller; empty: no filter
    QString orderBy;
    bool descending = false;
};
struct Statement {
    QString sql;
    SqlParams params;
};
// Unknown filter columns are left out; when none is left the keyword does
// not filter. Raises DbError when the table cannot be read.
Statement listStatement(DbConnection &db, const QString &table, const ListFilter &filter);

// "@" + every column of the table except ID, in the table's order.
QStringList rewriteTargets(DbConnection &db, const QString &table);

// A rewrite: target = part1 + part2 + part3, where a part with "@" is a
// column (the "@" removed), another non-empty part a text and an empty part
// nothing. A NULL column counts as empty text, so it never wipes the target.
struct Rewrite {
    QString target;   // with or without the leading "@"
    QStringList parts; // up to three
};
struct RewriteResult {
    int changed = 0;
    QString error; // "" on success; set for an unknown column or a database error
};
// Over the rows with the given IDs, or every row of the table when ids is
// empty. Runs in one transaction.
RewriteResult rewriteColumn(DbConnection &db, const QString &table, const Rewrite &rewrite,
                            const QList<qint64> &ids = {});

// Deletes every row; with resetNumbering the next row gets ID 1 again.
void clearTable(DbConnection &db, const QString &table, bool resetNumbering);

} // namespace BatchTable
