#pragma once

// The grid behind every list window (address book, bill histories, batch
// lists): "select * from <table> where ..." with bound values, read into
// memory, shown with optional hidden columns, captions and widths, edited in
// place and appended to through the engine adapter, keyed by the table's key
// column. GridSelection keeps the rows the clerk picked in the order of the
// clicks, which is the order the delete, void and batch commands use.

#include "db/Database.h"
#include "db/DbCursor.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class DbGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DbGridModel(DbConnection &conn, QObject *parent = nullptr);
    ~DbGridModel() override;

    // Reads the rows of a search in batches of this many as the view scrolls
    // (0, the default: all at once). Large history tables never load whole.
    void setFetchBatch(int rows) { m_fetchBatch = rows; }
    int fetchBatch() const { return m_fetchBatch; }
    // More rows of the search are still to be read.
    bool hasMoreRows() const { return m_cursor != nullptr; }
    // Reads the rest of the search (commands over every listed row).
    void fetchAll();

    // The table the rows come from and its key column (both from the
    // caller's fixed lists; checked to be plain names). Writes go there.
    void setTable(const QString &table, const QString &keyColumn);
    const QString &table() const { return m_table; }
    DbConnection &connection() const { return m_conn; }
    const QString &keyColumn() const { return m_keyColumn; }

    // "select * from <table> [where <whereSql>] [order by <orderBy>]".
    // whereSql carries ":name" placeholders for params; orderBy is a list of
    // "column [ASC|DESC]" items, each column checked to be a plain name.
    // Returns false (and keeps the rows shown so far) on a database error;
    // lastError() then holds the engine's text.
    bool select(const QString &whereSql = QString(), const SqlParams &params = {},
                const QString &orderBy = QString());
    // Any other statement whose rows the grid should show (lists built by
    // joins or sub-selects). Writes still go to table() by key.
    bool openQuery(const QString &sql, const SqlParams &params = {});
    // Runs the last statement again.
    bool refresh();
    // Shows no rows (the fields stay).
    void clearRows();

    const QString &lastSql() const { return m_sql; }
    const SqlParams &lastParams() const { return m_params; }
    const QString &lastError() const { return m_lastError; }
    bool isOpen() const { return m_open; }

    // Fields and cells.
    const QStringList &fieldNames() const { return m_query.fieldNames(); }
    int fieldIndex(const QString &name) const { return m_query.fieldIndex(name); }
    QVariant value(int row, int field) const;
    QVariant value(int row, const QString &field) const { return value(row, fieldIndex(field)); }
    QString text(int row, int field) const { return sqlValueToText(value(row, field)); }
    QString text(int row, const QString &field) const { return sqlValueToText(value(row, field)); }
    // The key of a row (invalid when the row or the key column is missing).
    QVariant keyValue(int row) const;
    int rowOfKey(const QVariant &key) const;
    const DbQuery &query() const { return m_query; }

    // Column layout, kept by field name so that it survives a new search.
    void setCaption(const QString &field, const QString &caption);
    void setColumnHidden(int column, bool hidden);
    void setColumnHidden(const QString &field, bool hidden);
    bool isColumnHidden(int column) const;
    // Width in pixels; 0 means "not set" (the view keeps its default).
    void setColumnWidth(int column, int width);
    // The width of a field that was never given one (also before a search).
    void setDefaultColumnWidth(const QString &field, int width);
    int columnWidth(int column) const;

    // In-place editing (off by default). The key column is never editable.
    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }

    // Appends a row to the table with these column values and shows it, read
    // back with the key the database assigned. Returns the new grid row, or
    // -1 on an error (lastError()).
    int appendRow(const SqlParams &values);
    // Changes several columns of one row at once (one statement).
    bool updateRow(int row, const SqlParams &values);
    // Deletes the rows with these keys in one transaction; returns the number
    // of rows deleted, or -1 on an error. The grid is searched again.
    int deleteKeys(const QVariantList &keys);
    int deleteRows(const QList<int> &rows);

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Only appending at the end: each new row is stored at once.
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // "col [ASC|DESC], ..." with every column a plain name; raises DbError.
    static QString checkedOrderBy(const QString &orderBy);

signals:
    // Hidden flags or widths changed (the view applies them).
    void columnLayoutChanged();
    // A write or a search failed; the text is the engine's.
    void dbError(const QString &message);

private:
    bool run(const QString &sql, const SqlParams &params);
    void fail(const QString &message);
    QVariantList readRowByKey(const QVariant &key, bool *found);

    DbConnection &m_conn;
    QString m_table;
    QString m_keyColumn;
    QString m_sql;
    SqlParams m_params;
    QString m_lastError;
    bool m_open = false;
    bool m_editable = false;
    DbQuery m_query;
    int m_fetchBatch = 0;
    std::unique_ptr<DbCursor> m_cursor; // open while rows are left to read
    QHash<QString, QString> m_captions; // by lower-case field name
    QSet<QString> m_hidden;             // lower-case field names
    QHash<QString, int> m_widths;       // lower-case field name -> px
};

// Rows picked with the mouse, in the order they were clicked. A plain click
// picks one row; Ctrl adds or removes a row; Shift picks the range from the
// anchor (the last row clicked without Shift, the first row when none) to the
// clicked row, keeping the others only with Ctrl.
class GridSelection {
public:
    void click(int row, bool ctrl, bool shift);
    void select(int row);   // adds at the end unless already picked
    void deselect(int row);
    void selectAll(int rowCount); // every row in list order
    void clear();
    // After a new search: rows no longer mean the same records.
    void reset();

    const QList<int> &rows() const { return m_rows; }
    bool isSelected(int row) const { return m_set.contains(row); }
    int count() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int anchor() const { return m_anchor; }

    // Values of one field for the picked rows, in click order.
    QVariantList values(const DbGridModel &model, const QString &field) const;
    QVariantList keys(const DbGridModel &model) const;

private:
    QList<int> m_rows; // click order
    QSet<int> m_set;   // the same rows, for quick membership tests
    int m_anchor = -1;
};
