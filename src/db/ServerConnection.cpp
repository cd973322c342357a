/*
 * Talks to the database server through libpq. connect opens a session and sets it up. run rewrites
 * the parameters into numbered ones with positional, binds every value (text, or binary for
 * bytes), executes, and turns the text-form results into QVariants by column type. statementError
 * turns every failure into a DbError, mapping the server's SQLSTATE onto the embedded engine's
 * result codes and the shared busy and server-lost texts. hostOf and withoutPassword shape the URI
 * for messages so that no password appears in them.
 */
#include "db/ServerConnection.h"

#include "db/SqlDialect.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace ServerConnection {

namespace {

// Type numbers of the server's built-in types.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kNumeric = 1700;

// A null pointer gives an empty string. trimmed drops the line break and spaces around the
// server's message.
QString serverText(const char *text) { return QString::fromUtf8(text ? text : "").trimmed(); }

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Strips one leading ':', '@' or '$', so ":id", "@id" and "id" all match the parameter named id.
QString bare(const QString &name)
{
    return (name.startsWith(u':') || name.startsWith(u'@') || name.startsWith(u'$')) ? name.mid(1) : name;
}

// The error of a failed statement, with the clerk's explanation in front
// where another clerk's work was in the way or the server went away.
DbError statementError(pg_conn *conn, PGresult *res)
{
    // Without a result there is no SQLSTATE, and the text comes from the connection instead.
    const char *state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const QString code = QString::fromLatin1(state ? state : "");
    const QString engine = serverText(res ? PQresultErrorMessage(res) : PQerrorMessage(conn));
    // A dropped connection, or any SQLSTATE of class 08 (connection exception), gets
    // kServerLostCode. The clerk's text goes in front and the server's own words follow in
    // brackets.
    if (PQstatus(conn) == CONNECTION_BAD || code.startsWith(QLatin1String("08")))
        return DbError(QString::fromUtf8(kServerLostText) + QStringLiteral("（") + engine + QStringLiteral("）"),
                       kServerLostCode);
    // Serialization failure, deadlock, lock not granted in time.
    if (code == QLatin1String("40001") || code == QLatin1String("40P01") || code == QLatin1String("55P03"))
        return DbError(QString::fromUtf8(kDatabaseBusyText) + QStringLiteral("（") + engine + QStringLiteral("）"),
                       SQLITE_BUSY);
    // A unique-key violation carries the embedded engine's constraint code, so callers test one
    // code for both engines.
    if (code == QLatin1String("23505"))
        return DbError(engine, SQLITE_CONSTRAINT);
    // Code 0 marks an error without an SQLSTATE; any other server error becomes SQLITE_ERROR.
    return DbError(engine, code.isEmpty() ? 0 : SQLITE_ERROR);
}

// run asks for text-format results, so every cell arrives as text and is parsed here by its column
// type.
QVariant cellValue(PGresult *res, int row, int col)
{
    if (PQgetisnull(res, row, col))
        return QVariant();
    const char *v = PQgetvalue(res, row, col);
    const int len = PQgetlength(res, row, col);
    switch (PQftype(res, col)) {
    case kInt8:
    case kInt2:
    case kInt4:
    case kOid:
        // All integer types, and the oid type, read back as qint64, as the embedded engine stores
        // them.
        return QVariant(QByteArray::fromRawData(v, len).toLongLong());
    case kFloat4:
    case kFloat8:
    case kNumeric:
        // numeric is read as a double, the same as the two float types.
        return QVariant(QByteArray::fromRawData(v, len).toDouble());
    case kBool:
        // A boolean reads as integer 1 for 't' and 0 otherwise.
        return QVariant(qint64(v[0] == 't' ? 1 : 0));
    case kBytea: {
        size_t n = 0;
        // The bytea text form is unescaped into a buffer from libpq. It is copied into a
        // QByteArray before PQfreemem releases it.
        unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(v), &n);
        QByteArray bytes(reinterpret_cast<const char *>(raw), qsizetype(n));
        PQfreemem(raw);
        return QVariant(bytes);
    }
    default:
        // Every other type (text, dates, and so on) stays text.
        return QVariant(QString::fromUtf8(v, len));
    }
}

} // namespace

QString hostOf(const QString &uri)
{
    const QUrl url(uri);
    QString host = url.host();
    // QUrl gives no host when the host is a percent-encoded socket folder or is given only as a
    // query parameter.
    if (host.isEmpty()) {
        // A socket folder given as the host ("%2Frun%2Fpostgresql") or as ?host=.
        static const QRegularExpression hostPart(QStringLiteral(R"(^[a-z]+://(?:[^@/]*@)?([^/:?]*))"));
        const auto m = hostPart.match(uri);
        host = m.hasMatch() ? QUrl::fromPercentEncoding(m.captured(1).toUtf8()) : QString();
        static const QRegularExpression hostParam(QStringLiteral(R"([?&]host=([^&]*))"));
        if (host.isEmpty())
            if (const auto p = hostParam.match(uri); p.hasMatch())
                host = QUrl::fromPercentEncoding(p.captured(1).toUtf8());
    }
    // A URI naming no host at all is shown as localhost.
    return host.isEmpty() ? QStringLiteral("localhost") : host;
}

QString withoutPassword(const QString &uri)
{
    static const QRegularExpression password(QStringLiteral(R"(^([a-z]+://[^:@/]*):[^@/]*@)"));
    QString out = uri;
    out.replace(password, QStringLiteral("\\1@"));
    // A password given as a query parameter keeps its key, with its value shown as ***.
    static const QRegularExpression param(QStringLiteral(R"(([?&]password=)[^&]*)"), QRegularExpression::CaseInsensitiveOption);
    out.replace(param, QStringLiteral("\\1***"));
    return out;
}

pg_conn *connect(const QString &uri, const QString &password, bool readOnly, int lockTimeoutMs)
{
    const QByteArray u = uri.toUtf8();
    const QByteArray pw = password.toUtf8();
    const char *keys[] = {"dbname", "password", "client_encoding", "application_name", nullptr};
    // expand_dbname = 1 makes libpq parse the URI given as dbname. A null password entry is
    // skipped, so libpq looks the password up itself.
    const char *values[] = {u.constData(), password.isEmpty() ? nullptr : pw.constData(), "UTF8", "slipdeck", nullptr};
    pg_conn *conn = PQconnectdbParams(keys, values, 1);
    if (!conn)
        throw DbError(QStringLiteral("无法连接数据库服务器 %1：内存不足。").arg(hostOf(uri)), kServerLostCode);
    if (PQstatus(conn) != CONNECTION_OK) {
        QString engine = serverText(PQerrorMessage(conn));
        // The server's answer may echo the password, so it is masked before it goes into the
        // message.
        if (!password.isEmpty())
            engine.replace(password, QStringLiteral("***"));
        PQfinish(conn);
        throw DbError(QStringLiteral("无法连接数据库服务器 %1（%2）。请确认服务器已开机、数据库服务正在运行、"
                                     "本机能连到它，并检查 Config.ini 中 [Database] Server= 的地址与用户名；"
                                     "口令请放在 ~/.pgpass 中或在启动时输入。服务器的回答：%3")
                          .arg(hostOf(uri), withoutPassword(uri), engine),
                      kServerLostCode);
    }
    // lock_timeout is in milliseconds. A negative value becomes 0, which the server takes as no
    // limit.
    QStringList setup{QStringLiteral("SET client_min_messages = warning"),
                      QStringLiteral("SET lock_timeout = %1").arg(qMax(0, lockTimeoutMs))};
    if (readOnly)
        setup << QStringLiteral("SET default_transaction_read_only = on");
    for (const QString &s : setup) {
        PGresult *res = PQexec(conn, s.toUtf8().constData());
        const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
        // On a failed setup statement, both the result and the connection are freed before
        // throwing, so the caller has nothing to close.
        if (!ok) {
            const DbError e = statementError(conn, res);
            PQclear(res);
            PQfinish(conn);
            throw e;
        }
        PQclear(res);
    }
    return conn;
}

void disconnect(pg_conn *conn)
{
    if (conn)
        PQfinish(conn);
}

bool inTransaction(pg_conn *conn) { return conn && PQtransactionStatus(conn) != PQTRANS_IDLE; }

// A null connection counts as broken.
bool isBroken(pg_conn *conn) { return !conn || PQstatus(conn) == CONNECTION_BAD; }

// Walks the text once, copying quoted spans unchanged up to the quote closingQuote finds, and
// keeping "::" casts. Each distinct :name or @name gets one number, reused case-insensitively.
// Each '?' takes the next unnamed value in order. Example: "A=:id or B=:ID and C=?" with
// {{"id",5},{"",7}} gives "A=$1 or B=$1 and C=$2" and values [5, 7]. Values that no parameter uses
// are ignored.
QString positional(const QString &sql, const SqlParams &params, QList<QVariant> *values)
{
    QString out;
    out.reserve(sql.size() + 16);
    QStringList names; // bare names already given a number
    int unnamed = 0;
    const int n = int(sql.size());
    auto valueOf = [&](const QString &name) -> QVariant {
        // The first value whose bare name matches is used.
        for (const auto &p : params)
            if (!p.first.isEmpty() && bare(p.first).compare(name, Qt::CaseInsensitive) == 0)
                return p.second;
        throw DbError(QStringLiteral("No value given for parameter :%1.").arg(name));
    };
    for (int i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            const int j = closingQuote(sql, i);
            out += sql.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (c == u':' && i + 1 < n && sql.at(i + 1) == u':') { // a cast
            out += QStringLiteral("::");
            i += 2;
            continue;
        }
        if ((c == u':' || c == u'@') && i + 1 < n && isNameChar(sql.at(i + 1))) {
            int j = i + 1;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            int index = -1;
            for (int k = 0; k < names.size(); ++k)
                if (names.at(k).compare(name, Qt::CaseInsensitive) == 0)
                    index = k;
            if (index < 0) {
                values->append(valueOf(name));
                names << name;
                index = int(values->size()) - 1;
            }
            out += u'$' + QString::number(index + 1);
            i = j;
            continue;
        }
        if (c == u'?') {
            int seen = 0;
            bool bound = false;
            for (const auto &p : params) {
                if (!p.first.isEmpty())
                    continue;
                // seen counts only the unnamed values, so the n-th '?' takes the n-th entry with
                // an empty name, wherever it sits in params.
                if (seen++ == unnamed) {
                    values->append(p.second);
                    names << QStringLiteral("?%1").arg(unnamed);
                    bound = true;
                    break;
                }
            }
            if (!bound)
                throw DbError(QStringLiteral("No value given for parameter %1.").arg(unnamed + 1));
            ++unnamed;
            // The '?' was just appended, so its number is the new size of values.
            out += u'$' + QString::number(values->size());
            ++i;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

Result run(pg_conn *conn, const QString &sql, const SqlParams &params)
{
    QList<QVariant> values;
    const QString text = positional(sql, params, &values);
    const int count = int(values.size());
    // The buffers outlive the loop, so the pointers handed to PQexecParams stay valid until the
    // call returns.
    std::vector<QByteArray> buffers(count);
    std::vector<const char *> pointers(count, nullptr);
    std::vector<int> lengths(count, 0), formats(count, 0);
    std::vector<Oid> types(count, 0);
    for (int i = 0; i < count; ++i) {
        const QVariant &v = values.at(i);
        // A null or invalid QVariant leaves a null pointer, which the server takes as SQL NULL.
        if (!v.isValid() || v.isNull())
            continue;
        switch (v.typeId()) {
        case QMetaType::Bool:
            buffers[i] = v.toBool() ? "1" : "0";
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            buffers[i] = QByteArray::number(v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            // 15 significant digits, e.g. 0.1 goes as "0.1", not its full binary expansion.
            buffers[i] = QString::number(v.toDouble(), 'g', 15).toUtf8();
            break;
        case QMetaType::QByteArray:
            buffers[i] = v.toByteArray();
            // Bytes go in binary format as bytea, with no escaping. The other values leave type 0
            // so the server infers it.
            formats[i] = 1;
            types[i] = kBytea;
            break;
        case QMetaType::QDateTime:
            buffers[i] = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
            break;
        case QMetaType::QDate:
            // A date goes as its midnight, in the same text form as a date-time.
            buffers[i] = v.toDate().startOfDay().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
            break;
        default:
            buffers[i] = v.toString().toUtf8();
        }
        pointers[i] = buffers[i].constData();
        lengths[i] = int(buffers[i].size());
    }
    // Parameter errors are raised before this check, so a missing value reports itself even
    // without a connection.
    if (!conn)
        throw DbError(QString::fromUtf8(kServerLostText), kServerLostCode);
    const QByteArray utf8 = text.toUtf8();
    PGresult *res = PQexecParams(conn, utf8.constData(), count, types.data(), pointers.data(), lengths.data(),
                                 formats.data(), 0);
    // PQresultStatus of a null result is PGRES_FATAL_ERROR, so a failed call also ends in
    // statementError, which accepts a null result.
    const ExecStatusType status = PQresultStatus(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const DbError e = statementError(conn, res);
        PQclear(res);
        throw e;
    }
    Result out;
    const char *affected = PQcmdTuples(res);
    // PQcmdTuples is empty for statements that report no row count; these count as 0 rows
    // affected.
    out.affected = (affected && *affected) ? QByteArray(affected).toInt() : 0;
    const int cols = PQnfields(res);
    // "select *" leaves the row number out, as the embedded engine does.
    static const QRegularExpression rowidAlias(QStringLiteral(R"(\browid\s+AS\s+__rowid__)"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rowidWord(QStringLiteral(R"(\browid\b)"), QRegularExpression::CaseInsensitiveOption);
    QString withoutAlias = sql;
    withoutAlias.remove(rowidAlias);
    // Example: "select rowid as __rowid__, * from T" still hides the plain rowid column once the
    // alias is removed. "select rowid, name from T" keeps it.
    const bool hideRowId = !withoutAlias.contains(rowidWord);
    QList<int> kept;
    for (int c = 0; c < cols; ++c) {
        const QString name = QString::fromUtf8(PQfname(res, c));
        if (hideRowId && name == QLatin1String("rowid"))
            continue;
        kept << c;
        out.fields << name;
    }
    const int rows = PQntuples(res);
    out.rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QVector<QVariant> row(kept.size());
        for (int k = 0; k < kept.size(); ++k)
            row[k] = cellValue(res, r, kept.at(k));
        out.rows.append(std::move(row));
    }
    PQclear(res);
    return out;
}

} // namespace ServerConnection
