#include "bills/BillStore.h"

#include "db/Database.h"

const QString BillStore::IdColumn = QStringLiteral("流水号");
const QString BillStore::StatusColumn = QStringLiteral("票据状态");
const QString BillStore::NumberColumn = QStringLiteral("票据编号");

// ------------------------------------------------------------ BillSaveState

BillSaveState::Phase BillSaveState::phase() const
{
    if (m_history)
        return Phase::History;
    if (m_saved)
        return Phase::Saved;
    return m_billId > 0 ? Phase::Edited : Phase::New;
}

void BillSaveState::newBill()
{
    m_billId = -1;
    m_saved = false;
    m_history = false;
    m_voided = false;
}

bool BillSaveState::copy()
{
    if (m_billId == -1)
        return false;
    newBill();
    return true;
}

void BillSaveState::savedAs(qint64 id)
{
    m_billId = id;
    m_saved = true;
    // The stored row is the bill's own now, whatever it was reopened from.
    m_history = false;
}

bool BillSaveState::isUsedStatus(const QString &status)
{
    return !status.isEmpty() && status != BillStatus::Unused;
}

void BillSaveState::reopened(qint64 id, const QString &status)
{
    m_billId = id;
    m_saved = m_history = isUsedStatus(status);
    m_voided = status.trimmed() == BillStatus::Voided;
}

void BillSaveState::preEnteredChosen(qint64 id)
{
    m_billId = id;
    m_saved = false;
    m_voided = false;
}

void BillSaveState::saveHistoryAsNew()
{
    m_billId = -1;
    m_voided = false;
    m_saved = false;
}

BillSaveState::SaveButton BillSaveState::saveButton() const
{
    if (m_history)
        return SaveButton::RefuseHistory;
    if (m_saved)
        return SaveButton::NothingChanged;
    return SaveButton::Save;
}

// ------------------------------------------------------------ BillStore

BillStore::BillStore(DbConnection &db, const BillKind &kind) : m_db(db), m_kind(kind)
{
    if (!isHistoryTable(kind.historyTable))
        throw DbError(QStringLiteral("not a history table: ") + kind.historyTable);
}

bool BillStore::knownColumn(const QString &column) const
{
    for (const BillColumn &c : m_kind.columns)
        if (c.column == column)
            return true;
    return false;
}

BillRow BillStore::rowOf(const DbQuery &q)
{
    BillRow row;
    for (int f = 0; f < q.fieldCount(); ++f)
        row.insert(q.fieldNames().at(f), q.text(f));
    return row;
}

BillStore::SaveResult BillStore::write(qint64 billId, const QList<QPair<QString, QVariant>> &values)
{
    const QString table = DbConnection::checkedName(m_kind.historyTable);
    QStringList columns;
    SqlParams params;
    for (int i = 0; i < values.size(); ++i) {
        const QString &column = values.at(i).first;
        if (!knownColumn(column))
            throw DbError(QStringLiteral("unknown column: ") + column);
        columns << DbConnection::checkedName(column);
        params.append({QStringLiteral("p%1").arg(i), values.at(i).second});
    }

    DbTransaction tx(m_db);
    SaveResult result;
    // Kinds without a status column (deposit and cash slips, custom bills)
    // cannot be voided: only the row's existence is asked for.
    const bool withStatus = knownColumn(StatusColumn);
    const DbQuery existing = m_db.query(QStringLiteral("select %1 from %2 where %3=:id")
                                            .arg(withStatus ? StatusColumn : IdColumn, table, IdColumn),
                                        {{QStringLiteral("id"), billId}});
    if (!existing.isEmpty()) {
        if (withStatus && m_kind.refusesVoided && existing.text(0) == BillStatus::Voided) {
            result.outcome = Outcome::Voided;
            result.billId = billId;
            return result;
        }
        if (!columns.isEmpty()) {
            QStringList sets;
            for (int i = 0; i < columns.size(); ++i)
                sets << QStringLiteral("%1=:p%2").arg(columns.at(i)).arg(i);
            SqlParams p = params;
            p.append({QStringLiteral("id"), billId});
            m_db.exec(QStringLiteral("update %1 set %2 where %3=:id").arg(table, sets.join(u','), IdColumn), p);
        }
        result.outcome = Outcome::Updated;
        result.billId = billId;
    } else {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral(":p%1").arg(i);
        if (columns.isEmpty())
            m_db.exec(QStringLiteral("insert into %1 default values").arg(table));
        else
            m_db.exec(QStringLiteral("insert into %1 (%2) values (%3)")
                          .arg(table, columns.join(u','), marks.join(u',')),
                      params);
        result.outcome = Outcome::Inserted;
        result.billId = m_db.lastInsertRowId();
    }
    tx.commit();
    return result;
}

std::optional<BillRow> BillStore::load(qint64 billId)
{
    const DbQuery q = m_db.query(QStringLiteral("select * from %1 where %2=:id")
                                     .arg(DbConnection::checkedName(m_kind.historyTable), IdColumn),
                                 {{QStringLiteral("id"), billId}});
    if (q.isEmpty())
        return std::nullopt;
    return rowOf(q);
}

std::optional<BillRow> BillStore::findByNumber(const QString &number)
{
    const DbQuery q = m_db.query(QStringLiteral("select * from %1 where %2=:no order by %3")
                                     .arg(DbConnection::checkedName(m_kind.historyTable), NumberColumn, IdColumn),
                                 {{QStringLiteral("no"), number.trimmed()}});
    if (q.isEmpty())
        return std::nullopt;
    return rowOf(q);
}

QStringList BillStore::unusedNumbers()
{
    try {
        const DbQuery q = m_db.query(QStringLiteral("select distinct %1 from %2 where %3=:status")
                                         .arg(NumberColumn, DbConnection::checkedName(m_kind.historyTable),
                                              StatusColumn),
                                     {{QStringLiteral("status"), BillStatus::Unused}});
        QStringList list;
        for (int r = 0; r < q.recordCount(); ++r)
            list << q.text(r, 0);
        return list;
    } catch (const DbError &) {
        return {};
    }
}
