// The bill window: construction, controls by name, toolbar and window place, key and mouse events.

#include "ui/bills/CheckForm.h"

#include "ui/bills/CheckFormParts.h"

#include "app/AppServices.h"
#include "ui/common/ErrorShow.h"
#include "base/IniFile.h"
#include "ui/app/FormConfig.h"
#include "ui/bills/BillFormHost.h"
#include "ui/app/WindowRegistry.h"
#include "print/CurrentPrinter.h"
#include "bills/PrintRun.h"
#include "ui/bills/BillBinder.h"
#include "ui/bills/BillMnemonics.h"
#include "templates/TemplateRepository.h"
#include "db/Database.h"
#include "refdata/DAOPerson.h"
#include "refdata/DMServices.h"
#include "ui/refdata/PersonInfo.h"
#include "ui/refdata/PersonManage.h"
#include "templates/CheckTypeCatalog.h"
#include "base/Functions.h"
#include "base/Prompt.h"
#include "ui/common/WidgetPrompter.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QDateTime>
#include <QToolButton>
#include <QVBoxLayout>

using namespace CheckFormParts;

// ================================================================ BillPickFrame

BillPickFrame::BillPickFrame(const QString &name, Qt::PenStyle style, const QString &hint, QWidget *parent)
    : QWidget(parent), m_style(style)
{
    setObjectName(name);
    setToolTip(hint);
    // Mouse tracking makes mouseMoveEvent run while no button is held, so the red fill follows the
    // pointer as it passes over the frame.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    // The frame draws only its outline and the hover fill, so the bill picture underneath stays
    // visible through it.
    setAttribute(Qt::WA_TranslucentBackground);
}

void BillPickFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The hover fill is a half-transparent red (alpha 90 of 255), so the printed field under the
    // frame can still be read.
    if (m_hot)
        p.fillRect(rect(), QColor(255, 0, 0, 90));
    QPen pen(Qt::red);
    pen.setStyle(m_style);
    p.setPen(pen);
    // Shrinking the rectangle by one pixel at the right and bottom keeps the one-pixel pen inside
    // the widget; without it those two edges would be clipped.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void BillPickFrame::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // The frame is hot unless the pointer is within 5 pixels of an edge on both axes. In a 100×40
    // frame, (2, 20) is hot because y lies between 5 and 35, while (2, 2) and (97, 38) are not, so
    // only the four corner squares stay cold.
    const bool hot = (at.x() > 5 && at.x() < width() - 5) || (at.y() > 5 && at.y() < height() - 5);
    // Repainting only when the state flips avoids a repaint on every pixel of movement.
    if (hot != m_hot) {
        m_hot = hot;
        update();
    }
}

void BillPickFrame::mousePressEvent(QMouseEvent *event)
{
    // Only the left button emits clicked; wireControls connects that signal to pickDrawer or
    // pickPayee, depending on the frame's name.
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

void BillPickFrame::leaveEvent(QEvent *)
{
    // Leaving the frame always clears the fill, because no move event arrives once the pointer is
    // outside.
    m_hot = false;
    update();
}

// ================================================================ construction

TfmCheckForm::TfmCheckForm(AppServices &services, const BillKind &kind, BillFormHooks hooks, QWidget *parent)
    : QWidget(parent), m_services(services), m_kind(kind), m_hooks(std::move(hooks))
{
    // The object name is the kind's window name; showEvent and saveFormPosition use it in upper
    // case as the ini section for the window's place.
    setObjectName(kind.windowName);
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_doc = std::make_unique<BillDocument>(kind);
    // A change to the template on screen (design, offsets, remembered
    // options, another window) reloads it once the change is done.
    connect(&TemplateChanges::instance(), &TemplateChanges::changed, this, [this](int id) {
        // A change counts only when the id is positive, is this window's template and is the one
        // loaded now, and no reload is queued yet; a burst of change signals thus leads to one
        // reload.
        if (id > 0 && id == m_formTemplateId && m_loadedTemplateId == id && !m_reloadPending) {
            m_reloadPending = true;
            // A zero timer defers the reload until control returns to the event loop, after the
            // code that sent the change has finished.
            QTimer::singleShot(0, this, [this] {
                m_reloadPending = false;
                // The condition is checked again because another template may have been loaded
                // between the signal and the timer.
                if (m_loadedTemplateId != m_formTemplateId)
                    return;
                // A template change is no edit of the bill.
                const BillSaveState state = m_state;
                reloadTemplate();
                m_state = state;
            });
        }
    });
    // The print engine gets the database and the configuration of this window's services.
    m_engine = std::make_unique<PrintEngine>(services.db(), &services.config());
    // A value too long for its print box is flagged as it is typed: the
    // print keeps it inside the box and would leave the rest off.
    connect(m_doc.get(), &BillDocument::valueChanged, this, [this] { scheduleFitCheck(); });
    // The store is tied to this bill kind; openForm takes the list of unused pre-entered numbers
    // from it.
    m_store = std::make_unique<BillStore>(services.db(), kind);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, BillColors::Window);
    setPalette(pal);
    // Every child inherits this 12-pixel SimSun (宋体) font unless it sets its own, as the toolbar
    // does in buildFrame.
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);
}

TfmCheckForm::~TfmCheckForm() = default;

void TfmCheckForm::checkFit()
{
    // Clearing the flag first means a queued check from scheduleFitCheck finds nothing to do when
    // fitWarnings has already run the check.
    m_fitPending = false;
    // The whole page as the print lays it out: where a line starts hangs on
    // the item before it, so one value can decide whether the next fits.
    QMap<QString, QString> now; // by upper-case item
    // With no template loaded, now stays empty, and the loops below clear every warning still
    // shown.
    if (m_loadedTemplateId > 0) {
        try {
            // The print checker is created on first use and then kept for later checks.
            if (!m_printCheck)
                m_printCheck = std::make_unique<PrintCheck>(m_services.db());
            // Only messages that name an unfit item are kept, keyed by the upper-cased item so
            // that they match document items whatever the case.
            for (const PrintMessage &m : m_printCheck->problems(*m_doc, m_loadedTemplateId))
                if (!m.unfitItem.isEmpty())
                    now.insert(m.unfitItem.toUpper(), m.text);
        } catch (const DbError &) {
            // On a database error the old warnings stay as they are; the flag is already clear, so
            // only a later value change schedules a new check.
            return; // the print reports a database that cannot be read
        }
    }
    // When the set of unfit items and their texts is unchanged, no widget is touched.
    if (now == m_fitWarnings)
        return;
    // Maps an upper-case key back to the document's own item name by comparing case-insensitively,
    // then looks up that item's control.
    auto controlOf = [this](const QString &key) -> QWidget * {
        for (const QString &item : m_doc->items())
            if (item.toUpper() == key)
                return control(item);
        return nullptr;
    };
    // Items that no longer overflow get back the tooltip and style sheet that were saved in the
    // fitHint and fitStyle properties when they were first flagged.
    for (auto it = m_fitWarnings.cbegin(); it != m_fitWarnings.cend(); ++it) {
        if (now.contains(it.key()))
            continue;
        if (QWidget *w = controlOf(it.key())) {
            w->setToolTip(w->property("fitHint").toString());
            w->setStyleSheet(w->property("fitStyle").toString());
        }
    }
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        QWidget *w = controlOf(it.key());
        if (!w)
            continue;
        // The original tooltip and style are saved only on the first warning for an item; saving
        // them again would store the red frame as the original.
        if (!m_fitWarnings.contains(it.key())) {
            w->setProperty("fitHint", w->toolTip());
            w->setProperty("fitStyle", w->styleSheet());
            // A red frame on the box, whatever its kind.
            w->setStyleSheet(w->styleSheet() + QStringLiteral("\n%1 { border: 1px solid #d00000; }")
                                                   .arg(QString::fromLatin1(w->metaObject()->className())));
        }
        // The tooltip is set on every pass because the message for an item can change while it
        // still does not fit.
        w->setToolTip(it.value());
    }
    // The new map becomes the baseline that the next check compares against.
    m_fitWarnings = now;
    showFitWarnings();
}

void TfmCheckForm::scheduleFitCheck()
{
    // Values set one after another (a bill opened, a template applied) are
    // measured once, when the window is next idle or asked.
    if (m_fitPending)
        return;
    // The flag lets only one queued check exist at a time; more value changes before it runs add
    // nothing.
    m_fitPending = true;
    // A queued call runs after the current event has been handled, so a whole series of setValue
    // calls is measured once.
    QMetaObject::invokeMethod(this, [this] {
        if (m_fitPending)
            checkFit();
    }, Qt::QueuedConnection);
}

QStringList TfmCheckForm::fitWarnings()
{
    // A pending check runs right away, so callers never get warnings that are out of date.
    if (m_fitPending)
        checkFit();
    // Values come in the QMap's key order, which is the upper-case item name, not the order of the
    // page.
    return m_fitWarnings.values();
}

void TfmCheckForm::showFitWarnings()
{
    // Before buildFrame has made the picture, there is nowhere to show the label.
    if (!m_picture)
        return;
    // The label is created once, as a child of the picture, and reused for every later check.
    if (!m_fitWarning) {
        m_fitWarning = new QLabel(m_picture);
        m_fitWarning->setObjectName(QStringLiteral("lblFitWarning"));
        m_fitWarning->setStyleSheet(QStringLiteral("QLabel { color: #d00000; background: #fff4c0; padding: 1px 4px; }"));
        // The label lets mouse events pass through, so a click on it reaches the bill underneath.
        m_fitWarning->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const QStringList warnings = m_fitWarnings.values();
    // All messages go into one line, joined with a full-width semicolon; with none, the label is
    // hidden.
    m_fitWarning->setText(warnings.join(QStringLiteral("；")));
    m_fitWarning->setVisible(!warnings.isEmpty());
    m_fitWarning->adjustSize();
    m_fitWarning->move(2, 2);
    // Raising the label keeps it above edits that were created after it.
    m_fitWarning->raise();
}

// Down to a readable 7 pixels; the text shows from its start.
void CheckFormParts::fitShownText(QLineEdit *e)
{
    // The starting size is stored on the first call, so each later fit starts from the original
    // size and not from one an earlier, longer text shrank. Example: base 12 px, the text is too
    // wide at 12 and 11 and fits at 10, so 10 is used; a later shorter text goes back to 12.
    int base = e->property("fitBasePx").toInt();
    if (base <= 0) {
        base = QFontInfo(e->font()).pixelSize();
        e->setProperty("fitBasePx", base);
    }
    QFont f = e->font();
    f.setPixelSize(base);
    const int room = e->width() - 4; // the edit's own text margins
    // The loop stops at 7 pixels even if the text is still too wide, so a very long text is cut
    // off rather than shrunk beyond reading.
    while (f.pixelSize() > 7 && QFontMetrics(f).horizontalAdvance(e->text()) > room)
        f.setPixelSize(f.pixelSize() - 1);
    // The font is set only when it differs, which avoids a relayout on each text change that needs
    // no new size.
    if (f != e->font())
        e->setFont(f);
    // With the cursor at 0 the edit scrolls to show the beginning of any text that is still too
    // wide.
    e->setCursorPosition(0);
}

QLineEdit *TfmCheckForm::addEdit(const QString &name, const QString &hint, const QColor &fill, int maxLength,
                                 bool readOnly)
{
    // Edits are children of the picture, so BillBinder::bindChildren(m_picture) in openForm picks
    // them up by their object names.
    auto *e = new QLineEdit(m_picture);
    e->setObjectName(name);
    e->setFrame(false);
    e->setToolTip(hint);
    e->setReadOnly(readOnly);
    if (readOnly) {
        e->setFocusPolicy(Qt::ClickFocus); // shown, not filled: Tab passes it
        // A currency code in a one-digit cell ("USD") shows whole, smaller.
        connect(e, &QLineEdit::textChanged, e, [e] { fitShownText(e); });
    }
    // A maxLength of 0 or less leaves the QLineEdit default limit in place.
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    e->setStyleSheet(fillStyle("QLineEdit", fill));
    e->hide();
    return e;
}

QComboBox *TfmCheckForm::addCombo(const QString &name, const QString &hint, const QColor &fill, int maxLength,
                                  bool sorted)
{
    auto *c = new QComboBox(m_picture);
    c->setObjectName(name);
    // The combo is editable so free text can be typed; NoInsert keeps typed text out of its list.
    c->setEditable(true);
    c->setFrame(false);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setToolTip(hint);
    if (maxLength > 0)
        c->lineEdit()->setMaxLength(maxLength);
    if (sorted)
        c->model()->sort(0);
    c->setStyleSheet(fillStyle("QComboBox", fill));
    c->hide();
    return c;
}

QPlainTextEdit *TfmCheckForm::addMemo(const QString &name, const QString &hint, const QColor &fill)
{
    auto *m = new QPlainTextEdit(m_picture);
    m->setObjectName(name);
    m->setFrameShape(QFrame::NoFrame);
    m->setToolTip(hint);
    m->setStyleSheet(fillStyle("QPlainTextEdit", fill));
    m->setTabChangesFocus(true); // Tab moves on to the next box, Enter makes a new line
    m->hide();
    return m;
}

QCheckBox *TfmCheckForm::addOptionCheck(QWidget *bar, const QString &name, const QString &caption, bool ticked,
                                        const QString &hint)
{
    auto *b = new QCheckBox(caption, bar);
    b->setObjectName(name);
    b->setChecked(ticked);
    b->setToolTip(hint);
    // The option tick boxes take no focus, so Tab through the bill never stops on them.
    b->setFocusPolicy(Qt::NoFocus);
    // The minimum width is the size hint, so the layout cannot clip the caption.
    b->setMinimumWidth(b->sizeHint().width());
    return b;
}

void TfmCheckForm::addIssueDateControls()
{
    using namespace BillColors;
    // The three upper-case date fields and the hidden SelDate picker work together; wireControls
    // connects the picker's dateChanged to SelDateCloseUp.
    addEdit(QStringLiteral("zdNian"), QStringLiteral("大写年"), Face);
    addEdit(QStringLiteral("zdYue"), QStringLiteral("大写月"), Face);
    addEdit(QStringLiteral("zdRi"), QStringLiteral("大写日"), Face);
    auto *date = new QDateEdit(m_picture);
    date->setObjectName(QStringLiteral("SelDate"));
    date->setToolTip(QStringLiteral("点击选择日期"));
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->hide();
}

std::pair<QHBoxLayout *, QHBoxLayout *> TfmCheckForm::addOptionRows(QWidget *bar)
{
    // Two rows at their natural widths: the captions must stay readable.
    auto *rows = new QVBoxLayout(bar);
    // Both rows go into one vertical layout on the bar, and the pair is returned so each bill kind
    // can fill the two rows with its own options.
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(2);
    auto *first = new QHBoxLayout;
    auto *second = new QHBoxLayout;
    first->setSpacing(6);
    second->setSpacing(6);
    rows->addLayout(first);
    rows->addLayout(second);
    return {first, second};
}

void TfmCheckForm::addMoneyAndRemember(QWidget *bar, QHBoxLayout *row)
{
    auto *lbBiz = new QLabel(QStringLiteral("币种:"), bar);
    lbBiz->setObjectName(QStringLiteral("lbBiz"));
    row->addWidget(lbBiz);
    auto *money = new QComboBox(bar);
    money->setObjectName(QStringLiteral("cfgMoneyType"));
    money->setEditable(true);
    money->setCurrentText(AmountText::Rmb);
    // Click focus only: Tab passes the money box and stays on the bill fields.
    money->setFocusPolicy(Qt::ClickFocus);
    money->setMinimumWidth(80);
    row->addWidget(money);
    auto *remember = new QPushButton(QStringLiteral("【记住选项】"), bar);
    remember->setObjectName(QStringLiteral("btRmember"));
    remember->setFlat(true);
    remember->setFocusPolicy(Qt::NoFocus);
    row->addWidget(remember);
    // The stretch after the last control keeps the row packed to the left.
    row->addStretch(1);
}

void TfmCheckForm::addHiddenCommonControls()
{
    // These two are children of the form, not of the picture, so control() finds them only in its
    // second search, and neither the binder nor the edit tracking in wireControls covers them.
    auto *printers = new QComboBox(this);
    printers->setObjectName(QStringLiteral("cbPrinters"));
    printers->setEditable(true);
    printers->setCurrentText(QStringLiteral("打印机列表"));
    printers->hide();
    auto *listOff = new QCheckBox(QStringLiteral("关闭下拉列表"), this);
    listOff->setObjectName(QStringLiteral("ckListOff"));
    listOff->hide();
}

QToolButton *TfmCheckForm::addToolButton(const QString &name, const QString &caption, const QString &hint, bool bold)
{
    // Each button is also recorded in m_buttons, which placeToolbar uses to switch the text
    // position under or beside the icon.
    auto *b = new QToolButton(m_toolbar);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    // Tool buttons take no focus, as on the form the clerk knows: a pending
    // amount is committed by the handlers themselves.
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumHeight(kToolbarHeight - 4);
    b->setIconSize(QSize(20, 20));
    b->setStyleSheet(QStringLiteral("QToolButton{padding:0px 1px;}"));
    if (bold) {
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
    }
    // A button joins a layout only if the toolbar has one; buildFrame gives it a horizontal
    // layout.
    if (auto *layout = m_toolbar->layout())
        layout->addWidget(b);
    m_buttons << b;
    return b;
}

void TfmCheckForm::addRecordButtons(const QString &openHint, const QString &saveHint)
{
    // The order of these calls is the order of the buttons from left to right on the toolbar.
    addToolButton(QStringLiteral("btOpenCheck"), QStringLiteral("打开(&O)"), openHint)
        ->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    addToolButton(QStringLiteral("btNewCheck"), QStringLiteral("新建(&N)"), QStringLiteral("重填一张新单"))
        ->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    auto *saveAs = addToolButton(QStringLiteral("btSaveAs"), QStringLiteral("复制(&C)"),
                                 QStringLiteral("将保存过的单据复制为一张新单~"));
    saveAs->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    // Copying is off until the bill is a stored one; storedRowsChanged turns it off again when the
    // stored bill is deleted.
    saveAs->setEnabled(false);
    addToolButton(QStringLiteral("btSaveCheck"), QStringLiteral("保存(&S)"), saveHint)
        ->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    addToolButton(QStringLiteral("btPrint1"), QStringLiteral("单张打印(&P)"), QStringLiteral("打印一张当前填写的单子"), true)
        ->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    addToolButton(QStringLiteral("btPrintAndSave"), QStringLiteral("打印并保存"),
                  QStringLiteral("打印一张当前填写的单子并保存"))
        ->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
}

void TfmCheckForm::buildFrame()
{
    // buildFrame has to run before any add* helper, because they create their widgets on m_picture
    // and m_toolbar.
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("toolBarCheck"));
    new BillMnemonics(this, m_toolbar);
    QFont toolFont = font();
    toolFont.setPixelSize(11);
    m_toolbar->setFont(toolFont);
    auto *tl = new QHBoxLayout(m_toolbar);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(0);
    // SetNoConstraint stops the layout from forcing a minimum or maximum size on the toolbar, so
    // its size is left to the window layout code.
    tl->setSizeConstraint(QLayout::SetNoConstraint);

    m_tabPanel = new QWidget(this);
    m_tabPanel->setObjectName(QStringLiteral("panelTab"));
    auto *pl = new QHBoxLayout(m_tabPanel);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(2);
    m_tabs = new QTabBar(m_tabPanel);
    m_tabs->setObjectName(QStringLiteral("tbcCheckTypeName"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setFocusPolicy(Qt::NoFocus);
    m_typeList = new QComboBox(m_tabPanel);
    m_typeList->setObjectName(QStringLiteral("cbFirstTypeName"));
    m_typeList->setToolTip(QStringLiteral("快递单类型-您可以在系统管理-快递单筛选中修改默快递单"));
    m_typeList->setMaxVisibleItems(30);
    m_typeList->setMinimumWidth(200);
    pl->addWidget(m_tabs, 1);
    pl->addWidget(m_typeList);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrCheck"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The panel keeps its own size instead of being stretched to the viewport, so a bill larger
    // than the window scrolls.
    m_scroll->setWidgetResizable(false);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_picturePanel = new QWidget;
    m_picturePanel->setObjectName(QStringLiteral("pnlCheck"));
    m_scroll->setWidget(m_picturePanel);
    // The box the clerk moves into (Tab, a shortcut, a click) is scrolled into view.
    connect(qApp, &QApplication::focusChanged, m_scroll, [this](QWidget *, QWidget *now) {
        if (now && m_picturePanel->isAncestorOf(now))
            m_scroll->ensureWidgetVisible(now, 8, 8);
    });
    m_picture = new QWidget(m_picturePanel);
    m_picture->setObjectName(QStringLiteral("pnlPicture"));
    // Clicking the picture's background takes the focus, so clicking away from the amount entry
    // makes it lose focus, and eventFilter commits the amount.
    m_picture->setFocusPolicy(Qt::ClickFocus);
    m_image = new QLabel(m_picture);
    m_image->setObjectName(QStringLiteral("imgCheck"));
    m_image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The filter sends presses on the picture to pictureClick and still lets the label receive
    // them.
    m_image->installEventFilter(this);
    m_optionBar = new QWidget(m_picturePanel);
    m_optionBar->setObjectName(QStringLiteral("shortbar"));
    m_optionBar->setAutoFillBackground(true);

    // The amount entry sits over the amount fields; openForm raises it above the controls created
    // after it, and its text is copied into zdJEXX.
    m_overlay = new QLineEdit(m_picture);
    m_overlay->setObjectName(QStringLiteral("inputJEXX"));
    m_overlay->setFrame(false);
    m_overlay->setToolTip(QStringLiteral("金额大写(只需输入小写,回车自动转换大写),"));
    m_overlay->setStyleSheet(fillStyle("QLineEdit", BillColors::Overlay));
    // Amounts are typed in figures only: no input method on the entry.
    m_overlay->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Enter, Tab, refused keys and loss of focus on this entry are handled in eventFilter.
    m_overlay->installEventFilter(this);
    m_overlay->hide();
}

bool TfmCheckForm::openForm()
{
    // The order matters: the widgets must exist before the binder binds them by name, and
    // wireControls looks them up through control() and findChildren.
    buildFrame();
    buildBillControls(m_picture);
    buildOptionBar(m_optionBar);
    m_overlay->raise();
    m_binder = new BillBinder(*m_doc, this);
    m_binder->bindChildren(m_picture);
    m_binder->bindChildren(m_optionBar);
    wireControls();

    // FormCreate
    {
        // Quiet raises m_quiet for this block, so billEdited ignores the list changes made here.
        Quiet q(m_quiet);
        if (auto *yt = qobject_cast<QComboBox *>(control(QStringLiteral("zdYT"))))
            yt->clear();
        if (auto *money = qobject_cast<QComboBox *>(control(QStringLiteral("cfgMoneyType")))) {
            money->clear();
            money->addItems(m_services.dict().loadMoneyTypeList());
        }
        if (m_kind.preEnteredNumbers)
            if (auto *numbers = qobject_cast<QComboBox *>(control(QStringLiteral("zdPJBH")))) {
                numbers->clear();
                // Only numbers not yet used by a stored bill are offered, and the text is left
                // empty so that no number is preselected.
                numbers->addItems(m_store->unusedNumbers());
                numbers->setCurrentText(QString());
            }
    }
    m_saveMessages = true;
    m_state.newBill();

    // The notes are shown before the id is checked, so the clerk sees them even when there is no
    // default template and opening fails with false.
    const int id = m_services.catalog().loadDefaultCheckTypeId(m_kind.kindName);
    showNotes(m_services.catalog().takeNotes());
    if (id <= 0)
        return false;
    const QString lastName = m_services.catalog().loadCheckTypeLastNameByID(id);
    // The services record this as the current template; closeEvent sets it back to -1.
    m_services.currentTemplateId = id;

    loadDefaultInOrOutInfo();
    if (auto *date = qobject_cast<QDateEdit *>(control(QStringLiteral("SelDate"))))
        date->setDate(today());
    m_doc->setIssueTime(QTime::currentTime());
    SelDateCloseUp();

    if (m_typeList->count() == 0)
        reloadTypeNameList();
    // Resetting m_loadedTemplateId to 0 makes the template-change handler in the constructor
    // ignore signals until a template is loaded again.
    m_formTemplateId = id;
    setCurrentCheckType(lastName);
    m_loadedTemplateId = 0;
    cbFirstTypeNameChange();
    buildCommonBlocks();
    selectTab(m_typeList->currentText());
    placeToolbar();
    layoutWindow();
    markClean(); // the defaults of a fresh bill are nothing the clerk typed
    return true;
}

void TfmCheckForm::wireControls()
{
    // Every change of a bill value clears the saved flag.
    for (QLineEdit *e : m_picture->findChildren<QLineEdit *>()) {
        // The amount entry has its own handler below, and edits inside combo boxes or date edits
        // are covered by the currentTextChanged and dateChanged connections, so they are skipped
        // here.
        if (e == m_overlay || qobject_cast<QComboBox *>(e->parentWidget()) || qobject_cast<QDateEdit *>(e->parentWidget()))
            continue;
        connect(e, &QLineEdit::textChanged, this, [this] { billEdited(); });
    }
    for (QComboBox *c : m_picture->findChildren<QComboBox *>())
        connect(c, &QComboBox::currentTextChanged, this, [this] { billEdited(); });
    for (QPlainTextEdit *m : m_picture->findChildren<QPlainTextEdit *>())
        connect(m, &QPlainTextEdit::textChanged, this, [this] { billEdited(); });
    for (QCheckBox *b : m_picture->findChildren<QCheckBox *>())
        connect(b, &QCheckBox::toggled, this, [this] { billEdited(); });

    // Typing in the entry is copied into zdJEXX under Quiet, so the copy does not count as an
    // edit; the comparison avoids setting a text that is already there.
    connect(m_overlay, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (auto *figures = qobject_cast<QLineEdit *>(control(QStringLiteral("zdJEXX"))))
            if (figures->text() != t) {
                Quiet q(m_quiet);
                figures->setText(t);
            }
    });
    for (const char *name : {"zdJEDX", "zdJEXX"})
        if (QWidget *w = control(QLatin1String(name)))
            w->installEventFilter(this);

    if (auto *date = qobject_cast<QDateEdit *>(control(QStringLiteral("SelDate"))))
        connect(date, &QDateEdit::dateChanged, this, [this] {
            // Dates set while a bill loads do not count as edits and do not rerun SelDateCloseUp.
            if (m_loading)
                return;
            m_state.edited();
            SelDateCloseUp();
        });

    if (auto *out = qobject_cast<QComboBox *>(control(QStringLiteral("zdOutComp")))) {
        out->installEventFilter(this);
        out->lineEdit()->installEventFilter(this);
    }
    if (auto *in = qobject_cast<QComboBox *>(control(QStringLiteral("zdInComp")))) {
        in->installEventFilter(this);
        in->lineEdit()->installEventFilter(this);
        // The payee record is created on the first keystroke, and its full name follows whatever
        // is typed.
        connect(in, &QComboBox::editTextChanged, this, [this](const QString &t) {
            if (!m_payee)
                m_payee = std::make_unique<TPerson>();
            m_payee->fullName = t;
        });
        connect(in, &QComboBox::textActivated, this, [this](const QString &t) { zdInCompChosen(t); });
    }
    for (const char *name : {"zdYT", "zdDef1", "zdDef2"})
        if (auto *c = qobject_cast<QComboBox *>(control(QLatin1String(name)))) {
            c->installEventFilter(this);
            c->lineEdit()->installEventFilter(this);
        }
    if (auto *numbers = qobject_cast<QComboBox *>(control(QStringLiteral("zdPJBH"))))
        connect(numbers, &QComboBox::textActivated, this, [this](const QString &t) { zdPJBHSelect(t); });

    if (auto *shp = qobject_cast<BillPickFrame *>(control(QStringLiteral("shpHKR"))))
        connect(shp, &BillPickFrame::clicked, this, [this] { pickDrawer(); });
    if (auto *shp = qobject_cast<BillPickFrame *>(control(QStringLiteral("shpskr"))))
        connect(shp, &BillPickFrame::clicked, this, [this] { pickPayee(); });

    // The option bar.
    for (const HidingBox &box : m_kind.hiding)
        if (auto *b = qobject_cast<QCheckBox *>(control(box.box)))
            connect(b, &QCheckBox::clicked, this, [this, box] { applyHiding(box); });
    // These options change how the amount is written, so the amount is committed again under the
    // new setting.
    for (const char *name : {"cfgNoPrtSheep", "cfgJEDXRMBChecked", "cfgJEDXWithMoneyName", "cfgJEXXWithMoneyCode"})
        if (auto *b = qobject_cast<QCheckBox *>(control(QLatin1String(name))))
            connect(b, &QCheckBox::clicked, this, [this] { commitAmount(); });
    // These options change how the date and the bank fields are shown, so SelDateCloseUp runs
    // again.
    for (const char *name : {"cfgDateChinese", "cfgPrintOutBankAcct", "cfgPrintOutBank"})
        if (auto *b = qobject_cast<QCheckBox *>(control(QLatin1String(name))))
            connect(b, &QCheckBox::clicked, this, [this] { SelDateCloseUp(); });
    if (auto *money = qobject_cast<QComboBox *>(control(QStringLiteral("cfgMoneyType"))))
        connect(money, &QComboBox::currentTextChanged, this, [this](const QString &t) {
            // Changes made under Quiet are ignored, and so is choosing the money name already in
            // the document, unless that name is empty.
            if (m_quiet > 0 || (t == m_doc->moneyName() && !t.isEmpty()))
                return;
            setMoneyName(t);
            commitAmount();
        });

    connect(m_typeList, &QComboBox::activated, this, [this] { cbFirstTypeNameChange(); });
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) { tbcCheckTypeNameChange(index); });

    // A button missing from this kind's toolbar is skipped; any exception from a handler is shown
    // to the clerk rather than passing back into Qt's event loop.
    auto button = [this](const char *name, std::function<void()> fn) {
        if (auto *b = qobject_cast<QToolButton *>(control(QLatin1String(name))))
            connect(b, &QToolButton::clicked, this, [fn] {
                try {
                    fn();
                } catch (...) {
                    ErrorDisplay::showCurrent();
                }
            });
    };
    button("btUpOrDown", [this] { btUpOrDownClick(); });
    button("btMoveXY", [this] {
        // The window's own template is made current before the command runs, so the property
        // command works on it.
        m_services.currentTemplateId = m_formTemplateId;
        runCommand(QStringLiteral("mTemplateProperty"));
    });
    button("btDesign", [this] {
        runCommand(QStringLiteral("nDesign"));
        // After design the template's ini is opened again and the layouts are applied, so the new
        // positions show at once.
        m_ini = m_services.config().OpenCheckInif(m_formTemplateId);
        applyLayouts();
    });
    button("btSaveSKRen", [this] { btSaveSKRenClick(); });
    button("btOpenCheck", [this] { runCommand(m_kind.historyCommand); });
    button("btNewCheck", [this] {
        btNewCheckClick();
        markClean(); // a fresh bill holds nothing typed yet
    });
    button("btSaveAs", [this] { btSaveAsClick(); });
    button("btSaveCheck", [this] { btSaveCheckClick(); });
    button("btPrint1", [this] { btPrint1Click(); });
    button("btPrintAndSave", [this] { btPrintAndSaveClick(); });
    button("btMultiPrintF", [this] { btMultiPrintFClick(); });
    // Inside an MDI frame the sub-window is closed, so the frame goes along; either way,
    // closeEvent asks about unsaved changes.
    button("btClose", [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });
    if (auto *b = qobject_cast<QAbstractButton *>(control(QStringLiteral("btRmember"))))
        connect(b, &QAbstractButton::clicked, this, [this] { btRmemberClick(); });
}

// ================================================================ controls by name

QWidget *TfmCheckForm::control(const QString &name) const
{
    // The picture is searched first, then the whole form; if two widgets share a name, the one on
    // the picture wins.
    if (QWidget *w = findControlByName(m_picture, name))
        return w;
    return findControlByName(const_cast<TfmCheckForm *>(this), name);
}

QString TfmCheckForm::controlText(const QString &name) const
{
    return BillBinder::textOf(control(name));
}

bool TfmCheckForm::isChecked(const QString &name) const
{
    auto *b = qobject_cast<QAbstractButton *>(control(name));
    // A missing control or one that is not a button reads as unticked.
    return b && b->isChecked();
}

void TfmCheckForm::setText(const QString &name, const QString &text)
{
    // A bound control is set through the document, which updates the widget and, through
    // valueChanged, schedules a fit check; other widgets are set directly, and an unknown name
    // changes nothing.
    if (m_binder && m_binder->control(name)) {
        m_doc->setValue(name, text);
        return;
    }
    QWidget *w = control(name);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(text);
    else if (auto *c = qobject_cast<QComboBox *>(w))
        c->setCurrentText(text);
    else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
        // The text is set only when it differs, so the cursor and the scroll position of the text
        // stay put.
        if (m->toPlainText() != text)
            m->setPlainText(text);
    } else if (auto *l = qobject_cast<QLabel *>(w))
        l->setText(text);
}

BillControl TfmCheckForm::findControl(const QString &itemName) const
{
    // A document item takes precedence; only names the document does not know are read from the
    // widget.
    if (m_doc->has(itemName))
        return m_doc->findControl(itemName);
    BillControl c;
    QWidget *w = control(itemName);
    if (!w)
        return c;
    // The control's own state: a window that is not on screen (batch runs)
    // still prints what it holds.
    c.visible = !w->isHidden();
    if (auto *b = qobject_cast<QCheckBox *>(w)) {
        c.kind = BillControl::Kind::CheckBox;
        c.checked = b->isChecked();
    } else if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QPlainTextEdit *>(w)
               || qobject_cast<QDateEdit *>(w)) {
        c.kind = BillControl::Kind::Text;
        c.text = controlText(itemName);
    } else if (auto *l = qobject_cast<QLabel *>(w)) {
        // A label with a pixmap counts as a picture, and one without a pixmap as text.
        c.kind = l->pixmap().isNull() ? BillControl::Kind::Text : BillControl::Kind::Picture;
        c.text = l->text();
    } else if (qobject_cast<BillPickFrame *>(w)) {
        c.kind = BillControl::Kind::Picture;
    } else {
        c.kind = BillControl::Kind::Unsupported;
        c.className = QString::fromLatin1(w->metaObject()->className());
    }
    return c;
}

// ================================================================ toolbar and window place

void TfmCheckForm::placeToolbar()
{
    // A toolbar at the bottom shows text beside each icon; at the top, text goes under it.
    const Qt::ToolButtonStyle style = m_toolbarBottom ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextUnderIcon;
    for (QToolButton *b : m_buttons)
        b->setToolButtonStyle(style);
    layoutWindow();
}

void TfmCheckForm::btUpOrDownClick()
{
    // The caption after a move says "下" at the bottom and "上" at the top.
    m_toolbarBottom = !m_toolbarBottom;
    if (auto *b = qobject_cast<QToolButton *>(control(QStringLiteral("btUpOrDown"))))
        b->setText(m_toolbarBottom ? QStringLiteral("下") : QStringLiteral("上"));
    placeToolbar();
}

bool TfmCheckForm::commandAvailable(const QString &command) const
{
    // With a runCommand hook, every command counts as available, because the hook receives all of
    // them.
    if (m_hooks.runCommand)
        return true; // the caller answers every command
    BillFormHost *host = billFormHost();
    return host && host->hasCommand(command);
}

void TfmCheckForm::updateCommandControls()
{
    // An empty command, such as a kind with no history command, leaves its button disabled.
    for (const auto &[button, command] : QList<QPair<QString, QString>>{
             {QStringLiteral("btOpenCheck"), m_kind.historyCommand},
             {QStringLiteral("btDesign"), QStringLiteral("nDesign")},
             {QStringLiteral("btMoveXY"), QStringLiteral("mTemplateProperty")}})
        if (QWidget *b = control(button))
            b->setEnabled(!command.isEmpty() && commandAvailable(command));
    // The configuration tab can be used only when the template manager command exists.
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->tabText(i) == kConfigTab)
            m_tabs->setTabEnabled(i, commandAvailable(QStringLiteral("nTempManage")));
}

void TfmCheckForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Windows may have been registered since: the commands follow.
    updateCommandControls();
    // The frame's background menu opens bill windows: not while one is shown.
    if (BillFormHost *host = billFormHost())
        host->setNewBillMenuEnabled(false);
    // The saved place and the list lengths are applied only on the first show; later shows only
    // refresh commands and the menu.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    const IniFile &ini = m_services.config().userIni();
    const QString section = objectName().toUpper();
    const int top = ini.readInteger(section, QStringLiteral("PositionY"), 0);
    const int left = ini.readInteger(section, QStringLiteral("PositionX"), 0);
    const QString bar = ini.readString(section, QStringLiteral("PositionBar"), QStringLiteral("top"));
    // Inside an MDI frame the sub-window is moved, not the form within it, and saveFormPosition
    // reads the same widget.
    QWidget *outer = qobject_cast<QMdiSubWindow *>(parentWidget()) ? parentWidget() : this;
    outer->move(left, top);
    m_toolbarBottom = bar == QLatin1String("bottom");
    if (auto *b = qobject_cast<QToolButton *>(control(QStringLiteral("btUpOrDown"))))
        b->setText(m_toolbarBottom ? QStringLiteral("上") : QStringLiteral("下"));
    placeToolbar();

    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->geometry().height() : 768;
    // Visible list lines follow the screen height: up to 799 px gives 23, 800 to 899 gives 35, and
    // 900 or more gives 50; for example, 768 gives 23 and 1080 gives 50.
    const int lines = screenHeight <= 799 ? 23 : (screenHeight > 899 ? 50 : 35);
    for (const char *name : {"zdOutComp", "zdInComp"})
        if (auto *c = qobject_cast<QComboBox *>(control(QLatin1String(name))))
            c->setMaxVisibleItems(lines);
    // The type list shows 26 lines on screens up to 1000 px high and 35 on taller ones.
    m_typeList->setMaxVisibleItems(screenHeight <= 1000 ? 26 : 35);
}

void TfmCheckForm::saveFormPosition()
{
    IniFile &ini = m_services.config().userIni();
    const QString section = objectName().toUpper();
    const QWidget *outer = qobject_cast<QMdiSubWindow *>(parentWidget()) ? parentWidget() : this;
    ini.writeInteger(section, QStringLiteral("PositionX"), outer->x());
    ini.writeInteger(section, QStringLiteral("PositionY"), outer->y());
    ini.writeString(section, QStringLiteral("PositionBar"),
                    m_toolbarBottom ? QStringLiteral("bottom") : QStringLiteral("top"));
    // The values are written to the file at once, not only when the configuration is saved.
    ini.updateFile();
}

void TfmCheckForm::closeEvent(QCloseEvent *event)
{
    try {
        // Yes saves and closes, No closes without saving, and Cancel or a failed save keeps the
        // window open.
        if (hasUnsavedChanges()) {
            switch (askYesNoCancel(m_kind.closeQuestion, m_kind.closeCaption)) {
            case PromptChoice::Cancel:
                // Called off: the window (and the program around it) stays with the bill.
                event->ignore();
                return;
            case PromptChoice::Yes:
                if (!save()) {
                    // The clerk wants the bill kept and it was not stored
                    // (the clerk was told why): the window stays open with it.
                    event->ignore();
                    return;
                }
                break;
            case PromptChoice::No:
                break;
            }
        }
    } catch (...) {
        // The bill could not be stored (another program holds the
        // database): the window stays open with it rather than lose it.
        ErrorDisplay::showCurrent();
        event->ignore();
        return;
    }
    try {
        // A failure while saving the window's place is ignored, so the window still closes.
        saveFormPosition();
    } catch (...) {
    }
    // No template is current once the window has closed.
    m_services.currentTemplateId = -1;
    if (BillFormHost *host = billFormHost())
        host->setNewBillMenuEnabled(true);
    QWidget::closeEvent(event);
}

QList<QPair<QString, QVariant>> TfmCheckForm::contentRow() const
{
    QStringList problems;
    // Problems reported while building the row are ignored here; only the values are compared.
    QList<QPair<QString, QVariant>> row = m_doc->toRow(&problems);
    // The template is chosen, not typed: switching it leaves nothing to lose.
    row.removeIf([](const QPair<QString, QVariant> &c) { return c.first == QStringLiteral("模板种类"); });
    // A visible entry with an amount not yet committed makes the window count as changed.
    if (m_overlay && m_overlay->isVisible())
        row.append({QStringLiteral("inputJEXX"), m_overlay->text()}); // an amount typed, not yet committed
    return row;
}

// The clean row is the baseline; the bill is unsaved exactly when its current row differs from it.
void TfmCheckForm::markClean() { m_cleanRow = contentRow(); }

bool TfmCheckForm::hasUnsavedChanges() const { return contentRow() != m_cleanRow; }

void TfmCheckForm::storedRowsChanged(const QString &numberColumn)
{
    // Only a bill that has been stored (id above 0) is compared with the database.
    const qint64 id = m_state.billId();
    if (id <= 0)
        return;
    std::optional<BillRow> row;
    try {
        // A fresh store object reads the row, so this check does not use the window's own store.
        row = BillStore(m_services.db(), m_kind).load(id);
    } catch (const DbError &) {
        return; // unknown: the window stays as it is
    }
    if (!row) {
        // Deleted: the values stay, as a bill that is not stored (closing asks).
        m_state.storedRemoved();
        // An empty clean row never equals the current one, so closing will ask about saving.
        m_cleanRow.clear();
        updateTitle(QStringLiteral("新建"));
        if (QWidget *saveAs = control(QStringLiteral("btSaveAs")))
            saveAs->setEnabled(false);
        return;
    }
    // The bill is marked voided only on the first change to voided; later calls do nothing.
    if (!m_state.voided() && row->value(QStringLiteral("票据状态")) == BillStatus::Voided) {
        m_state.storedVoided();
        updateTitle(m_titleNote);
    }
    // The first column that matches the changed number column and has a control on this window
    // gets the stored number.
    for (const BillColumn &c : m_kind.columns) {
        if (c.column != numberColumn || c.control.isEmpty() || !control(c.control))
            continue;
        const QString stored = row->value(numberColumn);
        if (controlText(c.control) == stored)
            break;
        // The new number is what the bill held: no edit of the clerk's.
        setControlText(c.control, stored);
        // The clean row takes the same number, so the new number alone does not make the bill
        // unsaved.
        for (auto &entry : m_cleanRow)
            if (entry.first == numberColumn)
                entry.second = stored;
        break;
    }
}

void TfmCheckForm::runCommand(const QString &command)
{
    // A runCommand hook takes every command; otherwise the command goes to the host, if there is
    // one.
    if (m_hooks.runCommand) {
        m_hooks.runCommand(command);
        return;
    }
    if (BillFormHost *host = billFormHost())
        host->runCommand(command);
}

QDate TfmCheckForm::today() const
{
    // A today hook lets the caller supply the date that new bills use.
    return m_hooks.today ? m_hooks.today() : QDate::currentDate();
}

// ================================================================ events

bool TfmCheckForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_overlay) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Enter is consumed after committing the amount, so it does not reach the entry or its
            // parents.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                commitAmount();
                return true;
            }
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                // Plain Tab moves forward; Shift+Tab and Backtab move backward.
                tabFromAmount(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
                return true;
            }
            // Backspace and Escape go to the line edit as usual.
            if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Escape)
                return false;
            const QString text = key->text();
            // Only printable keys other than '.' are checked, and a refused key is consumed so
            // that it never reaches the entry.
            if (!text.isEmpty() && text.at(0) != u'.' && text.at(0).isPrint() && amountKeyRefused(text.at(0))) {
                // The message takes the focus for a moment; the clerk goes on
                // typing the amount afterwards, in the entry.
                m_refusingKey = true;
                // The scope guard clears m_refusingKey even if the alert throws; while it is set,
                // the focus loss caused by the message box does not commit the amount.
                const auto done = qScopeGuard([this] { m_refusingKey = false; });
                alert(AmountText::KeyRefused, kPromptCaption);
                if (m_overlay->isVisible())
                    m_overlay->setFocus(Qt::OtherFocusReason);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && m_overlay->isVisible() && !m_refusingKey) {
            // Focus lost to another window or a pop-up does not commit the amount; any other loss
            // of focus does.
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            // A message box or pop-up in front is no leaving of the entry.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                commitAmount();
        }
        return false;
    }
    // Presses on the picture call pictureClick and return false, so the label still gets the
    // event.
    if (watched == m_image && event->type() == QEvent::MouseButtonPress) {
        pictureClick();
        return false;
    }
    if (event->type() == QEvent::FocusIn) {
        QWidget *w = qobject_cast<QWidget *>(watched);
        // Focus can land on a combo box's inner edit, so the parent combo's name is used for it.
        const QString name = w ? (qobject_cast<QComboBox *>(w->parentWidget()) ? w->parentWidget()->objectName()
                                                                                 : w->objectName())
                               : QString();
        // Entering either amount field calls zdJEDXEnter, unless m_passingAmount is nonzero.
        if ((name.compare(QLatin1String("zdJEDX"), Qt::CaseInsensitive) == 0
             || name.compare(QLatin1String("zdJEXX"), Qt::CaseInsensitive) == 0)
            && m_passingAmount == 0) {
            zdJEDXEnter(w);
            return false;
        }
        // Other combo boxes have their list filled as they are entered.
        if (auto *combo = qobject_cast<QComboBox *>(control(name)))
            fillListOnEnter(combo);
        return false;
    }
    if (event->type() == QEvent::FocusOut) {
        QWidget *w = qobject_cast<QWidget *>(watched);
        // Only the inner edit of zdOutComp triggers zdOutCompExit when it loses focus.
        if (w && qobject_cast<QComboBox *>(w->parentWidget())
            && w->parentWidget()->objectName().compare(QLatin1String("zdOutComp"), Qt::CaseInsensitive) == 0)
            zdOutCompExit();
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        QWidget *w = qobject_cast<QWidget *>(watched);
        // The key reaches the combo box or its edit, whichever has the focus.
        QWidget *box = w && qobject_cast<QComboBox *>(w->parentWidget()) ? w->parentWidget() : w;
        // Enter in the payee combo box, or in its inner edit, runs zdInCompEnter and is consumed.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && qobject_cast<QComboBox *>(box)
            && box->objectName().compare(QLatin1String("zdInComp"), Qt::CaseInsensitive) == 0) {
            zdInCompEnter();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        // A double click in any line edit being filtered selects its whole text.
        if (auto *e = qobject_cast<QLineEdit *>(watched))
            e->selectAll();
    }
    return QWidget::eventFilter(watched, event);
}

void TfmCheckForm::billEdited()
{
    // Values set while loading, or under a Quiet guard, are not edits of the clerk's.
    if (m_loading || m_quiet > 0)
        return;
    m_state.edited();
}
