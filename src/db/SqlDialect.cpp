#include "db/SqlDialect.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {
// Names may be Chinese: \w must match them too.
const QRegularExpression::PatternOptions CI =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;
}

QString normalizeDateText(const QString &input)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(\d{4})\s*[-/.年]\s*(\d{1,2})\s*[-/.月]\s*(\d{1,2})\s*日?)"
                       R"((?:[\sT]+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const QRegularExpressionMatch m = re.match(input);
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return {};
    QTime time(0, 0, 0);
    if (m.capturedLength(4) > 0) {
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (!time.isValid())
            return {};
    }
    return QDateTime(date, time).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

double leadingNumberValue(const QString &input)
{
    QString s;
    s.reserve(input.size());
    for (QChar c : input) {
        // Currency signs, spaces and thousands separators do not end the number.
        if (c.isSpace() || c == u',' || c == u'，' || c == u'￥' || c == u'¥' || c == u'$'
            || c == u'€' || c == u'£' || c == u'＄')
            continue;
        s.append(c);
    }
    // Amounts of foreign currencies are stored after their code ("USD1,234.50"):
    // a code of up to three letters in front is a currency sign too.
    static const QRegularExpression code(QStringLiteral(R"(^[A-Za-z]{1,3}(?=[+\-.\d]))"));
    s.remove(code);
    static const QRegularExpression num(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+))"));
    const QRegularExpressionMatch m = num.match(s);
    if (!m.hasMatch())
        return 0.0;
    return m.captured(0).toDouble();
}

TranslatedSql translateDialect(const QString &input)
{
    TranslatedSql out;
    QString sql = input;

    // DELETE * FROM t  →  DELETE FROM t
    static const QRegularExpression deleteStar(QStringLiteral(R"(\bDELETE\s+\*\s*FROM\b)"), CI);
    sql.replace(deleteStar, QStringLiteral("DELETE FROM"));

    // ALTER TABLE t ALTER COLUMN id COUNTER (1,1)  →  restart t's counter
    static const QRegularExpression counter(
        QStringLiteral(R"(^\s*ALTER\s+TABLE\s+\[?(\w+)\]?\s+ALTER\s+COLUMN\s+\[?\w+\]?\s+COUNTER\s*\(\s*1\s*,\s*1\s*\)\s*;?\s*$)"),
        CI);
    if (const auto m = counter.match(sql); m.hasMatch()) {
        out.sql = QStringLiteral("DELETE FROM sqlite_sequence WHERE name = :__counter_table");
        out.params.append({QStringLiteral("__counter_table"), m.captured(1)});
        return out;
    }

    // Id autoincrement(1,1) primary key  →  Id INTEGER PRIMARY KEY AUTOINCREMENT
    static const QRegularExpression autoinc(
        QStringLiteral(R"(\b(?:autoincrement|counter)\s*\(\s*\d+\s*,\s*\d+\s*\)(\s+primary\s+key)?)"), CI);
    sql.replace(autoinc, QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"));

    // alter table t ADD column c long|datetime  →  INTEGER | TEXT (dates are stored as text)
    static const QRegularExpression addLong(
        QStringLiteral(R"((\bADD\s+(?:column\s+)?\[?[\w]+\]?\s+)long\b)"), CI);
    sql.replace(addLong, QStringLiteral("\\1INTEGER"));
    static const QRegularExpression addDate(
        QStringLiteral(R"((\bADD\s+(?:column\s+)?\[?[\w]+\]?\s+)(?:datetime|date)\b)"), CI);
    sql.replace(addDate, QStringLiteral("\\1TEXT"));

    // cdate('2026-12-01')  →  a bound date in the stored form
    static const QRegularExpression cdate(QStringLiteral(R"(\bcdate\s*\(\s*'([^']*)'\s*\))"), CI);
    int n = 0;
    while (true) {
        const auto m = cdate.match(sql);
        if (!m.hasMatch())
            break;
        const QString name = QStringLiteral("__cdate%1").arg(n++);
        const QString date = normalizeDateText(m.captured(1));
        out.params.append({name, date.isEmpty() ? QVariant() : QVariant(date)});
        sql.replace(m.capturedStart(0), m.capturedLength(0), QLatin1Char(':') + name);
    }

    // select [distinct] top N ...  →  select [distinct] ... LIMIT N
    static const QRegularExpression top(
        QStringLiteral(R"(^(\s*select\s+(?:distinct\s+)?)top\s+(\d+)\s+)"), CI);
    if (const auto m = top.match(sql); m.hasMatch()) {
        const QString limit = m.captured(2);
        sql.replace(m.capturedStart(0), m.capturedLength(0), m.captured(1));
        // Keep a trailing ';' after the LIMIT clause.
        int end = int(sql.size());
        while (end > 0 && (sql.at(end - 1).isSpace() || sql.at(end - 1) == u';'))
            --end;
        sql.insert(end, QStringLiteral(" LIMIT ") + limit);
    }

    out.sql = sql;
    return out;
}
