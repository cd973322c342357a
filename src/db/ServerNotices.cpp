/*
 * Keeps a separate server connection that LISTENs on the given channels. A socket notifier calls
 * poll when data arrives, and poll emits notice for each queued notification. A 30-second timer
 * reconnects a missing or broken connection. send also reconnects on demand before announcing
 * through pg_notify. Failures are swallowed: no notices arrive until a reconnect succeeds.
 */
#include "db/ServerNotices.h"

#include "db/Database.h"
#include "db/ServerConnection.h"

#include <QSocketNotifier>
#include <QTimer>
#include <libpq-fe.h>

ServerNotices::ServerNotices(const QString &uri, const QStringList &channels, QObject *parent)
    : QObject(parent), m_uri(uri), m_channels(channels)
{
    // A broken listener tries again now and then, without a message: the
    // desk still works, it only hears of other desks' changes later.
    m_retry = new QTimer(this);
    m_retry->setInterval(30000);
    connect(m_retry, &QTimer::timeout, this, [this] {
        if (!m_conn || PQstatus(m_conn) == CONNECTION_BAD)
            connectToServer();
    });
    m_retry->start();
    // The first attempt runs at once rather than after the first timer tick.
    connectToServer();
}

ServerNotices::~ServerNotices() { disconnectFromServer(); }

void ServerNotices::disconnectFromServer()
{
    // The notifier watches the connection's socket, so it goes before the connection is finished.
    delete m_socket;
    m_socket = nullptr;
    ServerConnection::disconnect(m_conn);
    m_conn = nullptr;
}

void ServerNotices::connectToServer()
{
    disconnectFromServer();
    try {
        // An empty password leaves it to libpq's own sources. Lock timeout 0 means no limit.
        m_conn = ServerConnection::connect(m_uri, QString(), false, 0);
        for (const QString &channel : m_channels)
            ServerConnection::run(m_conn, QStringLiteral("LISTEN ") + DbConnection::checkedName(channel), {});
    } catch (const DbError &) {
        disconnectFromServer();
        return;
    }
    m_socket = new QSocketNotifier(PQsocket(m_conn), QSocketNotifier::Read, this);
    connect(m_socket, &QSocketNotifier::activated, this, [this] { poll(); });
}

void ServerNotices::poll()
{
    if (!m_conn)
        return;
    // PQconsumeInput returns 0 when reading fails. The connection is dropped and the retry timer
    // brings it back.
    if (!PQconsumeInput(m_conn)) {
        disconnectFromServer();
        return;
    }
    // The channel and payload are copied before the notification is freed, and every queued one is
    // emitted.
    while (PGnotify *n = PQnotifies(m_conn)) {
        const QString channel = QString::fromUtf8(n->relname);
        const QString payload = QString::fromUtf8(n->extra);
        PQfreemem(n);
        emit notice(channel, payload);
    }
}

bool ServerNotices::send(const QString &channel, const QString &payload)
{
    if (!m_conn || PQstatus(m_conn) == CONNECTION_BAD)
        connectToServer();
    if (!m_conn)
        return false;
    try {
        // Here the channel is a bound value, yet it is still checked as a plain name.
        ServerConnection::run(m_conn, QStringLiteral("SELECT pg_notify(?, ?)"),
                              {{QString(), DbConnection::checkedName(channel)}, {QString(), payload}});
        return true;
    } catch (const DbError &) {
        return false;
    }
}
