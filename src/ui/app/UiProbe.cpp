/*
 * Answers layout questions over a local socket for an outside test driver. startFromEnvironment
 * creates the server only when the environment names a socket. Each connected client sends lines,
 * and answer() turns each line into one reply line. controlName walks up from the focus to find a
 * name. shownControl searches the visible top-level windows, starting with the active one.
 */
#include "ui/app/UiProbe.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QAbstractButton>
#include <QWidget>

namespace {

// The name a clerk's control is known by: the first named widget from the
// focused one up (a combo box for its line edit; Qt's own inner parts are
// named qt_…).
QString controlName(QWidget *w)
{
    // If no widget up to the top has a usable name, the result is empty.
    for (; w; w = w->parentWidget()) {
        const QString name = w->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            return name;
    }
    return QString();
}

QWidget *shownControl(const QString &name)
{
    // The active window goes first so that, when two windows hold a control of the same name, the
    // one the clerk is working in wins. Other visible top-level windows follow without duplicates.
    QList<QWidget *> windows;
    if (QWidget *active = QApplication::activeWindow())
        windows << active;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !windows.contains(w))
            windows << w;
    for (QWidget *window : std::as_const(windows)) {
        // A top-level window can itself match before its children. Children must also be visible,
        // so hidden controls of the same name are skipped.
        if (window->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return window;
        for (QWidget *w : window->findChildren<QWidget *>())
            if (w->isVisible() && w->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return w;
    }
    return nullptr;
}

} // namespace

UiProbe::UiProbe(QObject *parent) : QObject(parent), m_server(new QLocalServer(this)) {}

UiProbe *UiProbe::startFromEnvironment(QObject *parent)
{
    const QString socket = qEnvironmentVariable("SLIPDECK_UI_PROBE");
    if (socket.isEmpty())
        return nullptr;
    auto *probe = new UiProbe(parent);
    // A socket left behind by an earlier run would make listen() fail, so any server of that name
    // is removed first.
    QLocalServer::removeServer(socket);
    // If listening still fails, the probe is deleted and null is returned, and the program runs
    // without it.
    if (!probe->m_server->listen(socket)) {
        delete probe;
        return nullptr;
    }
    connect(probe->m_server, &QLocalServer::newConnection, probe, [probe] {
        // Each client deletes itself once it disconnects, so a driver may connect any number of
        // times.
        while (QLocalSocket *client = probe->m_server->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, client, [client] {
                // Only whole lines are answered. A partial line stays buffered until its newline
                // arrives, and several lines in one read get one reply each, in order.
                while (client->canReadLine()) {
                    const QString request = QString::fromUtf8(client->readLine()).trimmed();
                    client->write(answer(request).toUtf8() + '\n');
                    client->flush();
                }
            });
        }
    });
    return probe;
}

QString UiProbe::answer(const QString &request)
{
    if (request == QLatin1String("focus")) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return QStringLiteral("-");
        // A tab separates the control name, which may be empty, from the title of the focus's
        // top-level window.
        return controlName(focus) + u'\t' + focus->window()->windowTitle();
    }
    if (request.startsWith(QLatin1String("rect "))) {
        QWidget *w = shownControl(request.mid(5).trimmed());
        if (!w)
            return QStringLiteral("-");
        // Mapping (0,0) to global coordinates gives the control's top-left corner on screen; width
        // and height are the widget's own size.
        const QPoint at = w->mapToGlobal(QPoint(0, 0));
        return QStringLiteral("%1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(w->width()).arg(w->height());
    }
    if (request == QLatin1String("message")) {
        // What the message box in front says, as the clerk reads it.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return QStringLiteral("-");
        QStringList buttons;
        for (QAbstractButton *b : box->buttons())
            buttons << b->text();
        QString text = box->text();
        // Line breaks and tabs become spaces, so the reply stays on one line with exactly three
        // tab-separated fields.
        text.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
        return box->windowTitle() + u'\t' + text + u'\t' + buttons.join(u'|');
    }
    // Any other request, including an empty line, gets "?".
    return QStringLiteral("?");
}
