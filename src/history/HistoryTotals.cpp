/*
 * Runs a search's count and totals on a worker thread with its own read-only connection, and hands
 * the answer back to the object's thread by a queued call. Each cancel raises a generation number,
 * and so does each start. A late answer from an older search no longer matches it and is dropped.
 * cancel interrupts the running statement and joins the thread before the worker is released.
 */
#include "history/HistoryTotals.h"

#include <QScopeGuard>
#include <atomic>
#include <mutex>
#include <thread>

#include <sqlite3.h>

struct HistoryTotals::Worker {
    std::thread thread;
    std::mutex mutex;
    DbConnection *conn = nullptr; // while a statement may run
    std::atomic<bool> cancelled{false};
    std::atomic<bool> done{false};

    // cancelled is set before the lock is taken. If the thread has not yet published its
    // connection, it publishes it under this same lock and then sees the flag before running
    // anything. If it already has, its statement is interrupted here.
    void interrupt()
    {
        cancelled = true;
        const std::lock_guard<std::mutex> lock(mutex);
        if (conn && conn->handle())
            sqlite3_interrupt(conn->handle());
    }
    void finish()
    {
        if (thread.joinable())
            thread.join();
    }
};

HistoryTotals::HistoryTotals(const HistoryKind &kind, const QString &databasePath, QObject *parent)
    : QObject(parent), m_kind(kind), m_path(databasePath)
{
}

HistoryTotals::~HistoryTotals() { cancel(); }

bool HistoryTotals::running() const { return m_worker && !m_worker->done; }

void HistoryTotals::cancel()
{
    // Raised before the join, so an answer the old thread already queued no longer matches its
    // generation and is dropped.
    ++m_generation;
    if (m_worker) {
        m_worker->interrupt();
        m_worker->finish();
        m_worker.reset();
    }
}

void HistoryTotals::start(const HistorySelect &select, bool withTotals)
{
    cancel();
    const quint64 generation = m_generation;
    auto worker = std::make_shared<Worker>();
    m_worker = worker;
    // The destructor waits for the thread: this outlives it.
    HistoryTotals *self = this;
    const HistoryKind &kind = m_kind;
    const QString path = m_path;
    worker->thread = std::thread([worker, self, generation, &kind, path, select, withTotals] {
        qint64 count = 0;
        QString totals;
        QString error;
        try {
            DbConnection conn(fileConnectionString(path));
            conn.setReadOnly(true);
            conn.open();
            {
                const std::lock_guard<std::mutex> lock(worker->mutex);
                worker->conn = &conn;
            }
            // Gone from the worker before the connection closes.
            const auto forget = qScopeGuard([&worker] {
                const std::lock_guard<std::mutex> lock(worker->mutex);
                worker->conn = nullptr;
            });
            if (!worker->cancelled) {
                HistorySearch search(kind, conn);
                count = search.count(select);
                if (withTotals && !worker->cancelled)
                    totals = HistorySearch::totalsText(kind.totalsLabel, search.totalsByCurrency(select));
            }
        } catch (const DbError &e) {
            error = e.message();
        }
        // done is set before the cancelled test, so running() turns false even when the answer is
        // dropped.
        worker->done = true;
        if (worker->cancelled)
            return;
        // The object lives on its own thread: the answer is handed over
        // there, and dropped when a newer search began meanwhile.
        QMetaObject::invokeMethod(
            self,
            [self, generation, count, totals, error] {
                // A start or cancel since this search began has raised m_generation, so this
                // answer is stale.
                if (self->m_generation != generation)
                    return;
                if (error.isEmpty())
                    emit self->ready(count, totals);
                else
                    emit self->failed(error);
            },
            Qt::QueuedConnection);
    });
}
