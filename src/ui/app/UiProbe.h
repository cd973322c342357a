#pragma once

// Where the clerk's controls are, for a test driver outside the process.
// When the environment variable SLIPDECK_UI_PROBE names a local socket, the
// program listens on it and answers one line per request line:
//
//   focus        -> "<control>\t<window title>" of the keyboard focus, "-" for none
//   rect <name>  -> "<x> <y> <w> <h>" on the screen of the shown control of
//                   that name (letter case ignored; the active window first), "-" for none
//   message      -> "<caption>\t<text>\t<buttons, | between>" of the message box
//                   in front, "-" for none
//
// The driver still types and clicks through the X server; the probe tells it
// only where to click, which box the keys reach and what a message says. It
// reads no bill values: those come back through the clipboard, the database
// and the printed file.

#include <QObject>

class QLocalServer;

class UiProbe : public QObject {
    Q_OBJECT
public:
    // Starts listening when the environment asks for it; null otherwise.
    static UiProbe *startFromEnvironment(QObject *parent);

    // The answer to one request line.
    static QString answer(const QString &request);

private:
    explicit UiProbe(QObject *parent);
    QLocalServer *m_server = nullptr;
};
