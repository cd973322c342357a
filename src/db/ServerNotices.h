#pragma once

// Notices between the desks of an office sharing one database server: a
// change made at one desk is announced on a channel (NOTIFY, delivered when
// its transaction commits), and every other desk listening on that channel
// hears it while its event loop runs (LISTEN on a connection of its own).
// A listener whose connection breaks connects again on the next check.

#include <QObject>
#include <QString>
#include <QStringList>

struct pg_conn;
class QSocketNotifier;
class QTimer;

class ServerNotices : public QObject {
    Q_OBJECT
public:
    // Listens on channels (plain names) of the server the URI names.
    ServerNotices(const QString &uri, const QStringList &channels, QObject *parent = nullptr);
    ~ServerNotices() override;
    bool isListening() const { return m_conn != nullptr; }
    // Announces payload on channel to every listener (this one too); false
    // when the server cannot be reached.
    bool send(const QString &channel, const QString &payload);
    // Reads what arrived without waiting for the event loop.
    void poll();

signals:
    void notice(const QString &channel, const QString &payload);

private:
    void connectToServer();
    void disconnectFromServer();
    QString m_uri;
    QStringList m_channels;
    pg_conn *m_conn = nullptr;
    QSocketNotifier *m_socket = nullptr;
    QTimer *m_retry = nullptr;
};
