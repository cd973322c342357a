#pragma once

// Small table services the windows share: row counts, the template names
// stored in a history table, and opening a file with the desktop's own
// program. Table names come only from the fixed lists below; any other name
// is refused before a statement is built.

#include <QString>
#include <QStringList>

class DbConnection;

// The eight bill history tables (DataZPTable ... DataKDDTable).
const QStringList &historyTableNames();
// Every table of the main database (the history tables included).
const QStringList &mainTableNames();
// The tables of a template package file.
const QStringList &packageTableNames();
// Main and package tables: the names CountTableAllRows accepts.
const QStringList &knownTableNames();

// "select count(*)" of a known table. On failure (or a name not in
// knownTableNames()) shows "计算表格总数失败:" + table + "-" + the error
// through alert() and returns 0.
int CountTableAllRows(DbConnection &db, const QString &table);

// The distinct template names (column 模板种类) stored in a history table.
// Any error, or a table that is not a history table, gives an empty list.
QStringList loadHistoryTypeNameList(DbConnection &db, const QString &table);

// Opens path with the desktop's open action. When parameters are given and
// path is an executable program, runs it directly with them (split like a
// command line, no shell). False when nothing could be started.
bool BrowseLocalFile(const QString &path, const QString &parameters = QString());
