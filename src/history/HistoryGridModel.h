#pragma once

// The rows of a history window: the grid model with the colours of the bill
// status (and, for acceptance drafts, of due dates coming up) as model roles.

#include "history/DbGridModel.h"
#include "history/HistoryKinds.h"

#include <QColor>
#include <QDate>

class HistoryGridModel : public DbGridModel {
    Q_OBJECT
public:
    HistoryGridModel(const HistoryKind &kind, DbConnection &conn, QObject *parent = nullptr);

    // Acceptance drafts: due dates from today to today + days are marked.
    void setDueWindow(const QDate &today, int days);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    QColor rowBackground(int row) const;
    QColor rowForeground(int row) const;
    // The due-date cell's background (invalid: as the row).
    QColor dueBackground(int row) const;

private:
    const HistoryKind &m_kind;
    QDate m_today;
    int m_days = 7;
};
