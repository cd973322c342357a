#include "db/DBTable.h"

#include "db/Database.h"

#include <QRegularExpression>

namespace {
const QString kNoCase = QStringLiteral(" COLLATE NOCASE");

// SQLite decides a column's affinity from its declared type name: anything
// naming CHAR, CLOB or TEXT stores text as written.
bool hasTextAffinity(const QString &declared)
{
    const QString upper = declared.toUpper();
    return !upper.contains(QLatin1String("INT"))
           && (upper.contains(QLatin1String("CHAR")) || upper.contains(QLatin1String("CLOB"))
               || upper.contains(QLatin1String("TEXT")));
}
} // namespace

bool TDBTable::columnExists(const QString &table, const QString &column, DbConnection &conn)
{
    if (!DbConnection::isPlainName(table) || !DbConnection::isPlainName(column))
        return false;
    try {
        return conn.columnExists(table, column);
    } catch (const DbError &) {
        return false;
    }
}

QString TDBTable::columnTypeSql(const QString &length, const QString &type)
{
    const QString t = type.trimmed().toLower();
    if (t == QLatin1String("text") || t == QLatin1String("string")) {
        const QString len = length.trimmed().isEmpty() ? QStringLiteral("50") : length.trimmed();
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
        if (!digits.match(len).hasMatch())
            return {};
        return QStringLiteral("varchar(") + len + u')' + kNoCase;
    }
    // "long" is a 32-bit integer in the files of earlier releases; declared as
    // such here it would get NUMERIC affinity and turn "00123" into 123.
    if (t == QLatin1String("numeric") || t == QLatin1String("number") || t == QLatin1String("long"))
        return QStringLiteral("INTEGER");
    if (t == QLatin1String("integer"))
        return QStringLiteral("int");
    // Dates are stored as text yyyy-MM-dd hh:mm:ss; "datetime" would give the
    // column NUMERIC affinity.
    if (t == QLatin1String("datetime") || t == QLatin1String("date") || t == QLatin1String("time"))
        return QStringLiteral("TEXT") + kNoCase;
    // Long free text of earlier releases.
    if (t == QLatin1String("memo"))
        return QStringLiteral("TEXT") + kNoCase;
    // Any other type name as given; it is spliced into the statement, so only
    // a plain type name with an optional size is taken.
    static const QRegularExpression plainType(
        QStringLiteral(R"(^[A-Za-z][A-Za-z0-9_]*(\s*\(\s*[0-9]+\s*(,\s*[0-9]+\s*)?\))?$)"));
    const QString given = type.trimmed();
    if (!plainType.match(given).hasMatch())
        return {};
    return hasTextAffinity(given) ? given + kNoCase : given;
}

bool TDBTable::addColumn(const QString &table, const QString &column, DbConnection &conn,
                         const QString &length, const QString &type, QString *error)
{
    const QString definition = columnTypeSql(length, type);
    if (definition.isEmpty()) {
        if (error)
            *error = QStringLiteral("unusable column type: ") + type + u'(' + length + u')';
        return false;
    }
    try {
        // The server keeps unquoted names in lower case: a quoted name must
        // be written so to find the table.
        const auto name = [&conn](const QString &n) {
            return u'"' + (conn.isServer() ? DbConnection::checkedName(n).toLower() : DbConnection::checkedName(n)) + u'"';
        };
        conn.exec(QStringLiteral("alter table ") + name(table) + QStringLiteral(" add column ") + name(column)
                  + u' ' + definition);
        return true;
    } catch (const DbError &e) {
        if (error)
            *error = e.message();
        return false;
    }
}
