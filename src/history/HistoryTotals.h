#pragma once

// The row count and the totals of a history search, worked out on a
// connection of their own in a thread of their own: a window shows the first
// rows of its search at once, whatever the size of the table, and the count
// and totals when they are ready. A newer search makes an older one's answer
// void; destroying the object interrupts a sum still running.

#include "history/HistorySearch.h"

#include <QObject>
#include <QString>
#include <memory>

class HistoryTotals : public QObject {
    Q_OBJECT
public:
    // databasePath: the file of the window's connection.
    HistoryTotals(const HistoryKind &kind, const QString &databasePath, QObject *parent = nullptr);
    ~HistoryTotals() override;

    // Starts counting (and, with withTotals, summing) the rows of select;
    // ready() follows on this object's thread unless a newer start or the
    // object's end comes first.
    void start(const HistorySelect &select, bool withTotals);
    // Forgets the search still running (its answer is not given).
    void cancel();
    bool running() const;

signals:
    // totals: the whole totals line (label and a sum per currency); failed:
    // the engine's message.
    void ready(qint64 count, const QString &totals);
    void failed(const QString &message);

private:
    struct Worker;
    const HistoryKind &m_kind;
    QString m_path;
    std::shared_ptr<Worker> m_worker;
    quint64 m_generation = 0;
};
