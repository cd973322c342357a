/*
 * A bill-entry window built around a picture of the paper form: the bill's controls lie hidden on
 * that picture, and the chosen template's layouts place them. A BillBinder ties the controls to a
 * BillDocument (m_doc), which holds the values. BillStore writes and reads rows, and PrintEngine
 * prints with the window as its value source. Three counters keep handlers from feeding back into
 * each other: m_quiet and m_loading stop changes from counting as edits, and m_looking blocks
 * nested party look-ups. m_state tracks new, edited, saved and history bills. openForm must run
 * after construction, since it builds, binds and wires the widgets in that order before it loads
 * the default template; BillPickFrame is the clickable red frame that opens the drawer and payee
 * pickers.
 */
#include "bills/ui/CheckForm.h"

#include "app/AppServices.h"
#include "app/ErrorDisplay.h"
#include "app/IniFile.h"
#include "app/ui/FormConfig.h"
#include "bills/ui/BillFormHost.h"
#include "app/ui/WindowRegistry.h"
#include "bills/CurrentPrinter.h"
#include "bills/PrintRun.h"
#include "bills/ui/BillBinder.h"
#include "templates/TemplateRepository.h"
#include "db/Database.h"
#include "refdata/DAOPerson.h"
#include "refdata/DMServices.h"
#include "refdata/ui/PersonInfo.h"
#include "refdata/ui/PersonManage.h"
#include "templates/CheckTypeCatalog.h"
#include "text/Functions.h"
#include "text/Prompt.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QDateTime>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Always the last tab of the strip. tbcCheckTypeNameChange tests for this caption before looking
// up a template, so a template whose last name equals it cannot be chosen from a tab.
const QString kConfigTab = QStringLiteral("配置常用模板");
const QString kPromptCaption = QStringLiteral("提示");
const QString kSaveCaption = QStringLiteral("单据保存");
// Config key under which btRmemberClick stores the currency name for the template.
const QString kDefaultMoney = QStringLiteral("cfgDefaultMoney");
// layoutWindow adds the three heights to the picture height; a 800x400 picture gives a fixed
// window of 800 x (400 + 22 + 51 + 48) = 800 x 521, wherever the toolbar sits.
constexpr int kTabHeight = 22;
constexpr int kToolbarHeight = 51;
constexpr int kOptionBarHeight = 48;
const QString kDateStored = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Builds a stylesheet for one class selector, with no border and a solid fill:
// fillStyle("QLineEdit", QColor(255, 255, 0)) gives
// QLineEdit{border:none;background:rgb(255,255,0);}. The colour's alpha is dropped.
QString fillStyle(const char *cls, const QColor &c)
{
    return QStringLiteral("%1{border:none;background:rgb(%2,%3,%4);}")
        .arg(QLatin1String(cls))
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue());
}

// Restores the counter on every way out of a scope.
struct Quiet {
    // Nested Quiet objects stack, so the count only returns to zero when the outermost one ends;
    // billEdited and the currency handler stay silent while it is above zero.
    explicit Quiet(int &n) : m(n) { ++m; }
    ~Quiet() { --m; }
    int &m;
};

} // namespace

// ================================================================ BillPickFrame

BillPickFrame::BillPickFrame(const QString &name, Qt::PenStyle style, const QString &hint, QWidget *parent)
    : QWidget(parent), m_style(style)
{
    // control() looks widgets up by this object name, which is how wireControls finds shpHKR and
    // shpskr to connect them.
    setObjectName(name);
    setToolTip(hint);
    // Without tracking, mouseMoveEvent only arrives while a button is held, and the hover fill
    // would never switch on.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    // Lets the form picture show through everywhere except the outline and the hover fill.
    setAttribute(Qt::WA_TranslucentBackground);
}

// Draws the hover fill only while m_hot is set, then always draws the outline in the pen style
// given at construction.
void BillPickFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_hot)
        p.fillRect(rect(), QColor(255, 0, 0, 90));
    QPen pen(Qt::red);
    pen.setStyle(m_style);
    p.setPen(pen);
    // Shrinking the rectangle by one pixel keeps the right and bottom edges of the outline inside
    // the widget, where they would otherwise be clipped.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void BillPickFrame::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const bool hot = (at.x() > 5 && at.x() < width() - 5) || (at.y() > 5 && at.y() < height() - 5);
    // Repaints only when the hover state flips, not on every move.
    if (hot != m_hot) {
        m_hot = hot;
        update();
    }
}

void BillPickFrame::mousePressEvent(QMouseEvent *event)
{
    // Only the left button counts. The form connects clicked to pickDrawer or pickPayee.
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

// No move events arrive once the cursor has left, so the hover state is cleared here.
void BillPickFrame::leaveEvent(QEvent *)
{
    m_hot = false;
    update();
}

// ================================================================ construction

TfmCheckForm::TfmCheckForm(AppServices &services, const BillKind &kind, BillFormHooks hooks, QWidget *parent)
    : QWidget(parent), m_services(services), m_kind(kind), m_hooks(std::move(hooks))
{
    // The object name is also the user-ini section, upper-cased, under which showEvent and
    // saveFormPosition keep the window position, so each kind keeps its own position.
    setObjectName(kind.windowName);
    // Closing hides the widget without destroying it, so the document, store and engine outlive a
    // close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_doc = std::make_unique<BillDocument>(kind);
    // A change to the template on screen (design, offsets, remembered
    // options, another window) reloads it once the change is done.
    connect(&TemplateChanges::instance(), &TemplateChanges::changed, this, [this](int id) {
        // Reacts only to a positive id that is both the template on screen and the one already
        // loaded; m_reloadPending folds a burst of signals into one reload.
        if (id > 0 && id == m_formTemplateId && m_loadedTemplateId == id && !m_reloadPending) {
            m_reloadPending = true;
            // A zero-delay timer runs after control returns to the event loop, so the reload
            // follows the whole change rather than its first signal.
            QTimer::singleShot(0, this, [this] {
                m_reloadPending = false;
                // If another template was chosen meanwhile, initFormType has already loaded that
                // one and nothing is left to do.
                if (m_loadedTemplateId != m_formTemplateId)
                    return;
                // A template change is no edit of the bill.
                const BillSaveState state = m_state;
                reloadTemplate();
                // reloadTemplate runs applyTemplateSettings and SelDateCloseUp, which mark the
                // bill edited; putting the saved state back undoes that.
                m_state = state;
            });
        }
    });
    // The engine gets the database and the config store; the store is bound to this kind's table
    // rows.
    m_engine = std::make_unique<PrintEngine>(services.db(), &services.config());
    m_store = std::make_unique<BillStore>(services.db(), kind);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, BillColors::Window);
    setPalette(pal);
    // The window font is set before openForm, and buildFrame derives the 11-pixel toolbar font
    // from it.
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);
}

// Defaulted here because the unique_ptr members point at types that must be complete where they
// are destroyed.
TfmCheckForm::~TfmCheckForm() = default;

// Each bill control is a child of m_picture, so control() finds it by name and wireControls
// reaches it through findChildren. It starts hidden. A maxLength of 0 or less leaves the line
// edit's own limit in place.
QLineEdit *TfmCheckForm::addEdit(const QString &name, const QString &hint, const QColor &fill, int maxLength,
                                 bool readOnly)
{
    auto *e = new QLineEdit(m_picture);
    e->setObjectName(name);
    e->setFrame(false);
    e->setToolTip(hint);
    e->setReadOnly(readOnly);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    e->setStyleSheet(fillStyle("QLineEdit", fill));
    e->hide();
    return e;
}

// Editable with NoInsert, so text the clerk types is never added to the list. The sort runs once,
// at creation, so items added later keep the order they are added in.
QComboBox *TfmCheckForm::addCombo(const QString &name, const QString &hint, const QColor &fill, int maxLength,
                                  bool sorted)
{
    auto *c = new QComboBox(m_picture);
    c->setObjectName(name);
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

// A multi-line control, frameless and filled like the line edits; it starts hidden.
QPlainTextEdit *TfmCheckForm::addMemo(const QString &name, const QString &hint, const QColor &fill)
{
    auto *m = new QPlainTextEdit(m_picture);
    m->setObjectName(name);
    m->setFrameShape(QFrame::NoFrame);
    m->setToolTip(hint);
    m->setStyleSheet(fillStyle("QPlainTextEdit", fill));
    m->hide();
    return m;
}

// NoFocus keeps the amount overlay from losing focus when an option is clicked. The option
// handlers call commitAmount themselves. The minimum width keeps the caption from being squeezed.
QCheckBox *TfmCheckForm::addOptionCheck(QWidget *bar, const QString &name, const QString &caption, bool ticked,
                                        const QString &hint)
{
    auto *b = new QCheckBox(caption, bar);
    b->setObjectName(name);
    b->setChecked(ticked);
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumWidth(b->sizeHint().width());
    return b;
}

// The three date-part fields and the SelDate picker. The picker is what SelDateCloseUp reads and
// hands to the document.
void TfmCheckForm::addIssueDateControls()
{
    using namespace BillColors;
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

// Returns the two row layouts to fill; the caller adds the widgets and stretches.
std::pair<QHBoxLayout *, QHBoxLayout *> TfmCheckForm::addOptionRows(QWidget *bar)
{
    // Two rows at their natural widths: the captions must stay readable.
    auto *rows = new QVBoxLayout(bar);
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

// The currency combo starts with the Rmb text only; openForm clears it and fills it from the
// dictionary. btRmember is a QPushButton, so wireControls connects it apart from the tool-button
// helper.
void TfmCheckForm::addMoneyAndRemember(QWidget *bar, QHBoxLayout *row)
{
    auto *lbBiz = new QLabel(QStringLiteral("币种:"), bar);
    lbBiz->setObjectName(QStringLiteral("lbBiz"));
    row->addWidget(lbBiz);
    auto *money = new QComboBox(bar);
    money->setObjectName(QStringLiteral("cfgMoneyType"));
    money->setEditable(true);
    money->setCurrentText(AmountText::Rmb);
    money->setFocusPolicy(Qt::ClickFocus);
    money->setMinimumWidth(80);
    row->addWidget(money);
    auto *remember = new QPushButton(QStringLiteral("【记住选项】"), bar);
    remember->setObjectName(QStringLiteral("btRmember"));
    remember->setFlat(true);
    remember->setFocusPolicy(Qt::NoFocus);
    row->addWidget(remember);
    row->addStretch(1);
}

// These are children of the form, not of m_picture: control() finds them with its second lookup,
// and wireControls does not connect them as bill values.
void TfmCheckForm::addHiddenCommonControls()
{
    auto *printers = new QComboBox(this);
    printers->setObjectName(QStringLiteral("cbPrinters"));
    printers->setEditable(true);
    printers->setCurrentText(QStringLiteral("打印机列表"));
    printers->hide();
    auto *listOff = new QCheckBox(QStringLiteral("关闭下拉列表"), this);
    listOff->setObjectName(QStringLiteral("ckListOff"));
    listOff->hide();
}

// Needs m_toolbar, so it may only run after buildFrame. Each button joins m_buttons, which
// placeToolbar walks to switch the text position.
QToolButton *TfmCheckForm::addToolButton(const QString &name, const QString &caption, const QString &hint, bool bold)
{
    auto *b = new QToolButton(m_toolbar);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    // Tool buttons take no focus, as on the form the clerk knows: a pending
    // amount is committed by the handlers themselves.
    b->setFocusPolicy(Qt::NoFocus);
    // 51 - 4 = 47 pixels leaves a little room inside the toolbar row.
    b->setMinimumHeight(kToolbarHeight - 4);
    b->setIconSize(QSize(20, 20));
    b->setStyleSheet(QStringLiteral("QToolButton{padding:0px 1px;}"));
    if (bold) {
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
    }
    if (auto *layout = m_toolbar->layout())
        layout->addWidget(b);
    m_buttons << b;
    return b;
}

// Creates the containers in their stacking order: toolbar, tab strip with the template combo,
// picture panel with image and option bar, and the single amount overlay. Their geometry is set
// later by layoutWindow.
void TfmCheckForm::buildFrame()
{
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("toolBarCheck"));
    QFont toolFont = font();
    toolFont.setPixelSize(11);
    m_toolbar->setFont(toolFont);
    auto *tl = new QHBoxLayout(m_toolbar);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(0);
    // layoutWindow sets the toolbar's geometry by hand; without this constraint the layout would
    // resize the toolbar to fit its buttons.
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

    m_picturePanel = new QWidget(this);
    m_picturePanel->setObjectName(QStringLiteral("pnlCheck"));
    // ClickFocus lets a click on the picture take focus away from the overlay, whose FocusOut then
    // commits the amount.
    m_picture = new QWidget(m_picturePanel);
    m_picture->setObjectName(QStringLiteral("pnlPicture"));
    m_picture->setFocusPolicy(Qt::ClickFocus);
    m_image = new QLabel(m_picture);
    m_image->setObjectName(QStringLiteral("imgCheck"));
    m_image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Mouse presses on the image go to pictureClick through eventFilter.
    m_image->installEventFilter(this);
    m_optionBar = new QWidget(m_picturePanel);
    m_optionBar->setObjectName(QStringLiteral("shortbar"));
    m_optionBar->setAutoFillBackground(true);

    // One entry field serves both amount controls; zdJEDXEnter lays it over whichever of them got
    // focus.
    m_overlay = new QLineEdit(m_picture);
    m_overlay->setObjectName(QStringLiteral("inputJEXX"));
    m_overlay->setFrame(false);
    m_overlay->setToolTip(QStringLiteral("金额大写(只需输入小写,回车自动转换大写),"));
    m_overlay->setStyleSheet(fillStyle("QLineEdit", BillColors::Overlay));
    // Amounts are typed in figures only: no input method on the entry.
    m_overlay->setAttribute(Qt::WA_InputMethodEnabled, false);
    // eventFilter handles its keys and its focus loss.
    m_overlay->installEventFilter(this);
    m_overlay->hide();
}

// Returns false when the kind has no default template; the widgets then exist but no template is
// loaded. Binding comes after every control exists, and wiring after binding, so that wireControls
// sees the final set of children.
bool TfmCheckForm::openForm()
{
    buildFrame();
    buildBillControls(m_picture);
    buildOptionBar(m_optionBar);
    // The overlay was created before the bill controls, so it is raised to stay on top of them.
    m_overlay->raise();
    m_binder = new BillBinder(*m_doc, this);
    m_binder->bindChildren(m_picture);
    m_binder->bindChildren(m_optionBar);
    wireControls();

    // FormCreate
    {
        // Clearing and filling the combos inside the Quiet scope does not count as an edit.
        Quiet q(m_quiet);
        if (auto *yt = qobject_cast<QComboBox *>(control(QStringLiteral("zdYT"))))
            yt->clear();
        if (auto *money = qobject_cast<QComboBox *>(control(QStringLiteral("cfgMoneyType")))) {
            money->clear();
            money->addItems(m_services.dict().loadMoneyTypeList());
        }
        // Kinds with pre-entered numbers offer the store's unused numbers, with an empty current
        // text so none is chosen yet.
        if (m_kind.preEnteredNumbers)
            if (auto *numbers = qobject_cast<QComboBox *>(control(QStringLiteral("zdPJBH")))) {
                numbers->clear();
                numbers->addItems(m_store->unusedNumbers());
                numbers->setCurrentText(QString());
            }
    }
    m_saveMessages = true;
    m_state.newBill();

    const int id = m_services.catalog().loadDefaultCheckTypeId(m_kind.kindName);
    // Bails out before currentTemplateId is touched.
    if (id <= 0)
        return false;
    const QString lastName = m_services.catalog().loadCheckTypeLastNameByID(id);
    m_services.currentTemplateId = id;

    loadDefaultInOrOutInfo();
    if (auto *date = qobject_cast<QDateEdit *>(control(QStringLiteral("SelDate"))))
        date->setDate(today());
    // Hands the picker's date, just set to today, to the document.
    SelDateCloseUp();

    if (m_typeList->count() == 0)
        reloadTypeNameList();
    // m_loadedTemplateId is zeroed so initFormType loads even when the id matches.
    // cbFirstTypeNameChange reads the id back from the combo text: if the default's last name is
    // not in the list, the combo keeps its current item, and that item's template is the one
    // loaded.
    m_formTemplateId = id;
    setCurrentCheckType(lastName);
    m_loadedTemplateId = 0;
    cbFirstTypeNameChange();
    // The tabs are built after the template is chosen, so selectTab can mark the matching one
    // straight away.
    buildCommonBlocks();
    selectTab(m_typeList->currentText());
    // placeToolbar ends in layoutWindow, which fixes the window size for the loaded picture.
    placeToolbar();
    layoutWindow();
    return true;
}

// Connects every widget to its handler. The handlers only react to changes after this point.
void TfmCheckForm::wireControls()
{
    // Every change of a bill value clears the saved flag.
    for (QLineEdit *e : m_picture->findChildren<QLineEdit *>()) {
        // The overlay and the line edits inside combos and date edits are skipped; the combo and
        // date handlers below already cover those. Option-bar controls are not connected to
        // billEdited here.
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

    // The figures control follows the overlay quietly, so typing an amount does not mark the bill
    // edited through that control.
    connect(m_overlay, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (auto *figures = qobject_cast<QLineEdit *>(control(QStringLiteral("zdJEXX"))))
            if (figures->text() != t) {
                Quiet q(m_quiet);
                figures->setText(t);
            }
    });
    // Focus-in on either amount control opens the overlay over it (see eventFilter).
    for (const char *name : {"zdJEDX", "zdJEXX"})
        if (QWidget *w = control(QLatin1String(name)))
            w->installEventFilter(this);

    // A date change while a row loads is ignored; otherwise it marks the bill edited and pushes
    // the date to the document.
    if (auto *date = qobject_cast<QDateEdit *>(control(QStringLiteral("SelDate"))))
        connect(date, &QDateEdit::dateChanged, this, [this] {
            if (m_loading)
                return;
            m_state.edited();
            SelDateCloseUp();
        });

    // Focus events land on the combo's line edit; eventFilter maps them back to the combo through
    // its parent's name.
    if (auto *out = qobject_cast<QComboBox *>(control(QStringLiteral("zdOutComp")))) {
        out->installEventFilter(this);
        out->lineEdit()->installEventFilter(this);
    }
    if (auto *in = qobject_cast<QComboBox *>(control(QStringLiteral("zdInComp")))) {
        in->installEventFilter(this);
        in->lineEdit()->installEventFilter(this);
        // A name typed without picking anyone still gives a payee; the text is also mirrored into
        // cgInComp without counting as a second edit.
        connect(in, &QComboBox::editTextChanged, this, [this](const QString &t) {
            if (!m_payee)
                m_payee = std::make_unique<TPerson>();
            m_payee->fullName = t;
            Quiet q(m_quiet);
            setText(QStringLiteral("cgInComp"), t);
        });
        // Picking a company from the list fills the payee's whole record.
        connect(in, &QComboBox::textActivated, this, [this](const QString &t) { zdInCompChosen(t); });
    }
    for (const char *name : {"zdYT", "zdDef1", "zdDef2"})
        if (auto *c = qobject_cast<QComboBox *>(control(QLatin1String(name)))) {
            c->installEventFilter(this);
            c->lineEdit()->installEventFilter(this);
        }
    // The purpose text is mirrored into cgYT quietly.
    if (auto *yt = qobject_cast<QComboBox *>(control(QStringLiteral("zdYT"))))
        connect(yt, &QComboBox::editTextChanged, this, [this](const QString &t) {
            Quiet q(m_quiet);
            setText(QStringLiteral("cgYT"), t);
        });
    // textActivated fires only for a choice from the list, not for typing.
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
    // These options change how the amount is written out, so the current amount is committed and
    // drawn again.
    for (const char *name : {"cfgNoPrtSheep", "cfgJEDXRMBChecked", "cfgJEDXWithMoneyName", "cfgJEXXWithMoneyCode"})
        if (auto *b = qobject_cast<QCheckBox *>(control(QLatin1String(name))))
            connect(b, &QCheckBox::clicked, this, [this] { commitAmount(); });
    // These options are refreshed through SelDateCloseUp, which hands the date to the document
    // again.
    for (const char *name : {"cfgDateChinese", "cfgPrintOutBankAcct", "cfgPrintOutBank"})
        if (auto *b = qobject_cast<QCheckBox *>(control(QLatin1String(name))))
            connect(b, &QCheckBox::clicked, this, [this] { SelDateCloseUp(); });
    if (auto *money = qobject_cast<QComboBox *>(control(QStringLiteral("cfgMoneyType"))))
        connect(money, &QComboBox::currentTextChanged, this, [this](const QString &t) {
            // Skips quiet changes, such as the ones setMoneyName causes, and a re-selection of the
            // currency already set, so a change is applied once.
            if (m_quiet > 0 || (t == m_doc->moneyName() && !t.isEmpty()))
                return;
            setMoneyName(t);
            commitAmount();
        });

    // activated fires only for a user's choice, not for setCurrentIndex, so the programmatic
    // selections in this class do not reload.
    connect(m_typeList, &QComboBox::activated, this, [this] { cbFirstTypeNameChange(); });
    // tabBarClicked fires even for the current tab; selectTab blocks the tab bar's own signals, so
    // it does not re-enter here.
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) { tbcCheckTypeNameChange(index); });

    // Only QToolButtons are matched. Any exception a handler throws is caught and shown, so it
    // never leaves the Qt signal call.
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
        // The command acts on currentTemplateId, so it is pointed at this window's template first.
        m_services.currentTemplateId = m_formTemplateId;
        runCommand(QStringLiteral("mTemplateProperty"));
    });
    button("btDesign", [this] {
        runCommand(QStringLiteral("nDesign"));
        // After the designer, the ini is reopened and the layouts are applied again so the new
        // positions show.
        m_ini = m_services.config().OpenCheckInif(m_formTemplateId);
        applyLayouts();
    });
    button("btSaveSKRen", [this] { btSaveSKRenClick(); });
    button("btOpenCheck", [this] { runCommand(m_kind.historyCommand); });
    button("btNewCheck", [this] { btNewCheckClick(); });
    button("btSaveAs", [this] { btSaveAsClick(); });
    button("btSaveCheck", [this] { btSaveCheckClick(); });
    button("btPrint1", [this] { btPrint1Click(); });
    button("btPrintAndSave", [this] { btPrintAndSaveClick(); });
    button("btMultiPrintF", [this] { btMultiPrintFClick(); });
    // Inside an MDI frame the sub-window is closed, taking its frame along with the form.
    button("btClose", [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });
    // btRmember is a QPushButton and is not found by the tool-button helper above.
    if (auto *b = qobject_cast<QAbstractButton *>(control(QStringLiteral("btRmember"))))
        connect(b, &QAbstractButton::clicked, this, [this] { btRmemberClick(); });
}

// ================================================================ controls by name

QWidget *TfmCheckForm::control(const QString &name) const
{
    // The picture is searched first, then the whole form, which covers the toolbar, option bar and
    // hidden controls. A name found in both places resolves to the picture's control.
    if (QWidget *w = findControlByName(m_picture, name))
        return w;
    return findControlByName(const_cast<TfmCheckForm *>(this), name);
}

// Reads a control's text according to its type; a missing control or an unhandled type gives an
// empty string. Dates come back as yyyy-MM-dd.
QString TfmCheckForm::controlText(const QString &name) const
{
    QWidget *w = control(name);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        return m->toPlainText();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *d = qobject_cast<QDateEdit *>(w))
        return d->date().toString(QStringLiteral("yyyy-MM-dd"));
    return {};
}

// False when the control is missing or is not a button.
bool TfmCheckForm::isChecked(const QString &name) const
{
    auto *b = qobject_cast<QAbstractButton *>(control(name));
    return b && b->isChecked();
}

// Bound controls are written through the document, so the value lives in m_doc. Unbound ones are
// written directly. A plain-text edit is only rewritten when the text differs, which spares its
// cursor and a textChanged. Date edits and unknown types are left unchanged.
void TfmCheckForm::setText(const QString &name, const QString &text)
{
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
        if (m->toPlainText() != text)
            m->setPlainText(text);
    } else if (auto *l = qobject_cast<QLabel *>(w))
        l->setText(text);
}

// The value source the print engine reads: document items first, then the widget's own state.
// Checkboxes report their tick, text controls their text, and labels report Picture when they hold
// a pixmap. Anything else is Unsupported with its class name, so the engine can name it.
BillControl TfmCheckForm::findControl(const QString &itemName) const
{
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

// ================================================================ templates

void TfmCheckForm::reloadTypeNameList()
{
    // Quiet so the refill does not count as an edit.
    Quiet q(m_quiet);
    m_typeList->clear();
    m_typeList->addItems(m_services.catalog().loadCheckTypeLastNameList(m_kind.kindName));
}

// MatchFixedString is an exact, case-insensitive match. Setting the index emits no activated, so a
// caller that needs the template loaded must call cbFirstTypeNameChange itself. When the name is
// missing nothing changes.
bool TfmCheckForm::setCurrentCheckType(const QString &lastName)
{
    Quiet q(m_quiet);
    const int index = m_typeList->findText(lastName, Qt::MatchFixedString);
    if (index < 0)
        return false;
    m_typeList->setCurrentIndex(index);
    selectTab(lastName);
    return true;
}

// With no matching tab the current tab stays. The blocker stops currentChanged while the index
// moves.
void TfmCheckForm::selectTab(const QString &lastName)
{
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->tabText(i) == lastName && m_tabs->currentIndex() != i) {
            QSignalBlocker block(m_tabs);
            m_tabs->setCurrentIndex(i);
        }
}

// Rebuilds the strip from the kind's common templates, with the config tab always appended last.
void TfmCheckForm::buildCommonBlocks()
{
    QSignalBlocker block(m_tabs);
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    for (const QString &name : m_services.catalog().loadCommonTypeLastNameList(m_kind.kindName))
        m_tabs->addTab(name);
    m_tabs->addTab(kConfigTab);
}

// Marks the bill edited, resolves the id from kind and last name, and loads the template if it
// differs. It then re-commits the overlay text so the amount is redrawn under the new template,
// and updates the title, currentTemplateId and tab.
void TfmCheckForm::cbFirstTypeNameChange()
{
    m_state.edited();
    m_formTemplateId = m_services.catalog().loadCheckTypeIDByFirstAndLastName(m_kind.kindName, m_typeList->currentText());
    initFormType();
    setJEXX(m_overlay->text());
    updateTitle();
    m_services.currentTemplateId = m_formTemplateId;
    selectTab(m_typeList->currentText());
}

// The ini is reopened on every call, even for the loaded template. The full load runs in a fixed
// order: picture and option boxes, then settings, then control positions.
void TfmCheckForm::initFormType()
{
    m_ini = m_services.config().OpenCheckInif(m_formTemplateId);
    setProperty("tag", m_formTemplateId);
    if (m_formTemplateId == m_loadedTemplateId)
        return;
    loadParam(m_formTemplateId);
    loadCheckBoxsConfig();
    applyLayouts();
    {
        // The dictionary combos are emptied but keep their text; fillListOnEnter only fills an
        // empty list, so each is refilled for this template at its next focus.
        Quiet q(m_quiet);
        for (const char *name : {"zdYT", "zdDef1", "zdDef2"})
            if (auto *c = qobject_cast<QComboBox *>(control(QLatin1String(name)))) {
                const QString text = c->currentText();
                c->clear();
                c->setCurrentText(text);
            }
    }
    // Set last: if a step above throws, the old id stays and the next change loads again.
    m_loadedTemplateId = m_formTemplateId;
}

// Zeroing the loaded id forces initFormType to load even the same template.
void TfmCheckForm::reloadTemplate()
{
    m_loadedTemplateId = 0;
    initFormType();
}

// A database error or a missing record leaves the previous picture, size and option boxes in
// place. A picture that fails to load keeps the old pixmap, though the sizes still change.
void TfmCheckForm::loadParam(int templateId)
{
    std::optional<CheckTypeRecord> rec;
    try {
        rec = m_services.catalog().loadCheckTypeRecord(templateId);
    } catch (const DbError &) {
        return;
    }
    if (!rec)
        return;
    loadCheckBox(rec->checkBoxs);
    m_pictureWidth = rec->tWidthPx;
    m_pictureHeight = rec->tHeightPx;
    const QPixmap pix(m_services.runPath() + QStringLiteral("Image/") + rec->pictureFile());
    if (!pix.isNull())
        m_image->setPixmap(pix);
    layoutWindow();
}

// With the toolbar on top: toolbar at 0, tabs at 51, picture panel at 73 with height h + 48. At
// the bottom: tabs at 0 and the toolbar at 22 + h + 48. The image is lowered beneath the bill
// controls.
void TfmCheckForm::layoutWindow()
{
    const int w = m_pictureWidth;
    const int h = m_pictureHeight;
    int y = 0;
    if (!m_toolbarBottom) {
        m_toolbar->setGeometry(0, 0, w, kToolbarHeight);
        y = kToolbarHeight;
    }
    m_tabPanel->setGeometry(0, y, w, kTabHeight);
    y += kTabHeight;
    m_picturePanel->setGeometry(0, y, w, h + kOptionBarHeight);
    m_picture->setGeometry(0, 0, w, h);
    m_image->setGeometry(0, 0, w, h);
    m_image->lower();
    m_optionBar->setGeometry(0, h, w, kOptionBarHeight);
    y += h + kOptionBarHeight;
    if (m_toolbarBottom)
        m_toolbar->setGeometry(0, y, w, kToolbarHeight);
    setFixedSize(w, h + kTabHeight + kToolbarHeight + kOptionBarHeight);
}

// The trimmed text is split on commas: "a,b" gives defCheck0 and defCheck1 with those captions,
// and an empty text gives one box with an empty caption. Existing boxes are reused; new ones are
// connected to billEdited and bound.
void TfmCheckForm::loadCheckBox(const QString &checkBoxs)
{
    m_optionBoxes.clear();
    const QStringList pieces = checkBoxs.trimmed().split(u',');
    for (int n = 0; n < pieces.size(); ++n) {
        const QString name = QStringLiteral("defCheck%1").arg(n);
        auto *box = qobject_cast<QCheckBox *>(control(name));
        if (!box) {
            box = new QCheckBox(m_picture);
            box->setObjectName(name.toUpper());
            connect(box, &QCheckBox::toggled, this, [this] { billEdited(); });
        }
        box->setText(pieces.at(n));
        box->setToolTip(pieces.at(n));
        box->setAutoFillBackground(true);
        QPalette pal = box->palette();
        pal.setColor(QPalette::Window, BillColors::OptionBox);
        box->setPalette(pal);
        // A staggered default place, so new boxes do not sit on top of each other; they start
        // hidden.
        box->setGeometry(n * 20, n * 30, box->sizeHint().width(), box->sizeHint().height());
        box->hide();
        m_optionBoxes << box;
        if (m_binder)
            m_binder->bind(box);
    }
    // The document gets the captions too, since it is what saves and prints the option boxes.
    m_doc->setOptionBoxes(pieces);
}

// Both title accessors pass straight through to the document, which holds the option titles.
QString TfmCheckForm::getItemCheckTitle() const
{
    return m_doc->optionTitles();
}

void TfmCheckForm::setItemCheckTitle(const QString &titles)
{
    m_doc->setOptionTitles(titles);
}

// Settings first, since the date and amount that follow are written with the template's options.
void TfmCheckForm::loadCheckBoxsConfig()
{
    applyTemplateSettings();
    SelDateCloseUp();
    setJEXX(m_overlay->text());
}

// On a database error the settings start from defaults with only the template id. The last name
// and box captions are then taken from the window, not from the stored record.
void TfmCheckForm::applyTemplateSettings()
{
    TemplateSettings settings;
    try {
        settings = TemplateRepository(m_services.db()).settings(m_formTemplateId);
    } catch (const DbError &) {
        settings.templateId = m_formTemplateId;
    }
    settings.lastName = m_typeList->currentText();
    // The window keeps the option boxes its picture shows.
    QStringList captions;
    for (QCheckBox *b : m_optionBoxes)
        captions << b->text();
    settings.checkBoxs = captions.join(u',');
    // Only the boxes this window has are remembered.
    for (const RememberedBox &r : m_kind.remembered)
        if (!control(r.name))
            settings.config.remove(r.name.toUpper());
    // Currency codes are only looked up when the window has a currency combo; otherwise the
    // document gets an empty code.
    const bool hasMoney = control(QStringLiteral("cfgMoneyType")) != nullptr;
    m_doc->applyTemplate(settings, [this, hasMoney](const QString &name) {
        return hasMoney ? m_services.dict().getMoneyCodeByName(name) : QString();
    });
}

// Positions come from the config store and the template ini. Boxes that are ticked are applied
// again afterwards, because positioning has just brought their items back.
void TfmCheckForm::applyLayouts()
{
    setFormControlsPosition(m_services.config(), m_ini.get(), m_picture, m_kind.kindName);
    // The entry overlay shows only while an amount is typed.
    m_overlay->hide();
    for (const HidingBox &box : m_kind.hiding)
        if (isChecked(box.box))
            applyHiding(box);
}

// Hiding marks each item hidden in the document; unticking puts each control back where the ini
// places it.
void TfmCheckForm::applyHiding(const HidingBox &box)
{
    // The bill hides the box's items (so they stay off the paper); unticked,
    // their layouts come back with their places.
    const bool hide = isChecked(box.box);
    for (const QString &name : box.controls) {
        if (hide)
            m_doc->setHidden(name, true);
        else
            setFormCtlPositionFromIni(name, m_ini.get(), m_picture);
    }
}

// The titles of the kinds that name themselves by a title word (K): each
// moment of the bill has its own wording, the moment being told by the note
// the window passes and by the bill's state.
QString TfmCheckForm::titleWithWord(const QString &note) const
{
    // With word "W", id 12 and template "T": a saved bill shows W(T)-ID=12 and an unsaved one the
    // same with full-width parentheses. The copy note keeps its title only when the word or
    // template name holds the copy word; otherwise a fixed text is shown.
    const QString &word = m_kind.titleWord;
    const QString id = QString::number(m_state.billId());
    const QString templateName = m_typeList->currentText();
    if (note == QStringLiteral("历史"))
        return QStringLiteral("历史票据查看（流水号为：") + id + u')';
    if (note == QStringLiteral("新"))
        return word + QStringLiteral("（流水号为：") + id + u')';
    if (note == QStringLiteral("新建"))
        return QStringLiteral("新") + word + QStringLiteral("-ID=-1");
    if (note == QStringLiteral("已复制保存过的单据为一张新单")) {
        const QString title = word + u'-' + templateName + QStringLiteral(" ID=") + id;
        return title.contains(QStringLiteral("复制")) ? title : QStringLiteral("已复制保存过的单据为一张新单~");
    }
    if (m_state.saved())
        return word + u'(' + templateName + QStringLiteral(")-ID=") + id;
    return word + u'（' + templateName + QStringLiteral("）-ID=") + id;
}

// The note is kept in m_titleNote. Kinds without a title word show kind(template)-ID=id, with
// [note] appended when a note is given.
void TfmCheckForm::updateTitle(const QString &note)
{
    m_titleNote = note;
    if (!m_kind.titleWord.isEmpty()) {
        setWindowTitle(titleWithWord(note));
        return;
    }
    QString title = m_kind.kindName + u'(' + m_typeList->currentText() + QStringLiteral(")-ID=")
                    + QString::number(m_state.billId());
    if (!note.isEmpty())
        title += u'[' + note + u']';
    setWindowTitle(title);
}

// The amount is committed before anything else. A click outside any tab gives -1, which is
// ignored.
void TfmCheckForm::tbcCheckTypeNameChange(int index)
{
    commitAmount();
    if (index < 0 || index >= m_tabs->count())
        return;
    const QString name = m_tabs->tabText(index);
    if (name == kConfigTab) {
        m_services.currentTemplateId = m_formTemplateId;
        runCommand(QStringLiteral("nTempManage"));
        // Back on the tab of the template in use.
        QTimer::singleShot(0, this, [this] { selectTab(m_typeList->currentText()); });
        selectTab(m_typeList->currentText());
        return;
    }
    // A tab whose template was renamed or removed since the strip was built ends in the alert.
    if (setCurrentCheckType(name))
        cbFirstTypeNameChange();
    else
        alert(QStringLiteral("模板(") + name
                  + QStringLiteral(")不存在或被重命名了，请关闭填单界面并重新填开,以刷新模板列表！"),
              kPromptCaption);
}

// Stores "1" or "0" for each remembered box this window has, and the currency when it is not
// empty. It then rebuilds the template ini and reopens it so m_ini holds the new values.
void TfmCheckForm::btRmemberClick()
{
    ConfigStore &config = m_services.config();
    for (const RememberedBox &r : m_kind.remembered)
        if (control(r.name))
            config.setCheckConfigByName(m_formTemplateId, r.name,
                                        isChecked(r.name) ? QStringLiteral("1") : QStringLiteral("0"));
    const QString money = controlText(QStringLiteral("cfgMoneyType"));
    if (!money.isEmpty())
        config.setCheckConfigByName(m_formTemplateId, kDefaultMoney, money);
    alert(QStringLiteral("打印勾选及选项已记住！"), kPromptCaption);
    config.buildCheckIniFile(m_formTemplateId);
    m_ini = config.OpenCheckInif(m_formTemplateId);
}

// ================================================================ toolbar and window place

void TfmCheckForm::placeToolbar()
{
    // At the bottom the text goes beside the icons, at the top under them; the window is then laid
    // out again.
    const Qt::ToolButtonStyle style = m_toolbarBottom ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextUnderIcon;
    for (QToolButton *b : m_buttons)
        b->setToolButtonStyle(style);
    layoutWindow();
}

// Toggles the toolbar between top and bottom; saveFormPosition stores the choice at close.
void TfmCheckForm::btUpOrDownClick()
{
    // The caption after a move says "下" at the bottom and "上" at the top.
    m_toolbarBottom = !m_toolbarBottom;
    if (auto *b = qobject_cast<QToolButton *>(control(QStringLiteral("btUpOrDown"))))
        b->setText(m_toolbarBottom ? QStringLiteral("下") : QStringLiteral("上"));
    placeToolbar();
}

// Every show disables the frame's new-bill menu. Only the first show restores the position from
// the user ini, defaulting to 0,0 and a top toolbar, and moves the MDI sub-window when there is
// one.
void TfmCheckForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The frame's background menu opens bill windows: not while one is shown.
    if (BillFormHost *host = billFormHost())
        host->setNewBillMenuEnabled(false);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    const IniFile &ini = m_services.config().userIni();
    const QString section = objectName().toUpper();
    const int top = ini.readInteger(section, QStringLiteral("PositionY"), 0);
    const int left = ini.readInteger(section, QStringLiteral("PositionX"), 0);
    const QString bar = ini.readString(section, QStringLiteral("PositionBar"), QStringLiteral("top"));
    QWidget *outer = qobject_cast<QMdiSubWindow *>(parentWidget()) ? parentWidget() : this;
    outer->move(left, top);
    m_toolbarBottom = bar == QLatin1String("bottom");
    if (auto *b = qobject_cast<QToolButton *>(control(QStringLiteral("btUpOrDown"))))
        b->setText(m_toolbarBottom ? QStringLiteral("上") : QStringLiteral("下"));
    placeToolbar();

    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->geometry().height() : 768;
    // List length follows screen height: up to 799 pixels gives 23 lines, 800 to 899 gives 35, and
    // above that 50. With no screen, 768 is assumed, giving 23.
    const int lines = screenHeight <= 799 ? 23 : (screenHeight > 899 ? 50 : 35);
    for (const char *name : {"zdOutComp", "zdInComp"})
        if (auto *c = qobject_cast<QComboBox *>(control(QLatin1String(name))))
            c->setMaxVisibleItems(lines);
    m_typeList->setMaxVisibleItems(screenHeight <= 1000 ? 26 : 35);
}

// Writes the keys showEvent reads, using the outer frame's position, and flushes the file at once.
void TfmCheckForm::saveFormPosition()
{
    IniFile &ini = m_services.config().userIni();
    const QString section = objectName().toUpper();
    const QWidget *outer = qobject_cast<QMdiSubWindow *>(parentWidget()) ? parentWidget() : this;
    ini.writeInteger(section, QStringLiteral("PositionX"), outer->x());
    ini.writeInteger(section, QStringLiteral("PositionY"), outer->y());
    ini.writeString(section, QStringLiteral("PositionBar"),
                    m_toolbarBottom ? QStringLiteral("bottom") : QStringLiteral("top"));
    ini.updateFile();
}

// Offers to save only an unsaved bill that has both a payee and an amount in words. The close then
// goes ahead whatever the answer, a failed save being shown and a failed position write ignored.
void TfmCheckForm::closeEvent(QCloseEvent *event)
{
    try {
        if (!m_state.saved() && !payeeText().isEmpty() && !controlText(QStringLiteral("zdJEDX")).isEmpty()
            && alert(m_kind.closeQuestion, QStringLiteral("关闭票据"), true, PromptIcon::Question))
            save();
    } catch (...) {
        ErrorDisplay::showCurrent();
    }
    try {
        saveFormPosition();
    } catch (...) {
    }
    m_services.currentTemplateId = -1;
    if (BillFormHost *host = billFormHost())
        host->setNewBillMenuEnabled(true);
    QWidget::closeEvent(event);
}

// A command hook takes precedence over the frame host; with neither, the command is dropped.
void TfmCheckForm::runCommand(const QString &command)
{
    if (m_hooks.runCommand) {
        m_hooks.runCommand(command);
        return;
    }
    if (BillFormHost *host = billFormHost())
        host->runCommand(command);
}

// A date hook replaces the system date wherever this window stamps today.
QDate TfmCheckForm::today() const
{
    return m_hooks.today ? m_hooks.today() : QDate::currentDate();
}

// ================================================================ drawer, payee, dictionaries

void TfmCheckForm::loadDefaultInOrOutInfo()
{
    // The default drawer is used only when the services allow it; otherwise the drawer fields are
    // cleared.
    setSender(m_services.useDefaultDrawer ? m_services.defaultDrawer() : nullptr);
}

// Keeps its own copy of the person, so the caller's object may go away. Null clears the drawer and
// its three fields.
void TfmCheckForm::setSender(const TPerson *person)
{
    if (person) {
        m_drawer = std::make_unique<TPerson>(*person);
        setOutComp(person->fullName);
        setOutBank(person->bank);
        setOutBankAcct(person->account);
    } else {
        m_drawer.reset();
        setOutComp(QString());
        setOutBank(QString());
        setOutBankAcct(QString());
    }
}

// Setting the company text runs the editTextChanged handler, which writes into m_payee. The copy
// is therefore moved in after the setters, so the picked person is what remains; on null the reset
// likewise comes last.
void TfmCheckForm::setReceiver(const TPerson *person)
{
    if (person) {
        auto copy = std::make_unique<TPerson>(*person);
        setInComp(person->fullName);
        setInBank(person->bank);
        setInBankAcct(person->account);
        m_payee = std::move(copy);
    } else {
        setInComp(QString());
        setInBank(QString());
        setInBankAcct(QString());
        m_payee.reset();
    }
}

// The payee's name goes into both zdInComp and its cgInComp mirror.
void TfmCheckForm::setInComp(const QString &text)
{
    setText(QStringLiteral("zdInComp"), text);
    setText(QStringLiteral("cgInComp"), text);
}
void TfmCheckForm::setOutComp(const QString &text) { setText(QStringLiteral("zdOutComp"), text); }
void TfmCheckForm::setOutBank(const QString &text) { setText(QStringLiteral("zdOutBank"), text); }
void TfmCheckForm::setOutBankAcct(const QString &text) { setText(QStringLiteral("zdOutBankAcct"), text); }
// The payee's bank fields exist on the kinds other than the cheque.
void TfmCheckForm::setInBank(const QString &text) { setText(QStringLiteral("zdInBank"), text); }
void TfmCheckForm::setInBankAcct(const QString &text) { setText(QStringLiteral("zdInBankAcct"), text); }
// The purpose goes into both zdYT and its cgYT mirror.
void TfmCheckForm::setYongTu(const QString &text)
{
    setText(QStringLiteral("zdYT"), text);
    setText(QStringLiteral("cgYT"), text);
}

// Uses the picker hook when set, otherwise the person dialog. A null result clears the drawer
// fields.
void TfmCheckForm::pickDrawer()
{
    auto picked = m_hooks.pickPerson
                      ? m_hooks.pickPerson(PersonText::Own, QStringLiteral("选取付款行"))
                      : fetchOnePerson(m_services.db(), &m_services.config(), {}, PersonText::Own,
                                       QStringLiteral("选取付款行"), this);
    setSender(picked.get());
}

// The same for the payee, from the customer list; a null result clears the payee fields.
void TfmCheckForm::pickPayee()
{
    auto picked = m_hooks.pickPerson
                      ? m_hooks.pickPerson(PersonText::Customer, QStringLiteral("选取收款人"))
                      : fetchOnePerson(m_services.db(), &m_services.config(), {}, PersonText::Customer,
                                       QStringLiteral("选取收款人"), this);
    setReceiver(picked.get());
}

// Runs when zdOutComp loses focus: marks the bill edited, then fills bank and account from the
// person with that full name.
void TfmCheckForm::zdOutCompExit()
{
    if (m_loading)
        return;
    m_state.edited();
    lookUpPartyName(QStringLiteral("Out"), PartyFill::AccountAndBank);
}

// Enter in the payee box looks the text up as a quick code; when nothing matches, the fields stay
// as typed.
void TfmCheckForm::zdInCompEnter()
{
    const QString text = controlText(QStringLiteral("zdInComp")).trimmed();
    if (text.isEmpty())
        return;
    if (auto found = m_services.persons().findByQuickCode(text))
        setReceiver(found.get());
}

// A name picked from the list fills the whole payee record through the full-name look-up.
void TfmCheckForm::zdInCompChosen(const QString &)
{
    lookUpPartyName(QStringLiteral("In"), PartyFill::Whole);
}

// ---------------------------------------------------------------- party look-ups

QString TfmCheckForm::twoBanksMessage(const QString &account)
{
    // The alert text when one account maps to two banks, with the account appended.
    return QStringLiteral("异常：查询到账号中同一个账号对应两个银行的错误数据,") + account;
}

// side is "Out" or "In" and builds the control names, such as zdOutComp. It returns false while a
// row loads or another look-up runs, for an empty name, for the untrimmed payee prompt, or when
// the look-up fails or finds no one.
bool TfmCheckForm::lookUpPartyName(const QString &side, PartyFill fill)
{
    if (m_loading || m_looking > 0)
        return false;
    const QString typed = controlText(QStringLiteral("zd%1Comp").arg(side));
    const QString name = typed.trimmed();
    if (name.isEmpty() || (side == QLatin1String("In") && typed == m_kind.payeePrompt))
        return false;
    std::unique_ptr<TPerson> found;
    try {
        found = m_services.persons().findByFullName(name);
    } catch (const DbError &) {
        return false; // a failed look-up finds nothing
    }
    if (!found)
        return false;
    if (fill == PartyFill::AccountAndBank) {
        // Not guarded: setting the account runs its own look-up where the
        // window wires one to every change of the account.
        setText(QStringLiteral("zd%1Bank").arg(side), found->bank);
        setText(QStringLiteral("zd%1BankAcct").arg(side), found->account);
        return true;
    }
    // setSender and setReceiver change the company text again; the raised counter makes any
    // look-up they set off return at once.
    ++m_looking;
    if (side == QLatin1String("Out"))
        setSender(found.get());
    else
        setReceiver(found.get());
    --m_looking;
    return true;
}

// Tries the full name first, then the same text as a quick code. It does not check m_loading.
bool TfmCheckForm::lookUpPartyNameOrCode(const QString &side)
{
    const QString name = controlText(QStringLiteral("zd%1Comp").arg(side)).trimmed();
    if (name.isEmpty() || m_looking > 0)
        return false;
    std::unique_ptr<TPerson> found;
    try {
        DAOPerson &persons = m_services.persons();
        found = persons.findByFullName(name);
        if (!found)
            found = persons.findByQuickCode(name);
    } catch (const DbError &) {
        return false;
    }
    if (!found)
        return false;
    ++m_looking;
    if (side == QLatin1String("Out"))
        setSender(found.get());
    else
        setReceiver(found.get());
    --m_looking;
    return true;
}

// With an empty account and keepBankWhenEmpty set, the bank is left alone. Otherwise the account
// is written back trimmed and the bank follows the look-up: one bank is filled in, none clears it,
// and two or more raise an alert and leave it as it is.
void TfmCheckForm::lookUpPartyAccount(const QString &side, bool keepBankWhenEmpty)
{
    if (m_loading || m_looking > 0)
        return;
    const QString acctName = QStringLiteral("zd%1BankAcct").arg(side);
    const QString account = controlText(acctName).trimmed();
    if (account.isEmpty() && keepBankWhenEmpty)
        return;
    ++m_looking;
    struct Done {
        int &n;
        ~Done() { --n; }
    } done{m_looking};
    if (controlText(acctName) != account)
        setText(acctName, account);
    QStringList banks;
    try {
        banks = m_services.persons().loadBankNamesByAccount(account);
    } catch (const DbError &) {
        return;
    }
    const QString bankName = QStringLiteral("zd%1Bank").arg(side);
    if (banks.size() >= 2)
        alert(twoBanksMessage(account), kPromptCaption);
    else if (banks.size() == 1)
        setText(bankName, banks.first());
    else
        setText(bankName, QString());
}

// Works only when the account control is a combo and a company is named. The list is replaced with
// the company's accounts while the typed account stays; blocked signals keep the refill from
// marking an edit.
void TfmCheckForm::fillPartyAccounts(const QString &side)
{
    auto *accounts = qobject_cast<QComboBox *>(control(QStringLiteral("zd%1BankAcct").arg(side)));
    const QString name = controlText(QStringLiteral("zd%1Comp").arg(side)).trimmed();
    if (!accounts || m_loading || name.isEmpty())
        return;
    QStringList list;
    try {
        list = m_services.persons().loadAccountsByCompany(name);
    } catch (const DbError &) {
        return;
    }
    const QString current = accounts->currentText();
    QSignalBlocker block(accounts);
    accounts->clear();
    accounts->addItems(list);
    accounts->setCurrentText(current);
}

// Fills a list only while it is empty, so each list is loaded once; a database error leaves it
// empty, and the next focus tries again. Names compare case-insensitively.
void TfmCheckForm::fillListOnEnter(QComboBox *combo)
{
    if (!combo || combo->count() > 0)
        return;
    const QString name = combo->objectName();
    QStringList items;
    try {
        if (name.compare(QLatin1String("zdOutComp"), Qt::CaseInsensitive) == 0)
            items = m_services.persons().loadCompanyList(PersonText::Own);
        else if (name.compare(QLatin1String("zdInComp"), Qt::CaseInsensitive) == 0)
            items = m_services.persons().loadCompanyList(PersonText::Customer);
        else if (name.compare(QLatin1String("zdYT"), Qt::CaseInsensitive) == 0)
            items = m_services.dict().loadDMListByName(QStringLiteral("用途"), QStringLiteral("0"));
        else if (name.compare(QLatin1String("zdDef1"), Qt::CaseInsensitive) == 0
                 || name.compare(QLatin1String("zdDef2"), Qt::CaseInsensitive) == 0) {
            const QString dict = name.compare(QLatin1String("zdDef1"), Qt::CaseInsensitive) == 0
                                     ? QStringLiteral("自定义1")
                                     : QStringLiteral("自定义2");
            // The custom lists look first under this template's id and fall back to the shared "0"
            // entries when that gives nothing.
            items = m_services.dict().loadDMListByName(dict, QString::number(m_formTemplateId));
            if (items.isEmpty())
                items = m_services.dict().loadDMListByName(dict, QStringLiteral("0"));
        }
    } catch (const DbError &) {
        items.clear(); // the list stays empty
    }
    Quiet q(m_quiet);
    const QString text = combo->currentText();
    combo->addItems(items);
    combo->setCurrentText(text);
}

// Hands the typed payee to the person editor, or to the offer hook when set, as a customer. The
// payee prompt counts as no name.
void TfmCheckForm::btSaveSKRenClick()
{
    TPerson typed;
    QString name = controlText(QStringLiteral("zdInComp"));
    if (name == m_kind.payeePrompt)
        name.clear();
    typed.fullName = name;
    // Kinds with the payee's bank on the form hand it along (the cheque has none).
    typed.bank = controlText(QStringLiteral("zdInBank")).trimmed();
    typed.account = controlText(QStringLiteral("zdInBankAcct")).trimmed();
    typed.companyType = PersonText::Customer;
    if (m_hooks.offerPerson) {
        m_hooks.offerPerson(typed);
        return;
    }
    Tfrm_PersonInfo editor(m_services.db(), &m_services.config(), this);
    saveOnePerson(editor, &typed);
}

// ================================================================ amount, currency, date

void TfmCheckForm::setMoneyName(const QString &name)
{
    // An empty name means Rmb. The code comes from the dictionary, and the change runs quietly so
    // the currency combo's handler ignores it.
    const QString money = name.isEmpty() ? AmountText::Rmb : name;
    Quiet q(m_quiet);
    m_doc->setMoney(money, m_services.dict().getMoneyCodeByName(money));
}

// The code of the document's current currency.
QString TfmCheckForm::getMoneyCode()
{
    return m_doc->moneyCode();
}

// A message from the document means the amount was refused: it is shown and nothing more happens.
// Otherwise one overflow alert is shown per overflowing digit, so 2 gives two alerts.
void TfmCheckForm::setJEXX(const QString &amountText)
{
    const AmountCommit commit = m_doc->commitAmount(amountText);
    if (!commit.message.isEmpty()) {
        alert(commit.message, AmountText::Caption);
        return;
    }
    for (int i = 0; i < commit.overflowDigits; ++i)
        alert(AmountText::Overflow, AmountText::OverflowCaption, false, PromptIcon::Error);
}

// A value of zero or less, or NaN, clears every cell and both amount fields. Otherwise the digits
// are spread over the cells, using the document's currency when none is given. spreadOverCells
// must return at least as many entries as there are cell names.
void TfmCheckForm::WriteToJEGrid(const QString &moneyCode, double value)
{
    const QStringList &names = amountCellNames();
    if (!(value > 0)) {
        for (const QString &n : names)
            setText(n, QString());
        setText(QStringLiteral("cgJEXX"), QString());
        setText(QStringLiteral("zdJEXX"), QString());
        return;
    }
    const QString code = moneyCode.isEmpty() ? getMoneyCode() : moneyCode;
    int overflow = 0;
    const QStringList cells = spreadOverCells(value, code, isChecked(QStringLiteral("cfgNoPrtSheep")), &overflow);
    for (int i = 0; i < names.size(); ++i)
        setText(names.at(i), cells.at(i));
    for (int i = 0; i < overflow; ++i)
        alert(AmountText::Overflow, AmountText::OverflowCaption, false, PromptIcon::Error);
}

// The geometry is copied as it is, so the overlay covers the target exactly when both share
// m_picture as parent; focus then moves to it with all its text selected.
void TfmCheckForm::zdJEDXEnter(QWidget *target)
{
    if (!target)
        return;
    m_overlayTarget = target;
    m_overlay->setGeometry(target->geometry());
    m_overlay->show();
    m_overlay->raise();
    m_overlay->selectAll();
    m_overlay->setFocus(Qt::OtherFocusReason);
}

// m_committing stops re-entry, since moving focus or hiding the overlay fires its FocusOut, which
// commits again. The overlay text is normalised first, so the figures control shows what was
// committed.
void TfmCheckForm::commitAmount()
{
    if (m_committing)
        return;
    m_committing = true;
    const QString before = m_overlay->text();
    const QString text = normalizeDigits(before);
    {
        Quiet q(m_quiet);
        m_overlay->setText(text);
    }
    try {
        setJEXX(text);
    } catch (...) {
        m_committing = false;
        m_overlay->hide();
        throw;
    }
    // Focus moves away before hiding, so the hidden overlay does not keep keyboard focus.
    if (m_overlay->hasFocus())
        m_picture->setFocus(Qt::OtherFocusReason);
    m_overlay->hide();
    m_committing = false;
}

// Puts the text in the overlay without marking an edit, then commits it as if typed.
void TfmCheckForm::enterAmount(const QString &text)
{
    {
        Quiet q(m_quiet);
        m_overlay->setText(text);
    }
    commitAmount();
}

// Does nothing without a picker; otherwise it hands the document the picker's date and marks the
// bill edited.
void TfmCheckForm::SelDateCloseUp()
{
    auto *picker = qobject_cast<QDateEdit *>(control(QStringLiteral("SelDate")));
    if (!picker)
        return;
    m_doc->setIssueDate(picker->date());
    m_state.edited();
}

// Focus goes to the date picker if shown, else to the template combo, else to the print button.
// That takes it from the overlay, which commits; the call at the end commits again with the same
// text.
void TfmCheckForm::pictureClick()
{
    QWidget *date = control(QStringLiteral("SelDate"));
    if (date && !date->isHidden())
        date->setFocus(Qt::MouseFocusReason);
    else if (!m_typeList->isHidden())
        m_typeList->setFocus(Qt::MouseFocusReason);
    else if (QWidget *print = control(QStringLiteral("btPrint1")))
        print->setFocus(Qt::MouseFocusReason);
    commitAmount();
}

// ================================================================ events

bool TfmCheckForm::eventFilter(QObject *watched, QEvent *event)
{
    // For the overlay: Enter commits and is consumed; Backspace and Escape pass through. A
    // printable character other than '.' that amountKeyRefused rejects raises an alert and is
    // consumed.
    if (watched == m_overlay) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                commitAmount();
                return true;
            }
            if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Escape)
                return false;
            const QString text = key->text();
            if (!text.isEmpty() && text.at(0) != u'.' && text.at(0).isPrint() && amountKeyRefused(text.at(0))) {
                alert(AmountText::KeyRefused, kPromptCaption);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && m_overlay->isVisible()) {
            commitAmount();
        }
        return false;
    }
    // A press on the image commits any pending amount and is still passed on.
    if (watched == m_image && event->type() == QEvent::MouseButtonPress) {
        pictureClick();
        return false;
    }
    // The inner line edit of a combo is reported under the combo's name, so "zdInComp" matches
    // whether the combo or its edit got focus.
    if (event->type() == QEvent::FocusIn) {
        QWidget *w = qobject_cast<QWidget *>(watched);
        const QString name = w ? (qobject_cast<QComboBox *>(w->parentWidget()) ? w->parentWidget()->objectName()
                                                                                 : w->objectName())
                               : QString();
        if (name.compare(QLatin1String("zdJEDX"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("zdJEXX"), Qt::CaseInsensitive) == 0) {
            zdJEDXEnter(w);
            return false;
        }
        if (auto *combo = qobject_cast<QComboBox *>(control(name)))
            fillListOnEnter(combo);
        return false;
    }
    // Only zdOutComp reacts when focus leaves; other controls pass through.
    if (event->type() == QEvent::FocusOut) {
        QWidget *w = qobject_cast<QWidget *>(watched);
        if (w && qobject_cast<QComboBox *>(w->parentWidget())
            && w->parentWidget()->objectName().compare(QLatin1String("zdOutComp"), Qt::CaseInsensitive) == 0)
            zdOutCompExit();
        return false;
    }
    // Enter in the payee box is consumed, so the combo does not act on it as well.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        QWidget *w = qobject_cast<QWidget *>(watched);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && w
            && qobject_cast<QComboBox *>(w->parentWidget())
            && w->parentWidget()->objectName().compare(QLatin1String("zdInComp"), Qt::CaseInsensitive) == 0) {
            zdInCompEnter();
            return true;
        }
    }
    // A double click selects a line edit's whole text, but only in controls this object filters.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (auto *e = qobject_cast<QLineEdit *>(watched))
            e->selectAll();
    }
    return QWidget::eventFilter(watched, event);
}

// Changes made while loading or in a Quiet scope are not edits.
void TfmCheckForm::billEdited()
{
    if (m_loading || m_quiet > 0)
        return;
    m_state.edited();
}

// ================================================================ printing

PrinterDevice *TfmCheckForm::printerDevice()
{
    // A PrinterError means no printer, reported as null.
    try {
        return m_hooks.printerDevice ? &m_hooks.printerDevice() : &CurrentPrinter::device();
    } catch (const PrinterError &) {
        return nullptr;
    }
}

// A template counts as chosen when the combo has text; when it has none, the combo is shown so it
// can be picked. No printer names means no device, and the request records that.
PrintPrepareRequest TfmCheckForm::printRequest(PrinterDevice **device)
{
    PrintPrepareRequest request;
    request.templateId = m_formTemplateId;
    request.templateChosen = !m_typeList->currentText().isEmpty();
    if (!request.templateChosen)
        m_typeList->show();
    request.noTemplateMessage = m_kind.noTemplateMessage;
    QStringList printers;
    if (m_hooks.printerNames)
        printers = m_hooks.printerNames();
    else if (BillFormHost *host = billFormHost())
        printers = host->printerNames();
    else
        printers = CurrentPrinter::listPrinters();
    *device = printers.isEmpty() ? nullptr : printerDevice();
    request.printersInstalled = *device != nullptr;
    request.popPrinterSetup = m_services.popPrinterSetup;
    request.printerSetup = m_hooks.printerSetup ? m_hooks.printerSetup
                                                : std::function<PrinterSetupResult()>(&CurrentPrinter::runSetupDialog);
    return request;
}

// Each engine message becomes a prompt, with an error icon when it is an error.
void TfmCheckForm::showPrintMessages(const QList<PrintMessage> &messages)
{
    for (const PrintMessage &m : messages)
        alert(m.text, m.caption, false, m.error ? PromptIcon::Error : PromptIcon::Information);
}

bool TfmCheckForm::PrintPrepare()
{
    PrinterDevice *device = nullptr;
    const PrintPrepareRequest request = printRequest(&device);
    // Without a printer the engine refuses before it touches the device.
    RecordingDevice none;
    const bool confirmed = m_engine->PrintPrepare(device ? *device : none, request);
    showPrintMessages(m_engine->takeMessages());
    return confirmed;
}

// This and the next three steps only act when the engine's context is confirmed; each drains the
// engine's messages either way.
void TfmCheckForm::PrinterTransBegin(int copies)
{
    if (PrinterDevice *d = m_engine->context().confirmed ? printerDevice() : nullptr)
        m_engine->PrinterTransBegin(*d, copies);
    showPrintMessages(m_engine->takeMessages());
}

// The payee prompt is cleared first so it does not reach the paper. The document itself is the
// value source.
void TfmCheckForm::SendCheckToPrinter()
{
    if (controlText(QStringLiteral("zdInComp")) == m_kind.payeePrompt)
        setInComp(QString());
    PrinterDevice *d = m_engine->context().confirmed ? printerDevice() : nullptr;
    if (!d)
        return;
    BillPrintJob job = printJobFor(*m_doc);
    job.templateId = m_formTemplateId;
    m_engine->SendCheckToPrinter(*d, job, *m_doc);
    showPrintMessages(m_engine->takeMessages());
}

void TfmCheckForm::NewCheckPage()
{
    if (PrinterDevice *d = m_engine->context().confirmed ? printerDevice() : nullptr)
        m_engine->NewCheckPage(*d);
    showPrintMessages(m_engine->takeMessages());
}

void TfmCheckForm::PrinterTransEnd()
{
    if (PrinterDevice *d = m_engine->context().confirmed ? printerDevice() : nullptr)
        m_engine->PrinterTransEnd(*d);
    showPrintMessages(m_engine->takeMessages());
}

// Unlike the other steps, aborting does not wait for a confirmed context.
void TfmCheckForm::AbortPrint()
{
    if (PrinterDevice *d = printerDevice())
        m_engine->AbortPrint(*d);
    showPrintMessages(m_engine->takeMessages());
}

// One PrintRun over this bill alone; it returns whether anything was printed.
bool TfmCheckForm::printOnce(int copies)
{
    if (controlText(QStringLiteral("zdInComp")) == m_kind.payeePrompt)
        setInComp(QString());
    PrinterDevice *device = nullptr;
    const PrintPrepareRequest request = printRequest(&device);
    RecordingDevice none;
    PrintRun run(*m_engine, device ? *device : none);
    const PrintReport report = run.print({m_doc.get()}, request, copies);
    showPrintMessages(report.messages);
    return report.printed;
}

// The button stays disabled while printing, so a second click cannot start another run; it is
// re-enabled on both the normal and the exception path.
bool TfmCheckForm::btPrint1Click()
{
    commitAmount();
    QWidget *button = control(QStringLiteral("btPrint1"));
    if (button)
        button->setEnabled(false);
    bool printed = false;
    try {
        printed = printOnce(1);
    } catch (...) {
        if (button)
            button->setEnabled(true);
        throw;
    }
    if (button)
        button->setEnabled(true);
    return printed;
}

// An empty answer means cancel. The three print buttons are disabled together for the run and
// re-enabled on both paths.
void TfmCheckForm::btMultiPrintFClick()
{
    commitAmount();
    const QString answer = giveMeAnValue(QStringLiteral("输入重复打印的张数"), QStringLiteral("1"),
                                         QStringLiteral("integer"));
    if (answer.isEmpty())
        return;
    bool ok = false;
    const int n = answer.toInt(&ok);
    if (!ok) {
        alert(QStringLiteral("输入错误的数字！"), kPromptCaption);
        return;
    }
    QList<QWidget *> buttons;
    for (const char *name : {"btPrint1", "btPrintAndSave", "btMultiPrintF"})
        if (QWidget *b = control(QLatin1String(name)))
            buttons << b;
    for (QWidget *b : buttons)
        b->setEnabled(false);
    try {
        printOnce(n);
    } catch (...) {
        for (QWidget *b : buttons)
            b->setEnabled(true);
        throw;
    }
    for (QWidget *b : buttons)
        b->setEnabled(true);
}

void TfmCheckForm::btPrintAndSaveClick()
{
    QWidget *button = control(QStringLiteral("btPrintAndSave"));
    // The button and the message flag come back whatever happens below.
    struct Restore {
        TfmCheckForm *form;
        QWidget *button;
        ~Restore()
        {
            if (button)
                button->setEnabled(true);
            form->m_saveMessages = true;
        }
    } restore{this, button};
    // Save messages are off so the save below raises no success prompt.
    m_saveMessages = false;
    if (button)
        button->setEnabled(false);

    commitAmount();
    if (!printOnce(1))
        return; // refused or cancelled: nothing is stored as used
    // As the save button does, refusals included; the printed bill then
    // becomes a new one either way.
    btSaveCheckClick();
    // btSaveCheckClick turns the messages back on at its end, so they are turned off again for the
    // steps that follow.
    m_saveMessages = false;
    // The used number must not follow the copy, so it is cleared quietly before btSaveAsClick
    // turns the printed bill into a new one.
    if (auto *numbers = qobject_cast<QComboBox *>(control(QStringLiteral("zdPJBH")))) {
        Quiet q(m_quiet);
        numbers->clear();
        numbers->setCurrentText(QString());
    }
    btSaveAsClick();
    if (QWidget *saveAs = control(QStringLiteral("btSaveAs")))
        saveAs->setEnabled(false);
}

// ================================================================ saving

QString TfmCheckForm::payeeText() const
{
    const QString text = controlText(QStringLiteral("zdInComp"));
    return text == m_kind.payeePrompt ? QString() : text;
}

// A history bill is only saved as a new one, after the user agrees, with an offer to set today's
// date. An already saved bill is refused. Problems from toRow are shown, but the write still
// happens.
bool TfmCheckForm::save()
{
    commitAmount();
    if (m_state.history()) {
        if (!alert(QStringLiteral("该单据来自历史单据，历史单据不能修改！\r另存为新单据吗？"), kSaveCaption, true,
                   PromptIcon::Question))
            return false;
        m_state.saveHistoryAsNew();
        auto *date = qobject_cast<QDateEdit *>(control(QStringLiteral("SelDate")));
        const QDate now = today();
        if (date && date->date() != now
            && alert(QStringLiteral("票据的日期与当前日期不符！\r修正为当前日期吗？(修正后日期：")
                         + now.toString(QStringLiteral("yyyy-MM-dd")) + u')',
                     kSaveCaption, true, PromptIcon::Question))
            date->setDate(now);
        m_state.edited();
    }
    if (m_state.saved()) {
        alert(QStringLiteral("已经保存过了！"), kPromptCaption);
        return false;
    }

    QStringList problems;
    const QList<QPair<QString, QVariant>> row = m_doc->toRow(&problems);
    for (const QString &p : problems)
        alert(p, kPromptCaption);
    const BillStore::SaveResult result = m_store->write(m_state.billId(), row);
    // A voided outcome shows the kind's message and leaves the state unsaved.
    if (result.outcome == BillStore::Outcome::Voided) {
        alert(m_kind.voidedMessage, kPromptCaption);
        return false;
    }
    m_state.savedAs(result.billId);
    if (m_saveMessages)
        alert(result.outcome == BillStore::Outcome::Updated ? m_kind.savedUpdateMessage : m_kind.savedNewMessage,
              kPromptCaption);

    // The saved number leaves the list of unused numbers; walking backwards keeps later indices
    // valid as items go, and the field keeps the number.
    const QString number = controlText(QStringLiteral("zdPJBH"));
    if (!number.isEmpty())
        if (auto *numbers = qobject_cast<QComboBox *>(control(QStringLiteral("zdPJBH")))) {
            Quiet q(m_quiet);
            for (int i = numbers->count() - 1; i >= 0; --i)
                if (numbers->itemText(i) == number)
                    numbers->removeItem(i);
            numbers->setCurrentText(number);
        }
    updateTitle();
    return true;
}

// The save state picks the case: history bills and unchanged bills are refused with a prompt, and
// otherwise the bill is saved.
void TfmCheckForm::btSaveCheckClick()
{
    commitAmount();
    switch (m_state.saveButton()) {
    case BillSaveState::SaveButton::RefuseHistory:
        alert(QStringLiteral("历史单据不能保存，请点击[复制]后,再保存为新单据！"), kPromptCaption);
        return;
    case BillSaveState::SaveButton::NothingChanged:
        alert(QStringLiteral("没有改动,无需保存~"), kPromptCaption);
        return;
    case BillSaveState::SaveButton::Save:
        break;
    }
    save();
    if (QWidget *saveAs = control(QStringLiteral("btSaveAs")))
        saveAs->setEnabled(true);
    m_saveMessages = true;
}

// newBill runs again at the end because setJEXX and SelDateCloseUp mark the bill edited. The
// drawer and the number field are kept.
void TfmCheckForm::btNewCheckClick()
{
    m_state.newBill();
    setReceiver(nullptr);
    setText(QStringLiteral("zdRemark"), QString());
    m_overlay->clear();
    setJEXX(QString());
    setYongTu(QString());
    if (auto *date = qobject_cast<QDateEdit *>(control(QStringLiteral("SelDate"))))
        date->setDate(today());
    SelDateCloseUp();
    m_state.newBill();
    updateTitle(QStringLiteral("新建"));
    if (QWidget *saveAs = control(QStringLiteral("btSaveAs")))
        saveAs->setEnabled(false);
}

// An id of -1 means nothing was saved yet, so there is nothing to copy. The number is cleared
// quietly so the copy starts without one.
void TfmCheckForm::btSaveAsClick()
{
    if (m_state.billId() == -1)
        return;
    m_state.copy();
    {
        Quiet q(m_quiet);
        setText(QStringLiteral("zdPJBH"), QString());
    }
    updateTitle(QStringLiteral("已复制保存过的单据为一张新单"));
}

// Only the drawer's bank and account come from a pre-entered row.
void TfmCheckForm::fillFromPreEntered(const BillRow &row)
{
    setOutBank(row.value(QStringLiteral("付款行名称")));
    setOutBankAcct(row.value(QStringLiteral("出票人账号")));
}

// Fills from the pre-entered row for the number, records its id in the state, and switches to the
// row's template when it exists and differs. Database errors are dropped silently.
void TfmCheckForm::zdPJBHSelect(const QString &number)
{
    if (m_loading)
        return;
    m_state.edited();
    try {
        const auto row = m_store->findByNumber(number);
        if (!row)
            return;
        fillFromPreEntered(*row);
        m_state.preEnteredChosen(row->value(BillStore::IdColumn).toLongLong());
        const QString templateName = row->value(QStringLiteral("模板种类"));
        if (!templateName.isEmpty() && templateName != m_typeList->currentText()
            && setCurrentCheckType(templateName))
            cbFirstTypeNameChange();
        else
            updateTitle();
    } catch (const DbError &) {
    }
}

// Currency codes resolve only when the window has a currency combo; each message from the document
// is shown.
void TfmCheckForm::loadRow(const BillRow &row)
{
    const bool hasMoney = control(QStringLiteral("cfgMoneyType")) != nullptr;
    const QStringList messages = m_doc->fromRow(row, [this, hasMoney](const QString &name) {
        return hasMoney ? m_services.dict().getMoneyCodeByName(name) : QString();
    });
    for (const QString &m : messages)
        alert(m, AmountText::Caption);
}

// A non-numeric id becomes -1, so nothing is loaded. An empty last name reloads the current
// template afresh, because the name then differs from the combo text.
void TfmCheckForm::BrowseOldCheck(const QString &lastName, const QString &billIdText)
{
    bool ok = false;
    const qint64 id = billIdText.trimmed().toLongLong(&ok);
    const qint64 billId = ok ? id : -1;

    if (lastName != m_typeList->currentText()) {
        const QString name = lastName.isEmpty() ? m_typeList->currentText() : lastName;
        if (m_services.catalog().loadCheckTypeIDByFirstAndLastName(m_kind.kindName, name) > 0
            && setCurrentCheckType(name)) {
            m_loadedTemplateId = 0;
            cbFirstTypeNameChange();
        }
    }

    QString status;
    if (billId > 0) {
        // m_loading keeps change handlers from marking edits or running look-ups while the row
        // fills the controls; it is cleared on both paths.
        m_loading = true;
        try {
            const auto row = m_store->load(billId);
            if (row) {
                status = row->value(BillStore::StatusColumn);
                loadRow(*row);
            }
            m_loading = false;
        } catch (...) {
            m_loading = false;
            alert(QStringLiteral("调出历史数据失败！"), kPromptCaption);
        }
    }
    // The state takes the id and the stored status even when nothing loaded, and the title and
    // save-as button follow from it.
    m_state.reopened(billId, status);
    updateTitle(m_state.history() ? QStringLiteral("历史") : QStringLiteral("新"));
    if (QWidget *saveAs = control(QStringLiteral("btSaveAs")))
        saveAs->setEnabled(m_state.saved());
    // The outer frame is shown if hidden and brought to the front.
    QWidget *outer = qobject_cast<QMdiSubWindow *>(parentWidget()) ? parentWidget() : this;
    if (outer->isHidden())
        outer->show();
    outer->raise();
}
