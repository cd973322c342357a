#pragma once

// Drives the real program the way a clerk does: a private X server (Xvfb) at
// 1024×768 with a window manager (openbox), the program started from a copy
// of the build's run folder, and keys, typing and clicks sent through the X
// server with xdotool. Results come back from the clipboard (Ctrl+C in a
// box or a message box), window titles and the program's database; the
// program's probe socket says only where a named control is on the screen
// and which control has the keyboard focus. Every wait is bounded.

#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class XSession {
public:
    XSession();
    ~XSession();

    // The tools the session needs that are not installed; empty when all are.
    static QStringList missingTools();

    // Starts the X server and the window manager. False (and why) when no X
    // server can be started here.
    bool startDisplay(QString *why);
    // Copies the run folder (without the clerk's data: the program builds a
    // fresh database) and starts the program; true once its frame is up and
    // the named control shows.
    // configIni: the text of the copy's Config.ini (the office's settings), none when empty.
    bool startProgram(const QString &runFolder, const QString &readyControl, QString *why,
                      const QByteArray &configIni = {});
    bool programRunning() const;
    // Waits until the program has ended; false when it still runs.
    bool waitProgramEnd(int ms);
    QString runPath() const { return m_run.path() + QStringLiteral("/run/"); }
    QString display() const { return m_display; }
    // What the program wrote to stdout and stderr.
    QString logPath() const { return m_run.path() + QStringLiteral("/program.log"); }

    // ---- Keys and mouse, through the X server
    void key(const QString &keys);      // xdotool key names: "Tab", "ctrl+a", "alt+h"
    void type(const QString &text);     // UTF-8 text, typed key by key
    void click(const QPoint &at);
    // Clicks the middle of a named control; false when it is not shown.
    bool clickControl(const QString &name);
    // Clicks the window manager's close button (✕) on the title bar of the
    // window with that id.
    void clickCloseButton(const QString &windowId);

    // ---- Reading back
    // Where a named control shows on the screen; empty when it does not.
    QRect controlRect(const QString &name);
    // The name of the control with the keyboard focus ("" for none).
    QString focusName();
    // Ctrl+A, Ctrl+C in the focused box, then the clipboard.
    QString copyFocusedText();
    // The message box in front: "<caption>\t<text>\t<buttons, | between>"; "" for none.
    QString messageBox();
    QString clipboard();
    // Shown top-level windows whose title matches the pattern (regular
    // expression), as xdotool window ids.
    QStringList windowsNamed(const QString &pattern);
    QString windowTitle(const QString &id);
    // Waits until a window of that title shows (its id) or the time is up ("").
    QString waitWindow(const QString &pattern, int ms = 8000);
    bool waitNoWindow(const QString &pattern, int ms = 8000);
    // Waits until the focus is on the named control.
    bool waitFocus(const QString &name, int ms = 5000);
    // Lets the program handle what was sent.
    void settle(int ms = 250);

    // A picture of the whole screen.
    bool screenshot(const QString &path);

private:
    QString run(const QString &program, const QStringList &args, int ms = 10000, int *exitCode = nullptr);
    QString probe(const QString &request);
    QProcessEnvironment xEnvironment() const;

    QTemporaryDir m_run;
    QString m_display;
    std::unique_ptr<QProcess> m_xvfb;
    std::unique_ptr<QProcess> m_wm;
    std::unique_ptr<QProcess> m_program;
    QString m_probeSocket;
};
