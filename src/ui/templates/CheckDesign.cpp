/*
 * Lets the user adjust one check or waybill template on a copy of its background picture. Picking
 * a kind and template name chooses the template id. loadTemplate sizes the window, refills the
 * item list from NameDict and rebuilds a mock widget for each item, placed from the stored item
 * layouts. Selecting a mock, by clicking it or its list entry, runs loadFields, which copies that
 * item's stored print and screen values into the edit page. Edits go back through saveItem:
 * existing rows change as QUndoStack commands, and new rows are inserted directly. The m_filling
 * and m_loading flags stop programmatic combo and field changes from re-entering these handlers or
 * saving. While shown, an app-wide event filter routes undo, redo, arrow keys, dragging and
 * status-bar clicks.
 */
#include "ui/templates/CheckDesign.h"

#include "app/AppServices.h"
#include "base/RunPath.h"
#include "db/Database.h"
#include "templates/CheckTypeCatalog.h"
#include "templates/TemplateRepository.h"
#include "templates/TemplateUndo.h"
#include "ui/templates/TemplateDesigner.h"
#include "base/Prompt.h"
#include "ui/common/WidgetPrompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {

// kMockEdit fills TEXT mocks when they are built, and kNormal fills all other mocks. setFill
// reserves red for the selected mock.
const QColor kMockEdit(175, 186, 231);
const QColor kNormal(160, 177, 243);
// The number of presses on the status-bar labels that statusBarClick needs before it will show the
// maintenance panel.
constexpr int kMaintenanceClicks = 5;
const QString kCaption = QStringLiteral("提示");

// The mock of a "SHAPE" item: a clear rectangle with a coloured pen.
class MockShape : public QWidget {
public:
    // Stands in for a SHAPE item. It has no fill and only draws an outline, so the picture under
    // it stays visible.
    explicit MockShape(QWidget *parent) : QWidget(parent) {}
    // Pen colour for the outline. setFill keeps it red for the selected shape and sets it to blue
    // for any other colour.
    QColor pen = Qt::red;

protected:
    // Uses a 2-pixel pen on a rectangle inset by one pixel, so the whole stroke stays inside the
    // widget's bounds.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(QPen(pen, 2));
        p.drawRect(rect().adjusted(1, 1, -1, -1));
    }
};

// Makes a named spin box with the given range and a fixed width of 62, so the field rows line up.
QSpinBox *numberField(const QString &name, int min, int max, QWidget *parent)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(min, max);
    s->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    s->setFixedWidth(62);
    return s;
}

// autoDefault is turned off so that pressing Enter in a field of this QDialog does not trigger
// whichever button last had focus.
QPushButton *pushButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// Recolours a mock for selection state. A MockShape only switches its pen, red when given red and
// blue for anything else. A label fills its background only when red, so an unselected label stays
// see-through over the picture. Every other widget gets the colour in its Base, Window and Button
// palette roles. A check box also needs auto-fill, or its Window colour would not be drawn.
void setFill(QWidget *w, const QColor &c)
{
    if (auto *shape = dynamic_cast<MockShape *>(w)) {
        shape->pen = c == Qt::red ? QColor(Qt::red) : QColor(Qt::blue);
        shape->update();
        return;
    }
    if (auto *label = qobject_cast<QLabel *>(w)) {
        label->setAutoFillBackground(c == Qt::red);
    }
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, c);
    pal.setColor(QPalette::Window, c);
    pal.setColor(QPalette::Button, c);
    w->setPalette(pal);
    if (qobject_cast<QCheckBox *>(w))
        w->setAutoFillBackground(true);
}

} // namespace

// The dialog owns the undo stack, the designer-opening callable and the blink timer. The object
// name and title identify the window.
TfmCheckDesign::TfmCheckDesign(QWidget *parent, AppServices &services) : QDialog(parent), m_services(services)
{
    setObjectName(QStringLiteral("fmCheckDesign"));
    setWindowTitle(QStringLiteral("票据设计调整"));
    m_undo = new QUndoStack(this);
    // Default preview action: runs the template designer modally for the given id. btPreviewClick
    // calls openDesigner only when it is set, so it can be replaced.
    openDesigner = [this](int id) {
        TfmTemplateDesigner designer(this, m_services);
        designer.setCheckTypeID(id);
        designer.exec();
    };
    buildWindow();
    // Every 2 seconds the timer toggles lbMessage between a yellow and a plain background, so
    // feedback text blinks. Once the text is empty, the timer hides the label instead.
    m_blink = new QTimer(this);
    m_blink->setInterval(2000);
    connect(m_blink, &QTimer::timeout, this, [this] {
        if (lbMessage->text().isEmpty()) {
            lbMessage->hide();
            return;
        }
        m_blinkRed = !m_blinkRed;
        lbMessage->setStyleSheet(m_blinkRed ? QStringLiteral("background:yellow") : QString());
    });
    m_blink->start();
}

TfmCheckDesign::~TfmCheckDesign()
{
    // hideEvent also removes the app-wide filter. Removing it here covers a dialog that is
    // destroyed while still shown.
    qApp->removeEventFilter(this);
}

// Lays out the window from top to bottom: the kind and template combos, the tab control, the item
// list beside the scrolled picture, and three status labels.
void TfmCheckDesign::buildWindow()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 2);
    root->setSpacing(2);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("1、选中票据种类："), this));
    cbCheckTypeNameList = new QComboBox(this);
    cbCheckTypeNameList->setObjectName(QStringLiteral("cbCheckTypeNameList"));
    top->addWidget(cbCheckTypeNameList);
    top->addWidget(new QLabel(QStringLiteral("2、选中票据模板："), this));
    cbTypeLastName = new QComboBox(this);
    cbTypeLastName->setObjectName(QStringLiteral("cbTypeLastName"));
    cbTypeLastName->setEditable(false);
    cbTypeLastName->setMinimumContentsLength(16);
    cbTypeLastName->setToolTip(QStringLiteral("快递单类型-您可以在系统管理-快递单筛选中修改默快递单"));
    top->addWidget(cbTypeLastName);
    btRefreshCheck = pushButton(QStringLiteral("btRefreshCheck"), QStringLiteral("刷 新(&R)"), this);
    top->addWidget(btRefreshCheck);
    top->addStretch();
    root->addLayout(top);
    // fillKinds, kindChanged and loadTemplate refill these combos, which emits currentTextChanged.
    // The m_filling check keeps those refills from re-entering kindChanged or lastNameChanged.
    connect(cbCheckTypeNameList, &QComboBox::currentTextChanged, this, [this](const QString &k) {
        if (!m_filling)
            kindChanged(k);
    });
    connect(cbTypeLastName, &QComboBox::currentTextChanged, this, [this](const QString &l) {
        if (!m_filling)
            lastNameChanged(l);
    });
    // Refresh forces a reload even when the same template is already shown.
    connect(btRefreshCheck, &QPushButton::clicked, this, [this] { loadTemplate(true); });

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    m_fieldsPage = buildFieldsPage();
    PageControl1->addTab(m_fieldsPage, QStringLiteral("录单项目界面显示配置"));
    PageControl1->addTab(new QWidget, QStringLiteral("整体打印偏移"));
    PageControl1->addTab(buildMaintenancePage(), QStringLiteral("系统维护"));
    // Tab 1 is only a trigger. Selecting it snaps back to tab 0, then opens the offset window if
    // one is set and a template is loaded, and reloads afterwards.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index != 1)
            return;
        PageControl1->setCurrentIndex(0);
        if (openOffsetWindow && m_templateId > 0) {
            openOffsetWindow(m_templateId);
            loadTemplate(true); // the offset window may have changed the picture size
        }
    });
    root->addWidget(PageControl1);

    auto *middle = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    listCtlLabel = new QListWidget(this);
    listCtlLabel->setObjectName(QStringLiteral("listCtlLabel"));
    left->addWidget(listCtlLabel, 1);
    auto *groupRow = new QHBoxLayout;
    groupRow->addWidget(new QLabel(QStringLiteral("分组:"), this));
    cbGroup = new QComboBox(this);
    cbGroup->setObjectName(QStringLiteral("cbGroup"));
    cbGroup->addItem(QStringLiteral("所有"));
    groupRow->addWidget(cbGroup, 1);
    left->addLayout(groupRow);
    auto *leftBox = new QWidget(this);
    leftBox->setLayout(left);
    left->setContentsMargins(0, 0, 0, 0);
    leftBox->setFixedWidth(120);
    middle->addWidget(leftBox);
    // A click passes the entry's label to selectListEntry, which looks up the item's CtlName in
    // the database.
    connect(listCtlLabel, &QListWidget::itemClicked, this, [this](QListWidgetItem *it) { selectListEntry(it->text()); });
    listCtlLabel->setContextMenuPolicy(Qt::CustomContextMenu);
    // The list's context menu can check all entries or invert the checks. Two of its entries are
    // disabled. The last entry edits the template's option-box captions.
    connect(listCtlLabel, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu;
        menu.addAction(QStringLiteral("全选"), this, [this] {
            for (int i = 0; i < listCtlLabel->count(); ++i)
                listCtlLabel->item(i)->setCheckState(Qt::Checked);
        });
        menu.addAction(QStringLiteral("反选"), this, [this] {
            for (int i = 0; i < listCtlLabel->count(); ++i) {
                auto *it = listCtlLabel->item(i);
                it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            }
        });
        menu.addAction(QStringLiteral("加入到分组"))->setEnabled(false);
        menu.addAction(QStringLiteral("批量设置属性"))->setEnabled(false);
        menu.addAction(QStringLiteral("勾选项目定义"), this, [this] { defineCheckBoxes(); });
        menu.exec(listCtlLabel->mapToGlobal(pos));
    });

    // widgetResizable is false, so panelImgBg keeps the fixed picture size that loadTemplate gives
    // it, and the scroll bars appear when the picture is larger than the view.
    m_pictureScroll = new QScrollArea(this);
    panelImgBg = new QWidget;
    panelImgBg->setObjectName(QStringLiteral("panelImgBg"));
    bgImage = new QLabel(panelImgBg);
    bgImage->setObjectName(QStringLiteral("bgImage"));
    bgImage->setScaledContents(true);
    bgImage->setMouseTracking(true);
    // The filter on bgImage shows the pointer coordinates and turns a click on empty picture into
    // a save.
    bgImage->installEventFilter(this);
    m_pictureScroll->setWidget(panelImgBg);
    m_pictureScroll->setWidgetResizable(false);
    middle->addWidget(m_pictureScroll, 1);
    root->addLayout(middle, 1);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    // Builds three status labels, the third with twice the stretch. Each has the event filter
    // installed, so clicking them counts towards opening the maintenance panel.
    for (int i = 0; i < 3; ++i) {
        auto *l = new QLabel(this);
        l->setObjectName(QStringLiteral("StatusBar1_%1").arg(i + 1));
        l->setFrameShape(QFrame::StyledPanel);
        l->installEventFilter(this);
        m_status << l;
        bar->addWidget(l, i == 2 ? 2 : 1);
    }
    m_status[2]->setText(QStringLiteral("新的票据模板由软件提供商提供，请及时更新。"));
    auto *barBox = new QWidget(this);
    barBox->setObjectName(QStringLiteral("StatusBar1"));
    barBox->setLayout(bar);
    root->addWidget(barBox);
}

// Builds the item edit page in five rows: print position with its nudge arrows, font, wrapping and
// cells, entry-box geometry, and visibility, default value and buttons.
QWidget *TfmCheckDesign::buildFieldsPage()
{
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    g->setContentsMargins(4, 2, 4, 2);
    g->setVerticalSpacing(2);

    // Row 0: print position and arrows
    auto *lbX = new QLabel(QStringLiteral("<a href=\"#\">距左:</a>"), page);
    auto *lbY = new QLabel(QStringLiteral("<a href=\"#\">距顶:</a>"), page);
    // Print distances from the left and top, in 0.1 mm units according to the label beside them,
    // from 0 to 5000.
    ctlX = numberField(QStringLiteral("ctlX"), 0, 5000, page);
    ctlY = numberField(QStringLiteral("ctlY"), 0, 5000, page);
    // Shows the measuring diagram from the image directory in a fixed 600x360 modal viewer. If the
    // file does not load, it silently does nothing.
    auto showMeasure = [this] {
        const QString file = m_services.runPath() + QLatin1String(RunPath::kImageDir) + QStringLiteral("sys_PosExp.jpg");
        QPixmap pix;
        if (!pix.load(file))
            return;
        QDialog viewer(this);
        viewer.setObjectName(QStringLiteral("frmImageShow"));
        viewer.setWindowTitle(QStringLiteral("Veltra图示"));
        viewer.setFixedSize(600, 360);
        auto *img = new QLabel(&viewer);
        img->setGeometry(0, 0, 600, 360);
        img->setPixmap(pix.scaled(600, 360, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        viewer.exec();
    };
    connect(lbX, &QLabel::linkActivated, this, showMeasure);
    connect(lbY, &QLabel::linkActivated, this, showMeasure);
    auto *lbMeasure = new QLabel(QStringLiteral("<a href=\"#\">测量示意</a>"), page);
    connect(lbMeasure, &QLabel::linkActivated, this, showMeasure);
    btPrtTop = pushButton(QStringLiteral("btPrtTop"), QStringLiteral("↑"), page);
    btPrtBottom = pushButton(QStringLiteral("btPrtBottom"), QStringLiteral("↓"), page);
    btPrtLeft = pushButton(QStringLiteral("btPrtLeft"), QStringLiteral("←"), page);
    btPrtRight = pushButton(QStringLiteral("btPrtRight"), QStringLiteral("→"), page);
    btPrtTop->setToolTip(QStringLiteral("打印上移1毫米"));
    btPrtBottom->setToolTip(QStringLiteral("打印下移1毫米"));
    btPrtLeft->setToolTip(QStringLiteral("打印左移1毫米"));
    btPrtRight->setToolTip(QStringLiteral("打印右移1毫米"));
    // The four arrow buttons move the print position 1 mm each, through printArrow.
    for (QPushButton *b : {btPrtTop, btPrtBottom, btPrtLeft, btPrtRight})
        b->setFixedWidth(28);
    connect(btPrtTop, &QPushButton::clicked, this, [this] { printArrow(0, -1); });
    connect(btPrtBottom, &QPushButton::clicked, this, [this] { printArrow(0, 1); });
    connect(btPrtLeft, &QPushButton::clicked, this, [this] { printArrow(-1, 0); });
    connect(btPrtRight, &QPushButton::clicked, this, [this] { printArrow(1, 0); });
    auto *posRow = new QHBoxLayout;
    posRow->addWidget(lbX);
    posRow->addWidget(ctlX);
    posRow->addWidget(lbY);
    posRow->addWidget(ctlY);
    posRow->addWidget(new QLabel(QStringLiteral("0.1毫米"), page));
    posRow->addWidget(lbMeasure);
    posRow->addWidget(btPrtLeft);
    posRow->addWidget(btPrtTop);
    posRow->addWidget(btPrtBottom);
    posRow->addWidget(btPrtRight);
    lbMessage = new QLabel(page);
    lbMessage->setObjectName(QStringLiteral("lbMessage"));
    lbMessage->hide();
    posRow->addWidget(lbMessage, 1);
    g->addLayout(posRow, 0, 0, 1, 2);
    // Finishing an edit in the left-distance field moves focus to the top-distance field.
    connect(ctlX, &QSpinBox::editingFinished, this, [this] { ctlY->setFocus(); });

    // Row 1: font
    auto *fontRow = new QHBoxLayout;
    fontRow->addWidget(new QLabel(QStringLiteral("字体:"), page));
    CtlFontName = new QComboBox(page);
    CtlFontName->setObjectName(QStringLiteral("CtlFontName"));
    CtlFontName->setEditable(true);
    {
        // Lists the installed font families in reverse order and skips names that begin with '@'.
        // It then puts 宋体 first and clears the selection, so no font is chosen until loadFields
        // sets one.
        QStringList fams = QFontDatabase::families();
        std::reverse(fams.begin(), fams.end());
        for (const QString &f : fams)
            if (!f.startsWith(u'@'))
                CtlFontName->addItem(f);
        CtlFontName->insertItem(0, QStringLiteral("宋体"));
        CtlFontName->setCurrentIndex(-1);
    }
    CtlFontName->setMaximumWidth(130);
    fontRow->addWidget(CtlFontName);
    fontRow->addWidget(new QLabel(QStringLiteral("字号:"), page));
    // Print font size is limited to 6 through 25. setValue clamps stored values into this range,
    // so a stored 30 shows as 25.
    CtlFontSize = numberField(QStringLiteral("CtlFontSize"), 6, 25, page);
    fontRow->addWidget(CtlFontSize);
    ckBold = new QCheckBox(QStringLiteral("加粗"), page);
    ckBold->setObjectName(QStringLiteral("ckBold"));
    ckItalic = new QCheckBox(QStringLiteral("倾斜"), page);
    ckItalic->setObjectName(QStringLiteral("ckItalic"));
    ckUnderLine = new QCheckBox(QStringLiteral("下划线"), page);
    ckUnderLine->setObjectName(QStringLiteral("ckUnderLine"));
    fontRow->addWidget(ckBold);
    fontRow->addWidget(ckItalic);
    fontRow->addWidget(ckUnderLine);
    lbFont = new QLabel(QStringLiteral("打印预览字体,ABC,abc,123"), page);
    lbFont->setObjectName(QStringLiteral("lbFont"));
    fontRow->addWidget(lbFont, 1);
    g->addLayout(fontRow, 1, 0, 1, 2);

    // Row 2: wrapping and cells
    auto *wrapRow = new QHBoxLayout;
    ckWordBreak = new QCheckBox(page);
    ckWordBreak->setObjectName(QStringLiteral("ckWordBreak"));
    // Wrapping settings: characters per line from 1 to 120, line height from 20 to 150, and
    // wrapped font size from 6 to 20.
    WrapNum = numberField(QStringLiteral("WrapNum"), 1, 120, page);
    ctlLH = numberField(QStringLiteral("ctlLH"), 20, 150, page);
    CtlBreakFontSize = numberField(QStringLiteral("CtlBreakFontSize"), 6, 20, page);
    wrapRow->addWidget(ckWordBreak);
    wrapRow->addWidget(WrapNum);
    wrapRow->addWidget(ctlLH);
    wrapRow->addWidget(CtlBreakFontSize);
    ckFitPrint = new QCheckBox(page);
    ckFitPrint->setObjectName(QStringLiteral("ckFitPrint"));
    FitParam = numberField(QStringLiteral("FitParam"), 0, 1000, page);
    wrapRow->addWidget(ckFitPrint);
    wrapRow->addWidget(FitParam);
    wrapRow->addStretch();
    g->addLayout(wrapRow, 2, 0, 1, 2);

    // Row 3: entry box
    auto *srcRow = new QHBoxLayout;
    // Entry-box position and size on the picture, in pixels. These are screen-only values,
    // separate from the print position.
    SrcX = numberField(QStringLiteral("SrcX"), 5, 1000, page);
    SrcY = numberField(QStringLiteral("SrcY"), 5, 1000, page);
    SrcH = numberField(QStringLiteral("SrcH"), 10, 120, page);
    SrcW = numberField(QStringLiteral("SrcW"), 8, 1000, page);
    SrcH->setToolTip(QStringLiteral("点击右侧三角形增加，你也可以直接输入~"));
    SrcW->setToolTip(QStringLiteral("点击右侧三角形增加，你也可以直接输入~"));
    srcRow->addWidget(new QLabel(QStringLiteral("横向X:"), page));
    srcRow->addWidget(SrcX);
    srcRow->addWidget(new QLabel(QStringLiteral("纵向Y:"), page));
    srcRow->addWidget(SrcY);
    srcRow->addWidget(new QLabel(QStringLiteral("像素"), page));
    srcRow->addWidget(new QLabel(QStringLiteral("输入框高:"), page));
    srcRow->addWidget(SrcH);
    srcRow->addWidget(new QLabel(QStringLiteral("输入框宽:"), page));
    srcRow->addWidget(SrcW);
    srcRow->addStretch();
    g->addLayout(srcRow, 3, 0, 1, 2);

    // Row 4: use, default, buttons
    auto *useRow = new QHBoxLayout;
    ckHidden = new QCheckBox(QStringLiteral("不填写或不打印该项目"), page);
    ckHidden->setObjectName(QStringLiteral("ckHidden"));
    useRow->addWidget(ckHidden);
    useRow->addWidget(new QLabel(QStringLiteral("默认值填写内容:"), page));
    edtDefaultVal = new QLineEdit(page);
    edtDefaultVal->setObjectName(QStringLiteral("edtDefaultVal"));
    edtDefaultVal->setToolTip(QStringLiteral("默认值，勾中填写V"));
    useRow->addWidget(edtDefaultVal, 1);
    btShowExpirence = pushButton(QStringLiteral("btShowExpirence"), QStringLiteral("【设置技巧】"), page);
    btSaveCheck = pushButton(QStringLiteral("btSaveCheck"), QStringLiteral("保存  设置"), page);
    btPreview = pushButton(QStringLiteral("btPreview"), QStringLiteral("预览打印效果"), page);
    useRow->addWidget(btShowExpirence);
    useRow->addWidget(btSaveCheck);
    useRow->addWidget(btPreview);
    g->addLayout(useRow, 4, 0, 1, 2);

    // The save button is the only save that reports its result in an alert box. The other saves
    // run quietly.
    connect(btSaveCheck, &QPushButton::clicked, this, [this] { saveItem(true); });
    connect(btPreview, &QPushButton::clicked, this, [this] { btPreviewClick(); });
    connect(btShowExpirence, &QPushButton::clicked, this, [] {
        alert(QStringLiteral("票据模板由软件提供商提供并更新，一般无需自行调整。\r\r"
                             " 1：修改某项的打印效果。\r"
                             "     1.1.打印位置是由打印距左和距顶数值控制，需要测量你的单据相应位置，填入实际的数值。\r\r"
                             "     点击蓝色的距左、距顶文字可以查看测量示意图，单位是0.1毫米。\r"
                             "     1.2.打印字体大小修改项目的字号，字号越大打印字体越大。\r\r"
                             "     需要换行打印的项目，勾选换行并设定每行字数、行高和折行字号。\r"
                             "     点击预览打印效果按钮可以预览调整的结果。\r"
                             " 2：修改某项的输入框显示位置。\r"
                             "     2.1.项目的输入位置，可以进行拖动定位，也可以按键盘 ctrl+方向键精确移动，同时按住shift键快速移动。\r\r"
                             "     2.2.按住shift键和方向键可以改变输入框的高度和宽度，也可以直接修改数值。\r"
                             "     2.3.项目的输入位置设定不会影响打印位置。\r\r"
                             "离开前请按保存设置按钮保存。\r"),
              kCaption);
    });

    // Leaving a field stores the item quietly.
    for (QSpinBox *s : {ctlX, ctlY, CtlFontSize, WrapNum, ctlLH, CtlBreakFontSize, FitParam, SrcX, SrcY, SrcW, SrcH})
        connect(s, &QSpinBox::editingFinished, this, [this] {
            if (!m_loading && m_selected)
                saveItem(false);
        });
    connect(edtDefaultVal, &QLineEdit::editingFinished, this, [this] {
        if (!m_loading && m_selected)
            saveItem(false);
    });
    // A font change updates the preview label at once, then saves.
    connect(CtlFontName, &QComboBox::currentTextChanged, this, [this] {
        refreshFontLabel();
        if (!m_loading && m_selected)
            saveItem(false);
    });
    // Toggling a style or mode check box refreshes both the preview label and the wrap captions
    // and fields before saving.
    for (QCheckBox *c : {ckBold, ckItalic, ckUnderLine, ckWordBreak, ckFitPrint})
        connect(c, &QCheckBox::toggled, this, [this] {
            refreshFontLabel();
            refreshWrapLooks();
            if (!m_loading && m_selected)
                saveItem(false);
        });
    // A size change only updates the preview; storing waits for editingFinished. With nothing
    // selected, the change raises an alert instead.
    connect(CtlFontSize, &QSpinBox::valueChanged, this, [this] {
        if (m_loading)
            return;
        if (!m_selected) {
            noSelection(QStringLiteral("请先点击要设置字体的项目,不可见项目在左侧列表点击。"));
            return;
        }
        refreshFontLabel();
    });
    // Screen fields move and size the control at once (stored on leaving).
    for (QSpinBox *s : {SrcX, SrcY, SrcW, SrcH})
        connect(s, &QSpinBox::valueChanged, this, [this] {
            if (m_loading || !m_selected)
                return;
            m_selected->setGeometry(SrcX->value(), SrcY->value(), SrcW->value(), SrcH->value());
        });
    // Hiding or showing the item takes effect on the mock immediately and is stored. A shown mock
    // is raised so it is not covered by overlapping mocks.
    connect(ckHidden, &QCheckBox::toggled, this, [this](bool hidden) {
        if (m_loading || !m_selected)
            return;
        m_selected->setVisible(!hidden);
        if (!hidden)
            m_selected->raise();
        saveItem(false);
    });
    // Starts with the wrap and cell captions in their unchecked form and their fields hidden.
    refreshWrapLooks();
    return page;
}

// Builds the maintenance tab. Its command panel starts hidden and only statusBarClick can reveal
// it.
QWidget *TfmCheckDesign::buildMaintenancePage()
{
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    l->addWidget(new QLabel(QStringLiteral("本页保留给软件提供商进行特权维护使用。"), page));
    m_maintenancePanel = new QWidget(page);
    m_maintenancePanel->setObjectName(QStringLiteral("panelMaintenance"));
    auto *ml = new QHBoxLayout(m_maintenancePanel);
    ml->addWidget(new QLabel(QStringLiteral("命令:"), m_maintenancePanel));
    m_command = new QLineEdit(m_maintenancePanel);
    m_command->setObjectName(QStringLiteral("edtCommand"));
    ml->addWidget(m_command, 1);
    auto *run = pushButton(QStringLiteral("btRunCommand"), QStringLiteral("运行"), m_maintenancePanel);
    auto *which = pushButton(QStringLiteral("btWhichId"), QStringLiteral("单据ID是多少呢？"), m_maintenancePanel);
    ml->addWidget(run);
    ml->addWidget(which);
    connect(run, &QPushButton::clicked, this, [this] { runMaintenanceCommand(m_command->text()); });
    // Shows the current template id in an alert.
    connect(which, &QPushButton::clicked, this, [this] { alert(QString::number(m_templateId), kCaption); });
    m_maintenancePanel->hide();
    l->addWidget(m_maintenancePanel);
    l->addStretch();
    return page;
}

// ---------------------------------------------------------------- opening

void TfmCheckDesign::showEvent(QShowEvent *event)
{
    // The app-wide filter is installed on every show, so it sees key events from every widget in
    // this window. FormShow runs only for shows the program requests, not for shows that come from
    // the window system.
    QDialog::showEvent(event);
    qApp->installEventFilter(this);
    if (!event->spontaneous())
        FormShow();
}

void TfmCheckDesign::hideEvent(QHideEvent *event)
{
    // Removes the app-wide filter before the base handler runs, so no key handling continues while
    // the window is hidden.
    qApp->removeEventFilter(this);
    QDialog::hideEvent(event);
}

// Disables the edit page, the picture and the item list. selectItem, saveItem, defineCheckBoxes
// and btPreviewClick also check m_editable.
void TfmCheckDesign::setEditable(bool on)
{
    m_editable = on;
    m_fieldsPage->setEnabled(on);
    panelImgBg->setEnabled(on);
    listCtlLabel->setEnabled(on);
}

// Resolves which template to show. It uses the dialog's own id first, then the services' current
// id, then the default template of the remembered or default kind. Any notes the catalog collected
// along the way are shown. If no positive id with a known kind results, the dialog alerts and
// stays read-only.
void TfmCheckDesign::FormShow()
{
    CheckTypeCatalog &catalog = m_services.catalog();
    if (m_templateId <= 0)
        m_templateId = m_services.currentTemplateId;
    if (m_templateId <= 0) {
        QString kind = m_kind;
        if (kind.isEmpty())
            kind = catalog.loadDefaultTypeFirstName();
        if (!kind.isEmpty())
            m_templateId = catalog.loadDefaultCheckTypeId(kind);
        showNotes(catalog.takeNotes());
    }
    // A kind without templates answers -1: nothing may be written for it.
    if (m_templateId <= 0 || catalog.loadCheckTypeFirstNameByID(m_templateId).isEmpty()) {
        alert(QStringLiteral("系统没有任何可用的模板信息，请确保软件数据完整~"), kCaption);
        setEditable(false);
        return;
    }
    setEditable(true);
    // The kind is re-read from the id, so the combos match the chosen template even when m_kind
    // was set beforehand.
    m_kind = catalog.loadCheckTypeFirstNameByID(m_templateId);
    fillKinds();
    loadTemplate();
}

// Fills the kinds combo, selects m_kind, then fills the template-name combo for that kind. Both
// refills happen under m_filling, so they do not fire the change handlers.
void TfmCheckDesign::fillKinds()
{
    m_filling = true;
    cbCheckTypeNameList->clear();
    cbCheckTypeNameList->addItems(m_services.catalog().loadCheckTypeFirstNameList());
    cbCheckTypeNameList->setCurrentText(m_kind);
    cbTypeLastName->clear();
    cbTypeLastName->addItems(m_services.catalog().loadCheckTypeLastNameList(m_kind));
    showNotes(m_services.catalog().takeNotes());
    m_filling = false;
}

// Ignores non-positive ids and the id already shown. Otherwise it refills both combos and forces a
// reload.
void TfmCheckDesign::switchTemplate(int id)
{
    if (id <= 0 || id == m_templateId)
        return;
    m_templateId = id;
    m_kind = m_services.catalog().loadCheckTypeFirstNameByID(id);
    fillKinds();
    loadTemplate(true);
}

// Keeps the current template if it belongs to the new kind, and otherwise takes the kind's
// default. For example, id 12 of kind A stays when A is chosen again, but choosing B loads B's
// default id. When that default is not positive, editing is disabled and nothing reloads.
void TfmCheckDesign::kindChanged(const QString &kind)
{
    m_kind = kind;
    m_filling = true;
    cbTypeLastName->clear();
    cbTypeLastName->addItems(m_services.catalog().loadCheckTypeLastNameList(kind));
    m_filling = false;
    if (m_templateId <= 0 || m_services.catalog().loadCheckTypeFirstNameByID(m_templateId) != kind)
        m_templateId = m_services.catalog().loadDefaultCheckTypeId(kind);
    showNotes(m_services.catalog().takeNotes());
    setEditable(m_templateId > 0);
    if (m_templateId > 0)
        loadTemplate(true);
}

// Looks up the id for the current kind and the chosen name. Unknown pairs are ignored. The title
// then shows the kind, the name and the id.
void TfmCheckDesign::lastNameChanged(const QString &last)
{
    const int id = m_services.catalog().loadCheckTypeIDByFirstAndLastName(m_kind, last);
    if (id <= 0)
        return;
    m_templateId = id;
    loadTemplate(true);
    setWindowTitle(QStringLiteral("票据设计调整（") + m_kind + QStringLiteral("-") + last + QStringLiteral("）,ID=")
                   + QString::number(id));
}

// Without force, a template that is already shown is not reloaded. The item list is refilled only
// when the kind differs from the kind last listed. The combos are then re-pointed under m_filling.
void TfmCheckDesign::loadTemplate(bool force)
{
    if (!force && m_templateId == m_shownTemplateId)
        return;
    if (m_templateId <= 0)
        return;
    m_status[0]->setText(QStringLiteral("没有选中调整项目！"));
    const QString kind = m_services.catalog().loadCheckTypeFirstNameByID(m_templateId);
    if (kind != m_listedKind) {
        m_kind = kind;
        fillItemList();
    }
    {
        m_filling = true;
        cbCheckTypeNameList->setCurrentText(m_kind);
        cbTypeLastName->setCurrentText(m_services.catalog().loadCheckTypeLastNameByID(m_templateId));
        m_filling = false;
    }
    if (const auto rec = m_services.catalog().loadCheckTypeRecord(m_templateId)) {
        // Missing or non-positive picture sizes fall back to 780x420.
        m_pictureW = rec->tWidthPx > 0 ? rec->tWidthPx : 780;
        m_pictureH = rec->tHeightPx > 0 ? rec->tHeightPx : 420;
        panelImgBg->setFixedSize(m_pictureW, m_pictureH);
        bgImage->setGeometry(0, 0, m_pictureW, m_pictureH);
        QPixmap pix(m_services.runPath() + QLatin1String(RunPath::kImageDir) + rec->pictureFile());
        bgImage->setPixmap(pix);
        const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                              : QRect(0, 0, 1024, 768);
        // The width is the picture plus the 120-pixel item list plus 34 pixels of margins, capped
        // at the screen width. A 780-pixel picture gives 934. The height is capped 30 pixels short
        // of the screen height.
        const int w = std::min(m_pictureW + 120 + 6 + 20 + 8, screen.width());
        setFixedWidth(w);
        const int h = std::min(m_pictureH + PageControl1->sizeHint().height() + 90, screen.height() - 30);
        resize(w, h);
        // Keep the whole window on the screen.
        move(screen.left() + std::max(0, (screen.width() - w) / 2), screen.top() + std::max(0, (screen.height() - h) / 2));
    }
    buildMockControls();
    m_shownTemplateId = m_templateId;
    // buildMockControls has just replaced the mocks, so no selection carries over. Clearing the
    // undo stack keeps undo from stepping into an earlier template.
    m_selected = nullptr;
    m_previous = nullptr;
    m_undo->clear();
    {
        // Signals are blocked while the mode boxes are reset, so the reset does not trigger their
        // save handlers.
        const QSignalBlocker q1(ckWordBreak), q2(ckFitPrint);
        ckWordBreak->setChecked(false);
        ckFitPrint->setChecked(false);
    }
    refreshWrapLooks();
}

// Lists the kind's items with a checkbox each, in descending ShowOrd. m_labels maps each uppercase
// CtlName to its label, for selecting list rows, captions and status text.
void TfmCheckDesign::fillItemList()
{
    listCtlLabel->clear();
    m_labels.clear();
    const DbQuery q = m_services.db().query(
        QStringLiteral("select CtlName, CtlLabel from NameDict where CheckTypeName=:kind order by ShowOrd DESC"),
        {{QStringLiteral("kind"), m_kind}});
    for (int r = 0; r < q.recordCount(); ++r) {
        auto *it = new QListWidgetItem(q.text(r, 1), listCtlLabel);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
        m_labels.insert(q.text(r, 0).toUpper(), q.text(r, 1));
    }
    m_listedKind = m_kind;
}

void TfmCheckDesign::buildMockControls()
{
    // Deletes every earlier mock, meaning each direct child of the panel other than the background
    // image.
    for (QWidget *w : panelImgBg->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w != bgImage)
            delete w;
    QHash<QString, ItemLayout> layouts;
    // Stored layouts are keyed by uppercase name. When a name occurs more than once, the first
    // layout wins.
    for (const ItemLayout &l : m_services.catalog().loadItemLayouts(m_templateId))
        if (!layouts.contains(l.ctlName.toUpper()))
            layouts.insert(l.ctlName.toUpper(), l);
    DbQuery q;
    try {
        // The query runs in ascending ShowOrd, so widgets created later stack above earlier ones.
        // If the query fails, the alert is shown and the panel is left with only the picture.
        q = m_services.db().query(
            QStringLiteral("select CtlName, CtlLabel, CtlType from NameDict where CheckTypeName=:kind order by ShowOrd"),
            {{QStringLiteral("kind"), m_kind}});
    } catch (const DbError &e) {
        alert(QStringLiteral("调入项目参数失败!") + e.message(), kCaption);
        return;
    }
    for (int r = 0; r < q.recordCount(); ++r) {
        const QString name = q.text(r, 0).toUpper();
        const QString label = q.text(r, 1);
        // A blank CtlType counts as TEXT. Rows of any type other than TEXT, SHAPE, CHECKBOX or
        // LABEL get no mock.
        QString type = q.text(r, 2).trimmed().toUpper();
        if (type.isEmpty())
            type = QStringLiteral("TEXT");
        const ItemLayout l = layouts.value(name);
        // A stored initial value replaces the label as the text of TEXT and LABEL mocks.
        const QString text = l.initValue.isEmpty() ? label : l.initValue;
        QWidget *w = nullptr;
        if (type == QLatin1String("TEXT")) {
            auto *e = new QLineEdit(text, panelImgBg);
            e->setFrame(false);
            e->setReadOnly(true);
            e->resize(50, 18);
            w = e;
        } else if (type == QLatin1String("SHAPE")) {
            w = new MockShape(panelImgBg);
            w->resize(60, 20);
        } else if (type == QLatin1String("CHECKBOX")) {
            w = new QCheckBox(label, panelImgBg);
            w->resize(60, 20);
        } else if (type == QLatin1String("LABEL")) {
            w = new QLabel(text, panelImgBg);
            w->resize(50, 16);
        } else {
            continue;
        }
        // The object name is the uppercase CtlName. mockControl, selectedName and the database
        // writes all rely on it.
        w->setObjectName(name);
        w->setToolTip(label);
        w->setCursor(Qt::SizeAllCursor);
        setFill(w, type == QLatin1String("TEXT") ? kMockEdit : kNormal);
        // The dialog filters each mock's events to handle selection, dragging and blocked clicks.
        // The stored geometry and visibility are then applied.
        w->installEventFilter(this);
        w->setGeometry(l.srcXPx, l.srcYPx, l.srcWPx, l.srcHPx);
        w->setVisible(l.needShow);
    }
    // The option boxes take the template's captions.
    const auto rec = m_services.catalog().loadCheckTypeRecord(m_templateId);
    // Maps the template's comma-separated captions, in order, to check boxes named DEFCHECK0,
    // DEFCHECK1 and so on. For example, "甲,乙" sets the text of DEFCHECK0 to 甲 and of DEFCHECK1 to
    // 乙. Boxes without a caption keep their label.
    const QStringList captions = rec ? rec->checkBoxs.split(u',') : QStringList();
    for (int n = 0; n < captions.size(); ++n)
        if (auto *box = panelImgBg->findChild<QCheckBox *>(QStringLiteral("DEFCHECK%1").arg(n)))
            box->setText(captions.at(n));
}

// ---------------------------------------------------------------- selection

QWidget *TfmCheckDesign::mockControl(const QString &ctlName) const
{
    // Uppercases the name before searching, because mocks are named in uppercase. Only direct
    // children of the picture panel are searched.
    return panelImgBg->findChild<QWidget *>(ctlName.toUpper(), Qt::FindDirectChildrenOnly);
}

QString TfmCheckDesign::selectedName() const { return m_selected ? m_selected->objectName() : QString(); }

void TfmCheckDesign::selectListEntry(const QString &label)
{
    // The label is looked up within the current kind only. The same label in another kind does not
    // match.
    const QString name = m_services.db()
                             .scalarText(QStringLiteral("select CtlName from NameDict where CtlLabel=:label and "
                                                        "CheckTypeName=:kind"),
                                         {{QStringLiteral("label"), label}, {QStringLiteral("kind"), m_kind}})
                             .toUpper();
    if (name.isEmpty() || !mockControl(name)) {
        alert(QStringLiteral("找不到对应的项目定义~~"), kCaption);
        return;
    }
    selectItem(name);
}

// Restores the earlier mock, transparent for a label and kNormal otherwise, then paints the new
// mock red. Passing the same widget twice only repaints it red.
void TfmCheckDesign::paintSelection(QWidget *selected, QWidget *previous)
{
    if (previous && previous != selected)
        setFill(previous, qobject_cast<QLabel *>(previous) ? QColor(Qt::transparent) : kNormal);
    if (selected)
        setFill(selected, Qt::red);
}

// Does nothing while the dialog is read-only or before any items are listed. The list row follows
// the selection with signals blocked, so moving the row does not start a second selection.
void TfmCheckDesign::selectItem(const QString &ctlName)
{
    lbMessage->hide();
    if (!m_editable || listCtlLabel->count() == 0)
        return;
    QWidget *w = mockControl(ctlName);
    if (!w) {
        alert(QStringLiteral("找不到对应的项目定义~~"), kCaption);
        return;
    }
    m_previous = m_selected;
    m_selected = w;
    paintSelection(w, m_previous);
    for (int i = 0; i < listCtlLabel->count(); ++i)
        if (listCtlLabel->item(i)->text() == m_labels.value(w->objectName())) {
            const QSignalBlocker quiet(listCtlLabel);
            listCtlLabel->setCurrentRow(i);
        }
    loadFields();
}

// Copies the stored item row into the edit fields. m_loading stays set throughout, so the
// resulting change signals neither save nor move anything.
void TfmCheckDesign::loadFields()
{
    const QString name = selectedName();
    m_loading = true;
    const QVariantHash row = TemplateRepository(m_services.db()).itemRow(m_templateId, name);
    {
        const QSignalBlocker quiet(ckHidden);
        // Visibility is taken from the mock first, so it is right even when the item has no stored
        // row.
        ckHidden->setChecked(!m_selected->isVisible());
    }
    if (m_selected->isVisible())
        m_selected->raise();
    auto num = [&row](const char *c) { return sqlValueToText(row.value(QLatin1String(c))).toDouble(); };
    auto txt = [&row](const char *c) { return sqlValueToText(row.value(QLatin1String(c))).trimmed(); };
    if (!row.isEmpty()) {
        // Print positions are rounded, while screen positions are truncated. A stored CtlX of
        // 123.6 shows as 124.
        ctlX->setValue(int(std::lround(num("CtlX"))));
        ctlY->setValue(int(std::lround(num("CtlY"))));
        SrcX->setValue(int(num("SrcX")));
        SrcY->setValue(int(num("SrcY")));
        SrcH->setValue(int(num("SrcH")));
        SrcW->setValue(int(num("SrcW")));
        m_selected->setGeometry(SrcX->value(), SrcY->value(), SrcW->value(), SrcH->value());
        edtDefaultVal->setText(sqlValueToText(row.value(QStringLiteral("InitValue"))));
        CtlFontSize->setValue(int(num("CtlFontSize")));
        CtlFontName->setCurrentText(txt("CtlFontName"));
        ckBold->setChecked(num("Bold") > 0);
        ckItalic->setChecked(num("Italic") > 0);
        ckUnderLine->setChecked(num("UnderLine") > 0);
        {
            const QSignalBlocker quiet(ckHidden);
            ckHidden->setChecked(num("NeedShow") <= 0);
        }
        // A stored wrapped font size below 6 shows as 10, and a line height of 0 or less shows as
        // 50. These are defaults for when wrapping is turned on.
        CtlBreakFontSize->setValue(num("BreakFontSize") < 6 ? 10 : int(num("BreakFontSize")));
        ctlLH->setValue(num("CtlLH") <= 0 ? 50 : int(num("CtlLH")));
        const QString breakNum = txt("BreakNum");
        ckWordBreak->setChecked(!breakNum.isEmpty());
        // An empty BreakNum means wrapping is off, and the per-line count then shows as 60.
        WrapNum->setValue(breakNum.isEmpty() ? 60 : breakNum.toInt());
        // A cell width of 0 or less is no cell width.
        const QString fit = txt("FitParam");
        const bool cells = !fit.isEmpty() && fit.toDouble() > 0;
        ckFitPrint->setChecked(cells);
        // With cells off, the width field shows 20, ready for when the option is turned on.
        FitParam->setValue(cells ? int(fit.toDouble()) : 20);
    }
    refreshFontLabel();
    refreshWrapLooks();
    m_status[0]->setText(QStringLiteral("当前调整:") + m_labels.value(name));
    m_status[1]->setText(name);
    m_loading = false;
    // An item without a stored row is inserted right away, through saveItem's new-row branch, with
    // the values now in the fields.
    if (row.isEmpty()) {
        m_status[0]->setText(QStringLiteral("还没有该项打印配置信息,添加一个！"));
        saveItem(false);
    }
}

// ---------------------------------------------------------------- storing

QString TfmCheckDesign::itemCaption() const
{
    if (!m_selected)
        return QStringLiteral("NULL");
    if (auto *e = qobject_cast<QLineEdit *>(m_selected.data()))
        return e->text();
    if (auto *c = qobject_cast<QCheckBox *>(m_selected.data()))
        return QStringLiteral("勾选-") + c->text();
    return m_labels.value(m_selected->objectName(), QStringLiteral("NULL"));
}

// Wraps every stored change so that, whenever the command applies, the mocks are rebuilt from the
// database. The same item is then re-selected and reloaded, or the selection is dropped if that
// item no longer exists. QUndoStack::push applies the command once at once.
void TfmCheckDesign::push(TemplateEditCommand *command)
{
    if (!command)
        return;
    command->afterApply = [this] {
        const QString name = selectedName();
        buildMockControls();
        if (!name.isEmpty() && mockControl(name)) {
            m_selected = mockControl(name);
            paintSelection(m_selected, nullptr);
            loadFields();
        } else {
            m_selected = nullptr;
        }
    };
    m_undo->push(command);
}

// Stores the selected item. With no selection, it reports through an alert box or the feedback
// label, depending on withMessages.
void TfmCheckDesign::saveItem(bool withMessages)
{
    if (!m_selected) {
        const QString text = QStringLiteral("部分未启用项目，可以点击左侧列表中的数据项目选中！");
        if (withMessages)
            alert(text, kCaption);
        else
            setFeedback(text);
        return;
    }
    if (!m_editable || m_templateId <= 0)
        return;
    const QString name = selectedName();
    // The visibility checkbox drives both NeedPrint and NeedShow, so a hidden item is neither
    // shown nor printed.
    const int need = ckHidden->isChecked() ? 0 : 1;
    const QString face = CtlFontName->currentText().trimmed().isEmpty() ? QStringLiteral("宋体")
                                                                        : CtlFontName->currentText().trimmed();
    // Optional settings are stored as empty text or 0 when off, because loadFields reads an empty
    // BreakNum or FitParam as off.
    const bool cells = ckFitPrint->isChecked() && FitParam->value() > 0;
    QVariantHash cols{
        {QStringLiteral("CtlX"), ctlX->value()},
        {QStringLiteral("CtlY"), ctlY->value()},
        {QStringLiteral("CtlLH"), ctlLH->value()},
        {QStringLiteral("SrcX"), SrcX->value()},
        {QStringLiteral("SrcY"), SrcY->value()},
        {QStringLiteral("NeedPrint"), need},
        {QStringLiteral("NeedShow"), need},
        {QStringLiteral("CtlFontName"), face},
        {QStringLiteral("CtlFontSize"), CtlFontSize->value()},
        {QStringLiteral("Bold"), ckBold->isChecked() ? 1 : 0},
        {QStringLiteral("Italic"), ckItalic->isChecked() ? 1 : 0},
        {QStringLiteral("UnderLine"), ckUnderLine->isChecked() ? 1 : 0},
        {QStringLiteral("FitParam"), cells ? QString::number(FitParam->value()) : QString()},
        {QStringLiteral("BreakFontSize"), ckWordBreak->isChecked() ? CtlBreakFontSize->value() : 0},
        {QStringLiteral("BreakNum"), ckWordBreak->isChecked() ? QString::number(WrapNum->value()) : QString()},
    };
    int changed = 0;
    try {
        TemplateRepository repo(m_services.db());
        // For an existing row, the entry size and default value are added and the update is
        // recorded as one undo command.
        const bool exists = !repo.itemRow(m_templateId, name).isEmpty();
        if (exists) {
            cols.insert(QStringLiteral("SrcW"), SrcW->value());
            cols.insert(QStringLiteral("SrcH"), SrcH->value());
            cols.insert(QStringLiteral("InitValue"), edtDefaultVal->text().trimmed());
            TemplateEditRecorder recorder(m_services.db(), m_templateId);
            // The merge id comes from the "nudge" property set by printArrow or keyMove. It is
            // reset at once, so the next plain save starts a separate undo step.
            int merge = TemplateEditCommand::NoMerge;
            if (m_selected->property("nudge").toInt() != 0)
                merge = m_selected->property("nudge").toInt();
            m_selected->setProperty("nudge", 0);
            // changed takes the number of rows the update reports. It is used only for the final
            // message.
            auto *cmd = recorder.record({name}, false, QStringLiteral("保存设置"), merge,
                                        [&] { changed = repo.setItemColumns(m_templateId, name, cols); });
            // The buttons and keys that nudge merge; a plain save does not.
            push(cmd);
        } else {
            // A new row gets the list label as its name and a default entry box of 100x20. The
            // size fields are set under m_loading so the mock is not moved twice.
            cols.insert(QStringLiteral("CtlCName"), m_labels.value(name));
            cols.insert(QStringLiteral("SrcH"), 20);
            cols.insert(QStringLiteral("SrcW"), 100);
            repo.insertItem(m_templateId, name, cols);
            changed = 1;
            m_loading = true;
            SrcH->setValue(20);
            SrcW->setValue(100);
            m_loading = false;
            m_selected->setGeometry(SrcX->value(), SrcY->value(), 100, 20);
            if (need) {
                m_selected->show();
                m_selected->raise();
            }
        }
    } catch (const DbError &) {
        alert(QStringLiteral("保存设置失败！"), kCaption);
        return;
    }
    // Only an explicit save reports whether anything changed.
    if (withMessages)
        alert(QStringLiteral("' ") + itemCaption()
                  + (changed > 0 ? QStringLiteral("' 打印细节修改成功！") : QStringLiteral("' 打印细节没有变动！")),
              kCaption);
}

void TfmCheckDesign::noSelection(const QString &message)
{
    alert(message, kCaption);
}

// Every call flips the background between yellow and red. Repeating the same message therefore
// still shows visibly.
void TfmCheckDesign::setFeedback(const QString &text)
{
    lbMessage->setText(text);
    lbMessage->setVisible(!text.isEmpty());
    m_blinkRed = !m_blinkRed;
    lbMessage->setStyleSheet(m_blinkRed ? QStringLiteral("background:yellow") : QStringLiteral("background:red"));
}

QString TfmCheckDesign::feedback() const { return lbMessage->text(); }

// Moves the print position by 10 units, which is 1 mm, on ctlX when dx is non-zero and otherwise
// on ctlY.
void TfmCheckDesign::printArrow(int dx, int dy)
{
    if (!m_selected) {
        alert(dy < 0 ? QStringLiteral("请选择左侧需要配置或修改的项目！") : QStringLiteral("请选择左侧需要设置的项目！"), kCaption);
        return;
    }
    QSpinBox *field = dx != 0 ? ctlX : ctlY;
    const int v = field->value();
    const bool less = dx < 0 || dy < 0;
    // A move towards zero is refused at 9 or less, so the value never goes below 0. For example,
    // 10 becomes 0, but 9 raises the alert. Moves upward stop silently above 3500.
    if (less && v <= 9) {
        alert(QStringLiteral("测量数值不可能小于0，请查看打印参数示意图原理~"), kCaption);
        return;
    }
    if (!less && v > 3500)
        return;
    // The value is set under m_loading, and the arrow's own saveItem stores it once.
    m_loading = true;
    field->setValue(v + (less ? -10 : 10));
    m_loading = false;
    // Marks the save as a nudge, so a run of arrow moves can merge into one undo step.
    m_selected->setProperty("nudge", int(TemplateEditCommand::Nudge));
    saveItem(false);
    const QString what = dy < 0 ? QStringLiteral("上移") : dy > 0 ? QStringLiteral("下移")
                       : dx < 0 ? QStringLiteral("左移") : QStringLiteral("右移");
    setFeedback(QStringLiteral("【") + itemCaption() + QStringLiteral("】项目打印位置") + what
                + QStringLiteral("了1毫米!"));
}

// Ctrl with an arrow moves the mock by 1 pixel, or by 10 with Shift as well. Positions are kept
// within 10 pixels of the picture's edges. For example, x = 15 with Ctrl+Shift+Left gives max(10,
// 5) = 10. Shift alone resizes by one pixel, to no less than 1. Any other key ends the method
// without saving.
void TfmCheckDesign::keyMove(int key, Qt::KeyboardModifiers mods)
{
    if (!m_selected)
        return;
    QWidget *w = m_selected;
    if (mods & Qt::ControlModifier) {
        const int step = (mods & Qt::ShiftModifier) ? 10 : 1;
        QPoint p = w->pos();
        QString what;
        switch (key) {
        case Qt::Key_Left: p.rx() = std::max(10, p.x() - step); what = QStringLiteral("左移了"); break;
        case Qt::Key_Up: p.ry() = std::max(10, p.y() - step); what = QStringLiteral("上移了"); break;
        case Qt::Key_Right: p.rx() = std::min(m_pictureW - 10, p.x() + step); what = QStringLiteral("右移了"); break;
        case Qt::Key_Down: p.ry() = std::min(m_pictureH - 10, p.y() + step); what = QStringLiteral("下移了"); break;
        default: return;
        }
        w->move(p);
        // The fields are set under m_loading, so their valueChanged handlers do not move the mock
        // a second time.
        m_loading = true;
        SrcX->setValue(p.x());
        SrcY->setValue(p.y());
        m_loading = false;
        setFeedback(what + QString::number(step) + QStringLiteral("像素")
                    + (step == 1 ? QStringLiteral("(Ctrl+Shift+方向键：可更快的移动),移动后不要忘记修正打印距左距顶参数，否则不会影响打印效果哦。")
                                 : QStringLiteral("移动后不要忘记修正打印距左距顶参数，否则不会影响打印效果哦。")));
    } else if (mods & Qt::ShiftModifier) {
        QSize s = w->size();
        switch (key) {
        case Qt::Key_Left: s.rwidth() = std::max(1, s.width() - 1); break;
        case Qt::Key_Right: s.rwidth() += 1; break;
        case Qt::Key_Up: s.rheight() = std::max(1, s.height() - 1); break;
        case Qt::Key_Down: s.rheight() += 1; break;
        default: return;
        }
        w->resize(s);
        m_loading = true;
        SrcW->setValue(s.width());
        SrcH->setValue(s.height());
        m_loading = false;
    } else {
        // Arrows without Ctrl or Shift are not handled here. eventFilter does not route them to
        // this method anyway.
        return;
    }
    // Stored at once; a run of key moves of one item is one undo step.
    m_selected->setProperty("nudge", int(TemplateEditCommand::ScreenNudge));
    saveItem(false);
}

// Previews the chosen style on lbFont. An empty name falls back to 宋体, and sizes below 6 are
// raised to 6.
void TfmCheckDesign::refreshFontLabel()
{
    QFont f(CtlFontName->currentText().isEmpty() ? QStringLiteral("宋体") : CtlFontName->currentText());
    f.setPointSize(std::max(6, CtlFontSize->value()));
    f.setBold(ckBold->isChecked());
    f.setItalic(ckItalic->isChecked());
    f.setUnderline(ckUnderLine->isChecked());
    lbFont->setFont(f);
}

// Changes each mode box's caption to match its state, and shows the number fields only while their
// box is checked.
void TfmCheckDesign::refreshWrapLooks()
{
    const bool wrap = ckWordBreak->isChecked();
    ckWordBreak->setText(wrap ? QStringLiteral("超       个汉字换行,行高    0.1毫米,折行字号")
                              : QStringLiteral("必要时强制折行打印"));
    WrapNum->setVisible(wrap);
    ctlLH->setVisible(wrap);
    CtlBreakFontSize->setVisible(wrap);
    const bool fit = ckFitPrint->isChecked();
    ckFitPrint->setText(fit ? QStringLiteral("(邮编等)分格等宽打印,格子宽       (0.1毫米).")
                            : QStringLiteral("必要时等宽打印"));
    FitParam->setVisible(fit);
}

// Edits the template's comma-separated option-box captions. An empty or unchanged answer cancels
// the edit.
void TfmCheckDesign::defineCheckBoxes()
{
    if (m_templateId <= 0 || !m_editable)
        return;
    const QString current = m_services.db().scalarText(
        QStringLiteral("select CheckBoxs from CKTypeTable where CheckTypeID=:id"), {{QStringLiteral("id"), m_templateId}});
    const QString answer = giveMeAnValue(QStringLiteral("输入勾选项目(以逗号分隔,最多13个,不得重复)："), current, QStringLiteral("TEXT"));
    if (answer.trimmed().isEmpty() || answer == current)
        return;
    // Strips brackets, quotes, wildcards and both kinds of space, and turns full-width commas into
    // plain ones. For example, "甲，乙 丙" becomes "甲,乙丙".
    QString v = answer.trimmed();
    for (const QString &bad : {QStringLiteral("("), QStringLiteral(")"), QStringLiteral("（"), QStringLiteral("）"),
                               QStringLiteral("'"), QStringLiteral("%"), QStringLiteral("*"), QStringLiteral("?"),
                               QStringLiteral(" "), QStringLiteral("\u3000")})
        v.remove(bad);
    v.replace(QStringLiteral("，"), QStringLiteral(","));
    if (v.isEmpty()) {
        alert(QStringLiteral("输入了无效的字符(引号\\?\\*\\(\\)\\%)!"), kCaption);
        return;
    }
    try {
        TemplateEditRecorder recorder(m_services.db(), m_templateId);
        // The change is recorded as one undoable step. A forced reload afterwards applies the new
        // captions to the mocks.
        push(recorder.record({}, true, QStringLiteral("勾选项目定义"), TemplateEditCommand::NoMerge,
                             [&] { TemplateRepository(m_services.db()).setCheckBoxs(m_templateId, v); }));
    } catch (const DbError &) {
        alert(QStringLiteral("保存设置失败！"), kCaption);
        return;
    }
    loadTemplate(true);
}

// After the designer closes, a forced reload picks up anything the designer changed in the
// template.
void TfmCheckDesign::btPreviewClick()
{
    if (m_templateId <= 0 || !m_editable)
        return;
    if (openDesigner)
        openDesigner(m_templateId);
    lbMessage->hide();
    loadTemplate(true);
}

// Each press on a status label adds one click. The panel appears from the fifth click on, but only
// when login is required and an administrator is logged in.
void TfmCheckDesign::statusBarClick()
{
    ++m_statusClicks;
    // Only a logged-in administrator reaches the console.
    const AccessContext who = m_services.access();
    if (m_statusClicks >= kMaintenanceClicks && who.loginRequired && !who.currentUser.isEmpty() && who.isAdmin())
        m_maintenancePanel->setVisible(true);
}

void TfmCheckDesign::runMaintenanceCommand(const QString &sql)
{
    const AccessContext who = m_services.access();
    // Repeats the access check, so this method does nothing while the panel is hidden or the user
    // lacks rights. The statement runs only after the user confirms it.
    if (m_maintenancePanel->isHidden() || !who.loginRequired || !who.isAdmin())
        return;
    if (sql.trimmed().isEmpty())
        return;
    if (!alert(QStringLiteral("确定要在数据库上执行这条命令吗？\r") + sql.trimmed(), kCaption, true, PromptIcon::Question))
        return;
    try {
        DbConnection &db = m_services.db();
        // The statement runs inside a transaction, and commit is reached only when exec does not
        // throw. Success announces a template change with id 0 and reports the affected row count.
        DbTransaction tx(db);
        const int rows = db.exec(sql.trimmed());
        tx.commit();
        TemplateChanges::instance().announce(0);
        alert(QStringLiteral("命令执行成功，影响了") + QString::number(rows) + QStringLiteral("行。"), kCaption);
    } catch (const DbError &e) {
        alert(QStringLiteral("命令不正确！") + e.message(), QStringLiteral("错误"), false, PromptIcon::Error);
    }
}

// Panels are numbered from 1. Numbers out of range give an empty string.
QString TfmCheckDesign::statusText(int panel) const
{
    return panel >= 1 && panel <= m_status.size() ? m_status.at(panel - 1)->text() : QString();
}

// ---------------------------------------------------------------- events

bool TfmCheckDesign::eventFilter(QObject *watched, QEvent *event)
{
    // Keys: the window sees them first while it is the active window.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        // The filter is installed on the application, so key events from other windows are passed
        // on untouched.
        auto *ke = static_cast<QKeyEvent *>(event);
        QWidget *target = qobject_cast<QWidget *>(watched);
        if (!target || target->window() != this)
            return false;
        if (ke->matches(QKeySequence::Undo) || ke->matches(QKeySequence::Redo)
            || (ke->key() == Qt::Key_Y && ke->modifiers() == Qt::ControlModifier)) {
            // ShortcutOverride is accepted, so Qt treats the key as a key press instead of a
            // shortcut elsewhere. The real key press then performs the undo or redo. Ctrl+Y counts
            // as redo.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            if (ke->matches(QKeySequence::Undo))
                m_undo->undo();
            else
                m_undo->redo();
            return true;
        }
        const bool arrow = ke->key() == Qt::Key_Left || ke->key() == Qt::Key_Right || ke->key() == Qt::Key_Up
                           || ke->key() == Qt::Key_Down;
        // Arrows with Ctrl or Shift move or resize the selected mock. Bare arrows, or any arrow
        // with nothing selected, pass on to the focused widget.
        if (arrow && m_selected && (ke->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            keyMove(ke->key(), ke->modifiers());
            return true;
        }
        return false;
    }
    // Hovering over the picture shows the pointer's coordinates in the first status panel. The
    // event still reaches the label.
    if (watched == bgImage && event->type() == QEvent::MouseMove) {
        const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
        m_status[0]->setText(QStringLiteral("(") + QString::number(p.x() + 2) + QStringLiteral(",")
                             + QString::number(p.y()) + QStringLiteral(")"));
        return false;
    }
    // Clicking empty picture stores the current item and swallows the press. The selection stays
    // as it is.
    if (watched == bgImage && event->type() == QEvent::MouseButtonPress) {
        if (m_selected)
            saveItem(false);
        return true;
    }
    if (m_status.contains(qobject_cast<QLabel *>(watched)) && event->type() == QEvent::MouseButtonPress) {
        statusBarClick();
        return true;
    }
    // Only mocks, meaning direct children of the picture panel, are handled below. Every other
    // event goes to the base filter.
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || w->parentWidget() != panelImgBg || w == bgImage)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        // Presses other than the left button are swallowed, so the mocks never react to them.
        if (me->button() != Qt::LeftButton)
            return true;
        selectItem(w->objectName());
        m_dragging = true;
        // The offset is where the press landed inside the mock. It is used during dragging.
        m_dragOffset = me->position().toPoint();
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_dragging || w != m_selected)
            return true;
        auto *me = static_cast<QMouseEvent *>(event);
        // Puts the mock's top-left at the cursor minus the press offset, so the grabbed point
        // stays under the cursor. For example, with a press at (5,3) and the cursor now at
        // (105,53) in the panel, the mock goes to (100,50). Unlike keyMove, dragging has no edge
        // limits.
        const QPoint p = w->mapToParent(me->position().toPoint()) - m_dragOffset;
        w->move(p);
        m_loading = true;
        SrcX->setValue(p.x());
        SrcY->setValue(p.y());
        m_loading = false;
        QString text = w->toolTip();
        if (auto *e = qobject_cast<QLineEdit *>(w))
            text = e->text();
        setFeedback(QStringLiteral("拖动了【") + text + QStringLiteral("】(精确移动请试试，Ctrl+方向键),拖动不会影响打印位置！"));
        return true;
    }
    // Ending a drag stores the new position once, rather than on every move.
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            m_dragging = false;
            saveItem(false);
        }
        return true;
    // Double clicks are swallowed so mocks such as line edits and check boxes do not react to
    // them.
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}
