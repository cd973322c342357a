#pragma once

// The search of a history window: the clerk's criteria turned into one
// select with every value bound, the totals and count over the same rows,
// and the window's memory of its last search (a search equal to the last one
// is not run again). Sort columns are taken only from the table's real columns.

#include "db/Database.h"
#include "history/HistoryKinds.h"

#include <QDate>
#include <QString>
#include <QStringList>

struct HistoryCriteria {
    QString number;       // number box
    QString payer;        // second text filter (cheque: account)
    QString payee;        // third text filter
    QString templateName; // waybill: template combo
    bool exact = false;   // "精确查询" (else "模糊查询")
    bool anyDate = true;  // "不限日期"
    QDate dateFrom, dateTo;
    bool anyDue = true;   // "不限到期日期" (acceptance drafts)
    QDate dueFrom, dueTo;
    QString amountFrom, amountTo; // as typed
    bool ascending = false; // "排序方式": "顺序" (acceptance drafts)
};

// A bound typed for the amount: plain decimal text ("12", "1.5", ".5").
// "1.2.3", "." and "12a" are not amounts.
bool isAmountBound(const QString &text);

struct HistorySelect {
    QString where;      // conditions joined with " and " (empty: none)
    SqlParams params;
    QString orderBy;    // "column DESC" (empty: none)
    QString sql;        // the whole select
    // Criteria the clerk must correct; the select is not to be run.
    QString dateError;  // "日期选择有误:"..." message, empty when the dates are fine
    bool amountFromInvalid = false;
    bool amountToInvalid = false;
    // The search as text, for "the same search as last time".
    QString identity() const;
};

class HistorySearch {
public:
    HistorySearch(const HistoryKind &kind, DbConnection &db);

    const HistoryKind &kind() const { return m_kind; }

    // The select for these criteria (with the current sort column). For the
    // cheque's order the direction is the next one of the flip.
    HistorySelect build(const HistoryCriteria &criteria);

    // False when the select must not run: wrong dates, or the same search as
    // the last one that ran.
    bool shouldRun(const HistorySelect &select) const;
    // The search ran: remember it (and, for the cheque, the direction used).
    void ran(const HistorySelect &select);
    void forgetLast() { m_last.clear(); }
    const QString &lastIdentity() const { return m_last; }

    // Clicking a title: the column must be a real column of the table;
    // false (and nothing changes) otherwise.
    bool setSortColumn(const QString &column);
    const QString &sortColumn() const { return m_sortColumn; }

    // Totals text over the rows of the select ("" when the sum is empty);
    // voided bills are left out, and in a table that records currencies only
    // the bills in yuan (人民币 or none named) are summed. Raises DbError.
    QString totals(const HistorySelect &select);
    // One sum per currency over the rows of the select, voided bills left
    // out; yuan first (currency "" for 人民币 or none named), then the others
    // by name. Raises DbError.
    struct CurrencyTotal {
        QString currency;
        QString sum;
    };
    QList<CurrencyTotal> totalsByCurrency(const HistorySelect &select);
    // The totals line under a label such as "金额汇总:￥": "金额汇总:￥1234.5", and
    // with other currencies "金额汇总:￥1234.5；美元 100" (a sum never adds two currencies).
    static QString totalsText(const QString &label, const QList<CurrencyTotal> &totals);
    // Number of rows of the select; raises DbError.
    qint64 count(const HistorySelect &select);

    // The template names stored in the table (模板种类, not empty), each once,
    // in order: read through the column's index one name at a time, so the
    // cost follows the number of names, not of rows. Raises DbError.
    QStringList templateNames();

    // The real columns of the table, in table order.
    const QStringList &columns();

private:
    // Which of 币种 and 票据状态 the table has (looked up once).
    void readTotalsColumns();

    const HistoryKind &m_kind;
    DbConnection &m_db;
    int m_hasCurrency = -1; // -1: not looked up yet
    bool m_hasStatus = false;
    QStringList m_columns;
    QString m_sortColumn;
    QString m_direction;     // cheque: the direction of the last search that ran
    QString m_nextDirection; // cheque: the direction built for the next one
    QString m_last;
};

// Indexes the history searches lean on (number, parties, dates, the waybill's
// template names); created when
// missing, cheap when present. Errors (a read-only database) are ignored.
void ensureHistoryIndexes(DbConnection &db);
