#include "ui/app/ProgramMain.h"

#include "ui/common/ErrorShow.h"
#include "base/FontMap.h"
#include "base/RunPath.h"
#include "ui/app/HelpWindow.h"
#include "ui/app/ProgramStart.h"
#include "ui/app/QtChineseTexts.h"
#include "ui/app/SlipApplication.h"
#include "ui/app/UiProbe.h"
#include "ui/app/WindowRegistry.h"
#include "print/CurrentPrinter.h"
#include "ui/bills/SystemPrinter.h"
#include "templates/DataBuilder.h"
#include "db/DataFolderLock.h"
#include "templates/SystemPictures.h"
#include "templates/Up2NewVersion.h"
#include "base/Prompt.h"
#include "ui/common/WidgetPrompter.h"

#include "db/Database.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>

int programMain(int argc, char **argv, ProgramEnd end)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Veltra"));
    QCoreApplication::setApplicationName(QStringLiteral("Slipdeck"));

    // Fontconfig reads its configuration once, when the first font is looked
    // up: the aliases must be in place before the application object exists.
    const QString runPath = RunPath::getRunPath();
    FontMap::prepareFontconfig(runPath + QLatin1String(RunPath::kTempDir) + QStringLiteral("fonts/slipdeck-fonts.conf"));

    // 1. Initialise the application.
    SlipApplication app(argc, argv);
    FontMap::install();
    // The menu entry the desktop shows for our windows, and our own icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("slipdeck"));
    QApplication::setWindowIcon(SystemPictures::programIcon());
    installQtChineseTexts(app); // Qt's own dialogs and buttons in Chinese
    HelpManual::installHelpKey(app); // F1 in every window opens its chapter of the manual

    UiProbe::startFromEnvironment(&app); // only for a test driver that asks
    WidgetPrompter widgetPrompter;
    setPrompter(&widgetPrompter);
    CurrentPrinter::setPrinterSystem(&SystemPrinters::instance());

    // A data file of the original desktop engine left under the same name
    // cannot be opened: say so and what to do, rather than start on nothing.
    if (const QString db = runPath + QStringLiteral("Data/EPData.ini"); Up2NewVersion::isPreviousFormat(db)) {
        alert(Up2NewVersion::previousFormatMessage(db), QStringLiteral("错误"), false, PromptIcon::Error);
        return 1;
    }
    // The frame's creation already reads the configuration: the database must
    // be there first, whole. Without it the program says why and ends: an
    // empty frame would only hide the fault.
    // The in-use marker stays while the program runs; the return from
    // programMain (the clean exit) removes it.
    // An office's server that wants a password ~/.pgpass does not hold: the
    // clerk types it (kept in memory only, never written anywhere).
    if (const QString server = configuredServer(runPath); !server.isEmpty()) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            try {
                DbConnection probe(server);
                probe.open();
                break;
            } catch (const DbError &e) {
                // Other failures are told by the data check below.
                if (!e.message().contains(QLatin1String("password"), Qt::CaseInsensitive))
                    break;
                bool ok = false;
                const QString password = QInputDialog::getText(
                    nullptr, QStringLiteral("连接数据库服务器"),
                    QStringLiteral("请输入数据库服务器 %1 的口令（用户见 Config.ini 的 [Database] Server=）：")
                        .arg(serverHostOf(server)),
                    QLineEdit::Password, QString(), &ok);
                if (!ok)
                    return 1;
                setServerPassword(password);
            }
        }
    }
    std::shared_ptr<DataFolderLock::InUse> inUse;
    try {
        const DataBuilder::DataFilesReport report = DataBuilder::prepareDataFiles(runPath);
        inUse = report.inUse;
        // Every running program holds its data folder shared: a takeover, an
        // upgrade or the cache clearing of another program then waits for it
        // to end instead of changing the files under it. A takeover running
        // now keeps this start waiting, then says which program it is.
        if (inUse && inUse->result().outcome == DataFolderLock::Outcome::Held) {
            ErrorDisplay::show(inUse->result().message);
            return 1;
        }
        if (!report.damaged.isEmpty()) {
            ErrorDisplay::show(report.damaged);
            return 1;
        }
        for (const QString &notice : report.notices)
            alert(notice, QStringLiteral("提示"), false, PromptIcon::Information);
    } catch (...) {
        ErrorDisplay::show(QStringLiteral("无法建立数据库：") + ErrorDisplay::describe(std::current_exception()));
        return 1;
    }
    // A takeover of an older installation's data that was cut short.
    if (const QString cut = Up2NewVersion::interruptedTakeoverMessage(runPath); !cut.isEmpty())
        alert(cut, QStringLiteral("提示"), false, PromptIcon::Warning);
    // Bills saved in one data folder are not seen from the other: a switch
    // between the program folder and the per-user one is told once.
    const QString switched = RunPath::noteRunPathInUse(runPath, QFileInfo(RunPath::programFile()).absolutePath(),
                                                       RunPath::lastRunPathRecord());
    if (!switched.isEmpty())
        alert(switched, QStringLiteral("提示"), false, PromptIcon::Information);
    RunPath::ensureUserGuide(runPath);
    RunPath::ensureUserConfig(runPath);

    registerProgramWindows();
    std::unique_ptr<Tfm_Main> frame;
    try {
        frame = startProgram(runPath);
    } catch (...) {
        ErrorDisplay::showCurrent();
        return 1;
    }
    if (!frame)
        return 0;

    // 9. The message loop. A start-up benchmark ends it once the frame is
    // idle: the loop has handled everything the start queued.
    if (end == ProgramEnd::WhenIdle)
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    setPrompter(nullptr);
    return rc;
}
