#pragma once

// A query read row by row as the caller asks (grids that fetch as they
// scroll, exports of whole tables): only the rows asked for are in memory.
// The statement stays open until the cursor is destroyed or reaches the end;
// destroy it before the connection closes. Values are bound as everywhere
// (":name" parameters); failures raise DbError with the engine's text.

#include "db/Database.h"

struct ServerCursorRows;

class DbCursor {
public:
    DbCursor(DbConnection &conn, const QString &sql, const SqlParams &params = {});
    ~DbCursor();
    DbCursor(const DbCursor &) = delete;
    DbCursor &operator=(const DbCursor &) = delete;

    const QStringList &fieldNames() const { return m_fields; }
    bool atEnd() const { return m_atEnd; }
    // Reads the next row into row; false at the end.
    bool next(QVector<QVariant> &row);
    // Up to max rows (fewer at the end).
    QVector<QVector<QVariant>> fetch(int max);

private:
    struct Impl;
    Impl *m_impl = nullptr;
    ServerCursorRows *m_server = nullptr;
    QStringList m_fields;
    bool m_atEnd = false;
};
