#pragma once

// The statements of the program are written in the dialect of the original
// desktop database engine (select top N, DELETE * FROM, autoincrement(1,1),
// the COUNTER (1,1) counter reset, long/datetime column types, cdate('...'),
// ucase(), val(), like without regard to case, TEXT COLLATE NOCASE columns).
// translateDialect() rewrites them one for one into the embedded engine
// (SQLite) or the office's database server (PostgreSQL); values that the text
// carried (a cdate literal, a table name) become bound parameters. Quoted
// texts are never rewritten.

#include "db/Database.h"

struct TranslatedSql {
    QString sql;
    SqlParams params; // parameters the translation added
};

enum class SqlTarget {
    Embedded, // the SQLite file of one program folder
    Server,   // an office's PostgreSQL server
};

TranslatedSql translateDialect(const QString &sql, SqlTarget target = SqlTarget::Embedded);

// The statements that give a new server database what the program's
// statements expect beyond the server's own: text without regard to case
// (citext), val(), ucase(), cdate() and round() of a double. Each one safe to
// run again.
QStringList serverPreludeStatements();

// A date or date-time text in the usual short forms ("2026-12-01",
// "2026/12/1", "2026-12-01 08:30:00", "2026年12月1日") as the stored form
// "yyyy-MM-dd hh:mm:ss"; empty when it is not a date.
QString normalizeDateText(const QString &text);

// The number at the start of a text after currency signs, spaces and thousands
// separators are dropped ("￥1,234.50" → 1234.5); 0 when there is none.
double leadingNumberValue(const QString &text);

// The index of the quote that closes the quoted text or name opening at
// sql[start] (a doubled quote stays inside); the last index when it is never
// closed.
int closingQuote(const QString &sql, int start);
