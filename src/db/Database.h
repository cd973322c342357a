#pragma once

// Engine adapter over two engines: the embedded SQLite file of a program
// folder (sqlite3 C API), or an office's shared PostgreSQL server (libpq)
// when the connection string is a server URI. Every statement of the program
// goes through DbConnection in one dialect (SqlDialect translates it for the
// engine): values are always bound (":name" parameters), results are read
// into memory, and every failure is raised as DbError carrying the engine's
// own message text.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <stdexcept>

struct sqlite3;
struct pg_conn;

class DbError : public std::runtime_error {
public:
    // code: the engine's primary result code (SQLITE_BUSY, ...), 0 when the
    // error did not come from the engine.
    explicit DbError(const QString &message, int code = 0);
    // The engine's message text, for "<prefix>" + message() in the windows.
    const QString &message() const { return m_message; }
    int code() const { return m_code; }
    // Another program holds the database and did not let go within the
    // busy timeout.
    bool isBusy() const;
    // The connection to the database server broke (or could not be made):
    // nothing of the statement was kept; the next statement connects again.
    bool isServerLost() const;

private:
    QString m_message;
    int m_code = 0;
};

// What the clerk is told when the database stays locked by another program:
// nothing was written, and what to do about it.
inline constexpr char kDatabaseBusyText[] =
    "数据库正被其他程序占用，等待后仍无法写入，本次操作没有保存。"
    "请稍后再试；如果一直如此，请关闭其他正在使用本数据库的程序（或另一个已打开的本软件）后重试。";

// The code of DbError when the database server cannot be reached.
inline constexpr int kServerLostCode = 1001;
// What the clerk is told when the connection to the server breaks.
inline constexpr char kServerLostText[] =
    "与数据库服务器的连接中断了，本次操作没有保存，内容仍在窗口中。"
    "请检查网络或询问管理员服务器是否在运行，然后再保存一次；下一次操作会自动重新连接。";

// Named parameters, names with or without the leading ':'.
// Usage: conn.query("select * from T where ID=:id", {{"id", 5}});
using SqlParams = QList<QPair<QString, QVariant>>;

// Connection strings of the main database and of any other database file
// (template packages).
QString mainConnectionString(const QString &runPath);
QString fileConnectionString(const QString &filePath);
// The office's database server named in <runPath>Config.ini, section
// [Database], key Server (a libpq connection URI such as
// "postgresql://slipdeck@dbhost/office?sslmode=require"); empty when the
// folder uses its own database file. A password in the URI is never used
// (libpq's ~/.pgpass or the one asked at start).
QString configuredServer(const QString &runPath);
// True when the connection string names a database server, not a file.
bool isServerConnectionString(const QString &connectionString);
// The password asked at start for a server whose ~/.pgpass has none; kept in
// memory only, for every later connection of this program.
void setServerPassword(const QString &password);
// The URI without its password, and the host it names, for messages.
QString serverUriForDisplay(const QString &uri);
QString serverHostOf(const QString &uri);

// The file path after "Data Source=" (up to ";Persist Security Info" or the next ';').
QString databasePathFromConnectionString(const QString &connectionString);

// How a text, integer or real cell reads back as text: NULL as "", reals with
// up to 15 significant digits and without a trailing ".0".
QString sqlValueToText(const QVariant &v);
qint64 sqlValueToInt(const QVariant &v);
double sqlValueToDouble(const QVariant &v);

// A result read fully into memory, with a cursor as the windows use it.
class DbQuery {
public:
    DbQuery() = default;
    DbQuery(QStringList fieldNames, QVector<QVector<QVariant>> rows);

    int fieldCount() const { return int(m_fields.size()); }
    int recordCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const QStringList &fieldNames() const { return m_fields; }
    // Field position by name, without regard to letter case; -1 when absent.
    int fieldIndex(const QString &name) const;

    // Cursor.
    bool eof() const { return m_pos >= m_rows.size(); }
    bool bof() const { return m_pos < 0 || m_rows.isEmpty(); }
    void first() { m_pos = 0; }
    void next() { if (m_pos < m_rows.size()) ++m_pos; }
    void prior() { if (m_pos >= 0) --m_pos; }
    void last() { m_pos = int(m_rows.size()) - 1; }
    int position() const { return m_pos; }
    void seek(int row) { m_pos = row; }

    // Current row. An unknown field name or a cursor off the rows raises DbError.
    QVariant value(int field) const;
    QVariant value(const QString &field) const;
    QString text(int field) const { return sqlValueToText(value(field)); }
    QString text(const QString &field) const { return sqlValueToText(value(field)); }
    qint64 integer(int field) const { return sqlValueToInt(value(field)); }
    qint64 integer(const QString &field) const { return sqlValueToInt(value(field)); }

    // Direct access for loops and grids.
    const QVector<QVector<QVariant>> &rows() const { return m_rows; }
    QString text(int row, int field) const;
    QString text(int row, const QString &field) const;
    // One column of every row as text (lists for drop-downs).
    QStringList columnTexts(int field = 0) const;

private:
    QStringList m_fields;
    QVector<QVector<QVariant>> m_rows;
    int m_pos = 0;
};

class DbConnection {
public:
    DbConnection() = default;
    explicit DbConnection(const QString &connectionString);
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    // Sets the connection string only when none is set yet (the windows give
    // it just before they first connect).
    void ensureConnectionString(const QString &connectionString);
    void setConnectionString(const QString &connectionString);
    const QString &connectionString() const { return m_connectionString; }
    // The database file; empty for a server.
    QString databasePath() const;
    // True when the connection string names a database server.
    bool isServer() const;

    // Opens an existing database file; a missing file fails with the engine's
    // message, and so does a 0-byte one (the engine would quietly turn it into
    // an empty database). create = true makes a new file (data builder,
    // package export). A file that cannot be written opens read-only; a
    // read-only connection never changes the file (no journal mode switch).
    void open(bool create = false);
    // Only reads from now on: the next open is read-only, whatever the file's
    // permissions. Closes an open connection.
    void setReadOnly(bool readOnly);
    // True when the open connection cannot write (asked for, or the file is
    // read-only).
    bool isReadOnly();
    bool isOpen() const { return m_db != nullptr || m_pg != nullptr; }
    // How long a statement waits for another program's lock, in ms (5000).
    void setBusyTimeout(int ms);
    void close();

    // A statement without result; returns the number of rows affected.
    // Opens the connection on demand. One statement per call: trailing
    // statement text is refused.
    int exec(const QString &sql, const SqlParams &params = {});
    // A query; all rows are read into memory.
    DbQuery query(const QString &sql, const SqlParams &params = {});
    // First column of the first row as text, "" when there is no row.
    QString scalarText(const QString &sql, const SqlParams &params = {});
    qint64 lastInsertRowId();

    // Schema tests through the engine's catalogue (never a probe query).
    bool tableExists(const QString &table);
    bool columnExists(const QString &table, const QString &column);
    QStringList columnNames(const QString &table);
    // The columns of the table that hold whole numbers.
    QStringList integerColumns(const QString &table);

    // The embedded engine's handle; null for a server.
    sqlite3 *handle();
    // Asks the running statement of this connection (from another thread)
    // to stop; it fails with an error.
    void interrupt();
    // After rows were written with their keys given: the next key handed out
    // follows the largest one (the embedded engine does so by itself).
    void syncCounters(const QString &table);
    // Announces payload on a channel (a plain name) to every desk listening
    // on the server (ServerNotices), when the current transaction commits;
    // nothing on the embedded file, which has no other desks.
    void notify(const QString &channel, const QString &payload);
    // Every table of the database (names as the engine keeps them).
    QStringList tableNames();

    // Table and column names may only come from fixed lists, but where a name
    // must be spliced into statement text it is checked to be a plain name.
    static bool isPlainName(const QString &name);
    static QString checkedName(const QString &name); // raises DbError if not plain

private:
    QString m_connectionString;
    sqlite3 *m_db = nullptr;
    pg_conn *m_pg = nullptr;
    void *m_pgCancel = nullptr; // cancel handle of m_pg
    int m_savepointDepth = 0;
    qint64 m_lastRowId = 0;
    // Runs a translated statement on the server; reconnects a broken
    // connection first when no transaction was open on it.
    DbQuery runOnServer(const QString &sql, const SqlParams &params, int *affected = nullptr);
    bool inTransaction();
    bool m_readOnly = false;
    int m_busyTimeoutMs = 5000;
    friend class DbTransaction;
    friend class DbPrepared;
    friend class DbCursor;
    friend class DbRowSet;
};

// One statement prepared once and run again and again with new values (a
// look-up or an insert per imported row), bound like every other statement.
// Destroy it before the connection closes.
class DbPrepared {
public:
    DbPrepared(DbConnection &conn, const QString &sql);
    ~DbPrepared();
    DbPrepared(const DbPrepared &) = delete;
    DbPrepared &operator=(const DbPrepared &) = delete;
    // Runs the statement with these values; true when it gave a row.
    bool run(const SqlParams &params);
    // Runs the statement with these values and returns its rows.
    DbQuery query(const SqlParams &params);

private:
    struct Impl;
    DbConnection &m_conn;
    Impl *m_impl = nullptr;
};

// Scope guard: begins on construction, rolls back on destruction unless
// commit() ran. The outermost one starts as a write (BEGIN IMMEDIATE), so that
// it waits for another writer for the busy timeout instead of failing when it
// first reads and then writes; inner ones nest through savepoints.
class DbTransaction {
public:
    explicit DbTransaction(DbConnection &conn);
    ~DbTransaction();
    DbTransaction(const DbTransaction &) = delete;
    DbTransaction &operator=(const DbTransaction &) = delete;
    void commit();
    void rollback();

private:
    DbConnection &m_conn;
    QString m_name; // empty for the outermost transaction
    bool m_done = false;
};

// Updatable "select * from <table> where ..." row set: append a new row or
// edit the current one, set fields by name, post. After posting an appended
// row, the row (with the engine-assigned key) is read back.
class DbRowSet {
public:
    DbRowSet(DbConnection &conn, const QString &table, const QString &whereSql = QString(),
             const SqlParams &params = {});

    DbQuery &rows() { return m_query; }
    const DbQuery &rows() const { return m_query; }
    bool isEmpty() const { return m_query.isEmpty(); }
    bool eof() const { return m_query.eof(); }
    void first() { m_query.first(); }
    void next() { m_query.next(); }
    QVariant value(const QString &field) const;
    QString text(const QString &field) const { return sqlValueToText(value(field)); }

    void append();
    void edit(); // the current row
    void setField(const QString &field, const QVariant &value); // unknown field raises DbError
    void post();
    void cancel();
    qint64 lastRowId() const { return m_lastRowId; }

private:
    void reloadRow(qint64 rowid);
    DbConnection &m_conn;
    QString m_table;
    QStringList m_columns; // real columns of the table
    DbQuery m_query;       // field 0 is the hidden rowid
    enum class Mode { Browse, Append, Edit } m_mode = Mode::Browse;
    QList<QPair<QString, QVariant>> m_pending;
    qint64 m_lastRowId = -1;
};
