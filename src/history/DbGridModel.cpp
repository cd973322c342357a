/*
 * DbGridModel shows the rows of one result held in m_query. run() executes a statement, either all
 * at once or through a cursor that is read m_fetchBatch rows at a time, and swaps the result in
 * inside a model reset; it keeps the statement and its parameters so refresh() can repeat them.
 * Writes go to the database by key and then patch the held rows (appendRow, updateRow) or repeat
 * the last statement (deleteKeys). Captions, hidden flags and widths are kept by lower-cased field
 * name and are not cleared by run(), so they carry over to any later result with the same fields.
 * Failures go through fail(), which stores the message and emits dbError, and the method returns
 * false or -1. GridSelection keeps selected rows in the order they were picked, plus an anchor for
 * shift ranges.
 */
#include "history/DbGridModel.h"

#include <QRegularExpression>

namespace {
// Deletes by key in groups so that a long list never exceeds the engine's
// limit on bound values in one statement.
constexpr int kDeleteChunk = 400;
} // namespace

DbGridModel::DbGridModel(DbConnection &conn, QObject *parent) : QAbstractTableModel(parent), m_conn(conn) {}

DbGridModel::~DbGridModel() = default;

void DbGridModel::setTable(const QString &table, const QString &keyColumn)
{
    // Both names pass through DbConnection::checkedName because they are later spliced into
    // statement text. An empty key column stays empty, so keyValue() gives an invalid value and
    // appendRow, updateRow and deleteKeys refuse to write.
    m_table = DbConnection::checkedName(table);
    m_keyColumn = keyColumn.isEmpty() ? QString() : DbConnection::checkedName(keyColumn);
}

QString DbGridModel::checkedOrderBy(const QString &orderBy)
{
    // Each comma-separated item must be one token, optionally followed by ASC or DESC: "name desc,
    // id" becomes "name DESC,id", while "a b" throws. An empty orderBy gives an empty string and
    // no order clause.
    static const QRegularExpression item(QStringLiteral(R"(^\s*(\S+)(?:\s+(ASC|DESC))?\s*$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    const QStringList parts = orderBy.split(u',', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const auto m = item.match(part);
        if (!m.hasMatch())
            throw DbError(QStringLiteral("Invalid sort order: %1").arg(part));
        QString one = DbConnection::checkedName(m.captured(1));
        if (!m.captured(2).isEmpty())
            one += u' ' + m.captured(2).toUpper();
        out << one;
    }
    return out.join(u',');
}

bool DbGridModel::select(const QString &whereSql, const SqlParams &params, const QString &orderBy)
{
    QString sql;
    try {
        // whereSql is appended unchanged, so values belong in params. Only names and the sort
        // order are checked here, and a check that throws ends in fail().
        sql = QStringLiteral("select * from ") + DbConnection::checkedName(m_table);
        if (!whereSql.trimmed().isEmpty())
            sql += QStringLiteral(" where ") + whereSql;
        const QString order = checkedOrderBy(orderBy);
        if (!order.isEmpty())
            sql += QStringLiteral(" order by ") + order;
    } catch (const DbError &e) {
        fail(e.message());
        return false;
    }
    return run(sql, params);
}

bool DbGridModel::openQuery(const QString &sql, const SqlParams &params) { return run(sql, params); }

bool DbGridModel::refresh()
{
    if (m_sql.isEmpty())
        return false;
    return run(m_sql, m_params);
}

void DbGridModel::clearRows()
{
    beginResetModel();
    m_cursor.reset();
    // The field names are kept, so the columns stay while the rows and any pending cursor are
    // dropped.
    m_query = DbQuery(m_query.fieldNames(), {});
    endResetModel();
}

bool DbGridModel::run(const QString &sql, const SqlParams &params)
{
    // The new result is built before any member changes, so a failing statement leaves the
    // previous rows, statement and parameters in place.
    DbQuery fresh;
    std::unique_ptr<DbCursor> cursor;
    try {
        // With a positive batch size only the first batch is read now. The cursor is kept only
        // while atEnd() reports more to come, and canFetchMore() tests exactly that.
        if (m_fetchBatch > 0) {
            cursor = std::make_unique<DbCursor>(m_conn, sql, params);
            fresh = DbQuery(cursor->fieldNames(), cursor->fetch(m_fetchBatch));
            if (cursor->atEnd())
                cursor.reset();
        } else {
            fresh = m_conn.query(sql, params);
        }
    } catch (const DbError &e) {
        fail(e.message());
        return false;
    }
    beginResetModel();
    m_cursor = std::move(cursor);
    m_sql = sql;
    m_params = params;
    m_query = std::move(fresh);
    m_open = true;
    m_lastError.clear();
    endResetModel();
    // Emitted after every successful run, because the new result may have other fields than the
    // last one.
    emit columnLayoutChanged();
    return true;
}

void DbGridModel::fail(const QString &message)
{
    m_lastError = message;
    emit dbError(message);
}

QVariant DbGridModel::value(int row, int field) const
{
    // Out-of-range rows or fields give an invalid QVariant rather than failing.
    const auto &rows = m_query.rows();
    if (row < 0 || row >= rows.size() || field < 0 || field >= m_query.fieldCount())
        return {};
    return rows.at(row).at(field);
}

QVariant DbGridModel::keyValue(int row) const
{
    if (m_keyColumn.isEmpty())
        return {};
    return value(row, m_keyColumn);
}

int DbGridModel::rowOfKey(const QVariant &key) const
{
    const int k = fieldIndex(m_keyColumn);
    if (k < 0 || !key.isValid())
        return -1;
    // Keys are compared by their sqlValueToText forms, not by QVariant equality. The scan is
    // linear and the first match wins. The result is -1 when there is no key column, the key is
    // invalid, or nothing matches.
    const QString wanted = sqlValueToText(key);
    const auto &rows = m_query.rows();
    for (int r = 0; r < rows.size(); ++r)
        if (sqlValueToText(rows.at(r).at(k)) == wanted)
            return r;
    return -1;
}

// ---------------------------------------------------------------- layout

void DbGridModel::setCaption(const QString &field, const QString &caption)
{
    // A caption may be set for a field that the current result lacks; the header is refreshed only
    // when the field is present.
    m_captions.insert(field.toLower(), caption);
    const int c = fieldIndex(field);
    if (c >= 0)
        emit headerDataChanged(Qt::Horizontal, c, c);
}

void DbGridModel::setColumnHidden(int column, bool hidden)
{
    if (column < 0 || column >= m_query.fieldCount())
        return;
    setColumnHidden(m_query.fieldNames().at(column), hidden);
}

void DbGridModel::setColumnHidden(const QString &field, bool hidden)
{
    const QString k = field.toLower();
    // An unchanged state returns early, so columnLayoutChanged is emitted only on a real change.
    if (hidden == m_hidden.contains(k))
        return;
    if (hidden)
        m_hidden.insert(k);
    else
        m_hidden.remove(k);
    emit columnLayoutChanged();
}

bool DbGridModel::isColumnHidden(int column) const
{
    if (column < 0 || column >= m_query.fieldCount())
        return false;
    return m_hidden.contains(m_query.fieldNames().at(column).toLower());
}

void DbGridModel::setColumnWidth(int column, int width)
{
    if (column < 0 || column >= m_query.fieldCount())
        return;
    const QString k = m_query.fieldNames().at(column).toLower();
    // A stored width of 0 counts the same as no width, so setting 0 on a column without one does
    // nothing.
    if (m_widths.value(k, 0) == width)
        return;
    m_widths.insert(k, width);
    emit columnLayoutChanged();
}

void DbGridModel::setDefaultColumnWidth(const QString &field, int width)
{
    const QString k = field.toLower();
    // A default never overrides a width that is already stored, and it can be set before the field
    // appears in any result.
    if (m_widths.contains(k))
        return;
    m_widths.insert(k, width);
    emit columnLayoutChanged();
}

int DbGridModel::columnWidth(int column) const
{
    if (column < 0 || column >= m_query.fieldCount())
        return 0;
    // 0 means that no width is stored for the field.
    return m_widths.value(m_query.fieldNames().at(column).toLower(), 0);
}

// ---------------------------------------------------------------- writes

QVariantList DbGridModel::readRowByKey(const QVariant &key, bool *found)
{
    *found = false;
    // found must not be null. This can throw DbError, so callers wrap it in try. The table and key
    // names are concatenated, and the key itself is bound.
    const DbQuery one = m_conn.query(QStringLiteral("select * from ") + m_table + QStringLiteral(" where ")
                                         + m_keyColumn + QStringLiteral("=:k"),
                                     {{QStringLiteral("k"), key}});
    QVariantList row;
    // Until the grid has fields, the row comes back in the table's own field order.
    const QStringList &fields = m_query.fieldNames().isEmpty() ? one.fieldNames() : m_query.fieldNames();
    row.reserve(fields.size());
    if (one.isEmpty())
        return row;
    *found = true;
    // The grid's fields may be a subset or another order than the table's.
    for (const QString &f : fields) {
        // A grid field that the table lacks comes back as a null QVariant.
        const int i = one.fieldIndex(f);
        row << (i >= 0 ? one.rows().first().at(i) : QVariant());
    }
    return row;
}

int DbGridModel::appendRow(const SqlParams &values)
{
    if (m_table.isEmpty() || m_keyColumn.isEmpty()) {
        fail(QStringLiteral("The grid has no table to write to."));
        return -1;
    }
    try {
        // The where clause 1>2 opens a row set with no rows, used only to append. With empty
        // values the record gets only what the database fills in; insertRows relies on this.
        DbRowSet rs(m_conn, m_table, QStringLiteral("1>2"));
        rs.append();
        for (const auto &v : values)
            rs.setField(v.first, v.second);
        rs.post();
        // Read the row back with the key the database gave it, so that a
        // later edit of this grid row changes this record and no other.
        const QVariant key = rs.value(m_keyColumn);
        bool found = false;
        const QVariantList row = readRowByKey(key, &found);
        if (!found) {
            fail(QStringLiteral("The new row could not be read back."));
            return -1;
        }
        // Before anything has been searched there are no columns, so the grid first takes the
        // table's fields with no rows, giving the new row somewhere to go.
        if (m_query.fieldNames().isEmpty()) {
            // Nothing was searched yet: show the table's fields.
            const DbQuery shape = m_conn.query(QStringLiteral("select * from ") + m_table
                                               + QStringLiteral(" where 1>2"));
            beginResetModel();
            m_query = DbQuery(shape.fieldNames(), {});
            endResetModel();
        }
        // The new row always goes at the end, even when the current where clause or sort order
        // would place it elsewhere. Its index is returned.
        const int r = rowCount();
        QVector<QVector<QVariant>> rows = m_query.rows();
        beginInsertRows(QModelIndex(), r, r);
        rows.append(QVector<QVariant>(row.begin(), row.end()));
        m_query = DbQuery(m_query.fieldNames(), std::move(rows));
        endInsertRows();
        return r;
    } catch (const DbError &e) {
        fail(e.message());
        return -1;
    }
}

bool DbGridModel::updateRow(int row, const SqlParams &values)
{
    // keyValue() is invalid for an out-of-range row or when there is no key column; a null key is
    // refused as well.
    const QVariant key = keyValue(row);
    if (m_table.isEmpty() || !key.isValid() || key.isNull()) {
        fail(QStringLiteral("The row has no key to write by."));
        return false;
    }
    try {
        DbRowSet rs(m_conn, m_table, m_keyColumn + QStringLiteral("=:k"), {{QStringLiteral("k"), key}});
        if (rs.isEmpty()) {
            fail(QStringLiteral("The row no longer exists."));
            return false;
        }
        rs.first();
        rs.edit();
        for (const auto &v : values)
            rs.setField(v.first, v.second);
        rs.post();
        bool found = false;
        const QVariantList fresh = readRowByKey(key, &found);
        // If the row cannot be read back, the grid keeps its old values but still signals a change
        // and returns true.
        if (found) {
            QVector<QVector<QVariant>> rows = m_query.rows();
            rows[row] = QVector<QVariant>(fresh.begin(), fresh.end());
            m_query = DbQuery(m_query.fieldNames(), std::move(rows));
        }
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        return true;
    } catch (const DbError &e) {
        fail(e.message());
        return false;
    }
}

int DbGridModel::deleteKeys(const QVariantList &keys)
{
    // An empty list returns 0 before the table is checked.
    if (keys.isEmpty())
        return 0;
    if (m_table.isEmpty() || m_keyColumn.isEmpty()) {
        fail(QStringLiteral("The grid has no table to delete from."));
        return -1;
    }
    int deleted = 0;
    try {
        // The commit runs only after every chunk has been deleted; a DbError from any chunk skips
        // it.
        DbTransaction tx(m_conn);
        for (int from = 0; from < keys.size(); from += kDeleteChunk) {
            QStringList holders;
            SqlParams params;
            // For example, 1000 keys become three statements with 400, 400 and 200 holders. Each
            // statement reuses the names k0 and up.
            for (int i = from; i < keys.size() && i < from + kDeleteChunk; ++i) {
                const QString name = QStringLiteral("k%1").arg(i - from);
                holders << u':' + name;
                params.append({name, keys.at(i)});
            }
            deleted += m_conn.exec(QStringLiteral("delete from ") + m_table + QStringLiteral(" where ")
                                       + m_keyColumn + QStringLiteral(" in (") + holders.join(u',')
                                       + QStringLiteral(")"),
                                   params);
        }
        tx.commit();
    } catch (const DbError &e) {
        fail(e.message());
        return -1;
    }
    // Repeating the last statement drops the deleted rows from the grid; its result is ignored,
    // and deleted is returned either way.
    refresh();
    return deleted;
}

int DbGridModel::deleteRows(const QList<int> &rows)
{
    QVariantList keys;
    // Rows without a key, including out-of-range rows, are skipped rather than failing the delete.
    for (int r : rows) {
        const QVariant k = keyValue(r);
        if (k.isValid() && !k.isNull())
            keys << k;
    }
    return deleteKeys(keys);
}

// ---------------------------------------------------------------- model

int DbGridModel::rowCount(const QModelIndex &parent) const
{
    // The model is a flat table: any valid parent has no children.
    return parent.isValid() ? 0 : m_query.recordCount();
}

int DbGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_query.fieldCount();
}

QVariant DbGridModel::data(const QModelIndex &index, int role) const
{
    // The display and edit roles both return the same text().
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return text(index.row(), index.column());
}

QVariant DbGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Row headers count from 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= m_query.fieldCount())
        return {};
    const QString field = m_query.fieldNames().at(section);
    // Without a caption, the header shows the field name as the result spells it.
    return m_captions.value(field.toLower(), field);
}

Qt::ItemFlags DbGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // A cell is editable only when editing is on, a table is set, and its column is not the key
    // column (compared without regard to case).
    if (m_editable && index.isValid() && !m_table.isEmpty()
        && m_query.fieldNames().value(index.column()).compare(m_keyColumn, Qt::CaseInsensitive) != 0)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DbGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // If the edited text equals the shown text, no statement runs and the edit counts as accepted.
    if (text(index.row(), index.column()) == value.toString())
        return true; // unchanged: no write
    return updateRow(index.row(), {{m_query.fieldNames().at(index.column()), value}});
}

bool DbGridModel::insertRows(int row, int count, const QModelIndex &parent)
{
    // Rows can only be added at the end. Each one is appended by its own appendRow; the first
    // failure stops the loop, and rows already added stay.
    if (parent.isValid() || row != rowCount() || count < 1)
        return false;
    for (int i = 0; i < count; ++i)
        if (appendRow({}) < 0)
            return false;
    return true;
}

bool DbGridModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_cursor != nullptr;
}

void DbGridModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_cursor)
        return;
    QVector<QVector<QVariant>> more;
    try {
        // When no positive batch size is set, 1000 rows are read per call.
        more = m_cursor->fetch(m_fetchBatch > 0 ? m_fetchBatch : 1000);
    } catch (const DbError &e) {
        // Dropping the cursor on error makes canFetchMore() false, which also ends the loop in
        // fetchAll().
        m_cursor.reset();
        fail(e.message());
        return;
    }
    if (m_cursor->atEnd())
        m_cursor.reset();
    if (more.isEmpty())
        return;
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + int(more.size()) - 1);
    // Take the rows out of the query first so that appending does not copy them.
    QVector<QVector<QVariant>> rows = m_query.rows();
    const QStringList fields = m_query.fieldNames();
    m_query = DbQuery();
    rows.append(std::move(more));
    m_query = DbQuery(fields, std::move(rows));
    endInsertRows();
}

void DbGridModel::fetchAll()
{
    // Repeats until fetchMore() drops the cursor at the end of the rows or on an error.
    while (m_cursor)
        fetchMore(QModelIndex());
}

// ---------------------------------------------------------------- selection

void GridSelection::click(int row, bool ctrl, bool shift)
{
    if (row < 0)
        return;
    if (shift) {
        // Without an anchor, a shift range starts at row 0. Ctrl with shift adds the range to the
        // current selection instead of replacing it.
        const int from = m_anchor < 0 ? 0 : m_anchor;
        if (!ctrl)
            clear();
        // The walk goes either way and selects rows in walk order: anchor 5 with a shift-click on
        // 2 selects 5, 4, 3, 2.
        const int step = row >= from ? 1 : -1;
        for (int r = from;; r += step) {
            select(r);
            if (r == row)
                break;
        }
        return; // the anchor stays where the range began
    }
    if (ctrl) {
        if (isSelected(row))
            deselect(row);
        else
            select(row);
    } else {
        clear();
        select(row);
    }
    // The anchor moves on plain clicks and on ctrl clicks, including a ctrl click that deselects.
    m_anchor = row;
}

void GridSelection::select(int row)
{
    // m_set answers membership tests, and m_rows keeps the order of selection; both hold the same
    // rows.
    if (row >= 0 && !m_set.contains(row)) {
        m_rows.append(row);
        m_set.insert(row);
    }
}

void GridSelection::deselect(int row)
{
    if (m_set.remove(row))
        m_rows.removeAll(row);
}

void GridSelection::selectAll(int rowCount)
{
    clear();
    for (int r = 0; r < rowCount; ++r)
        select(r);
}

void GridSelection::clear()
{
    m_rows.clear();
    m_set.clear();
}

void GridSelection::reset()
{
    // Unlike clear(), reset() also forgets the anchor.
    clear();
    m_anchor = -1;
}

QVariantList GridSelection::values(const DbGridModel &model, const QString &field) const
{
    QVariantList out;
    const int f = model.fieldIndex(field);
    if (f < 0)
        return out;
    // Rows past the model's current row count are skipped, for instance after a refresh shortened
    // the result. Values come in selection order.
    for (int r : m_rows)
        if (r < model.rowCount())
            out << model.value(r, f);
    return out;
}

// Gives the key column's values for the selected rows, in selection order; with no key column the
// list is empty.
QVariantList GridSelection::keys(const DbGridModel &model) const { return values(model, model.keyColumn()); }
