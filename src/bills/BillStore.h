#pragma once

// Keeping a bill window's bill in step with one row of its kind's history
// table: the bill's state (new, edited, saved, history), writing a row,
// reading one back, and the bill numbers entered in advance. Every value is
// bound; the only name spliced into statement text is the kind's history
// table, and its column names come from the kind description.

#include "kinds/BillKind.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class DbConnection;

// The bill id and the two flags of a bill window, with the moves between
// the four states a bill can be in.
class BillSaveState {
public:
    enum class Phase { New, Edited, Saved, History };

    qint64 billId() const { return m_billId; }
    bool saved() const { return m_saved; }
    bool history() const { return m_history; }
    // The bill shown is a stored one that was voided (票据状态 "作废").
    bool voided() const { return m_voided; }
    Phase phase() const;

    // Any edit of the bill.
    void edited() { m_saved = false; }
    // "新建": a fresh bill.
    void newBill();
    // "复制": the stored bill becomes a new one; false (nothing changes) for a
    // bill that was never stored.
    bool copy();
    // A save went through onto row id.
    void savedAs(qint64 id);
    // A row was read back: a used one (status neither empty nor "未用") is
    // shown as history, anything else as an edited bill that updates its row.
    void reopened(qint64 id, const QString &status);
    // A bill number entered in advance was chosen: the next save updates its row.
    void preEnteredChosen(qint64 id);
    // The history bill is to be stored as a new row.
    void saveHistoryAsNew();
    // The stored row was voided elsewhere (the history window).
    void storedVoided() { m_voided = true; }
    // The stored row was deleted elsewhere: what is shown is a bill not
    // stored yet.
    void storedRemoved() { newBill(); }

    static bool isUsedStatus(const QString &status);

    // What the save button does in this state.
    enum class SaveButton { RefuseHistory, NothingChanged, Save };
    SaveButton saveButton() const;

private:
    qint64 m_billId = -1;
    bool m_saved = false;
    bool m_history = false;
    bool m_voided = false;
};

// One history row, column -> text.
using BillRow = QHash<QString, QString>;

class BillStore {
public:
    // Raises DbError when the kind's table is not a history table.
    BillStore(DbConnection &db, const BillKind &kind);

    enum class Outcome { Inserted, Updated, Voided };
    struct SaveResult {
        Outcome outcome = Outcome::Inserted;
        qint64 billId = -1;
    };
    // Writes the values onto row billId, or a new row when there is none.
    // A voided row is left alone when the kind refuses them. Columns must be
    // those of the kind description. Raises DbError (nothing is written).
    SaveResult write(qint64 billId, const QList<QPair<QString, QVariant>> &values);

    // The row of a bill id; nullopt when there is none. Raises DbError.
    std::optional<BillRow> load(qint64 billId);
    // The first row holding this bill number (trimmed). Raises DbError.
    std::optional<BillRow> findByNumber(const QString &number);
    // Bill numbers entered in advance and not yet used. Empty on errors.
    QStringList unusedNumbers();

    static const QString IdColumn;     // 流水号
    static const QString StatusColumn; // 票据状态
    static const QString NumberColumn; // 票据编号

private:
    bool knownColumn(const QString &column) const;
    static BillRow rowOf(const class DbQuery &q);

    DbConnection &m_db;
    const BillKind &m_kind;
};
