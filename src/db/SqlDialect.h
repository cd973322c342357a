#pragma once

// The statements of the program are written in the dialect of the original
// desktop database engine (select top N, DELETE * FROM, autoincrement(1,1),
// the COUNTER (1,1) counter reset, long/datetime column types, cdate('...')).
// translateDialect() rewrites them one for one into SQLite; values that the
// text carried (a cdate literal) become bound parameters.

#include "db/Database.h"

struct TranslatedSql {
    QString sql;
    SqlParams params; // parameters the translation added
};

TranslatedSql translateDialect(const QString &sql);

// A date or date-time text in the usual short forms ("2026-12-01",
// "2026/12/1", "2026-12-01 08:30:00", "2026年12月1日") as the stored form
// "yyyy-MM-dd hh:mm:ss"; empty when it is not a date.
QString normalizeDateText(const QString &text);

// The number at the start of a text after currency signs, spaces and thousands
// separators are dropped ("￥1,234.50" → 1234.5); 0 when there is none.
double leadingNumberValue(const QString &text);
