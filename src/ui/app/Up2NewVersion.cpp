/*
 * Builds the upgrade dialog and drives its three steps: choose the older program file, check the
 * installation, then upgrade. The upgrade can first take over another installation's data through
 * Up2NewVersion::takeOver. It then runs an Upgrader on the database and the blank package, and
 * advance() feeds its progress into the bar and label. Hooks from the caller close the bill forms
 * before files are replaced and supply the recorded run path. The undo button is enabled only
 * while a takeover backup exists.
 */
#include "ui/app/Up2NewVersion.h"

#include "db/Database.h"
#include "base/Prompt.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kCaption = QStringLiteral("Veltra软件升级包");
const QString kChoose = QStringLiteral("请选择..");

// Returns the shared canonical path when both arguments name the same existing entry, and an empty
// string otherwise. A path that does not exist canonicalises to empty, so it never counts as the
// same folder.
QString sameFolder(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return ca.isEmpty() || ca != QFileInfo(b).canonicalFilePath() ? QString() : ca;
}
} // namespace

TfrmUp2NewVersion::TfrmUp2NewVersion(QWidget *parent, DbConnection &db, const QString &runPath,
                                     const QString &programFile, Hooks hooks)
    : QDialog(parent), m_db(db), m_runPath(runPath), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("frmUp2NewVersion"));
    setWindowTitle(kCaption);
    // The dialog frees itself on close, so callers create it with new and never delete it.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("升级到V") + Up2NewVersion::currentVersion(), this);
    title->setObjectName(QStringLiteral("lbTitle"));
    QFont f = title->font();
    f.setPixelSize(18);
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("1、第一步，老版本的软件路径："), this), 0, 0, 1, 2);
    edtOldFile = new QLineEdit(this);
    edtOldFile->setObjectName(QStringLiteral("edtOldFile"));
    // The path box is disabled for the clerk; it changes only through 浏览, the check step or
    // setProgramFile.
    edtOldFile->setEnabled(false);
    btBrowse = new QPushButton(QStringLiteral("浏览"), this);
    btBrowse->setObjectName(QStringLiteral("btBrowse"));
    grid->addWidget(edtOldFile, 1, 0);
    grid->addWidget(btBrowse, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("2、第二步，升级环境检测："), this), 2, 0);
    btCheck = new QPushButton(QStringLiteral("  升级环境检测"), this);
    btCheck->setObjectName(QStringLiteral("btCheck"));
    grid->addWidget(btCheck, 2, 1);
    layout->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    btUpgrade = new QPushButton(QStringLiteral("3、开始升级"), this);
    btUpgrade->setObjectName(QStringLiteral("btUpgrade"));
    // Upgrading stays disabled until the check step has run and passed.
    btUpgrade->setEnabled(false);
    btClose = new QPushButton(QStringLiteral("4、关   闭"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btUndo = new QPushButton(QStringLiteral("撤销接管"), this);
    btUndo->setObjectName(QStringLiteral("btUndo"));
    btUndo->setToolTip(QStringLiteral("把数据文件和图片恢复到上次接管老版本数据之前的样子"));
    buttons->addWidget(btUpgrade);
    buttons->addWidget(btClose);
    buttons->addStretch(1);
    buttons->addWidget(btUndo);
    layout->addLayout(buttons);

    lbProgress = new QLabel(QStringLiteral("进度:"), this);
    lbProgress->setObjectName(QStringLiteral("lbProgress"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar counts steps up to Up2NewVersion::kProgressMax; advance() adds to the value and
    // never goes past the maximum.
    m_progress->setRange(0, Up2NewVersion::kProgressMax);
    m_progress->setValue(0);
    layout->addWidget(lbProgress);
    layout->addWidget(m_progress);

    layout->addWidget(new QLabel(QStringLiteral("升级功能说明:"), this));
    memoInfo = new QPlainTextEdit(this);
    memoInfo->setObjectName(QStringLiteral("memoInfo"));
    memoInfo->setReadOnly(true);
    memoInfo->setPlainText(QStringLiteral(
        "1、补齐数据库中新版本需要的字段（快递单费用、体积、自定义项目，模板纸张大小、常用模板等）；\n"
        "2、升级空白模板包（Data\\Template.a01）的结构；\n"
        "3、快递单增加费用、勾选、自定义等打印项目，统一项目编码；\n"
        "4、标记常用快递模板；\n"
        "5、选择老版本软件的主程序文件后，可把老版本的数据文件和模板图片接管到本软件"
        "（接管前自动备份，可用【撤销接管】恢复）。\n"
        "注意：早期Access格式的数据文件不能升级，请按提示处理。"));
    layout->addWidget(memoInfo, 1);

    connect(btBrowse, &QPushButton::clicked, this, &TfrmUp2NewVersion::btBrowseClick);
    connect(btCheck, &QPushButton::clicked, this, &TfrmUp2NewVersion::btCheckClick);
    connect(btUpgrade, &QPushButton::clicked, this, &TfrmUp2NewVersion::btUpgradeClick);
    connect(btUndo, &QPushButton::clicked, this, &TfrmUp2NewVersion::btUndoClick);
    connect(btClose, &QPushButton::clicked, this, &QDialog::close);

    // While shown, the window takes the focus back every 2 seconds.
    m_focusTimer = new QTimer(this);
    m_focusTimer->setInterval(2000);
    connect(m_focusTimer, &QTimer::timeout, this, [this] {
        // The window takes focus only when it is itself the front modal widget, so a message box
        // it opened is not pushed behind it.
        if (isVisible() && QApplication::activeModalWidget() == this)
            activateWindow();
    });
    m_focusTimer->start();

    // The undo button's state comes from the backups on disk before the window is first shown.
    setProgramFile(programFile);
    refreshUndo();
    resize(520, 460);
}

void TfrmUp2NewVersion::setProgramFile(const QString &file) { edtOldFile->setText(file); }

QString TfrmUp2NewVersion::programFile() const { return edtOldFile->text(); }

QString TfrmUp2NewVersion::progressText() const { return lbProgress->text(); }

void TfrmUp2NewVersion::refreshUndo() { btUndo->setEnabled(!Up2NewVersion::latestBackup(m_runPath).isEmpty()); }

void TfrmUp2NewVersion::advance(int n, const QString &text)
{
    // The value is clamped at the maximum. For example, with a maximum of 100 and a value of 98,
    // advance(5, ...) gives 100.
    m_progress->setValue(qMin(m_progress->maximum(), m_progress->value() + n));
    // An empty text keeps the previous step's description, so the label keeps reading like
    // "进度:3/100 >> 接管老版本数据..." until a new text arrives.
    if (!text.isEmpty())
        m_stepText = text;
    QString label = QStringLiteral("进度:%1/%2").arg(m_progress->value()).arg(m_progress->maximum());
    if (!m_stepText.isEmpty())
        label += QStringLiteral(" >> ") + m_stepText;
    lbProgress->setText(label);
    // This lets the bar and label repaint during a long upgrade. User input is excluded, so clicks
    // and keys cannot re-enter the buttons mid-run.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmUp2NewVersion::btBrowseClick()
{
    // The chooser opens in the folder of the current entry. A cancelled choice returns empty and
    // leaves the box unchanged.
    const QString file = prompter().chooseOpenFile(QStringLiteral("选择老版本软件的主程序文件"),
                                                   QFileInfo(programFile()).absolutePath(),
                                                   QStringLiteral("主程序 (*)"));
    if (!file.isEmpty())
        setProgramFile(file);
}

void TfrmUp2NewVersion::btCheckClick()
{
    // The button is enabled first and disabled again only when the check fails, so a passing check
    // unlocks 3、开始升级.
    btUpgrade->setEnabled(true);
    // With no file chosen and a recorded run path that is an existing folder, the box turns red
    // and shows "请选择..". The check below then runs on that text.
    if (programFile().trimmed().isEmpty() || programFile() == kChoose) {
        const QString recorded = m_hooks.recordedRunPath ? m_hooks.recordedRunPath() : QString();
        if (!recorded.isEmpty() && QFileInfo(recorded).isDir()) {
            edtOldFile->setStyleSheet(QStringLiteral("QLineEdit { background: #ff8080; }"));
            setProgramFile(kChoose);
        }
    }
    // The check's ok flag selects both the message icon and whether the upgrade button stays
    // enabled.
    const Up2NewVersion::FolderCheck check = Up2NewVersion::checkInstallation(programFile());
    alert(check.message, QStringLiteral("提示"), false, check.ok ? PromptIcon::Information : PromptIcon::Warning);
    if (!check.ok)
        btUpgrade->setEnabled(false);
}

void TfrmUp2NewVersion::btUpgradeClick()
{
    btUpgrade->setEnabled(false);
    // The scope guard re-enables the button on every exit, including each early return below and
    // an exception.
    const auto reenable = qScopeGuard([this] { btUpgrade->setEnabled(true); });
    m_progress->setValue(0);
    m_stepText.clear();
    // Progress, step text and report are reset, so a second run starts from zero.
    m_report = {};

    // Another installation's folder: take its data over first.
    QString takeoverNote;
    const Up2NewVersion::FolderCheck check = Up2NewVersion::checkInstallation(programFile());
    // A passing check on a folder other than this program's run path means another installation,
    // whose data is taken over before upgrading. The same folder goes straight to the upgrade.
    if (check.ok && sameFolder(check.folder, m_runPath).isEmpty()) {
        if (!alert(QStringLiteral("将把“") + QDir::toNativeSeparators(check.folder)
                       + QStringLiteral("”中的数据文件和模板图片接管到本软件，本软件现有的数据会先备份，"
                                        "之后可用【撤销接管】恢复。确定接管吗？"),
                   QStringLiteral("接管老版本数据"), true, PromptIcon::Question))
            return;
        // The hook runs only after the clerk confirms, so declining leaves the open forms
        // untouched.
        if (m_hooks.beforeTakeover)
            m_hooks.beforeTakeover();
        advance(1, QStringLiteral("接管老版本数据..."));
        const Up2NewVersion::TakeoverResult t = Up2NewVersion::takeOver(check.folder, m_runPath, m_db);
        // The undo button is refreshed whether or not the takeover succeeded, so it matches
        // whatever backups now exist.
        refreshUndo();
        if (!t.ok) {
            alert(QStringLiteral("接管老版本数据失败，本软件的数据未改变:") + t.message, QStringLiteral("错误"), false,
                  PromptIcon::Error);
            return;
        }
        // The note is prefixed to every later message, so the clerk learns of the takeover even if
        // the upgrade then fails or finds nothing to do.
        takeoverNote = QStringLiteral("已接管老版本的数据文件和%1张图片，原数据备份在：").arg(t.pictures)
                       + QDir::toNativeSeparators(t.backupFolder) + u'\n';
    }

    // The package path is formed by appending directly to the run path, which must therefore end
    // with a separator.
    Up2NewVersion::Upgrader upgrader(m_db, m_runPath + QStringLiteral("Data/Template.a01"));
    upgrader.setProgress([this](int n, const QString &text) { advance(n, text); });
    // The report is kept in m_report, which lastReport() exposes after the click.
    m_report = upgrader.run();
    if (m_report.alreadyCurrent) {
        alert(takeoverNote + QStringLiteral("当前软件已经是V") + Up2NewVersion::currentVersion()
                  + QStringLiteral("，无需再升级！"),
              QStringLiteral("提示"));
        return;
    }
    // Individual failures are shown one by one, even when the run as a whole reports success.
    for (const QString &failure : std::as_const(m_report.failures))
        alert(failure, QStringLiteral("错误"), false, PromptIcon::Error);
    if (!m_report.ok) {
        alert(takeoverNote + QStringLiteral("升级失败，意外错误:") + m_report.error, QStringLiteral("错误"), false,
              PromptIcon::Error);
        return;
    }
    // On success the bar is set to full, however many steps advance() received.
    m_progress->setValue(m_progress->maximum());
    lbProgress->setText(lbProgress->text() + QStringLiteral("    升级完成！"));
    // A restart is asked for only after a takeover, when the data under the program has been
    // replaced.
    alert(takeoverNote + QStringLiteral("恭喜，升级成功啦！") + (takeoverNote.isEmpty() ? QString() : QStringLiteral("请重启软件~")),
          QStringLiteral("提示"));
    // With WA_DeleteOnClose, close() defers the deletion, so the scope guard can still reach
    // btUpgrade as this method returns.
    close();
}

void TfrmUp2NewVersion::btUndoClick()
{
    // The latest backup is looked up again at click time rather than taken from the button's
    // state.
    const QString backup = Up2NewVersion::latestBackup(m_runPath);
    if (backup.isEmpty())
        return;
    if (!alert(QStringLiteral("将把数据文件和图片恢复到接管老版本数据之前的样子（备份：")
                   + QDir::toNativeSeparators(backup) + QStringLiteral("），之后新录入的数据会丢失。确定撤销吗？"),
               QStringLiteral("撤销接管"), true, PromptIcon::Question))
        return;
    // As with a takeover, the bill forms are closed before the restored files replace the data.
    if (m_hooks.beforeTakeover)
        m_hooks.beforeTakeover();
    QString error;
    if (Up2NewVersion::undoTakeover(backup, m_runPath, m_db, &error))
        alert(QStringLiteral("已恢复接管前的数据，请重启软件~"), QStringLiteral("提示"));
    else
        alert(error, QStringLiteral("错误"), false, PromptIcon::Error);
    // The button is refreshed after either outcome, so it follows whether any backup remains.
    refreshUndo();
}
