/*
 * Builds and runs the SQL behind a batch view of one table: a filtered, ordered listing, the list
 * of columns open to rewriting, a column rewrite over chosen rows, and clearing the table. Every
 * column name from the caller is first matched case-insensitively against the table's real
 * columns, so only names that exist are quoted into SQL, while keywords and literal text travel as
 * named parameters.
 */
#include "batch/BatchTable.h"

namespace BatchTable {

namespace {

// The table's column named like name (any letter case), or "" when none.
QString realColumn(const QStringList &columns, QString name)
{
    // A leading '@' is dropped so that " @name " and "name" both find a column spelled "Name".
    name = name.trimmed();
    if (name.startsWith(u'@'))
        name = name.mid(1).trimmed();
    for (const QString &c : columns)
        if (c.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return {};
}

QString quoted(const QString &column)
{
    return u'"' + column + u'"';
}

} // namespace

Statement listStatement(DbConnection &db, const QString &table, const ListFilter &filter)
{
    const QStringList columns = db.columnNames(DbConnection::checkedName(table));
    Statement st;
    QStringList conditions;
    if (!filter.baseWhere.isEmpty())
        conditions << u'(' + filter.baseWhere + u')';
    if (!filter.keyword.isEmpty()) {
        QStringList parts;
        // Filter columns missing from the table are skipped; if none remain, the keyword adds no
        // condition and no :kw parameter.
        for (const QString &f : filter.filterColumns) {
            const QString c = realColumn(columns, f);
            if (c.isEmpty())
                continue;
            parts << (filter.equal ? u'(' + quoted(c) + QStringLiteral("=:kw)")
                                   : u'(' + quoted(c) + QStringLiteral(" like :kw)"));
        }
        if (!parts.isEmpty()) {
            conditions << u'(' + parts.join(QStringLiteral(" or ")) + u')';
            // One :kw serves every column; in like mode "ab" becomes "%ab%", so it matches
            // anywhere in the value.
            st.params.append({QStringLiteral("kw"), filter.equal ? filter.keyword
                                                                  : u'%' + filter.keyword + u'%'});
        }
    }
    // With no usable orderBy the listing falls back to ID, and with no ID column it gets no order
    // by clause at all.
    QString order = realColumn(columns, filter.orderBy);
    if (order.isEmpty())
        order = realColumn(columns, QStringLiteral("ID"));
    st.sql = QStringLiteral("select * from ") + table;
    if (!conditions.isEmpty())
        st.sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    if (!order.isEmpty())
        st.sql += QStringLiteral(" order by ") + quoted(order) + (filter.descending ? QStringLiteral(" DESC")
                                                                                    : QStringLiteral(" ASC"));
    return st;
}

QStringList rewriteTargets(DbConnection &db, const QString &table)
{
    QStringList out;
    // ID is left out, and each name gets the '@' prefix that rewriteColumn reads as a column
    // reference.
    for (const QString &c : db.columnNames(DbConnection::checkedName(table)))
        if (c.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
            out << u'@' + c;
    return out;
}

RewriteResult rewriteColumn(DbConnection &db, const QString &table, const Rewrite &rewrite, const QList<qint64> &ids)
{
    RewriteResult result;
    try {
        const QStringList columns = db.columnNames(DbConnection::checkedName(table));
        const QString target = realColumn(columns, rewrite.target);
        if (target.isEmpty() || target.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) {
            result.error = QStringLiteral("没有这个列：") + rewrite.target;
            return result;
        }
        QStringList terms;
        SqlParams params;
        // Only the first three parts count. For parts {"@City", "-", "@Zip"} the value becomes
        // coalesce("City",'') || :p1 || coalesce("Zip",'') with p1 = "-"; coalesce keeps a null
        // column from turning the whole concatenation null.
        for (int i = 0; i < rewrite.parts.size() && i < 3; ++i) {
            const QString part = rewrite.parts.at(i);
            if (part.contains(u'@')) {
                const QString c = realColumn(columns, QString(part).remove(u'@'));
                if (c.isEmpty()) {
                    result.error = QStringLiteral("没有这个列：") + part;
                    return result;
                }
                terms << QStringLiteral("coalesce(") + quoted(c) + QStringLiteral(",'')");
            } else if (!part.isEmpty()) {
                const QString name = QStringLiteral("p") + QString::number(i);
                terms << u':' + name;
                params.append({name, part});
            }
        }
        // With no usable part, the target is set to an empty string.
        const QString value = terms.isEmpty() ? QStringLiteral("''") : terms.join(QStringLiteral(" || "));
        const QString head = QStringLiteral("update ") + table + QStringLiteral(" set ") + quoted(target) + u'='
                             + value;
        DbTransaction tx(db);
        // An empty id list rewrites every row in one statement.
        if (ids.isEmpty()) {
            result.changed = db.exec(head, params);
        } else {
            SqlParams withId = params;
            // The id parameter sits last, so the loop only overwrites its value for each row.
            withId.append({QStringLiteral("id"), QVariant()});
            for (qint64 id : ids) {
                withId.last().second = id;
                result.changed += db.exec(head + QStringLiteral(" where ID=:id"), withId);
            }
        }
        tx.commit();
    } catch (const DbError &e) {
        // On a database error the count is reset and the commit is skipped.
        result.changed = 0;
        result.error = e.message();
    }
    return result;
}

void clearTable(DbConnection &db, const QString &table, bool resetNumbering)
{
    DbTransaction tx(db);
    db.exec(QStringLiteral("delete from ") + DbConnection::checkedName(table));
    // sqlite_sequence keeps each AUTOINCREMENT table's last number; removing this table's row
    // restarts numbering.
    if (resetNumbering && db.tableExists(QStringLiteral("sqlite_sequence")))
        db.exec(QStringLiteral("delete from sqlite_sequence where name=:t"), {{QStringLiteral("t"), table}});
    tx.commit();
}

} // namespace BatchTable
