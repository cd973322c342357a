/*
 * Puts two database engines behind one connection class: an SQLite file, or a PostgreSQL server
 * when the run folder's Config.ini names one. Every statement first goes through translateDialect.
 * It then runs either through Statement (prepare, bind, step on the file) or through runOnServer.
 * query gathers all rows into a DbQuery, while DbCursor hands them out one at a time. DbConnection
 * opens on first use and keeps the savepoint depth that DbTransaction raises and lowers, so a
 * nested transaction becomes a savepoint of the outermost one. DbRowSet and DbPrepared build on
 * exec and query, and engine failures become DbError with the cause in front of the engine's
 * words.
 */
#include "db/Database.h"
#include "base/FailureCause.h"
#include "db/DbCursor.h"

#include "db/PreviousFormat.h"

#include "db/SqlDialect.h"
#include "db/ServerConnection.h"

#include "base/IniFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <sys/statvfs.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cctype>
#include <memory>

// The message is kept twice: as the std::runtime_error text (converted with toStdString) and as a
// QString. The code is kept for isBusy and isServerLost.
DbError::DbError(const QString &message, int code)
    : std::runtime_error(message.toStdString()), m_message(message), m_code(code)
{
}

// This compares primary codes only. engineError masks with 0xff and open turns extended codes off,
// so every busy or locked variant lands on these two values.
bool DbError::isBusy() const { return m_code == SQLITE_BUSY || m_code == SQLITE_LOCKED; }

// runOnServer closes its connection when an error carries this code, so the next action connects
// again.
bool DbError::isServerLost() const { return m_code == kServerLostCode; }

// ---------------------------------------------------------------- strings

namespace {
// The server password is a process-wide static: setServerPassword fills it, and open hands it to
// every new server connection.
QString &serverPassword()
{
    static QString password;
    return password;
}
} // namespace

// Returns the trimmed Server value of the Database section of runPath's Config.ini, or "" when the
// file does not exist. runPath is joined without a separator, so it has to end with one. A
// non-empty answer makes mainConnectionString use the server instead of the data file.
QString configuredServer(const QString &runPath)
{
    const QString config = runPath + QStringLiteral("Config.ini");
    if (!QFileInfo::exists(config))
        return {};
    return IniFile(config).readString(QStringLiteral("Database"), QStringLiteral("Server")).trimmed();
}

// Both URI schemes are compared without case. isServer, and through it every choice between the
// two engines, rests on this test.
bool isServerConnectionString(const QString &cs)
{
    return cs.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
           || cs.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

void setServerPassword(const QString &password) { serverPassword() = password; }

QString serverUriForDisplay(const QString &uri) { return ServerConnection::withoutPassword(uri); }

QString serverHostOf(const QString &uri) { return ServerConnection::hostOf(uri); }

// Example: with no Server setting and runPath "/srv/app/", the result is the file form built
// around "/srv/app/Data/EPData.ini".
QString mainConnectionString(const QString &runPath)
{
    const QString server = configuredServer(runPath);
    if (!server.isEmpty())
        return server;
    return fileConnectionString(runPath + QStringLiteral("Data/EPData.ini"));
}

// Only the Data Source part is read back, by databasePathFromConnectionString. The path goes in
// without quotes, which is why that reader looks for the trailing option first.
QString fileConnectionString(const QString &filePath)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";Data Source=") + filePath
           + QStringLiteral(";Persist Security Info=True");
}

// Example: for "…;Data Source=/a;b/EPData.ini;Persist Security Info=True", cutting at the first
// ';' would leave "/a". Searching for the trailing option gives "/a;b/EPData.ini". Without the key
// the result is "".
QString databasePathFromConnectionString(const QString &cs)
{
    static const QString key = QStringLiteral("Data Source=");
    const int start = int(cs.indexOf(key, 0, Qt::CaseInsensitive));
    if (start < 0)
        return {};
    const int from = start + int(key.size());
    // The path is inserted unquoted and may itself contain ';' — prefer the
    // known trailing option as the end marker.
    int end = int(cs.indexOf(QStringLiteral(";Persist Security Info"), from, Qt::CaseInsensitive));
    if (end < 0)
        end = int(cs.indexOf(u';', from));
    if (end < 0)
        end = int(cs.size());
    return cs.mid(from, end - from).trimmed();
}

// ---------------------------------------------------------------- values

QString sqlValueToText(const QVariant &v)
{
    // Null and invalid values read as "". Doubles keep 15 significant digits, so a stored 0.1
    // shows as "0.1" and not as its longer binary expansion. Byte arrays are read as UTF-8.
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Double: {
        const double d = v.toDouble();
        return QString::number(d, 'g', 15);
    }
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::number(v.toLongLong());
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

// Null gives 0. Doubles are truncated toward zero (2.9 gives 2, -2.9 gives -2). Other types are
// tried as text: first as an integer, then as a number. So " 12.7 " gives 12, and "abc" gives 0.
qint64 sqlValueToInt(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return v.toLongLong();
    case QMetaType::Double:
        return qint64(v.toDouble());
    default: {
        const QString s = v.toString().trimmed();
        bool ok = false;
        const qint64 i = s.toLongLong(&ok);
        if (ok)
            return i;
        const double d = s.toDouble(&ok);
        return ok ? qint64(d) : 0;
    }
    }
}

// Every type goes through its text form, so text that does not parse (a bool's "true", for
// instance) reads 0.0, as does null.
double sqlValueToDouble(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0.0;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0.0;
}

// ---------------------------------------------------------------- DbQuery

DbQuery::DbQuery(QStringList fieldNames, QVector<QVector<QVariant>> rows)
    : m_fields(std::move(fieldNames)), m_rows(std::move(rows))
{
}

// The search is linear and ignores case. When two columns share a name (for instance "id" from two
// joined tables), the first one wins; -1 means there is no such column.
int DbQuery::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Reads the current record. A position before the first row or past the last one raises instead of
// returning null.
QVariant DbQuery::value(int field) const
{
    if (m_pos < 0 || m_pos >= m_rows.size())
        throw DbError(QStringLiteral("No current record."));
    if (field < 0 || field >= m_fields.size())
        throw DbError(QStringLiteral("Field index %1 out of range.").arg(field));
    return m_rows.at(m_pos).at(field);
}

// An unknown name raises instead of returning null, so a misspelt column shows at once.
QVariant DbQuery::value(const QString &field) const
{
    const int i = fieldIndex(field);
    if (i < 0)
        throw DbError(QStringLiteral("Field '%1' not found.").arg(field));
    return value(i);
}

// Random access by row, independent of the current position. The value goes through
// sqlValueToText, so null comes back as "".
QString DbQuery::text(int row, int field) const
{
    if (row < 0 || row >= m_rows.size() || field < 0 || field >= m_fields.size())
        throw DbError(QStringLiteral("Cell %1,%2 out of range.").arg(row).arg(field));
    return sqlValueToText(m_rows.at(row).at(field));
}

QString DbQuery::text(int row, const QString &field) const
{
    const int i = fieldIndex(field);
    if (i < 0)
        throw DbError(QStringLiteral("Field '%1' not found.").arg(field));
    return text(row, i);
}

// The field is checked only through text, row by row. With no rows the list is empty and an
// out-of-range field goes unnoticed.
QStringList DbQuery::columnTexts(int field) const
{
    QStringList out;
    out.reserve(m_rows.size());
    for (int r = 0; r < m_rows.size(); ++r)
        out << text(r, field);
    return out;
}

// ---------------------------------------------------------------- functions

namespace {

// The engine's error of the last call on db. A lock that did not go away
// within the busy timeout gets the clerk's explanation in front of the
// engine's words.
DbError engineError(sqlite3 *db, int rc)
{
    // Masking keeps the primary code, so extended results fall into the cases below:
    // SQLITE_IOERR_WRITE, 778 = 10 + (3 << 8), becomes SQLITE_IOERR (10).
    const int code = rc & 0xff;
    // Without a handle (a failed open) the library's generic text for rc replaces the connection's
    // last message.
    const QString engine = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return DbError(QString::fromUtf8(kDatabaseBusyText) + QStringLiteral("（") + engine + QStringLiteral("）"), code);
    // The clerk reads the cause first, then the engine's words. A failed
    // write often comes back as "disk I/O error" or "unable to open": the
    // file's folder tells whether the disk is full or read-only.
    QString cause;
    switch (code) {
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: {
        const char *file = db ? sqlite3_db_filename(db, "main") : nullptr;
        // A full disk needs no probe. For the other codes, probeWrite looks at the database file's
        // location. When it finds nothing ("") the cause comes from the code itself.
        if (code != SQLITE_FULL && file && *file)
            cause = FailureCause::probeWrite(QString::fromUtf8(file));
        if (cause.isEmpty())
            cause = FailureCause::fromSqlite(code);
        break;
    }
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        cause = FailureCause::fromSqlite(code);
        break;
    default:
        // Any other code carries only the engine's words, with the primary code kept for the
        // caller.
        return DbError(engine, code);
    }
    // A full disk and a read-only file get advice in front of the engine's text; every other cause
    // goes through withCause.
    if (cause == FailureCause::DiskFull)
        return DbError(cause + QStringLiteral("：数据没有写入，请清理磁盘空间后重试（") + engine + QStringLiteral("）"), code);
    if (cause == FailureCause::ReadOnly)
        return DbError(cause
                           + QStringLiteral("：数据库文件不能写入，数据没有保存。请去掉文件的只读属性或给数据文件夹写入权限（")
                           + engine + QStringLiteral("）"),
                       code);
    return DbError(FailureCause::withCause(cause, engine), code);
}

// A null pointer (SQL NULL) becomes a null QString. The byte count is read after the text call, so
// it counts the UTF-8 form.
QString argText(sqlite3_value *v)
{
    const unsigned char *t = sqlite3_value_text(v);
    return t ? QString::fromUtf8(reinterpret_cast<const char *>(t), sqlite3_value_bytes(v)) : QString();
}

// ucase() keeps null as null and upper-cases through QString, so letters beyond ASCII change case
// as well. SQLite's built-in upper() folds ASCII only.
void sqlUcase(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray out = argText(argv[0]).toUpper().toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// Digits with at most one '.', optionally signed, nothing else: the value
// the long way would give, read directly.
bool plainNumber(const char *t, int n, double *out)
{
    // Empty input and input longer than 40 bytes go the long way.
    if (n <= 0 || n > 40)
        return false;
    int i = 0;
    bool negative = false;
    // A lone sign has no digits and is refused below.
    if (t[0] == '-' || t[0] == '+') {
        negative = t[0] == '-';
        i = 1;
    }
    qint64 whole = 0;
    int digits = 0, fracDigits = 0;
    bool dot = false;
    qint64 frac = 0;
    for (; i < n; ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            // Whole and fraction digits are counted together, so "123456789.1234567" (16 digits)
            // is refused. Keeping to 15 keeps both parts exact and fracDigits within kPow10's
            // indexes 0..15.
            if (++digits > 15)
                return false; // beyond exact integers in a double: the long way
            if (dot) {
                frac = frac * 10 + (c - '0');
                ++fracDigits;
            } else {
                whole = whole * 10 + (c - '0');
            }
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            return false;
        }
    }
    // Refuses ".", "+" and the like. "5." gives 5 and ".5" gives 0.5.
    if (digits == 0)
        return false;
    static const double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // Both parts are exact in a double; one division rounds correctly.
    double v = double(whole);
    // Example: "1234.50" gives whole 1234, frac 50 and fracDigits 2, so v = (1234 * 100 + 50) /
    // 100 = 1234.5.
    if (fracDigits > 0)
        v = (double(whole) * kPow10[fracDigits] + double(frac)) / kPow10[fracDigits];
    *out = negative ? -v : v;
    return true;
}

// val() passes integers and doubles through unchanged and keeps null as null. Text and blobs
// always come out as a double: through the fast path, or otherwise through leadingNumberValue.
void sqlVal(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
        return;
    case SQLITE_FLOAT:
        sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
        return;
    default: {
        // Most stored amounts are plain numbers ("1234.50"): read them from
        // the bytes without building a string; anything else (signs of
        // currency, thousands separators, codes) goes the long way.
        const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
        const int n = sqlite3_value_bytes(argv[0]);
        double plain = 0;
        if (t && plainNumber(t, n, &plain))
            sqlite3_result_double(ctx, plain);
        else
            sqlite3_result_double(ctx, leadingNumberValue(argText(argv[0])));
    }
    }
}

// cdate() sends text through normalizeDateText. Text it cannot read (an empty result) becomes NULL
// instead of an error, so one bad date does not stop a query.
void sqlCdate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString d = normalizeDateText(argText(argv[0]));
    if (d.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray out = d.toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// Owns one prepared sqlite3_stmt, finalized in the destructor. The constructor prepares and binds,
// so a Statement that exists is ready to step.
class Statement {
public:
    Statement(sqlite3 *db, const QString &sql, const SqlParams &params) : m_db(db)
    {
        const QByteArray utf8 = sql.toUtf8();
        const char *tail = nullptr;
        // tail is left pointing just past the first statement; the loop below checks what follows
        // it.
        const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, &tail);
        if (rc != SQLITE_OK)
            throw engineError(db, rc);
        // Text holding only blanks or comments prepares to no statement: SQLITE_OK with a null
        // handle.
        if (!m_stmt)
            throw DbError(QStringLiteral("Empty statement."));
        // One statement per call: refuse anything but blanks and ';' after it.
        for (const char *p = tail; p && *p; ++p) {
            if (*p != ';' && !std::isspace(static_cast<unsigned char>(*p))) {
                // Finalized here because the destructor does not run when the constructor throws.
                sqlite3_finalize(m_stmt);
                m_stmt = nullptr;
                throw DbError(QStringLiteral("Only one statement may be run at a time."));
            }
        }
        bind(params);
    }
    ~Statement()
    {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
    }
    sqlite3_stmt *get() const { return m_stmt; }

    // Ready to run again with new values.
    void rebind(const SqlParams &params)
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        bind(params);
    }
    void reset() { sqlite3_reset(m_stmt); }

    // SQLITE_ROW or SQLITE_DONE; raises on errors.
    int step()
    {
        // Failures go through engineError with the connection handle, so the message is the
        // connection's last error. A failed statement is left for the caller to reset, as
        // DbPrepared does.
        const int rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw engineError(m_db, rc);
        return rc;
    }

private:
    // Names are compared without their prefix, so ":id", "@id", "$id" and "id" in params all match
    // ":id" or "$id" in the SQL.
    static QString bare(const QString &name)
    {
        return (name.startsWith(u':') || name.startsWith(u'@') || name.startsWith(u'$')) ? name.mid(1)
                                                                                          : name;
    }

    // Integers of every width, and bool (true gives 1), are bound as 64-bit integers. A date-time
    // is bound as "yyyy-MM-dd hh:mm:ss" text, and a date as that text at midnight. Anything else
    // is bound as its string form. SQLITE_TRANSIENT makes the engine copy each value, since the
    // byte arrays die at the end of their case.
    void bindOne(int index, const QVariant &v)
    {
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(m_stmt, index);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                rc = sqlite3_bind_int64(m_stmt, index, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(m_stmt, index, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(m_stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDateTime: {
                const QByteArray t = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
                rc = sqlite3_bind_text(m_stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDate: {
                const QByteArray t = v.toDate().startOfDay().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
                rc = sqlite3_bind_text(m_stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(m_stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK)
            throw engineError(m_db, rc);
    }

    // Walks the parameters 1..count. "?" parameters take the unnamed entries of params in their
    // order. A named parameter first tries the entry at its own index, then searches all entries,
    // and the first name that matches wins. Entries that no parameter uses are ignored. Example:
    // for "… :b … ? …" with params (a,1), (b,2), ("",3), parameter 1 misses "a" at index 0 and
    // finds "b" by the search, and parameter 2 takes 3.
    void bind(const SqlParams &params)
    {
        const int count = sqlite3_bind_parameter_count(m_stmt);
        int positional = 0;
        for (int i = 1; i <= count; ++i) {
            const char *raw = sqlite3_bind_parameter_name(m_stmt, i);
            if (!raw || raw[0] == '?') {
                // "?" parameters take the unnamed values in order.
                int seen = 0;
                bool bound = false;
                for (const auto &p : params) {
                    if (!p.first.isEmpty())
                        continue;
                    // seen counts unnamed entries and positional counts "?" parameters already
                    // bound, so the nth "?" takes the nth unnamed value. Too few unnamed values
                    // raises.
                    if (seen++ == positional) {
                        bindOne(i, p.second);
                        bound = true;
                        break;
                    }
                }
                if (!bound)
                    throw DbError(QStringLiteral("No value given for parameter %1.").arg(i));
                ++positional;
                continue;
            }
            const QString name = bare(QString::fromUtf8(raw));
            // Values usually come in the order of their parameters.
            if (i - 1 < params.size() && !params.at(i - 1).first.isEmpty()
                && bare(params.at(i - 1).first).compare(name, Qt::CaseInsensitive) == 0) {
                bindOne(i, params.at(i - 1).second);
                continue;
            }
            bool bound = false;
            for (const auto &p : params) {
                if (!p.first.isEmpty() && bare(p.first).compare(name, Qt::CaseInsensitive) == 0) {
                    bindOne(i, p.second);
                    bound = true;
                    break;
                }
            }
            if (!bound)
                throw DbError(QStringLiteral("No value given for parameter :%1.").arg(name));
        }
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// Values follow the storage class of each cell, not the declared column type: qint64, double,
// QString or QByteArray. SQL NULL becomes an invalid QVariant, which sqlValueToText reads as "".
QVariant columnValue(sqlite3_stmt *st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                          sqlite3_column_bytes(st, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)),
                                   sqlite3_column_bytes(st, i)));
    default:
        return QVariant();
    }
}

// The caller's values come first and the ones translateDialect adds follow. This keeps the order
// of the caller's unnamed values, which the "?" binding relies on.
SqlParams mergeParams(const SqlParams &given, const SqlParams &added)
{
    if (added.isEmpty())
        return given;
    SqlParams all = given;
    all.append(added);
    return all;
}

} // namespace

// ---------------------------------------------------------------- DbConnection

DbConnection::DbConnection(const QString &connectionString) : m_connectionString(connectionString) {}

// Destruction closes whichever handle is open.
DbConnection::~DbConnection() { close(); }

// Fills only an empty string; an existing one stays.
void DbConnection::ensureConnectionString(const QString &cs)
{
    if (m_connectionString.isEmpty())
        m_connectionString = cs;
}

// A different string closes the handle, so the next call opens the new database. The same string
// keeps the handle open.
void DbConnection::setConnectionString(const QString &cs)
{
    if (cs != m_connectionString)
        close();
    m_connectionString = cs;
}

QString DbConnection::databasePath() const
{
    return isServer() ? QString() : databasePathFromConnectionString(m_connectionString);
}

bool DbConnection::isServer() const { return isServerConnectionString(m_connectionString); }

// Called first by nearly every operation: an open file handle returns at once. On the server, a
// live connection is kept and a broken one replaced. Each new connection also gets a cancel object
// for interrupt.
void DbConnection::open(bool create)
{
    if (m_db)
        return;
    if (isServer()) {
        if (m_pg && !ServerConnection::isBroken(m_pg))
            return;
        close();
        m_pg = ServerConnection::connect(m_connectionString, serverPassword(), m_readOnly, m_busyTimeoutMs);
        m_pgCancel = PQgetCancel(m_pg);
        return;
    }
    const QString path = databasePath();
    if (path.isEmpty())
        throw DbError(QStringLiteral("No database file given in the connection string."));
    const QFileInfo file(path);
    // The engine would take a zero-byte file as an empty database. Unless create is set, it is
    // refused with SQLITE_NOTADB, so nothing is written into it.
    if (!create && file.exists() && file.isFile() && file.size() == 0)
        throw DbError(QStringLiteral("数据库文件是空的（0 字节），不是有效的数据库：") + path, SQLITE_NOTADB);
    // NOMUTEX gives the connection no mutex of its own, so each connection must be used by one
    // thread at a time.
    int flags = (m_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (create && !m_readOnly)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        // The engine says only "unable to open database file": the folder
        // or the file tells why.
        QString cause = FailureCause::fromSqlite(rc);
        if ((rc & 0xff) == SQLITE_CANTOPEN) {
            // A missing file opened without create is NotFound. Otherwise probeWrite looks at the
            // location; an empty probe keeps the cause derived from the code.
            const QString probed = file.exists() || create ? FailureCause::probeWrite(path) : FailureCause::NotFound;
            if (!probed.isEmpty())
                cause = probed;
        }
        throw DbError(FailureCause::withCause(cause, msg + QStringLiteral(" (") + path + QStringLiteral(")")), rc & 0xff);
    }
    // A file of the original desktop engine opens but fails at the first
    // statement with "file is not a database": say what it is instead.
    if (!create && Up2NewVersion::isPreviousFormat(path)) {
        sqlite3_close(db);
        throw DbError(Up2NewVersion::previousFormatMessage(path));
    }
    // On a read-only disk (a CD, a read-only mount) nobody can change the
    // file: the engine would still want to create the log files of a
    // database in WAL mode and fail to open it. Opened as unchangeable, it
    // reads as it is.
    if (sqlite3_db_readonly(db, "main") == 1) {
        struct statvfs fs {};
        if (statvfs(QFile::encodeName(file.absolutePath()).constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY)) {
            sqlite3_close(db);
            db = nullptr;
            // fromLocalFile and toEncoded percent-encode the path, so a '?' or '#' in a folder
            // name stays part of the file name in the URI.
            const QByteArray uri = QUrl::fromLocalFile(file.absoluteFilePath()).toEncoded() + "?immutable=1";
            const int rc2 = sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                            nullptr);
            if (rc2 != SQLITE_OK) {
                const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc2));
                sqlite3_close(db);
                throw DbError(FailureCause::withCause(FailureCause::ReadOnly, msg + QStringLiteral(" (") + path
                                                                                  + QStringLiteral(")")),
                              rc2 & 0xff);
            }
        }
    }
    // With extended codes off, open, prepare and step return the primary codes that the
    // comparisons in this file expect.
    sqlite3_extended_result_codes(db, 0);
    // The engine retries a locked database for this many milliseconds before answering BUSY, which
    // engineError turns into the busy text.
    sqlite3_busy_timeout(db, m_busyTimeoutMs);
    // Several windows keep connections of their own: readers must not block
    // the writer. Switching the journal mode writes to the file, so a
    // connection that cannot write leaves it as it is.
    if (sqlite3_db_readonly(db, "main") != 1) {
        // The results are ignored. If the switch fails, the connection keeps its old journal mode
        // and works as before.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    // SQLITE_DETERMINISTIC lets the engine use these functions in index expressions. All three
    // depend on their argument alone.
    const int fflags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "ucase", 1, fflags, nullptr, sqlUcase, nullptr, nullptr);
    sqlite3_create_function(db, "val", 1, fflags, nullptr, sqlVal, nullptr, nullptr);
    sqlite3_create_function(db, "cdate", 1, fflags, nullptr, sqlCdate, nullptr, nullptr);
    m_db = db;
}

// A change of mode closes the handle, so the next open uses the new flags.
void DbConnection::setReadOnly(bool readOnly)
{
    if (readOnly != m_readOnly)
        close();
    m_readOnly = readOnly;
}

// Opens first. On the server the answer is the requested flag. On the file it is the engine's own,
// which is also true for an immutable reopen on a read-only mount even when read-only was not
// requested.
bool DbConnection::isReadOnly()
{
    open();
    if (m_pg)
        return m_readOnly;
    return sqlite3_db_readonly(m_db, "main") == 1;
}

// Applied at once to an open handle and remembered for later opens. On the server it becomes
// lock_timeout in milliseconds, with negative values raised to 0, which PostgreSQL takes as no
// limit.
void DbConnection::setBusyTimeout(int ms)
{
    m_busyTimeoutMs = ms;
    if (m_db)
        sqlite3_busy_timeout(m_db, ms);
    if (m_pg)
        runOnServer(QStringLiteral("SET lock_timeout = %1").arg(qMax(0, ms)), {});
}

// sqlite3_close_v2 defers the close while statements are still alive (a live DbCursor or
// DbPrepared), where sqlite3_close would fail. The savepoint depth returns to 0 because any open
// transaction goes with the handle.
void DbConnection::close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        m_savepointDepth = 0;
    }
    if (m_pgCancel) {
        PQfreeCancel(static_cast<PGcancel *>(m_pgCancel));
        m_pgCancel = nullptr;
    }
    if (m_pg) {
        ServerConnection::disconnect(m_pg);
        m_pg = nullptr;
        m_savepointDepth = 0;
    }
}

// Opens on demand. On a server connection there is no file handle and the result is null.
sqlite3 *DbConnection::handle()
{
    open();
    return m_db;
}

// sqlite3_interrupt makes the running statement fail with SQLITE_INTERRUPT, which engineError
// reports with the engine's words. On the server, PQcancel only sends a request, and its error
// text in why is not used.
void DbConnection::interrupt()
{
    if (m_db)
        sqlite3_interrupt(m_db);
    if (m_pgCancel) {
        char why[256];
        PQcancel(static_cast<PGcancel *>(m_pgCancel), why, sizeof why);
    }
}

// On the file, autocommit 0 means a BEGIN is in effect. With no handle at all, the answer is
// false.
bool DbConnection::inTransaction()
{
    if (m_pg)
        return ServerConnection::inTransaction(m_pg);
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

DbQuery DbConnection::runOnServer(const QString &sql, const SqlParams &params, int *affected)
{
    // A connection that broke between two actions is made again, unless a
    // transaction was open on it (its work is gone: the statement fails).
    if (m_pg && ServerConnection::isBroken(m_pg) && m_savepointDepth == 0)
        close();
    open();
    QString text = sql;
    // The row number of an insert, as the embedded engine keeps it.
    static const QRegularExpression insert(QStringLiteral(R"(^\s*INSERT\s+INTO\b)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression returning(QStringLiteral(R"(\bRETURNING\b)"), QRegularExpression::CaseInsensitiveOption);
    // Example: "INSERT INTO t (a) VALUES (1);" becomes "INSERT INTO t (a) VALUES (1) RETURNING
    // rowid", so every server table needs a rowid column. Such inserts return an empty DbQuery. A
    // statement that already has RETURNING passes unchanged and keeps its rows.
    const bool inserts = insert.match(text).hasMatch() && !returning.match(text).hasMatch();
    if (inserts) {
        // The trailing ';' and blanks are dropped, or RETURNING would come after the terminator.
        while (text.endsWith(u';') || (!text.isEmpty() && text.back().isSpace()))
            text.chop(1);
        text += QStringLiteral(" RETURNING rowid");
    }
    try {
        ServerConnection::Result r = ServerConnection::run(m_pg, text, params);
        if (affected)
            *affected = r.affected;
        if (inserts) {
            // The last returned row is used, so a multi-row insert reports its last row, as
            // lastInsertRowId does on the file.
            if (!r.rows.isEmpty())
                m_lastRowId = sqlValueToInt(r.rows.last().value(0));
            return DbQuery();
        }
        return DbQuery(std::move(r.fields), std::move(r.rows));
    } catch (const DbError &e) {
        if (e.isServerLost()) {
            // Whatever was open is gone with the connection; the next
            // action connects again.
            close();
        }
        throw;
    }
}

// Rows written with explicit ids leave a serial column's sequence behind them. Each such sequence
// is set so that the next value is max + 1 (setval with is_called false), or 1 for an empty table.
// Example: with max(id) 41, the next nextval gives 42. Names pass checkedName before being joined
// into the statement. The table is lower-cased because unquoted names are stored that way. On the
// file this does nothing.
void DbConnection::syncCounters(const QString &table)
{
    if (!isServer())
        return;
    const QString t = checkedName(table).toLower();
    const DbQuery serials = query(QStringLiteral("SELECT column_name FROM information_schema.columns "
                                                 "WHERE table_schema = current_schema() AND table_name = :t "
                                                 "AND column_default LIKE 'nextval(%'"),
                                  {{"t", t}});
    for (const QString &column : serials.columnTexts(0)) {
        const QString c = checkedName(column);
        runOnServer(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), "
                                   "coalesce((SELECT max(") + c + QStringLiteral(") FROM ") + t
                        + QStringLiteral("), 0) + 1, false)"),
                    {{QString(), t}, {QString(), c}});
    }
}

// The channel has to be a plain name; the payload is bound as a value. On the file nothing is
// sent.
void DbConnection::notify(const QString &channel, const QString &payload)
{
    if (!isServer())
        return;
    runOnServer(QStringLiteral("SELECT pg_notify(:channel, :payload)"),
                {{QStringLiteral("channel"), checkedName(channel)}, {QStringLiteral("payload"), payload}});
}

// On the file, NOT LIKE 'sqlite%' drops the engine's internal tables (for instance
// sqlite_sequence).
QStringList DbConnection::tableNames()
{
    if (isServer()) {
        return query(QStringLiteral("SELECT table_name FROM information_schema.tables "
                                    "WHERE table_schema = current_schema() ORDER BY table_name"))
            .columnTexts(0);
    }
    return query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                "AND name NOT LIKE 'sqlite%' ORDER BY name"))
        .columnTexts(0);
}

// Steps through any rows the statement returns and discards them. On the file the result is
// sqlite3_changes: the count for the last completed INSERT, UPDATE or DELETE on this connection. A
// SELECT therefore reports the previous write's count. On the server it is the count runOnServer
// reports.
int DbConnection::exec(const QString &sql, const SqlParams &params)
{
    if (isServer()) {
        const TranslatedSql t = translateDialect(sql, SqlTarget::Server);
        int affected = 0;
        runOnServer(t.sql, mergeParams(params, t.params), &affected);
        return affected;
    }
    open();
    const TranslatedSql t = translateDialect(sql);
    Statement st(m_db, t.sql, mergeParams(params, t.params));
    while (st.step() == SQLITE_ROW) {
    }
    return sqlite3_changes(m_db);
}

// All rows are read into memory before returning. The column names come from the prepared
// statement, so an empty result still has its fields.
DbQuery DbConnection::query(const QString &sql, const SqlParams &params)
{
    if (isServer()) {
        const TranslatedSql t = translateDialect(sql, SqlTarget::Server);
        return runOnServer(t.sql, mergeParams(params, t.params));
    }
    open();
    const TranslatedSql t = translateDialect(sql);
    Statement st(m_db, t.sql, mergeParams(params, t.params));
    const int cols = sqlite3_column_count(st.get());
    QStringList names;
    names.reserve(cols);
    for (int i = 0; i < cols; ++i)
        names << QString::fromUtf8(sqlite3_column_name(st.get(), i));
    QVector<QVector<QVariant>> rows;
    while (st.step() == SQLITE_ROW) {
        QVector<QVariant> row(cols);
        for (int i = 0; i < cols; ++i)
            row[i] = columnValue(st.get(), i);
        rows.append(std::move(row));
    }
    return DbQuery(std::move(names), std::move(rows));
}

// The first column of the first row, as text. No rows, no columns or NULL all give "".
QString DbConnection::scalarText(const QString &sql, const SqlParams &params)
{
    const DbQuery q = query(sql, params);
    if (q.isEmpty() || q.fieldCount() == 0)
        return {};
    return q.text(0, 0);
}

// On the server the id comes from the last RETURNING rowid that runOnServer saw. On the file it is
// the engine's per-connection value.
qint64 DbConnection::lastInsertRowId()
{
    if (isServer())
        return m_lastRowId;
    open();
    return sqlite3_last_insert_rowid(m_db);
}

// Letters, digits, '_' and ideographs in U+3400–U+9FFF, not starting with a digit. Table and
// column names are joined into statements unquoted, so checkedName holds them to this form.
bool DbConnection::isPlainName(const QString &name)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^[A-Za-z_\x{3400}-\x{9fff}][A-Za-z0-9_\x{3400}-\x{9fff}]*$)"));
    return re.match(name).hasMatch();
}

QString DbConnection::checkedName(const QString &name)
{
    if (!isPlainName(name))
        throw DbError(QStringLiteral("Invalid table or column name: %1").arg(name));
    return name;
}

// Columns come in declaration order. On the server the rowid column is hidden, so both engines
// list the same columns. On the file an unknown table gives no rows, so the list is empty, which
// DbRowSet treats as "no such table".
QStringList DbConnection::columnNames(const QString &table)
{
    if (isServer()) {
        // Names unquoted in the statements are kept in lower case.
        const DbQuery q = query(QStringLiteral("SELECT column_name FROM information_schema.columns "
                                               "WHERE table_schema = current_schema() AND table_name = :t "
                                               "AND column_name <> 'rowid' ORDER BY ordinal_position"),
                                {{"t", table.toLower()}});
        return q.columnTexts(0);
    }
    const DbQuery q = query(QStringLiteral("SELECT name FROM pragma_table_info(:t)"), {{"t", table}});
    QStringList out;
    for (int i = 0; i < q.recordCount(); ++i)
        out << q.text(i, 0);
    return out;
}

// On the file this follows the engine's rule for integer affinity: a declared type containing INT
// ("INTEGER", "BIGINT").
QStringList DbConnection::integerColumns(const QString &table)
{
    if (isServer())
        return query(QStringLiteral("SELECT column_name FROM information_schema.columns "
                                    "WHERE table_schema = current_schema() AND table_name = :t "
                                    "AND column_name <> 'rowid' AND data_type IN ('bigint', 'integer', 'smallint') "
                                    "ORDER BY ordinal_position"),
                     {{"t", table.toLower()}})
            .columnTexts(0);
    return query(QStringLiteral("SELECT name FROM pragma_table_info(:t) WHERE upper(type) LIKE '%INT%'"), {{"t", table}})
        .columnTexts(0);
}

// On the file, views count too and the name matches without case. On the server the name is
// compared lower-cased.
bool DbConnection::tableExists(const QString &table)
{
    if (isServer())
        return !query(QStringLiteral("SELECT 1 FROM information_schema.tables "
                                     "WHERE table_schema = current_schema() AND table_name = :t"),
                      {{"t", table.toLower()}})
                    .isEmpty();
    return !query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND name = :t COLLATE NOCASE"),
                  {{"t", table}})
                .isEmpty();
}

// Goes through columnNames, so on the server the rowid column reads as absent.
bool DbConnection::columnExists(const QString &table, const QString &column)
{
    for (const QString &c : columnNames(table))
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// ---------------------------------------------------------------- DbTransaction

DbTransaction::DbTransaction(DbConnection &conn) : m_conn(conn)
{
    // Opens first so that inTransaction sees the real state. An empty m_name marks the outermost
    // transaction, which commit and rollback rely on.
    m_conn.open();
    // Outside any transaction: start as a writer at once. A transaction that
    // reads first and asks for the write lock later cannot wait for another
    // writer (the engine answers "locked" at once to avoid a deadlock).
    const bool outermost = !m_conn.inTransaction();
    // With no transaction open, the depth starts again from 0, whatever count was left before.
    if (outermost) {
        m_conn.m_savepointDepth = 0;
        // The server lets other clerks read and write rows of their own
        // meanwhile; a conflict on the same rows waits for the other.
        m_conn.exec(m_conn.isServer() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
        ++m_conn.m_savepointDepth;
        return;
    }
    // Example: inside an outer transaction (depth 1), the first nested one runs "SAVEPOINT sp2"
    // and leaves depth 2, so names stay unique along the nesting. A failed SAVEPOINT restores the
    // depth.
    m_name = QStringLiteral("sp%1").arg(++m_conn.m_savepointDepth);
    try {
        m_conn.exec(QStringLiteral("SAVEPOINT ") + m_name);
    } catch (...) {
        --m_conn.m_savepointDepth;
        throw;
    }
}

// An object destroyed without commit rolls back. Errors are swallowed because the destructor may
// run while an exception unwinds.
DbTransaction::~DbTransaction()
{
    if (!m_done) {
        try {
            rollback();
        } catch (...) {
        }
    }
}

// A nested commit only RELEASEs its savepoint, leaving its work inside the enclosing transaction;
// the outermost COMMIT makes it permanent. When exec throws, m_done stays false, and the
// destructor then rolls back.
void DbTransaction::commit()
{
    if (m_done)
        return;
    m_conn.exec(m_name.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + m_name);
    m_done = true;
    --m_conn.m_savepointDepth;
}

// The object is marked done and the depth lowered before any statement, so a failing rollback
// still leaves it finished. A closed connection has already dropped its transaction.
void DbTransaction::rollback()
{
    if (m_done)
        return;
    m_done = true;
    --m_conn.m_savepointDepth;
    if (!m_conn.isOpen())
        return;
    if (m_name.isEmpty()) {
        // The engine may have rolled back by itself already (some errors do).
        if (m_conn.inTransaction())
            m_conn.exec(QStringLiteral("ROLLBACK"));
        return;
    }
    // ROLLBACK TO undoes the savepoint's work but keeps the savepoint; RELEASE removes it, so the
    // enclosing transaction goes on.
    m_conn.exec(QStringLiteral("ROLLBACK TO ") + m_name);
    m_conn.exec(QStringLiteral("RELEASE ") + m_name);
}

// ---------------------------------------------------------------- DbRowSet

namespace {
// The rowid is selected as the first column under this alias; post reads value(0) as the current
// row's id.
const QString kRowIdField = QStringLiteral("__rowid__");
}

// Loads every matching row at once. whereSql is inserted as text and its values come through
// params. The table name must be plain, and a table without columns raises.
DbRowSet::DbRowSet(DbConnection &conn, const QString &table, const QString &whereSql, const SqlParams &params)
    : m_conn(conn), m_table(DbConnection::checkedName(table))
{
    m_columns = m_conn.columnNames(m_table);
    if (m_columns.isEmpty())
        throw DbError(QStringLiteral("no such table: %1").arg(table));
    QString sql = QStringLiteral("SELECT rowid AS ") + kRowIdField + QStringLiteral(", * FROM ") + m_table;
    if (!whereSql.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + whereSql;
    m_query = m_conn.query(sql, params);
}

// Pending values win. In Append mode an unset field reads null, but an unknown name still raises.
// Otherwise the current record is read.
QVariant DbRowSet::value(const QString &field) const
{
    for (const auto &p : m_pending)
        if (p.first.compare(field, Qt::CaseInsensitive) == 0)
            return p.second;
    if (m_mode == Mode::Append) {
        if (m_query.fieldIndex(field) < 0)
            throw DbError(QStringLiteral("Field '%1' not found.").arg(field));
        return {};
    }
    return m_query.value(field);
}

// Starts a new row with no values; nothing is written until post.
void DbRowSet::append()
{
    m_pending.clear();
    m_mode = Mode::Append;
}

// Edit needs a current record; pending values from an earlier append or edit are dropped.
void DbRowSet::edit()
{
    if (m_query.eof() || m_query.bof())
        throw DbError(QStringLiteral("No current record."));
    m_pending.clear();
    m_mode = Mode::Edit;
}

// The field is mapped to the table's own spelling, ignoring case. The __rowid__ alias is not a
// table column and raises. Setting the same field twice replaces the value.
void DbRowSet::setField(const QString &field, const QVariant &value)
{
    if (m_mode == Mode::Browse)
        throw DbError(QStringLiteral("The row set is not in append or edit mode."));
    QString column;
    for (const QString &c : m_columns)
        if (c.compare(field, Qt::CaseInsensitive) == 0)
            column = c;
    if (column.isEmpty())
        throw DbError(QStringLiteral("Field '%1' not found.").arg(field));
    for (auto &p : m_pending)
        if (p.first == column) {
            p.second = value;
            return;
        }
    m_pending.append({column, value});
}

// Example: pending (name,"A"), (qty,3) gives "INSERT INTO t (name,qty) VALUES (:p0,:p1)" in Append
// mode, or "UPDATE t SET name=:p0,qty=:p1 WHERE rowid=:rid" in Edit mode. An edit with nothing
// pending writes nothing but still reloads. When exec throws, the pending values and the mode stay
// as they were.
void DbRowSet::post()
{
    if (m_mode == Mode::Browse)
        return;
    SqlParams params;
    QStringList names;
    for (int i = 0; i < m_pending.size(); ++i) {
        names << m_pending.at(i).first;
        params.append({QStringLiteral("p%1").arg(i), m_pending.at(i).second});
    }
    qint64 rowid = -1;
    if (m_mode == Mode::Append) {
        QString sql;
        if (names.isEmpty()) {
            sql = QStringLiteral("INSERT INTO ") + m_table + QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList holders;
            for (int i = 0; i < names.size(); ++i)
                holders << QStringLiteral(":p%1").arg(i);
            sql = QStringLiteral("INSERT INTO ") + m_table + QStringLiteral(" (") + names.join(u',')
                  + QStringLiteral(") VALUES (") + holders.join(u',') + QStringLiteral(")");
        }
        m_conn.exec(sql, params);
        rowid = m_conn.lastInsertRowId();
    } else {
        rowid = sqlValueToInt(m_query.value(0));
        if (!names.isEmpty()) {
            QStringList sets;
            for (int i = 0; i < names.size(); ++i)
                sets << names.at(i) + QStringLiteral("=:p") + QString::number(i);
            params.append({QStringLiteral("rid"), rowid});
            m_conn.exec(QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET ") + sets.join(u',')
                            + QStringLiteral(" WHERE rowid=:rid"),
                        params);
        }
    }
    m_lastRowId = rowid;
    m_pending.clear();
    const Mode was = m_mode;
    m_mode = Mode::Browse;
    // New rows are passed as -rowid-1 so that rowid 0 stays negative: rowid 7 gives -8, and
    // reloadRow turns it back into 7.
    reloadRow(was == Mode::Append ? -rowid - 1 : rowid);
}

// Drops the pending values without writing anything.
void DbRowSet::cancel()
{
    m_pending.clear();
    m_mode = Mode::Browse;
}

// rowid >= 0: refresh the current row; negative: a new row (-rowid-1) is appended.
void DbRowSet::reloadRow(qint64 code)
{
    // Re-reads the one row so that values the database filled in show up. An appended row goes to
    // the end and becomes current; an edited row replaces the current one. A row that no longer
    // matches (empty result) leaves the set as it was.
    const bool appended = code < 0;
    const qint64 rowid = appended ? -code - 1 : code;
    const DbQuery fresh = m_conn.query(QStringLiteral("SELECT rowid AS ") + kRowIdField
                                           + QStringLiteral(", * FROM ") + m_table
                                           + QStringLiteral(" WHERE rowid=:rid"),
                                       {{"rid", rowid}});
    if (fresh.isEmpty())
        return;
    QVector<QVector<QVariant>> rows = m_query.rows();
    // The old field names are kept unless the set had none (for instance a query that failed to
    // give fields); then those of the fresh row are used.
    QStringList fields = m_query.fieldNames().isEmpty() ? fresh.fieldNames() : m_query.fieldNames();
    int pos = m_query.position();
    if (appended) {
        rows.append(fresh.rows().first());
        pos = int(rows.size()) - 1;
    } else if (pos >= 0 && pos < rows.size()) {
        rows[pos] = fresh.rows().first();
    }
    // A new DbQuery is built from the copied rows, and the position is set again with seek.
    m_query = DbQuery(fields, rows);
    m_query.seek(pos);
}

// ---------------------------------------------------------------- DbPrepared

struct DbPrepared::Impl {
    // The SQL is translated once, at construction. added holds the values translateDialect
    // introduced, and st is created on the first file run and reused after that.
    QString sql;
    SqlParams added;
    std::unique_ptr<Statement> st;
};

// Only translation happens here, so the object can be made before the connection is opened.
DbPrepared::DbPrepared(DbConnection &conn, const QString &sql) : m_conn(conn), m_impl(new Impl)
{
    const TranslatedSql t = translateDialect(sql, conn.isServer() ? SqlTarget::Server : SqlTarget::Embedded);
    m_impl->sql = t.sql;
    m_impl->added = t.params;
}

DbPrepared::~DbPrepared() { delete m_impl; }

// Returns whether the statement gave a row. On the file the statement is reset after each run,
// also after an error, which ends its read and makes it ready to rebind. On the server the text is
// sent again on each call.
bool DbPrepared::run(const SqlParams &params)
{
    if (m_conn.isServer())
        return !m_conn.runOnServer(m_impl->sql, mergeParams(params, m_impl->added)).isEmpty();
    m_conn.open();
    if (!m_impl->st)
        m_impl->st = std::make_unique<Statement>(m_conn.handle(), m_impl->sql, mergeParams(params, m_impl->added));
    else
        m_impl->st->rebind(mergeParams(params, m_impl->added));
    bool row = false;
    try {
        row = m_impl->st->step() == SQLITE_ROW;
    } catch (const DbError &) {
        m_impl->st->reset();
        throw;
    }
    m_impl->st->reset();
    return row;
}

// Same preparation as run, but collects every row before resetting. The column names are read from
// the bound statement.
DbQuery DbPrepared::query(const SqlParams &params)
{
    if (m_conn.isServer())
        return m_conn.runOnServer(m_impl->sql, mergeParams(params, m_impl->added));
    m_conn.open();
    if (!m_impl->st)
        m_impl->st = std::make_unique<Statement>(m_conn.handle(), m_impl->sql, mergeParams(params, m_impl->added));
    else
        m_impl->st->rebind(mergeParams(params, m_impl->added));
    sqlite3_stmt *st = m_impl->st->get();
    const int cols = sqlite3_column_count(st);
    QStringList names;
    names.reserve(cols);
    for (int i = 0; i < cols; ++i)
        names << QString::fromUtf8(sqlite3_column_name(st, i));
    QVector<QVector<QVariant>> rows;
    try {
        while (m_impl->st->step() == SQLITE_ROW) {
            QVector<QVariant> row(cols);
            for (int i = 0; i < cols; ++i)
                row[i] = columnValue(st, i);
            rows.append(std::move(row));
        }
    } catch (const DbError &) {
        m_impl->st->reset();
        throw;
    }
    m_impl->st->reset();
    return DbQuery(std::move(names), std::move(rows));
}

// ---------------------------------------------------------------- DbCursor

struct DbCursor::Impl {
    Impl(sqlite3 *db, const QString &sql, const SqlParams &params) : st(db, sql, params) {}
    Statement st;
};

// On the server the rows come in one answer and are handed out from memory.
struct ServerCursorRows {
    DbQuery rows;
    int next = 0;
};

// On the file, the statement is stepped as next is called and holds its read until exhausted or
// destroyed. On the server all rows arrive here, in the constructor.
DbCursor::DbCursor(DbConnection &conn, const QString &sql, const SqlParams &params)
{
    if (conn.isServer()) {
        const TranslatedSql t = translateDialect(sql, SqlTarget::Server);
        m_server = new ServerCursorRows{conn.runOnServer(t.sql, mergeParams(params, t.params)), 0};
        m_fields = m_server->rows.fieldNames();
        return;
    }
    conn.open();
    const TranslatedSql t = translateDialect(sql);
    m_impl = new Impl(conn.handle(), t.sql, mergeParams(params, t.params));
    const int cols = sqlite3_column_count(m_impl->st.get());
    for (int i = 0; i < cols; ++i)
        m_fields << QString::fromUtf8(sqlite3_column_name(m_impl->st.get(), i));
}

// Deletes whichever of the two exists; m_impl is already null after the rows ran out.
DbCursor::~DbCursor()
{
    delete m_impl;
    delete m_server;
}

// Once false has been returned, later calls return false without touching the statement. row is
// resized to the column count and overwritten each time.
bool DbCursor::next(QVector<QVariant> &row)
{
    if (m_atEnd)
        return false;
    if (m_server) {
        if (m_server->next >= m_server->rows.recordCount()) {
            m_atEnd = true;
            return false;
        }
        row = m_server->rows.rows().at(m_server->next++);
        return true;
    }
    // A failing step raises from here and leaves m_impl and m_atEnd as they were.
    if (m_impl->st.step() != SQLITE_ROW) {
        m_atEnd = true;
        // Let go of the statement (and its read lock) at once.
        delete m_impl;
        m_impl = nullptr;
        return false;
    }
    const int cols = int(m_fields.size());
    row.resize(cols);
    for (int i = 0; i < cols; ++i)
        row[i] = columnValue(m_impl->st.get(), i);
    return true;
}

// Returns up to max rows; fewer means the rows ran out. The same row vector is reused: append
// shares it, and the next call's writes detach it, so the stored rows stay intact.
QVector<QVector<QVariant>> DbCursor::fetch(int max)
{
    QVector<QVector<QVariant>> rows;
    rows.reserve(max);
    QVector<QVariant> row;
    while (int(rows.size()) < max && next(row))
        rows.append(row);
    return rows;
}
