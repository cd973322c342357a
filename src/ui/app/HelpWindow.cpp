/*
 * Shows the program's Markdown manual and ties F1 to it. HelpKey filters every key event of the
 * application and answers plain F1 with chapterFor, which walks up from the focused widget. It
 * looks at the active bill window first and then matches object names against kChapters.
 * showChapter finds the manual folder and keeps a single TfrmHelp alive through a static QPointer.
 * It gives that window the current modal widget as owner and opens the chapter in it. TfrmHelp
 * wraps a QTextBrowser with back, forward, home and search, including searches across chapter
 * files. On every page change it fits wide images to the page and updates the title.
 */
#include "ui/app/HelpWindow.h"

#include "base/RunPath.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace HelpManual {

namespace {

// Which chapter tells about which window, by the window's object name; the
// history windows of all kinds share the name's beginning.
struct ChapterOfWindow {
    const char *window;
    const char *chapter;
};
// Matched in table order by chapterForName; only an entry whose window name ends in '_' matches by
// prefix.
constexpr ChapterOfWindow kChapters[] = {
    {"fm_Main", kStartPage},
    {"frmHelp", kStartPage},
    {"fmLockPrinter", "01-first-start.md"},
    {"frmPrinterParam", "01-first-start.md"},
    {"frmPrintOffset", "01-first-start.md"},
    {"fmCheckZP", "02-bills.md"},
    {"fmCheckCDHP", "02-bills.md"},
    {"fmCheckJZD", "02-bills.md"},
    {"fmCheckDHD", "02-bills.md"},
    {"fmCheckJKD", "02-bills.md"},
    {"fmCheckJWH", "02-bills.md"},
    {"fmCheckDef", "02-bills.md"},
    {"fm_PrintPreview", "02-bills.md"},
    {"frmImageShow", "02-bills.md"},
    {"frmInputValue", "02-bills.md"},
    {"fmCheckKDD", "03-waybill.md"},
    {"frmMatchAddr", "03-waybill.md"},
    {"fmSearch_", "04-history.md"},
    {"frmExportExcel", "04-history.md"},
    {"frmGridConfig", "04-history.md"},
    {"fmCheckDesign", "05-templates.md"},
    {"fmTemplateDesigner", "05-templates.md"},
    {"frmCheckTypeMng", "05-templates.md"},
    {"frmBillImportExport", "06-packages.md"},
    {"fm_PersonManage", "07-address-book.md"},
    {"frm_PersonInfo", "07-address-book.md"},
    {"frmImport", "07-address-book.md"},
    {"frmImportColumnCfg", "07-address-book.md"},
    {"fm_DMConfig", "07-address-book.md"},
    {"frmCom", "07-address-book.md"},
    {"frmSsSet", "07-address-book.md"},
    {"frmMutiPrint", "08-batch.md"},
    {"frmPickReceivers", "08-batch.md"},
    {"frmMutiPrintCDHP", "08-batch.md"},
    {"frmImportMatchCDHP", "08-batch.md"},
    {"frmUserLogin", "10-login.md"},
    {"frmModifyPassword", "10-login.md"},
    {"frmUserManage", "10-login.md"},
};

// For example, "/opt/app" becomes "/opt/app/", and "/opt/app/" stays as it is.
QString withSlash(const QString &path) { return path.endsWith(u'/') ? path : path + u'/'; }

// The QPointer turns null once a closed help window has been deleted, so the next showChapter
// makes a new one.
QPointer<TfrmHelp> &theWindow()
{
    static QPointer<TfrmHelp> window;
    return window;
}

// F1 is taken before any shortcut of a window sees it (the frame's help item
// carries F1 too), and answered with the chapter of the window the key was
// pressed in.
class HelpKey : public QObject {
public:
    using QObject::QObject;
    // A ShortcutOverride that is accepted makes Qt deliver a key press instead of firing a
    // shortcut. That keeps the frame's F1 menu item from running. The chapter opens only on the
    // KeyPress that follows, and both events are consumed.
    bool eventFilter(QObject *target, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only plain F1 aimed at a widget counts; Shift+F1 and events for non-widget objects pass
        // through.
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || !target->isWidgetType())
            return false;
        event->accept();
        if (event->type() == QEvent::KeyPress)
            showChapter(chapterFor(static_cast<QWidget *>(target)));
        return true;
    }
};

} // namespace

// The first candidate that holds the start page wins. cleanPath folds the "../" away, so "/x/bin"
// can give "/x/share/…/manual/" with a trailing slash.
QString manualFolder(const QString &programDir)
{
    const QString dir = withSlash(programDir);
    for (const QString &candidate : {dir + QStringLiteral("manual/"), dir + QStringLiteral("../share/doc/slipdeck/manual/")})
        if (QFileInfo(candidate + QLatin1String(kStartPage)).isFile())
            return withSlash(QDir::cleanPath(candidate));
    return QString();
}

QString manualFolder() { return manualFolder(QFileInfo(RunPath::programFile()).absolutePath()); }

// A copy of the table in its order, as string pairs.
QList<std::pair<QString, QString>> windowChapters()
{
    QList<std::pair<QString, QString>> list;
    for (const ChapterOfWindow &c : kChapters)
        list.append({QLatin1String(c.window), QLatin1String(c.chapter)});
    return list;
}

// For example, "fmSearch_CDHP" matches the prefix entry "fmSearch_" and gives "04-history.md";
// "fmCheckZP2" matches nothing because "fmCheckZP" has no trailing '_'.
QString chapterForName(const QString &windowName)
{
    for (const ChapterOfWindow &c : kChapters) {
        const QLatin1String name(c.window);
        if (windowName == name || (name.endsWith(u'_') && windowName.startsWith(name)))
            return QLatin1String(c.chapter);
    }
    return QString();
}

// Each level is checked from the focused widget up to its top-level window; the first name in the
// table decides.
QString chapterFor(const QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        // A bill window inside the frame is what the clerk has in front even
        // when the focus sits on its frame or on the frame's own controls.
        const QMdiSubWindow *sub = qobject_cast<const QMdiSubWindow *>(w);
        // Only a top-level window that holds an MDI area asks for the active sub-window; its
        // content is tried before the window's own name.
        if (!sub && w->isWindow())
            if (const QMdiArea *area = w->findChild<QMdiArea *>())
                sub = area->activeSubWindow();
        if (sub && sub->widget()) {
            const QString chapter = chapterForName(sub->widget()->objectName());
            if (!chapter.isEmpty())
                return chapter;
        }
        const QString chapter = chapterForName(w->objectName());
        if (!chapter.isEmpty())
            return chapter;
    }
    return QLatin1String(kStartPage);
}

bool showChapter(const QString &chapter)
{
    const QString folder = manualFolder();
    if (folder.isEmpty())
        return false;
    // Under a modal window the help window belongs to it, or the modal
    // window would keep it from being read.
    QWidget *owner = QApplication::activeModalWidget();
    QPointer<TfrmHelp> &window = theWindow();
    // setParent hides a widget, which is why show, raise and activate follow in every case.
    if (window && window->parentWidget() != owner) {
        window->setParent(owner, Qt::Window);
    } else if (!window) {
        // With WA_DeleteOnClose, closing the window destroys it, and theWindow's pointer then goes
        // null.
        window = new TfrmHelp(folder, owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->openChapter(chapter.isEmpty() ? QLatin1String(kStartPage) : chapter);
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

void installHelpKey(QApplication &app) { app.installEventFilter(new HelpKey(&app)); }

} // namespace HelpManual

TfrmHelp::TfrmHelp(const QString &folder, QWidget *parent) : QWidget(parent, Qt::Window), m_folder(HelpManual::withSlash(folder))
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("使用说明"));

    auto *bar = new QHBoxLayout;
    // Every tool button gets its shortcut, and a tooltip that shows the caption with the key in
    // its native spelling.
    auto tool = [this, bar](const QString &name, const QString &text, const QKeySequence &key) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setShortcut(key);
        b->setToolTip(text + QStringLiteral("（") + key.toString(QKeySequence::NativeText) + QStringLiteral("）"));
        bar->addWidget(b);
        return b;
    };
    m_back = tool(QStringLiteral("btBack"), QStringLiteral("后退"), QKeySequence(Qt::ALT | Qt::Key_Left));
    m_forward = tool(QStringLiteral("btForward"), QStringLiteral("前进"), QKeySequence(Qt::ALT | Qt::Key_Right));
    QToolButton *home = tool(QStringLiteral("btHome"), QStringLiteral("目录"), QKeySequence(Qt::ALT | Qt::Key_Home));
    bar->addSpacing(16);
    auto *label = new QLabel(QStringLiteral("查找(&F)："), this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("edSearch"));
    m_search->setPlaceholderText(QStringLiteral("输入文字后按回车，再按回车找下一处"));
    m_search->setClearButtonEnabled(true);
    label->setBuddy(m_search);
    bar->addWidget(label);
    bar->addWidget(m_search, 1);
    m_found = new QLabel(this);
    m_found->setObjectName(QStringLiteral("lbFound"));
    bar->addWidget(m_found);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("tbManual"));
    m_browser->setOpenExternalLinks(true);
    m_browser->setSearchPaths({m_folder});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(bar);
    layout->addWidget(m_browser, 1);

    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(home, &QToolButton::clicked, this, [this] { openChapter(QLatin1String(HelpManual::kStartPage)); });
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &TfrmHelp::pageChanged);
    // Empty or blank input is ignored; otherwise the label shows the not-found note, or is cleared
    // on a hit.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        const QString text = m_search->text().trimmed();
        if (text.isEmpty())
            return;
        m_found->setText(findText(text) ? QString() : QStringLiteral("找不到“%1”").arg(text));
    });
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    // Escape closes the window; when showChapter made it, that also deletes it.
    auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    // Fits a 1024×768 screen with room for the window it explains.
    resize(900, 680);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The window keeps 40 px free below and sits 20 px above the centre, never above the top.
        // On a 1024×728 work area at 0,0 it stays 900×680 and moves to (62,4).
        resize(qMin(900, area.width()), qMin(680, area.height() - 40));
        move(area.x() + (area.width() - width()) / 2, area.y() + qMax(0, (area.height() - height()) / 2 - 20));
    }
}

// The file name is taken relative to the manual folder. Opening the chapter already shown only
// moves to its top instead of loading it again.
void TfrmHelp::openChapter(const QString &chapter)
{
    const QUrl url = QUrl::fromLocalFile(m_folder + chapter);
    if (m_browser->source() == url) {
        m_browser->moveCursor(QTextCursor::Start);
        return;
    }
    m_browser->setSource(url, QTextDocument::MarkdownResource);
}

// Only the file name is kept, so it can be compared with the folder's entry list in findText.
QString TfrmHelp::currentChapter() const { return QFileInfo(m_browser->source().toLocalFile()).fileName(); }

// The search starts after the cursor in the current page and then scans the chapter files in name
// order. A file's raw text is tested without regard to case before the file is opened, and the
// browser's own find then has the final say.
bool TfrmHelp::findText(const QString &text)
{
    if (m_browser->find(text))
        return true;
    // The chapters' file names keep them in reading order.
    const QStringList chapters = QDir(m_folder).entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
    const qsizetype here = chapters.indexOf(currentChapter());
    for (qsizetype step = 1; step <= chapters.size(); ++step) {
        // The current chapter's index is the base, so it comes last. With chapters a, b, c and c
        // shown, the order is a, b, c. When the page is not in the list, the base is 0. An empty
        // list skips the loop, so there is no modulo by zero.
        const QString chapter = chapters.at((qMax<qsizetype>(here, 0) + step) % chapters.size());
        QFile file(m_folder + chapter);
        if (!file.open(QIODevice::ReadOnly) || !QString::fromUtf8(file.readAll()).contains(text, Qt::CaseInsensitive))
            continue;
        openChapter(chapter);
        m_browser->moveCursor(QTextCursor::Start);
        if (m_browser->find(text))
            return true;
    }
    return false;
}

// Runs on every source change, including back and forward, so the image fit, the title and the
// search note always follow the page.
void TfrmHelp::pageChanged(const QUrl &page)
{
    fitImages(page);
    // The title uses the page's first block, which for these chapters is its heading.
    const QString heading = m_browser->document()->firstBlock().text().trimmed();
    setWindowTitle(heading.isEmpty() ? QStringLiteral("使用说明") : QStringLiteral("使用说明 - ") + heading);
    m_found->clear();
}

// Screenshots are as large as the screen they were taken on: wider ones are
// shown scaled down to the page's width. (While sourceChanged is emitted,
// source() still names the page before.)
void TfrmHelp::fitImages(const QUrl &page)
{
    // Each image's natural size is read from its file, and only images wider than the page get a
    // width and height.
    QTextDocument *doc = m_browser->document();
    // Before the window is first shown its layout has not sized the page yet.
    const int pageWidth = m_browser->isVisible() ? m_browser->viewport()->width() : width() - 40;
    // For example, a viewport 868 px wide gives a maximum of 836; a 1366×768 screenshot is shown
    // at 836 by about 470. The maximum never drops below 240.
    const int maxWidth = qMax(240, pageWidth - 32);
    struct Fit {
        int position, length;
        QTextImageFormat format;
    };
    // The changes are collected first and applied afterwards, so the fragments being walked are
    // not changed during the walk.
    QList<Fit> fits;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            // The image name is resolved against the new page passed in, not source(), which at
            // this point still names the previous page.
            const QUrl url = page.resolved(QUrl(image.name()));
            const QSize size = QImageReader(url.toLocalFile()).size();
            if (!size.isValid() || size.width() <= maxWidth)
                continue;
            image.setWidth(maxWidth);
            image.setHeight(double(size.height()) * maxWidth / size.width());
            fits.append({fragment.position(), fragment.length(), image});
        }
    }
    for (const Fit &fit : fits) {
        QTextCursor cursor(doc);
        cursor.setPosition(fit.position);
        cursor.setPosition(fit.position + fit.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(fit.format);
    }
}
