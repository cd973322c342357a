#pragma once

// The few desktop services the shell uses: opening a file, folder or web
// address with the desktop's own opener, starting the calculator, locking the
// screen and restarting the program. Programs are always started with an
// argument list, never through a shell.

#include <QString>
#include <QStringList>
#include <functional>

class QUrl;

namespace Desktop {

// Starts a program detached; true when it started.
using Launcher = std::function<bool(const QString &program, const QStringList &args)>;
// Opens a URL with the desktop's opener; true on success.
using Opener = std::function<bool(const QUrl &url)>;

// Replace the real launcher/opener (unattended runs and tests); an empty
// function restores the real one. Return the previous one.
Launcher setLauncher(Launcher launcher);
Opener setOpener(Opener opener);

// BrowseURL: a web address ("http...") or a local file or folder path. Errors
// are ignored; answers whether the desktop took it.
bool BrowseURL(const QString &address);

// The calculator: commandLine is program plus arguments (quoted like a shell
// would, but run without one); empty means the first calculator installed of
// a list of common desktop calculators. False when none could be started.
bool startCalculator(const QString &commandLine = QString());

// The desktop's lock-screen command, when one is installed.
bool canLockScreen();
bool lockScreen();

// Starts the program file again (same working folder); the caller then quits.
bool restartProgram(const QString &programFile);

} // namespace Desktop
