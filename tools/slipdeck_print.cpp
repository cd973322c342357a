// slipdeck-print: prints bills and templates from scripts, through the same
// print engine as the program, without opening a window.

#include "base/FontMap.h"
#include "base/RunPath.h"
#include "ui/bills/SystemPrinter.h"
#include "cli/PrintCommand.h"
#include "db/Database.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

int main(int argc, char **argv)
{
    // Nothing is shown: no display is needed (scripts run without one).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    // The run path is needed before the application object: the font aliases
    // must be in place when fontconfig first reads its configuration.
    QString runPath = RunPath::getRunPath();
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--run-path") && i + 1 < args.size())
            runPath = args.at(i + 1);
        else if (args.at(i).startsWith(QLatin1String("--run-path=")))
            runPath = args.at(i).mid(11);
    }
    if (!runPath.endsWith(u'/'))
        runPath += u'/';
    // Only a real program folder gets the font file: a mistyped --run-path is
    // refused by the command, with nothing created on the way.
    if (QFileInfo(runPath + QLatin1String(RunPath::kDataDir) + QStringLiteral("EPData.ini")).isFile()
        || !configuredServer(runPath).isEmpty())
        FontMap::prepareFontconfig(runPath + QLatin1String(RunPath::kTempDir)
                                   + QStringLiteral("fonts/slipdeck-fonts.conf"));

    QApplication app(argc, argv);
    FontMap::install();

    QTextStream out(stdout);
    QTextStream err(stderr);
    return PrintCommand::run(args, RunPath::getRunPath(), &SystemPrinters::instance(), out, err);
}
