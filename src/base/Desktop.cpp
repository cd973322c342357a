#include "base/Desktop.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace Desktop {

namespace {

bool realLaunch(const QString &program, const QStringList &args)
{
    return QProcess::startDetached(program, args);
}

bool realOpen(const QUrl &url) { return QDesktopServices::openUrl(url); }

Launcher &launcher()
{
    static Launcher l = realLaunch;
    return l;
}

Opener &opener()
{
    static Opener o = realOpen;
    return o;
}

struct Command {
    QString program;
    QStringList args;
};

// First of the candidates whose program is installed; empty program if none.
Command firstInstalled(const QList<Command> &candidates)
{
    for (const Command &c : candidates) {
        const QString found = QStandardPaths::findExecutable(c.program);
        if (!found.isEmpty())
            return {found, c.args};
    }
    return {};
}

Command lockCommand()
{
    return firstInstalled({
        {QStringLiteral("xdg-screensaver"), {QStringLiteral("lock")}},
        {QStringLiteral("loginctl"), {QStringLiteral("lock-session")}},
        {QStringLiteral("dm-tool"), {QStringLiteral("lock")}},
        {QStringLiteral("gnome-screensaver-command"), {QStringLiteral("--lock")}},
        {QStringLiteral("xscreensaver-command"), {QStringLiteral("-lock")}},
    });
}

} // namespace

Launcher setLauncher(Launcher l)
{
    Launcher prev = launcher();
    launcher() = l ? std::move(l) : Launcher(realLaunch);
    return prev;
}

Opener setOpener(Opener o)
{
    Opener prev = opener();
    opener() = o ? std::move(o) : Opener(realOpen);
    return prev;
}

bool BrowseURL(const QString &address)
{
    const QString a = address.trimmed();
    if (a.isEmpty())
        return false;
    const QUrl url = a.contains(QStringLiteral("://")) ? QUrl(a) : QUrl::fromLocalFile(QFileInfo(a).absoluteFilePath());
    try {
        return opener()(url);
    } catch (...) {
        return false;
    }
}

bool startCalculator(const QString &commandLine)
{
    Command cmd;
    if (!commandLine.trimmed().isEmpty()) {
        const QStringList parts = QProcess::splitCommand(commandLine);
        if (parts.isEmpty())
            return false;
        cmd = {parts.first(), parts.mid(1)};
    } else {
        cmd = firstInstalled({
            {QStringLiteral("gnome-calculator"), {}},
            {QStringLiteral("kcalc"), {}},
            {QStringLiteral("mate-calc"), {}},
            {QStringLiteral("galculator"), {}},
            {QStringLiteral("qalculate-gtk"), {}},
            {QStringLiteral("xcalc"), {}},
        });
    }
    return !cmd.program.isEmpty() && launcher()(cmd.program, cmd.args);
}

bool canLockScreen() { return !lockCommand().program.isEmpty(); }

bool lockScreen()
{
    const Command cmd = lockCommand();
    return !cmd.program.isEmpty() && launcher()(cmd.program, cmd.args);
}

bool restartProgram(const QString &programFile)
{
    return !programFile.isEmpty() && launcher()(programFile, {});
}

} // namespace Desktop
