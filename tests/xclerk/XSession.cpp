/*
 * Runs the program under test on a private virtual X display and drives it the way a clerk would.
 * startDisplay must come first: it starts Xvfb and openbox. startProgram then copies the program
 * into a temporary folder, starts it there and waits for a named control. The destructor stops the
 * program, window manager and server in the reverse of that order. Keys, typing and clicks go
 * through xdotool, window presence is read through xdotool's title search, and the clipboard
 * through xclip. Control rectangles, the focus and message-box text come from the program itself
 * over a local socket, one request line and one answer line per call.
 */
#include "XSession.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

namespace {

// Marks the clipboard before a copy: a copy that copies nothing leaves it.
const QString kNothingCopied = QStringLiteral("\u241Fnothing copied\u241F");

// Copies hidden files and folders too. skipTop applies only at the top level, because nested calls
// pass an empty list, so a deeper folder named Data is still copied. Returns false at the first
// failed copy, which leaves the rest uncopied. QFile::copy refuses to overwrite, so copying into a
// folder that already holds the same names fails.
bool copyFolder(const QString &from, const QString &to, const QStringList &skipTop)
{
    QDir().mkpath(to);
    const QDir src(from);
    for (const QFileInfo &fi : src.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (skipTop.contains(fi.fileName()))
            continue;
        const QString target = to + u'/' + fi.fileName();
        if (fi.isDir()) {
            if (!copyFolder(fi.filePath(), target, {}))
                return false;
        } else if (!QFile::copy(fi.filePath(), target)) {
            return false;
        }
    }
    return true;
}

// Does nothing for a null pointer. A running process gets 3 s to end after terminate, then is
// killed and given 2 more seconds. The pointer is reset in every case, so calling stop twice is
// harmless.
void stop(std::unique_ptr<QProcess> &p)
{
    if (!p)
        return;
    if (p->state() != QProcess::NotRunning) {
        p->terminate();
        if (!p->waitForFinished(3000)) {
            p->kill();
            p->waitForFinished(2000);
        }
    }
    p.reset();
}

} // namespace

XSession::XSession() = default;

XSession::~XSession()
{
    stop(m_program);
    stop(m_wm);
    stop(m_xvfb);
}

// Looks each tool up on PATH; an empty list means all six were found. screenshot checks for import
// on its own when it needs it.
QStringList XSession::missingTools()
{
    QStringList missing;
    for (const char *tool : {"Xvfb", "openbox", "xdotool", "xclip", "xprop", "xwininfo"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            missing << QLatin1String(tool);
    return missing;
}

// HOME and the XDG folders point into the temporary folder, so the program and openbox read and
// write their settings there. The Qt platform and Wayland variables of the caller are dropped so
// they do not carry over; startProgram sets xcb for the program itself.
QProcessEnvironment XSession::xEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("HOME"), m_run.path() + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_run.path() + QStringLiteral("/home/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_run.path() + QStringLiteral("/home/.local/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_run.path() + QStringLiteral("/xdg-run"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

bool XSession::startDisplay(QString *why)
{
    if (!m_run.isValid()) {
        *why = QStringLiteral("no temporary folder");
        return false;
    }
    for (const char *d : {"/home/.config", "/home/.local/share", "/xdg-run"})
        QDir().mkpath(m_run.path() + QLatin1String(d));
    // Qt expects the runtime folder to be readable and writable by its owner only, and warns about
    // it otherwise.
    QFile::setPermissions(m_run.path() + QStringLiteral("/xdg-run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The server picks a free display and writes its number to our pipe.
    m_xvfb = std::make_unique<QProcess>();
    m_xvfb->setProcessChannelMode(QProcess::SeparateChannels);
    // -displayfd 1 makes Xvfb pick a free display and write its number on standard output once it
    // is ready. -noreset keeps the server from resetting when its last client disconnects.
    m_xvfb->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                           QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                           QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!m_xvfb->waitForStarted(5000)) {
        *why = QStringLiteral("Xvfb does not start");
        return false;
    }
    QElapsedTimer t;
    t.start();
    QByteArray out;
    // Reads until a full line arrives, 10 s pass or Xvfb exits. For example, the output "99\n"
    // becomes the display ":99" below.
    while (!out.contains('\n') && t.elapsed() < 10000 && m_xvfb->state() == QProcess::Running) {
        m_xvfb->waitForReadyRead(200);
        out += m_xvfb->readAllStandardOutput();
    }
    if (!out.contains('\n')) {
        *why = QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(m_xvfb->readAllStandardError());
        return false;
    }
    m_display = u':' + QString::fromLatin1(out.trimmed());

    m_wm = std::make_unique<QProcess>();
    m_wm->setProcessEnvironment(xEnvironment());
    m_wm->setStandardOutputFile(QProcess::nullDevice());
    m_wm->setStandardErrorFile(QProcess::nullDevice());
    // --sm-disable keeps openbox from looking for a session manager.
    m_wm->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_wm->waitForStarted(5000)) {
        *why = QStringLiteral("openbox does not start");
        return false;
    }
    // The window manager is there once it names its check window on the root.
    t.restart();
    // Until openbox sets _NET_SUPPORTING_WM_CHECK on the root window, xprop prints no "window id".
    // Polling every 100 ms gives up after 10 s.
    while (t.elapsed() < 10000) {
        if (run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains(QStringLiteral("window id")))
            return true;
        QThread::msleep(100);
    }
    *why = QStringLiteral("openbox did not take the screen");
    return false;
}

bool XSession::startProgram(const QString &runFolder, const QString &readyControl, QString *why,
                            const QByteArray &configIni)
{
    // The clerk's data of the build folder stays out: the program builds the
    // delivered database in the copy.
    const QString target = runPath();
    // runPath ends with a separator, which is why "slipdeck" and "Config.ini" are appended to it
    // directly. With Data, Temp and Config.ini left out at the top, the copy starts with no data.
    if (!copyFolder(runFolder, target, {QStringLiteral("Data"), QStringLiteral("Temp"), QStringLiteral("Config.ini")})) {
        *why = QStringLiteral("cannot copy ") + runFolder;
        return false;
    }
    // An empty configIni leaves the copy with no Config.ini at all.
    if (!configIni.isEmpty()) {
        QFile ini(target + QStringLiteral("Config.ini"));
        if (!ini.open(QIODevice::WriteOnly) || ini.write(configIni) != configIni.size()) {
            *why = QStringLiteral("cannot write the copy's Config.ini");
            return false;
        }
    }
    m_probeSocket = m_run.path() + QStringLiteral("/probe.sock");
    QProcessEnvironment env = xEnvironment();
    env.insert(QStringLiteral("SLIPDECK_UI_PROBE"), m_probeSocket);
    // The program is pinned to X11 so the probe's coordinates and xdotool's share one screen.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_program = std::make_unique<QProcess>();
    m_program->setProcessEnvironment(env);
    m_program->setWorkingDirectory(target);
    // Standard output truncates program.log and standard error appends to it, so both streams end
    // up in the one file that TearDown keeps.
    m_program->setStandardOutputFile(m_run.path() + QStringLiteral("/program.log"));
    m_program->setStandardErrorFile(m_run.path() + QStringLiteral("/program.log"), QIODevice::Append);
    m_program->start(target + QStringLiteral("slipdeck"), {});
    if (!m_program->waitForStarted(10000)) {
        *why = QStringLiteral("the program does not start");
        return false;
    }
    QElapsedTimer t;
    t.start();
    // Gives up after 60 s, or at once if the program exits. The control counts as shown as soon as
    // the probe reports a non-empty rectangle for it.
    while (t.elapsed() < 60000 && programRunning()) {
        if (!controlRect(readyControl).isEmpty()) {
            // The half-second pause lets the first window finish taking the focus before a test
            // starts typing.
            settle(500);
            return true;
        }
        QThread::msleep(200);
    }
    // Only the last 2000 bytes of the log go into why, enough to show a crash message.
    QFile log(m_run.path() + QStringLiteral("/program.log"));
    log.open(QIODevice::ReadOnly);
    *why = QStringLiteral("the program did not show ") + readyControl + QStringLiteral(": ")
           + QString::fromLocal8Bit(log.readAll().right(2000));
    return false;
}

// While the program runs, each call costs a 50 ms wait.
bool XSession::programRunning() const
{
    // The process's state is only brought up to date while waiting on it.
    return m_program && m_program->state() == QProcess::Running && !m_program->waitForFinished(50);
}

bool XSession::waitProgramEnd(int ms)
{
    // True when no program was started, it has already stopped, or it ends within ms.
    return !m_program || m_program->state() == QProcess::NotRunning || m_program->waitForFinished(ms);
}

// Returns only standard output, read as UTF-8. On timeout the tool is killed, the result is an
// empty string and exitCode is set to -1.
QString XSession::run(const QString &program, const QStringList &args, int ms, int *exitCode)
{
    QProcess p;
    p.setProcessEnvironment(xEnvironment());
    p.start(program, args);
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished(1000);
        if (exitCode)
            *exitCode = -1;
        return QString();
    }
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Returns an empty string when the socket cannot be reached within 2 s. If no newline comes within
// 5 s, whatever partial answer arrived is returned. trimmed drops the closing newline.
QString XSession::probe(const QString &request)
{
    QLocalSocket s;
    s.connectToServer(m_probeSocket);
    if (!s.waitForConnected(2000))
        return QString();
    s.write(request.toUtf8() + '\n');
    s.flush();
    QElapsedTimer t;
    t.start();
    QByteArray line;
    while (!line.endsWith('\n') && t.elapsed() < 5000) {
        if (s.waitForReadyRead(200))
            line += s.readAll();
    }
    return QString::fromUtf8(line).trimmed();
}

// keys are xdotool key names such as "ctrl+a", "Return" or "alt+h", with 60 ms between them.
void XSession::key(const QString &keys)
{
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60"), keys});
    settle(150);
}

void XSession::type(const QString &text)
{
    // Typing runs at 60 ms per character, hence the 30 s limit. For example, "XY-2026-031" (11
    // characters) takes about 0.7 s.
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text}, 30000);
    settle(150);
}

void XSession::click(const QPoint &at)
{
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                    QStringLiteral("click"), QStringLiteral("1")});
    settle(200);
}

// Returns false when the probe gives no rectangle, whether the control is hidden, unknown or the
// probe did not answer. Otherwise it clicks the centre.
bool XSession::clickControl(const QString &name)
{
    const QRect r = controlRect(name);
    if (r.isEmpty())
        return false;
    click(r.center());
    return true;
}

// Does nothing when any of the four readings fails. The extents are left, right, top and bottom.
// The click lands half a title-bar height above the client and short of the frame's right edge.
// For example, a client at (100,124) that is 600 wide, with extents 1, 1, 24, 1, is clicked at
// (100+600+1-12-2, 124-12) = (687,112).
void XSession::clickCloseButton(const QString &windowId)
{
    // The client's place on the screen, and the frame the window manager drew around it.
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), windowId});
    const auto x = QRegularExpression(QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)")).match(info);
    const auto y = QRegularExpression(QStringLiteral("Absolute upper-left Y:\\s+(-?\\d+)")).match(info);
    const auto w = QRegularExpression(QStringLiteral("Width:\\s+(\\d+)")).match(info);
    const QString extents = run(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId, QStringLiteral("_NET_FRAME_EXTENTS")});
    const auto ext = QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
    if (!x.hasMatch() || !y.hasMatch() || !w.hasMatch() || !ext.hasMatch())
        return;
    const int right = ext.captured(2).toInt(), top = ext.captured(3).toInt();
    // The close button is the last of the title bar's buttons, at its right end.
    click(QPoint(x.captured(1).toInt() + w.captured(1).toInt() + right - top / 2 - 2, y.captured(1).toInt() - top / 2));
}

// The probe answers "x y w h" in global coordinates. Any other answer, including the empty one
// from an unreachable probe, gives a null rectangle, which callers read as not on the screen.
QRect XSession::controlRect(const QString &name)
{
    const QStringList p = probe(QStringLiteral("rect ") + name).split(u' ');
    if (p.size() != 4)
        return {};
    return QRect(p[0].toInt(), p[1].toInt(), p[2].toInt(), p[3].toInt());
}

// "-" means nothing has the focus. Otherwise only the part before the first tab is the control's
// name.
QString XSession::focusName()
{
    const QString answer = probe(QStringLiteral("focus"));
    return answer == QLatin1String("-") ? QString() : answer.section(u'\t', 0, 0);
}

QString XSession::clipboard()
{
    const QString text = run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")}, 5000);
    return text == kNothingCopied ? QString() : text;
}

// The clipboard is first set to the marker. If ctrl+c copies nothing, the marker stays and
// clipboard() returns an empty string, so a failed copy and an empty box look the same. ctrl+a
// selects the whole text first so the copy does not depend on where the cursor was.
QString XSession::copyFocusedText()
{
    QProcess mark;
    mark.setProcessEnvironment(xEnvironment());
    mark.start(QStringLiteral("xclip"), {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    mark.waitForStarted(3000);
    mark.write(kNothingCopied.toUtf8());
    mark.closeWriteChannel();
    mark.waitForFinished(3000);
    key(QStringLiteral("ctrl+a"));
    key(QStringLiteral("ctrl+c"));
    settle(150);
    return clipboard();
}

// "-" from the probe means no message box is up.
QString XSession::messageBox()
{
    const QString answer = probe(QStringLiteral("message"));
    return answer == QLatin1String("-") ? QString() : answer;
}

// xdotool matches pattern as a regular expression against window titles and prints one window id
// per line. Windows that are not mapped are left out.
QStringList XSession::windowsNamed(const QString &pattern)
{
    const QString out = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                        QStringLiteral("--name"), pattern});
    return out.split(u'\n', Qt::SkipEmptyParts);
}

QString XSession::windowTitle(const QString &id)
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}).trimmed();
}

// The list is checked at least once, even for a zero wait. When several windows match, the last id
// found is returned. An empty string means none appeared in time.
QString XSession::waitWindow(const QString &pattern, int ms)
{
    QElapsedTimer t;
    t.start();
    do {
        const QStringList ids = windowsNamed(pattern);
        if (!ids.isEmpty()) {
            settle(300); // the box takes the focus once it is mapped
            return ids.last();
        }
        QThread::msleep(100);
    } while (t.elapsed() < ms);
    return QString();
}

// True as soon as no shown window matches. False if one still matches after ms.
bool XSession::waitNoWindow(const QString &pattern, int ms)
{
    QElapsedTimer t;
    t.start();
    do {
        if (windowsNamed(pattern).isEmpty())
            return true;
        QThread::msleep(100);
    } while (t.elapsed() < ms);
    return false;
}

// The comparison ignores case. An empty focus never matches a non-empty name.
bool XSession::waitFocus(const QString &name, int ms)
{
    QElapsedTimer t;
    t.start();
    do {
        if (focusName().compare(name, Qt::CaseInsensitive) == 0)
            return true;
        QThread::msleep(100);
    } while (t.elapsed() < ms);
    return false;
}

// A plain sleep. The program runs in its own process, so the tests only give it time to react.
void XSession::settle(int ms) { QThread::msleep(ms); }

// Uses ImageMagick's import to grab the whole root window. The result is false when import is not
// installed, fails or takes more than 20 s.
bool XSession::screenshot(const QString &path)
{
    int rc = -1;
    if (!QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty())
        run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path}, 20000, &rc);
    return rc == 0;
}
