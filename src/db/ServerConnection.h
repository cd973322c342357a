#pragma once

// The office's database server behind DbConnection (libpq). Statements come
// in already translated (SqlDialect, SqlTarget::Server) with ":name" or "?"
// parameters; they go out with "$n" parameters and every value bound, never
// spliced into the text. Results are read fully into memory.

#include "db/Database.h"

struct pg_conn;

namespace ServerConnection {

// Opens a connection to the server the URI names. The password comes from
// libpq's own sources (~/.pgpass, PGPASSFILE) or from password (asked at
// start by the window), never from the program's settings. A server that
// cannot be reached raises DbError with the clerk's message naming the URI's
// host (never its password) and what to do.
pg_conn *connect(const QString &uri, const QString &password, bool readOnly, int lockTimeoutMs);
void disconnect(pg_conn *conn);
// True while the connection is inside a transaction block.
bool inTransaction(pg_conn *conn);
// True when the connection to the server is gone.
bool isBroken(pg_conn *conn);

struct Result {
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    int affected = 0;
};
// Runs one statement. Field "rowid" (the row number every table has on the
// server) is left out of the result unless the statement names it, as the
// embedded engine leaves it out of "select *".
Result run(pg_conn *conn, const QString &sql, const SqlParams &params);

// The statement text with "$n" for each ":name" / "?" parameter, and the
// values in that order; a missing value raises DbError.
QString positional(const QString &sql, const SqlParams &params, QList<QVariant> *values);

// The host part of a connection URI for messages ("dbhost", or the socket
// folder); never the password.
QString hostOf(const QString &uri);
// The URI without its password, for messages and logs.
QString withoutPassword(const QString &uri);

} // namespace ServerConnection
