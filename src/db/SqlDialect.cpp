#include "db/SqlDialect.h"

#include <QDateTime>
#include <QRegularExpression>

#include <functional>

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

int closingQuote(const QString &sql, int start)
{
    const int n = int(sql.size());
    const QChar quote = sql.at(start);
    int j = start + 1;
    while (j < n) {
        if (sql.at(j) == quote) {
            if (j + 1 < n && sql.at(j + 1) == quote) {
                j += 2;
                continue;
            }
            return j;
        }
        ++j;
    }
    return n - 1;
}

namespace {

// Calls edit on every stretch of sql outside quoted texts ('...'), quoted
// names ("...") and comments; those are kept exactly as they are.
QString editOutsideQuotes(const QString &sql, const std::function<QString(const QString &)> &edit)
{
    QString out;
    QString plain;
    const int n = int(sql.size());
    int i = 0;
    auto flush = [&] {
        if (!plain.isEmpty())
            out += edit(plain);
        plain.clear();
    };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            flush();
            const int j = closingQuote(sql, i);
            out += sql.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            flush();
            int j = int(sql.indexOf(u'\n', i));
            if (j < 0)
                j = n;
            i = j;
        } else {
            plain += c;
            ++i;
        }
    }
    flush();
    return out;
}

// The embedded engine's column types as the server's: text without regard to
// case, 64-bit integers, keys handed out by a sequence.
QString serverColumnTypes(QString sql)
{
    static const QRegularExpression key(
        QStringLiteral(R"(\bINTEGER\s+PRIMARY\s+KEY(?:\s+AUTOINCREMENT)?)"), CI);
    sql.replace(key, QStringLiteral("BIGSERIAL PRIMARY KEY"));
    static const QRegularExpression autoinc(
        QStringLiteral(R"(\b(?:autoincrement|counter)\s*\(\s*\d+\s*,\s*\d+\s*\)(?:\s+primary\s+key)?)"), CI);
    sql.replace(autoinc, QStringLiteral("BIGSERIAL PRIMARY KEY"));
    static const QRegularExpression nocase(QStringLiteral(R"(\b(?:TEXT|VARCHAR(?:\s*\(\s*\d+\s*\))?|string)\s+COLLATE\s+NOCASE\b)"), CI);
    sql.replace(nocase, QStringLiteral("CITEXT"));
    static const QRegularExpression integer(QStringLiteral(R"(\b(?:INTEGER|long|int)\b)"), CI);
    sql.replace(integer, QStringLiteral("BIGINT"));
    static const QRegularExpression real(QStringLiteral(R"(\b(?:REAL|double|float)\b(?!\s+precision))"), CI);
    sql.replace(real, QStringLiteral("DOUBLE PRECISION"));
    static const QRegularExpression blob(QStringLiteral(R"(\bBLOB\b)"), CI);
    sql.replace(blob, QStringLiteral("BYTEA"));
    static const QRegularExpression date(QStringLiteral(R"(\b(?:datetime|date)\b)"), CI);
    sql.replace(date, QStringLiteral("CITEXT"));
    return sql;
}

// A new table on the server gets the embedded engine's hidden row number as a
// column "rowid": the key itself where the table has one, else a sequence.
// Statements that do not name it never see it (the adapter leaves it out of
// "select *").
QString withRowId(const QString &createSql)
{
    static const QRegularExpression keyColumn(
        QStringLiteral(R"(([\w]+)\s+BIGSERIAL\s+PRIMARY\s+KEY)"), CI);
    const int close = int(createSql.lastIndexOf(u')'));
    if (close < 0)
        return createSql;
    const auto m = keyColumn.match(createSql);
    const QString column = m.hasMatch()
                               ? QStringLiteral(", rowid BIGINT GENERATED ALWAYS AS (") + m.captured(1)
                                     + QStringLiteral(") STORED")
                               : QStringLiteral(", rowid BIGSERIAL");
    QString out = createSql;
    out.insert(close, column);
    return out;
}

// "FROM (select ...)" without a name: the server wants one for every
// subquery in FROM.
QString namedSubqueries(const QString &sql)
{
    static const QRegularExpression fromParen(QStringLiteral(R"(\bFROM\s*\(\s*(?:SELECT|WITH)\b)"), CI);
    static const QRegularExpression nextWord(QStringLiteral(R"(^\s*(\w+))"), CI);
    static const QStringList notAName{QStringLiteral("where"),  QStringLiteral("group"),  QStringLiteral("order"),
                                      QStringLiteral("limit"),  QStringLiteral("union"),  QStringLiteral("except"),
                                      QStringLiteral("intersect"), QStringLiteral("having"), QStringLiteral("join"),
                                      QStringLiteral("inner"),  QStringLiteral("left"),   QStringLiteral("right"),
                                      QStringLiteral("full"),   QStringLiteral("cross"),  QStringLiteral("on"),
                                      QStringLiteral("offset"), QStringLiteral("window"), QStringLiteral("for")};
    QString out = sql;
    int from = 0, n = 0;
    while (true) {
        const auto m = fromParen.match(out, from);
        if (!m.hasMatch())
            break;
        // Inside a quoted text? Count the quotes before it.
        if (out.left(m.capturedStart(0)).count(u'\'') % 2 == 1) {
            from = m.capturedEnd(0);
            continue;
        }
        int open = int(out.indexOf(u'(', m.capturedStart(0)));
        int depth = 0, i = open;
        QChar quote;
        for (; i < out.size(); ++i) {
            const QChar c = out.at(i);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == u'\'' || c == u'"')
                quote = c;
            else if (c == u'(')
                ++depth;
            else if (c == u')' && --depth == 0)
                break;
        }
        if (i >= out.size())
            break;
        const auto w = nextWord.match(out.mid(i + 1));
        const bool named = w.hasMatch() && !notAName.contains(w.captured(1).toLower());
        if (!named)
            out.insert(i + 1, QStringLiteral(" AS __sub%1").arg(n++));
        from = open + 1;
    }
    return out;
}

// cdate('2026-12-01')  →  a bound parameter holding the date in the stored form.
void bindDateLiterals(QString &sql, TranslatedSql &out)
{
    static const QRegularExpression cdate(QStringLiteral(R"(\bcdate\s*\(\s*'([^']*)'\s*\))"), CI);
    for (int n = 0;; ++n) {
        const auto m = cdate.match(sql);
        if (!m.hasMatch())
            break;
        const QString name = QStringLiteral("__cdate%1").arg(n);
        const QString date = normalizeDateText(m.captured(1));
        out.params.append({name, date.isEmpty() ? QVariant() : QVariant(date)});
        sql.replace(m.capturedStart(0), m.capturedLength(0), QLatin1Char(':') + name);
    }
}

// select [distinct] top N ...  →  select [distinct] ... LIMIT N (before a trailing ';').
void topToLimit(QString &sql)
{
    static const QRegularExpression top(QStringLiteral(R"(^(\s*select\s+(?:distinct\s+)?)top\s+(\d+)\s+)"), CI);
    const auto m = top.match(sql);
    if (!m.hasMatch())
        return;
    const QString limit = m.captured(2);
    sql.replace(m.capturedStart(0), m.capturedLength(0), m.captured(1));
    int end = int(sql.size());
    while (end > 0 && (sql.at(end - 1).isSpace() || sql.at(end - 1) == u';'))
        --end;
    sql.insert(end, QStringLiteral(" LIMIT ") + limit);
}

TranslatedSql translateForServer(const QString &input)
{
    TranslatedSql out;

    // ALTER TABLE t ALTER COLUMN id COUNTER (1,1)  →  restart the key's sequence
    static const QRegularExpression counter(
        QStringLiteral(R"(^\s*ALTER\s+TABLE\s+\[?(\w+)\]?\s+ALTER\s+COLUMN\s+\[?(\w+)\]?\s+COUNTER\s*\(\s*1\s*,\s*1\s*\)\s*;?\s*$)"),
        CI);
    if (const auto m = counter.match(input); m.hasMatch()) {
        out.sql = QStringLiteral("SELECT setval(pg_get_serial_sequence(:__counter_table, :__counter_column), 1, false)");
        out.params.append({QStringLiteral("__counter_table"), m.captured(1)});
        // Unquoted names are kept in lower case by the server.
        out.params.append({QStringLiteral("__counter_column"), m.captured(2).toLower()});
        return out;
    }

    static const QRegularExpression createTable(
        QStringLiteral(R"(^\s*CREATE\s+(?:TEMP\w*\s+)?TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?\[?\w+\]?\s*\()"), CI);
    static const QRegularExpression alterTable(QStringLiteral(R"(^\s*ALTER\s+TABLE\b)"), CI);
    const bool creates = createTable.match(input).hasMatch();
    const bool defines = creates || alterTable.match(input).hasMatch();

    QString sql = editOutsideQuotes(input, [&](const QString &part) {
        QString s = part;
        // [name]  →  name (kept in lower case by the server, as every other name)
        static const QRegularExpression bracket(QStringLiteral(R"(\[([^\W\d]\w*)\])"), CI);
        s.replace(bracket, QStringLiteral("\\1"));
        static const QRegularExpression deleteStar(QStringLiteral(R"(\bDELETE\s+\*\s*FROM\b)"), CI);
        s.replace(deleteStar, QStringLiteral("DELETE FROM"));
        if (defines)
            s = serverColumnTypes(s);
        // Text columns compare without regard to case on their own (citext).
        static const QRegularExpression collate(QStringLiteral(R"(\s*\bCOLLATE\s+(?:NOCASE|BINARY|RTRIM)\b)"), CI);
        s.replace(collate, QString());
        static const QRegularExpression like(QStringLiteral(R"(\bLIKE\b)"), CI);
        s.replace(like, QStringLiteral("ILIKE"));
        static const QRegularExpression ucase(QStringLiteral(R"(\bucase\s*\()"), CI);
        s.replace(ucase, QStringLiteral("upper("));
        static const QRegularExpression ifnull(QStringLiteral(R"(\bifnull\s*\()"), CI);
        s.replace(ifnull, QStringLiteral("coalesce("));
        static const QRegularExpression instr(QStringLiteral(R"(\binstr\s*\()"), CI);
        s.replace(instr, QStringLiteral("strpos("));
        // "a IS b" / "a IS NOT b" with a value: the server's DISTINCT FROM.
        static const QRegularExpression isNot(
            QStringLiteral(R"(\bIS\s+NOT\s+(?!NULL\b|TRUE\b|FALSE\b|DISTINCT\b))"), CI);
        s.replace(isNot, QStringLiteral("IS DISTINCT FROM "));
        static const QRegularExpression is(
            QStringLiteral(R"(\bIS\s+(?!NOT\b|NULL\b|TRUE\b|FALSE\b|DISTINCT\b))"), CI);
        s.replace(is, QStringLiteral("IS NOT DISTINCT FROM "));
        return s;
    });

    // The date literal is quoted: found on the whole text.
    bindDateLiterals(sql, out);
    topToLimit(sql);

    sql = namedSubqueries(sql);
    if (creates)
        sql = withRowId(sql);
    out.sql = sql;
    return out;
}

} // namespace

QStringList serverPreludeStatements()
{
    return {
        QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"),
        QStringLiteral("CREATE OR REPLACE FUNCTION ucase(t text) RETURNS text LANGUAGE sql IMMUTABLE "
                       "AS $f$ SELECT upper(t) $f$"),
        // The number at the start of a text after currency signs, spaces,
        // thousands separators and a currency code of up to three letters.
        QStringLiteral("CREATE OR REPLACE FUNCTION val(t text) RETURNS double precision LANGUAGE plpgsql IMMUTABLE "
                       "AS $f$ DECLARE s text; m text[]; BEGIN "
                       "IF t IS NULL THEN RETURN NULL; END IF; "
                       "s := regexp_replace(t, '[[:space:],，￥¥$€£＄]', '', 'g'); "
                       "s := regexp_replace(s, '^[A-Za-z]{1,3}(?=[-+.0-9])', ''); "
                       "m := regexp_match(s, '^([-+]?(?:[0-9]+(?:[.][0-9]*)?|[.][0-9]+))'); "
                       "IF m IS NULL THEN RETURN 0; END IF; "
                       "RETURN m[1]::double precision; END $f$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION val(d double precision) RETURNS double precision LANGUAGE sql "
                       "IMMUTABLE AS $f$ SELECT d $f$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION val(d bigint) RETURNS double precision LANGUAGE sql "
                       "IMMUTABLE AS $f$ SELECT d::double precision $f$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION val(t citext) RETURNS double precision LANGUAGE sql "
                       "IMMUTABLE AS $f$ SELECT val(t::text) $f$"),
        // A date or date-time text in the usual short forms as the stored
        // form yyyy-MM-dd hh:mm:ss; NULL when it is not a date.
        QStringLiteral("CREATE OR REPLACE FUNCTION cdate(t text) RETURNS text LANGUAGE plpgsql IMMUTABLE "
                       "AS $f$ DECLARE m text[]; BEGIN "
                       "m := regexp_match(t, '^\\s*([0-9]{4})\\s*[-/.年]\\s*([0-9]{1,2})\\s*[-/.月]\\s*([0-9]{1,2})\\s*日?"
                       "(?:[\\sT]+([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?)?\\s*$'); "
                       "IF m IS NULL THEN RETURN NULL; END IF; "
                       "RETURN to_char(make_timestamp(m[1]::int, m[2]::int, m[3]::int, coalesce(m[4]::int, 0), "
                       "coalesce(m[5]::int, 0), coalesce(m[6]::double precision, 0)), 'YYYY-MM-DD HH24:MI:SS'); "
                       "EXCEPTION WHEN others THEN RETURN NULL; END $f$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION cdate(t citext) RETURNS text LANGUAGE sql IMMUTABLE "
                       "AS $f$ SELECT cdate(t::text) $f$"),
        // Trimmed text still compares without regard to case.
        QStringLiteral("CREATE OR REPLACE FUNCTION ltrim(t citext) RETURNS citext LANGUAGE sql IMMUTABLE "
                       "AS $f$ SELECT ltrim(t::text)::citext $f$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION rtrim(t citext) RETURNS citext LANGUAGE sql IMMUTABLE "
                       "AS $f$ SELECT rtrim(t::text)::citext $f$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION btrim(t citext) RETURNS citext LANGUAGE sql IMMUTABLE "
                       "AS $f$ SELECT btrim(t::text)::citext $f$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION round(d double precision, n integer) RETURNS double precision "
                       "LANGUAGE sql IMMUTABLE AS $f$ SELECT round(d::numeric, n)::double precision $f$"),
    };
}

TranslatedSql translateDialect(const QString &input, SqlTarget target)
{
    if (target == SqlTarget::Server)
        return translateForServer(input);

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

    bindDateLiterals(sql, out);
    topToLimit(sql);

    out.sql = sql;
    return out;
}
