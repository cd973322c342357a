/*
 * Turns the search form's criteria into a parameterised select over the kind's table, and runs the
 * side queries that reuse its where clause: totals per currency, the row count and the template
 * names. build() adds one condition per filled filter, joins them with "and" and binds named
 * parameters. shouldRun() and ran() together skip a select identical to the last one run, and for
 * click-toggled order ran() is what commits the direction that build() flipped. Column names and
 * the totals' column checks are each read once and cached.
 */
#include "history/HistorySearch.h"

#include <QRegularExpression>

namespace {

const QString kDay = QStringLiteral("yyyy-MM-dd");

// With the time of day appended, a day picked as both bounds covers every stored time on that day.
QString dayStart(const QDate &d) { return d.toString(kDay) + QStringLiteral(" 00:00:00"); }
QString dayEnd(const QDate &d) { return d.toString(kDay) + QStringLiteral(" 23:59:59"); }

// "(a = :p)" or "((a like :p) or (b like :p))".
QString textCondition(const QStringList &columns, const QString &param, bool exact)
{
    // Two columns share one parameter: {寄件单位, 寄件联系人} with "payer" and like gives "((寄件单位 like
    // :payer) or (寄件联系人 like :payer))".
    QStringList parts;
    for (const QString &c : columns)
        parts << QStringLiteral("(") + DbConnection::checkedName(c) + (exact ? QStringLiteral(" = :") : QStringLiteral(" like :"))
                     + param + QStringLiteral(")");
    return parts.size() == 1 ? parts.first() : QStringLiteral("(") + parts.join(QStringLiteral(" or ")) + QStringLiteral(")");
}

QVariant textValue(const QString &text, bool exact)
{
    // A non-exact match wraps the text in %, so it matches anywhere; % or _ typed by the user
    // still act as LIKE wildcards.
    return exact ? text : QStringLiteral("%") + text + QStringLiteral("%");
}

QString dateError(const QDate &from, const QDate &to)
{
    return QStringLiteral("日期选择有误:\"") + from.toString(kDay) + QStringLiteral(">") + to.toString(kDay)
           + QStringLiteral("\"");
}

} // namespace

bool isAmountBound(const QString &text)
{
    // Accepts "12", "12.", "12.5" and ".5" after trimming; signs, commas, exponents and empty text
    // fail.
    static const QRegularExpression plain(QStringLiteral(R"(^(\d+(\.\d*)?|\.\d+)$)"));
    return plain.match(text.trimmed()).hasMatch();
}

QString HistorySelect::identity() const
{
    // Parameter names and values are joined after the SQL with the 0x1F separator, so the same SQL
    // with different values gives a different identity.
    QString id = sql;
    for (const auto &p : params)
        id += u'\x1f' + p.first + u'=' + p.second.toString();
    return id;
}

HistorySearch::HistorySearch(const HistoryKind &kind, DbConnection &db) : m_kind(kind), m_db(db) {}

const QStringList &HistorySearch::columns()
{
    // An empty answer, such as from a missing table, is not cached and is asked again on the next
    // call.
    if (m_columns.isEmpty())
        m_columns = m_db.columnNames(m_kind.table());
    return m_columns;
}

bool HistorySearch::setSortColumn(const QString &column)
{
    // The match ignores case, and the table's own spelling is stored; an unknown column keeps the
    // previous sort column and returns false.
    for (const QString &c : columns())
        if (c.compare(column, Qt::CaseInsensitive) == 0) {
            m_sortColumn = c;
            return true;
        }
    return false;
}

HistorySelect HistorySearch::build(const HistoryCriteria &c)
{
    HistorySelect s;
    QStringList conds;
    // Each filter is trimmed, and a blank one adds neither a condition nor a parameter.
    const QString number = c.number.trimmed();
    if (!number.isEmpty()) {
        conds << textCondition({m_kind.numberColumn}, QStringLiteral("number"), c.exact);
        s.params.append({QStringLiteral("number"), textValue(number, c.exact)});
    }
    const QString payer = c.payer.trimmed();
    if (m_kind.payer.present() && !payer.isEmpty()) {
        conds << textCondition(m_kind.payer.columns, QStringLiteral("payer"), c.exact);
        s.params.append({QStringLiteral("payer"), textValue(payer, c.exact)});
    }
    const QString payee = c.payee.trimmed();
    if (m_kind.payee.present() && !payee.isEmpty()) {
        conds << textCondition(m_kind.payee.columns, QStringLiteral("payee"), c.exact);
        s.params.append({QStringLiteral("payee"), textValue(payee, c.exact)});
    }
    if (!c.anyDate) {
        // Reversed dates set dateError and add no date condition; the due range is then not
        // examined, and shouldRun refuses the select.
        if (c.dateTo < c.dateFrom) {
            s.dateError = dateError(c.dateFrom, c.dateTo);
        } else {
            const QString col = DbConnection::checkedName(m_kind.dateColumn);
            conds << col + QStringLiteral(" >= :dateFrom") << col + QStringLiteral(" <= :dateTo");
            s.params.append({QStringLiteral("dateFrom"), dayStart(c.dateFrom)});
            s.params.append({QStringLiteral("dateTo"), dayEnd(c.dateTo)});
        }
    }
    if (m_kind.draftExtras && s.dateError.isEmpty() && !c.anyDue) {
        if (c.dueTo < c.dueFrom) {
            s.dateError = dateError(c.dueFrom, c.dueTo);
        } else {
            conds << QStringLiteral("到期日期 >= :dueFrom") << QStringLiteral("到期日期 <= :dueTo");
            s.params.append({QStringLiteral("dueFrom"), dayStart(c.dueFrom)});
            s.params.append({QStringLiteral("dueTo"), dayEnd(c.dueTo)});
        }
    }
    // Amounts are compared through val() on the column; a malformed bound only sets its invalid
    // flag and the rest of the select is still built.
    const QString amount = QStringLiteral("val(") + DbConnection::checkedName(m_kind.amountColumn) + u')';
    const QString from = c.amountFrom.trimmed(), to = c.amountTo.trimmed();
    if (!from.isEmpty()) {
        if (isAmountBound(from)) {
            conds << amount + QStringLiteral(" >= :amountFrom");
            s.params.append({QStringLiteral("amountFrom"), from.toDouble()});
        } else {
            s.amountFromInvalid = true;
        }
    }
    if (!to.isEmpty()) {
        if (isAmountBound(to)) {
            conds << amount + QStringLiteral(" <= :amountTo");
            s.params.append({QStringLiteral("amountTo"), to.toDouble()});
        } else {
            s.amountToInvalid = true;
        }
    }
    const QString tmpl = c.templateName.trimmed();
    if (m_kind.waybillExtras && !tmpl.isEmpty()) {
        conds << textCondition({HistoryColumn::TemplateName}, QStringLiteral("template"), c.exact);
        s.params.append({QStringLiteral("template"), textValue(tmpl, c.exact)});
    }
    s.where = conds.join(QStringLiteral(" and "));

    switch (m_kind.order) {
    case HistoryOrder::ToggleOnClick:
        if (!m_sortColumn.isEmpty()) {
            // The flip is computed from m_direction, which only ran() updates, so building twice
            // without running gives the same direction both times.
            m_nextDirection = m_direction == QStringLiteral("DESC") ? QStringLiteral("ASC") : QStringLiteral("DESC");
            s.orderBy = m_sortColumn + u' ' + m_nextDirection;
        }
        break;
    case HistoryOrder::KeyDescending:
        // With no clicked column the order is 流水号, always descending here.
        s.orderBy = (m_sortColumn.isEmpty() ? HistoryColumn::Key : m_sortColumn) + QStringLiteral(" DESC");
        break;
    case HistoryOrder::ChosenDirection:
        s.orderBy = (m_sortColumn.isEmpty() ? HistoryColumn::Key : m_sortColumn)
                    + (c.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
        break;
    }
    s.sql = QStringLiteral("select * from ") + DbConnection::checkedName(m_kind.table());
    if (!s.where.isEmpty())
        s.sql += QStringLiteral(" where ") + s.where;
    if (!s.orderBy.isEmpty())
        s.sql += QStringLiteral(" order by ") + s.orderBy;
    return s;
}

bool HistorySearch::shouldRun(const HistorySelect &select) const
{
    // A select with a date error, or one equal to the last one run, is not run.
    return select.dateError.isEmpty() && select.identity() != m_last;
}

void HistorySearch::ran(const HistorySelect &select)
{
    m_last = select.identity();
    // Only a select that actually ran, and had an order, moves the toggled direction forward.
    if (m_kind.order == HistoryOrder::ToggleOnClick && !select.orderBy.isEmpty())
        m_direction = m_nextDirection;
}

void HistorySearch::readTotalsColumns()
{
    // A negative m_hasCurrency means the columns have not been checked yet; afterwards it is 0 or
    // 1 and the lookups are skipped.
    if (m_hasCurrency >= 0)
        return;
    m_hasCurrency = m_db.columnExists(m_kind.table(), QStringLiteral("币种")) ? 1 : 0;
    m_hasStatus = m_db.columnExists(m_kind.table(), QStringLiteral("票据状态"));
}

QList<HistorySearch::CurrencyTotal> HistorySearch::totalsByCurrency(const HistorySelect &select)
{
    readTotalsColumns();
    const QString col = DbConnection::checkedName(m_kind.amountColumn);
    // Yuan is 人民币 or no currency named at all.
    const QString currency = m_hasCurrency > 0
                                 ? QStringLiteral("(case when trim(coalesce(币种,'')) in ('','人民币') then '' else trim(币种) end)")
                                 : QStringLiteral("''");
    // Rows with an empty amount are left out, and the search's where is appended in parentheses,
    // reusing the same bound parameters.
    QString sql = QStringLiteral("select ") + currency + QStringLiteral(" as cur, sum(val(") + col
                  + QStringLiteral(")) from ") + DbConnection::checkedName(m_kind.table()) + QStringLiteral(" where ") + col
                  + QStringLiteral(" is not null and trim(") + col + QStringLiteral(") <> ''");
    if (m_hasStatus)
        sql += QStringLiteral(" and coalesce(票据状态,'') <> '作废'"); // a voided bill paid nothing
    if (!select.where.isEmpty())
        sql += QStringLiteral(" and (") + select.where + u')';
    sql += QStringLiteral(" group by cur order by cur");
    QList<CurrencyTotal> out;
    // The query outlives the loop over its rows.
    const DbQuery totals = m_db.query(sql, select.params);
    for (const QVector<QVariant> &row : totals.rows()) {
        // A group whose sum converts to empty text is dropped; the groups come sorted, so yuan
        // ('') is first when present.
        const QString sum = sqlValueToText(row.value(1));
        if (!sum.isEmpty())
            out.append({sqlValueToText(row.value(0)), sum});
    }
    return out;
}

QString HistorySearch::totals(const HistorySelect &select)
{
    // Only the yuan sum is returned; an empty string means no yuan rows matched.
    for (const CurrencyTotal &t : totalsByCurrency(select))
        if (t.currency.isEmpty())
            return t.sum;
    return QString();
}

QString HistorySearch::totalsText(const QString &label, const QList<CurrencyTotal> &totals)
{
    // The label ends in the yuan sign: other currencies are named instead.
    const QString yuan = QStringLiteral("￥");
    // Totals {("", "1200"), ("美元", "50")} with label "金额汇总:￥" give "金额汇总:￥1200；美元 50"; no totals
    // returns the label as is.
    const QString prefix = label.endsWith(yuan) ? label.chopped(yuan.size()) : label;
    QStringList parts;
    for (const CurrencyTotal &t : totals)
        parts << (t.currency.isEmpty() ? yuan + t.sum : t.currency + u' ' + t.sum);
    if (parts.isEmpty())
        return label;
    return prefix + parts.join(QStringLiteral("；"));
}

QStringList HistorySearch::templateNames()
{
    // A skip scan: each step asks the index for the next name after the last.
    const QString table = DbConnection::checkedName(m_kind.table());
    const QString col = HistoryColumn::TemplateName;
    // The recursion starts at the smallest name above '', which skips empty and null names, and
    // steps to the next larger name until none is left, giving the distinct names in sorted order.
    return m_db
        .query(QStringLiteral("with recursive names(v) as ("
                              "select (select min(%1) from %2 where %1 > '') "
                              "union all select (select min(%1) from %2 where %1 > names.v) from names "
                              "where names.v is not null) "
                              "select v from names where v is not null")
                   .arg(col, table))
        .columnTexts();
}

qint64 HistorySearch::count(const HistorySelect &select)
{
    // The count reuses the select's where and parameters, without its order.
    QString sql = QStringLiteral("select count(*) from ") + DbConnection::checkedName(m_kind.table());
    if (!select.where.isEmpty())
        sql += QStringLiteral(" where ") + select.where;
    return m_db.scalarText(sql, select.params).toLongLong();
}

void ensureHistoryIndexes(DbConnection &db)
{
    // For every kind, indexes its number, date and filter columns, plus the due date or template
    // name where the kind has them; missing tables and columns are skipped.
    for (const HistoryKind *k : historyKinds()) {
        QStringList cols{k->numberColumn, k->dateColumn};
        cols << k->payer.columns << k->payee.columns;
        if (k->draftExtras)
            cols << HistoryColumn::DueDate;
        if (k->waybillExtras)
            cols << HistoryColumn::TemplateName;
        // The try covers one kind, so a DbError stops that kind's remaining indexes while later
        // kinds are still tried; "if not exists" lets repeated calls pass over indexes that
        // already exist.
        try {
            if (!db.tableExists(k->table()))
                continue;
            for (const QString &c : cols) {
                if (!db.columnExists(k->table(), c))
                    continue;
                db.exec(QStringLiteral("create index if not exists ") + k->table() + u'_' + c + QStringLiteral(" on ")
                        + k->table() + QStringLiteral(" (") + c + QStringLiteral(")"));
            }
        } catch (const DbError &) {
            // A read-only database searches without them.
        }
    }
}
