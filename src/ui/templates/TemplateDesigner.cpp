/*
 * Edits one print template on a scaled picture of its paper. Each printable item of the template's
 * bill kind is drawn as graphics items in a scene whose unit is a tenth of a millimetre, and the
 * view's transform scales that to screen pixels for the chosen zoom. The selection, single or
 * multi, decides whether the side panel shows one item's property fields or the batch tabs. Field
 * changes, drags, nudges, batch actions and paper changes are written through TemplateEditRecorder
 * and TemplateRepository and pushed on a QUndoStack. m_items caches each item's layout, label and
 * sample, m_drawn records what was drawn per item, and m_loading stops saves while fields are
 * filled by code. setCheckTypeID must be called before the dialog is shown, because showEvent
 * loads the template it names.
 */
#include "ui/templates/TemplateDesigner.h"

#include "app/AppServices.h"
#include "print/PrintEngine.h"
#include "base/PrinterDevice.h"
#include "db/Database.h"
#include "print/PaperRange.h"
#include "templates/TemplateRepository.h"
#include "templates/TemplateUndo.h"
#include "base/Functions.h"
#include "base/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QUndoStack>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Fonts are drawn this many times finer than a tenth of a millimetre, so that
// point sizes keep their fractions (12 pt = 42.33 tenths).
constexpr double kFontFine = 8.0;
// Fill of labels that are not selected. Selected labels are red, and unselected ones become
// transparent while the transparent-background box is checked (see repaintSelection).
const QColor kUnselected(132, 162, 249);
// Data key holding the upper-case item name on every label. kLabelRole+1 tags the background
// picture, and kLabelRole+2 holds a label's position at the start of a drag.
constexpr int kLabelRole = 1;

// One label of an item on the page: background and text, top-left at pos().
class DesignLabel : public QGraphicsItem {
public:
    // The box is at least minBox. The text's advance and height are measured in the fine font and
    // divided by kFontFine to give tenths of a millimetre, so a long text widens its box past the
    // stored item width. Example: an advance of 800 fine units with a minBox width of 80 gives a
    // width of max(80, 100) = 100.
    DesignLabel(const QString &itemName, const QString &text, const QFont &fineFont, QSizeF minBox)
        : m_item(itemName), m_text(text), m_font(fineFont)
    {
        const QFontMetricsF fm(m_font);
        m_size = QSizeF(std::max(minBox.width(), fm.horizontalAdvance(m_text) / kFontFine),
                        std::max(minBox.height(), fm.height() / kFontFine));
        // Used for hit tests, and by paintItem, which removes every scene item carrying this name
        // before drawing the item again.
        setData(kLabelRole, itemName);
        setToolTip(itemName);
    }
    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), m_size); }
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        // A fully transparent fill (the transparent-background option) leaves only the text drawn.
        if (m_fill.alpha() > 0)
            p->fillRect(boundingRect(), m_fill);
        p->save();
        // The font's pixel size was set kFontFine times too large, so the painter shrinks by the
        // same factor. This keeps the fractional point sizes that an integer pixel size in tenths
        // would round away.
        p->scale(1.0 / kFontFine, 1.0 / kFontFine);
        p->setFont(m_font);
        p->setPen(Qt::black);
        const QFontMetricsF fm(m_font);
        // The baseline sits one ascent below the box top, so the glyphs start at the box's
        // top-left corner.
        p->drawText(QPointF(0, fm.ascent()), m_text);
        p->restore();
    }
    void setFill(const QColor &c)
    {
        m_fill = c;
        update();
    }
    const QString &itemName() const { return m_item; }

private:
    QString m_item;
    QString m_text;
    QFont m_font;
    QSizeF m_size;
    QColor m_fill = kUnselected;
};

// A barcode item: its box with the symbol of a sample drawn in it, bars in
// tenths of a millimetre as the print lays them out.
class DesignSymbol : public DesignLabel {
public:
    // The text is empty, so the box is the item's stored width and height unless the fine font's
    // height is larger. The bars are drawn in the label's own coordinates.
    DesignSymbol(const QString &itemName, const QFont &fineFont, QSizeF box, QList<QRect> bars)
        : DesignLabel(itemName, QString(), fineFont, box), m_bars(std::move(bars))
    {
    }
    void paint(QPainter *p, const QStyleOptionGraphicsItem *o, QWidget *w) override
    {
        // The base paint draws the fill first (red when selected), so the black bars stay visible
        // on top of it.
        DesignLabel::paint(p, o, w);
        for (const QRect &r : m_bars)
            p->fillRect(r, Qt::black);
    }

private:
    QList<QRect> m_bars;
};

// The symbol of a barcode item at the layout's size, its box's corner at
// (0, 0), in tenths of a millimetre (a device of 254 dpi).
QList<QRect> symbolBars(const ItemLayout &layout, BarcodeKind kind, const QString &data)
{
    // Renders through the real barcode printer into a recording device at 254 dpi, where one
    // device dot is one tenth of a millimetre. The recorded rectangles are therefore already in
    // scene units.
    RecordingDevice device;
    device.fixedDpiX = device.fixedDpiY = 254;
    ItemLayout at = layout;
    // The position is zeroed so the bars are relative to the box corner; DesignSymbol's pos() then
    // places them on the page.
    at.ctlXTenthMm = at.ctlYTenthMm = 0;
    device.beginDocument();
    printBarcode(device, at, kind, data);
    device.endDocument();
    QList<QRect> bars;
    // Each recorded bar group is flattened into one list of rectangles; nothing else the device
    // recorded is kept.
    for (const RecordingDevice::Bars &b : device.bars)
        bars += b.dots;
    return bars;
}

QSpinBox *spinBox(const QString &name, int min, int max, QWidget *parent)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(min, max);
    // Without keyboard tracking, typing emits valueChanged only on Enter or focus loss. Each typed
    // number is then one save and one undo step, not one per digit.
    s->setKeyboardTracking(false);
    return s;
}

QPushButton *pushButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Not auto-default, so Enter in a field does not click a button of the dialog.
    b->setAutoDefault(false);
    return b;
}

// Turns tenths of a millimetre into millimetres without fixed decimals: 2300 gives "230" and 1275
// gives "127.5".
QString mmText(int tenthMm) { return QString::number(tenthMm / 10.0); }

} // namespace

// ============================================================================

TfmTemplateDesigner::TfmTemplateDesigner(QWidget *parent, AppServices &services)
    : QDialog(parent), m_services(services)
{
    setObjectName(QStringLiteral("fmTemplateDesigner"));
    setWindowTitle(QStringLiteral("打印预览"));
    m_undo = new QUndoStack(this);
    buildWindow();
    // Undo uses the platform's standard Undo key and redo is bound to Ctrl+Y. Both act on the
    // dialog's single stack, which setCheckTypeID clears.
    auto *undo = new QShortcut(QKeySequence::Undo, this);
    connect(undo, &QShortcut::activated, m_undo, &QUndoStack::undo);
    auto *redo = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Y")), this);
    connect(redo, &QShortcut::activated, m_undo, &QUndoStack::redo);
    resize(1000, 700);
}

TfmTemplateDesigner::~TfmTemplateDesigner() = default;

void TfmTemplateDesigner::buildWindow()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 2);
    root->setSpacing(3);

    // ---- paper strip
    auto *top = new QHBoxLayout;
    LbTitle = new QLabel(this);
    LbTitle->setObjectName(QStringLiteral("LbTitle"));
    QFont tf = LbTitle->font();
    tf.setBold(true);
    LbTitle->setFont(tf);
    top->addWidget(LbTitle);
    top->addStretch();
    // Editable combos with preset sizes in centimetres. Their text is read only when the save
    // button is pressed, not on every change.
    auto paperCombo = [this](const QString &name) {
        auto *c = new QComboBox(this);
        c->setObjectName(name);
        c->setEditable(true);
        c->addItems({QStringLiteral("23.00"), QStringLiteral("24.00"), QStringLiteral("12.70"),
                     QStringLiteral("10.16"), QStringLiteral("8.00")});
        c->setMinimumWidth(70);
        return c;
    };
    top->addWidget(new QLabel(QStringLiteral("原始单据宽度:"), this));
    edtPWidth = paperCombo(QStringLiteral("edtPWidth"));
    top->addWidget(edtPWidth);
    top->addWidget(new QLabel(QStringLiteral("高度:"), this));
    edtPHeight = paperCombo(QStringLiteral("edtPHeight"));
    top->addWidget(edtPHeight);
    top->addWidget(new QLabel(QStringLiteral("厘米"), this));
    btSaveXY = pushButton(QStringLiteral("btSaveXY"), QStringLiteral("【保存票据设置】"), this);
    top->addWidget(btSaveXY);
    // The paper size is stored only through this button. savePaper checks the limits and records
    // one undo step.
    connect(btSaveXY, &QPushButton::clicked, this,
            [this] { savePaper(edtPWidth->currentText(), edtPHeight->currentText()); });
    top->addWidget(new QLabel(QStringLiteral("底图源"), this));
    edtPreImage = new QLineEdit(this);
    edtPreImage->setObjectName(QStringLiteral("edtPreImage"));
    edtPreImage->setMaximumWidth(120);
    top->addWidget(edtPreImage);
    btPicBrowse = pushButton(QStringLiteral("btPicBrowse"), QStringLiteral("浏览"), this);
    top->addWidget(btPicBrowse);
    connect(btPicBrowse, &QPushButton::clicked, this, [this] {
        const QString file = prompter().chooseOpenFile(
            QStringLiteral("浏览"), m_services.runPath(),
            QStringLiteral("JPEG Image File (*.jpg *.jpeg);;Bitmaps (*.bmp)"));
        QPixmap pix;
        // A cancelled dialog, or a file that does not load, leaves the page unchanged.
        if (file.isEmpty() || !pix.load(file))
            return;
        // Shown stretched as the page background; nothing is stored.
        auto *bg = m_scene->addPixmap(pix);
        // A z value of −5 puts the picture above the white page (−10) and below the labels (1 and
        // 2). The scale stretches it to the paper's width and height in tenths of a millimetre.
        // The next paintAll clears the scene, and the picture with it.
        bg->setZValue(-5);
        bg->setTransform(QTransform::fromScale(m_pWidth / double(pix.width()), m_pHeight / double(pix.height())));
        bg->setData(kLabelRole + 1, QStringLiteral("background"));
    });
    root->addLayout(top);

    // ---- middle: lists, page, property panel
    auto *middle = new QHBoxLayout;
    auto *lists = new QVBoxLayout;
    auto *sel = new QGroupBox(QStringLiteral("选取"), this);
    sel->setObjectName(QStringLiteral("RadioGrpSel"));
    auto *selL = new QHBoxLayout(sel);
    rdSingle = new QRadioButton(QStringLiteral("单选"), sel);
    rdMulti = new QRadioButton(QStringLiteral("多选"), sel);
    rdSingle->setChecked(true);
    selL->addWidget(rdSingle);
    selL->addWidget(rdMulti);
    // Only the multi button's toggle is connected. setMultiMode keeps the single button as its
    // inverse.
    connect(rdMulti, &QRadioButton::toggled, this, [this](bool on) { setMultiMode(on); });
    lists->addWidget(sel);
    auto *groupRow = new QHBoxLayout;
    groupRow->addWidget(new QLabel(QStringLiteral("分组:"), this));
    cbSelGroup = new QComboBox(this);
    cbSelGroup->setObjectName(QStringLiteral("cbSelGroup"));
    cbSelGroup->setEditable(true);
    cbSelGroup->setToolTip(QStringLiteral("请选择分组"));
    cbSelGroup->setPlaceholderText(QStringLiteral("例如: 数量*"));
    cbSelGroup->setEnabled(false);
    groupRow->addWidget(cbSelGroup, 1);
    lists->addLayout(groupRow);
    // Picking a group selects all of its printable items at once in multi mode. The tooltip text,
    // which loadList adds as the last entry, is ignored as a choice.
    connect(cbSelGroup, &QComboBox::textActivated, this, [this](const QString &text) {
        if (text.trimmed().isEmpty() || text == cbSelGroup->toolTip())
            return;
        setMultiMode(true);
        QString sql;
        SqlParams params{{QStringLiteral("kind"), m_kind}};
        // A text with '*' matches item labels, with '*' turned into SQL '%', so "数量*" matches
        // labels starting with 数量. Any other text must equal the Groups column exactly.
        if (text.contains(u'*')) {
            sql = QStringLiteral("select CtlName from NameDict where PrintItem=1 and CheckTypeName=:kind "
                                 "and CtlLabel like :pattern order by ShowOrd");
            params.append({QStringLiteral("pattern"), QString(text).replace(u'*', u'%')});
        } else {
            sql = QStringLiteral("select CtlName from NameDict where PrintItem=1 and CheckTypeName=:kind "
                                 "and Groups=:grp order by ShowOrd");
            params.append({QStringLiteral("grp"), text});
        }
        try {
            const QStringList names = m_services.db().query(sql, params).columnTexts(0);
            QStringList found;
            // Only names in the item list are kept, upper-cased and once each, in the query's
            // ShowOrd order. When nothing matches, the selection is left as it is.
            for (const QString &n : names)
                if (m_order.contains(n.toUpper()) && !found.contains(n.toUpper()))
                    found << n.toUpper();
            if (!found.isEmpty()) {
                m_selected = found;
                refreshPanels();
                repaintSelection();
            }
        } catch (const DbError &e) {
            status(QStringLiteral("分组获取失败") + e.message());
        }
    });
    lists->addWidget(new QLabel(QStringLiteral("可用的:"), this));
    lstAllCtlNames = new QListWidget(this);
    lstAllCtlNames->setObjectName(QStringLiteral("lstAllCtlNames"));
    lists->addWidget(lstAllCtlNames, 2);
    lists->addWidget(new QLabel(QStringLiteral("选中的:"), this));
    lstSelectedNames = new QListWidget(this);
    lstSelectedNames->setObjectName(QStringLiteral("lstSelectedNames"));
    lists->addWidget(lstSelectedNames, 1);
    // A double-click adds the item in multi mode and replaces the selection in single mode. A
    // single click selects only while nothing is selected, so stray clicks do not discard a multi
    // selection.
    connect(lstAllCtlNames, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *it) { selectItem(nameOfEntry(it->text()), m_multi); });
    connect(lstAllCtlNames, &QListWidget::itemClicked, this, [this](QListWidgetItem *it) {
        if (m_selected.isEmpty())
            selectItem(nameOfEntry(it->text()));
    });
    lstAllCtlNames->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstAllCtlNames, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu;
        menu.addAction(QStringLiteral("全选"), this, [this] {
            setMultiMode(true);
            // Select all copies m_order, so the selection follows the list's order.
            m_selected = m_order;
            refreshPanels();
            repaintSelection();
        });
        menu.addAction(QStringLiteral("反选"), this, [this] {
            // The inverse is taken before setMultiMode, which clears the selection, and is
            // assigned after it. Multi mode is switched on only for two or more items; with
            // exactly one, its fields are loaded.
            QStringList inverse;
            for (const QString &n : m_order)
                if (!m_selected.contains(n))
                    inverse << n;
            if (inverse.size() > 1)
                setMultiMode(true);
            m_selected = inverse;
            refreshPanels();
            repaintSelection();
            if (m_selected.size() == 1)
                loadProperties();
        });
        menu.exec(lstAllCtlNames->mapToGlobal(pos));
    });
    lstSelectedNames->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstSelectedNames, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu;
        menu.addAction(QStringLiteral("清空选择"), this, [this] {
            m_selected.clear();
            refreshPanels();
            repaintSelection();
        });
        menu.exec(lstSelectedNames->mapToGlobal(pos));
    });
    auto *listBox = new QWidget(this);
    listBox->setLayout(lists);
    listBox->setFixedWidth(170);
    middle->addWidget(listBox);

    auto *pageCol = new QVBoxLayout;
    auto *tools = new QHBoxLayout;
    const QList<QPair<QString, QString>> moves{{QStringLiteral("btMoveUp"), QStringLiteral("上移")},
                                               {QStringLiteral("btMoveDown"), QStringLiteral("下移")},
                                               {QStringLiteral("btMoveLeft"), QStringLiteral("左移")},
                                               {QStringLiteral("btMoveRight"), QStringLiteral("右移")}};
    // Up, down, left and right as unit steps; moveSelected multiplies them by the step slider's
    // value.
    const int dirs[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        auto *b = pushButton(moves.at(i).first, moves.at(i).second, this);
        b->setMaximumWidth(48);
        tools->addWidget(b);
        const int dx = dirs[i][0], dy = dirs[i][1];
        connect(b, &QPushButton::clicked, this, [this, b, dx, dy] {
            b->setEnabled(false);
            moveSelected(dx, dy);
            b->setEnabled(true);
        });
    }
    // The step is in tenths of a millimetre, from 1 to 100 (0.1 to 10 mm). It drives arrow moves,
    // the ± size buttons, and the single step of the four position and size fields.
    StepLenth = new QSlider(Qt::Horizontal, this);
    StepLenth->setObjectName(QStringLiteral("StepLenth"));
    StepLenth->setRange(1, 100);
    StepLenth->setValue(5);
    StepLenth->setMaximumWidth(110);
    tools->addWidget(StepLenth);
    lbStepWidth = new QLabel(this);
    lbStepWidth->setObjectName(QStringLiteral("lbStepWidth"));
    tools->addWidget(lbStepWidth);
    connect(StepLenth, &QSlider::valueChanged, this, [this] { updateStepLabel(); });
    // Quick links set the step in whole millimetres: clicking 5 calls setStep(50).
    const int wholeMm[5] = {1, 2, 3, 5, 10};
    for (int i = 0; i < 5; ++i) {
        auto *l = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(wholeMm[i]), this);
        l->setObjectName(QStringLiteral("Label%1").arg(30 + i));
        const int mm = wholeMm[i];
        connect(l, &QLabel::linkActivated, this, [this, mm] { setStep(10 * mm); });
        tools->addWidget(l);
    }
    tools->addStretch();
    cbZoom = new QComboBox(this);
    cbZoom->setObjectName(QStringLiteral("cbZoom"));
    cbZoom->addItems({QStringLiteral("150"), QStringLiteral("120"), QStringLiteral("100"), QStringLiteral("80"),
                      QStringLiteral("50")});
    cbZoom->setCurrentText(QStringLiteral("100"));
    connect(cbZoom, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        bool ok = false;
        const int z = t.toInt(&ok);
        // An entry that is not a number, or is not positive, falls back to 100%.
        setZoom(ok && z > 0 ? z : 100);
    });
    tools->addWidget(cbZoom);
    ckTransportColor = new QCheckBox(QStringLiteral("透明底色"), this);
    ckTransportColor->setObjectName(QStringLiteral("ckTransportColor"));
    connect(ckTransportColor, &QCheckBox::toggled, this, [this] { repaintSelection(); });
    tools->addWidget(ckTransportColor);
    btMaxVeiw = pushButton(QStringLiteral("btMaxVeiw"), QStringLiteral("满屏"), this);
    connect(btMaxVeiw, &QPushButton::clicked, this, [this] {
        // The caption holds the state: it reads 满屏 while the window is normal and 返回 while it is
        // maximised.
        const bool full = btMaxVeiw->text() == QStringLiteral("满屏");
        btMaxVeiw->setText(full ? QStringLiteral("返回") : QStringLiteral("满屏"));
        if (full)
            showMaximized();
        else
            showNormal();
    });
    tools->addWidget(btMaxVeiw);
    pageCol->addLayout(tools);

    m_scene = new QGraphicsScene(this);
    QuickRep1 = new QGraphicsView(m_scene, this);
    QuickRep1->setObjectName(QStringLiteral("QuickRep1"));
    QuickRep1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QuickRep1->setBackgroundBrush(QColor(128, 128, 128));
    // The filter sits on the viewport, so presses, moves and releases on the page reach
    // eventFilter before the view handles them.
    QuickRep1->viewport()->installEventFilter(this);
    pageCol->addWidget(QuickRep1, 1);
    middle->addLayout(pageCol, 1);

    // Page 0 holds the single-item properties and page 1 the batch tabs; refreshPanels picks one
    // by the selection size.
    m_sidePanel = new QStackedWidget(this);
    m_sidePanel->setFixedWidth(270);
    // The properties must be built first, because buildBatchTabs copies the font list from
    // cbFontName.
    m_properties = buildPropertyPanel();
    m_sidePanel->addWidget(m_properties);
    m_sidePanel->addWidget(buildBatchTabs());
    middle->addWidget(m_sidePanel);
    root->addLayout(middle, 1);

    auto *bar = new QHBoxLayout;
    // Four status panels: 1 shows the kind and paper size, 2 the template id, 3 the selected name,
    // 4 messages. statusText counts them from 1.
    for (int i = 0; i < 4; ++i) {
        auto *l = new QLabel(this);
        l->setObjectName(QStringLiteral("stateBar1_%1").arg(i + 1));
        l->setFrameShape(QFrame::StyledPanel);
        m_panels << l;
        bar->addWidget(l, i == 3 ? 3 : 1);
    }
    auto *barBox = new QWidget(this);
    barBox->setObjectName(QStringLiteral("stateBar1"));
    barBox->setLayout(bar);
    bar->setContentsMargins(0, 0, 0, 0);
    root->addWidget(barBox);
    // Run once so the label and the spin-box steps match the slider's starting value of 5. The
    // slider was set before its signal was connected.
    updateStepLabel();
}

QWidget *TfmTemplateDesigner::buildPropertyPanel()
{
    auto *w = new QWidget(this);
    auto *g = new QGridLayout(w);
    int r = 0;
    // Each row takes the next grid row: the caption in column 0, the field in column 1, and an
    // optional unit in column 2.
    auto row = [&](const QString &label, QWidget *field, const QString &unit = QString()) {
        g->addWidget(new QLabel(label, w), r, 0);
        g->addWidget(field, r, 1);
        if (!unit.isEmpty())
            g->addWidget(new QLabel(unit, w), r, 2);
        ++r;
    };
    // Position and size in tenths of a millimetre, 0 to 3000. loadPaper lowers the top of the Y
    // range to the paper height minus 5.
    edtCtlX = spinBox(QStringLiteral("edtCtlX"), 0, 3000, w);
    edtCtlY = spinBox(QStringLiteral("edtCtlY"), 0, 3000, w);
    edtCtlW = spinBox(QStringLiteral("edtCtlW"), 0, 3000, w);
    edtCtlH = spinBox(QStringLiteral("edtCtlH"), 0, 3000, w);
    row(QStringLiteral("距左:"), edtCtlX, QStringLiteral("0.1mm"));
    row(QStringLiteral("距顶:"), edtCtlY, QStringLiteral("0.1mm"));
    row(QStringLiteral("区域宽:"), edtCtlW, QStringLiteral("0.1mm"));
    row(QStringLiteral("区域高:"), edtCtlH, QStringLiteral("0.1mm"));
    cbFontName = new QComboBox(w);
    cbFontName->setObjectName(QStringLiteral("cbFontName"));
    cbFontName->setEditable(true);
    {
        // Families are listed in reverse order, those starting with '@' are skipped, and 宋体 is put
        // first. Index −1 leaves the box empty until an item is loaded.
        QStringList fams = QFontDatabase::families();
        std::reverse(fams.begin(), fams.end());
        for (const QString &f : fams)
            if (!f.startsWith(u'@'))
                cbFontName->addItem(f);
        cbFontName->insertItem(0, QStringLiteral("宋体"));
        cbFontName->setCurrentIndex(-1);
    }
    row(QStringLiteral("打印字体:"), cbFontName);
    edtFontSize = spinBox(QStringLiteral("edtFontSize"), 6, 20, w);
    row(QStringLiteral("字号:"), edtFontSize);
    auto *styles = new QHBoxLayout;
    ckBold = new QCheckBox(QStringLiteral("粗体"), w);
    ckBold->setObjectName(QStringLiteral("ckBold"));
    ckItalic = new QCheckBox(QStringLiteral("斜体"), w);
    ckItalic->setObjectName(QStringLiteral("ckItalic"));
    ckUnderLine = new QCheckBox(QStringLiteral("下划线"), w);
    ckUnderLine->setObjectName(QStringLiteral("ckUnderLine"));
    styles->addWidget(ckBold);
    styles->addWidget(ckItalic);
    styles->addWidget(ckUnderLine);
    g->addLayout(styles, r++, 0, 1, 3);
    ckMutiLineOn = new QCheckBox(QStringLiteral("无需换行打印."), w);
    ckMutiLineOn->setObjectName(QStringLiteral("ckMutiLineOn"));
    g->addWidget(ckMutiLineOn, r++, 0, 1, 3);
    edtBreakNum = spinBox(QStringLiteral("edtBreakNum"), 1, 200, w);
    edtLineH = spinBox(QStringLiteral("edtLineH"), 25, 200, w);
    edtFontSizeBreak = spinBox(QStringLiteral("edtFontSizeBreak"), 6, 20, w);
    auto *wrap = new QWidget(w);
    auto *wl = new QGridLayout(wrap);
    wl->setContentsMargins(0, 0, 0, 0);
    wl->addWidget(new QLabel(QStringLiteral("汉字数:"), wrap), 0, 0);
    wl->addWidget(edtBreakNum, 0, 1);
    wl->addWidget(new QLabel(QStringLiteral("行高:"), wrap), 1, 0);
    wl->addWidget(edtLineH, 1, 1);
    wl->addWidget(new QLabel(QStringLiteral("0.1mm"), wrap), 1, 2);
    wl->addWidget(new QLabel(QStringLiteral("换行字号:"), wrap), 2, 0);
    wl->addWidget(edtFontSizeBreak, 2, 1);
    g->addWidget(wrap, r++, 0, 1, 3);
    ckWidthAveOn = new QCheckBox(QStringLiteral("无需等宽打印."), w);
    ckWidthAveOn->setObjectName(QStringLiteral("ckWidthAveOn"));
    g->addWidget(ckWidthAveOn, r++, 0, 1, 3);
    edtAveWidth = spinBox(QStringLiteral("edtAveWidth"), 20, 200, w);
    auto *cells = new QWidget(w);
    auto *cl = new QHBoxLayout(cells);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(new QLabel(QStringLiteral("字宽:"), cells));
    cl->addWidget(edtAveWidth);
    cl->addWidget(new QLabel(QStringLiteral("(0.1mm)( 邮编等格子项目)"), cells));
    g->addWidget(cells, r++, 0, 1, 3);
    cbTestData = new QComboBox(w);
    cbTestData->setObjectName(QStringLiteral("cbTestData"));
    cbTestData->setEditable(true);
    cbTestData->addItems({QStringLiteral("深圳市某某科技有限公司"), QStringLiteral("518000"),
                          QStringLiteral("0755-12345678"), QStringLiteral("广东省深圳市南山区科技园路1号"),
                          QStringLiteral("文件资料一份，请小心轻放"), QStringLiteral("1234567890")});
    cbTestData->setCurrentText(QString());
    row(QStringLiteral("测试数据："), cbTestData);
    auto *btUpdateTestData = pushButton(QStringLiteral("btUpdateTestData"), QStringLiteral("更新测试"), w);
    g->addWidget(btUpdateTestData, r++, 1);
    connect(btUpdateTestData, &QPushButton::clicked, this, [this] { updateTestData(cbTestData->currentText()); });
    edtDefaultValue = new QLineEdit(w);
    edtDefaultValue->setObjectName(QStringLiteral("edtDefaultValue"));
    row(QStringLiteral("默认值："), edtDefaultValue);
    auto *btSaveXYWH = pushButton(QStringLiteral("btSaveXYWH"), QStringLiteral("【保存项目设置】"), w);
    g->addWidget(btSaveXYWH, r++, 0, 1, 3);
    connect(btSaveXYWH, &QPushButton::clicked, this, [this] { saveXYWH(); });
    g->setRowStretch(r, 1);

    // The checkbox caption reads as a sentence around the wrap fields, and those fields show only
    // while wrapping is on.
    auto wrapShown = [this, wrap] {
        const bool on = ckMutiLineOn->isChecked();
        ckMutiLineOn->setText(on ? QStringLiteral("需换行,超过     汉字换行打印.") : QStringLiteral("无需换行打印."));
        wrap->setVisible(on);
    };
    auto cellsShown = [this, cells] {
        const bool on = ckWidthAveOn->isChecked();
        ckWidthAveOn->setText(on ? QStringLiteral("需等宽打印,") : QStringLiteral("无需等宽打印."));
        cells->setVisible(on);
    };
    // Called once so the captions and visibility match the unchecked start.
    wrapShown();
    cellsShown();

    // Every change of a field stores its one column of the selected item.
    auto onSpin = [this](QSpinBox *s, const QString &column) {
        // Numbers are stored as ints. saveColumn ignores changes made while m_loading is set or
        // when the selection is not exactly one item.
        connect(s, &QSpinBox::valueChanged, this, [this, column](int v) { saveColumn(column, v); });
    };
    onSpin(edtCtlX, QStringLiteral("CtlX"));
    onSpin(edtCtlY, QStringLiteral("CtlY"));
    onSpin(edtCtlW, QStringLiteral("CtlW"));
    onSpin(edtCtlH, QStringLiteral("CtlH"));
    onSpin(edtFontSize, QStringLiteral("CtlFontSize"));
    onSpin(edtLineH, QStringLiteral("CtlLH"));
    onSpin(edtFontSizeBreak, QStringLiteral("BreakFontSize"));
    // BreakNum and FitParam are text columns in which an empty value means off, so these numbers
    // are stored as strings.
    connect(edtBreakNum, &QSpinBox::valueChanged, this,
            [this](int v) { saveColumn(QStringLiteral("BreakNum"), QString::number(v)); });
    connect(edtAveWidth, &QSpinBox::valueChanged, this,
            [this](int v) { saveColumn(QStringLiteral("FitParam"), QString::number(v)); });
    connect(cbFontName, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        // An emptied font name is stored as 宋体, never as an empty string.
        saveColumn(QStringLiteral("CtlFontName"), t.trimmed().isEmpty() ? QStringLiteral("宋体") : t.trimmed());
    });
    auto onStyle = [this](QCheckBox *c, const QString &column) {
        connect(c, &QCheckBox::toggled, this, [this, column](bool on) { saveColumn(column, on ? 1 : 0); });
    };
    onStyle(ckBold, QStringLiteral("Bold"));
    onStyle(ckItalic, QStringLiteral("Italic"));
    onStyle(ckUnderLine, QStringLiteral("UnderLine"));
    connect(ckMutiLineOn, &QCheckBox::toggled, this, [this, wrapShown](bool on) {
        wrapShown();
        // Turning wrapping on writes the count, the wrap font size and the line height together as
        // one undo step. Turning it off clears only BreakNum, so the other two are kept for a
        // later switch back on.
        if (m_loading || m_selected.size() != 1)
            return;
        const QString name = m_selected.first();
        edit({name}, QStringLiteral("换行"), TemplateEditCommand::NoMerge, [&] {
            QVariantHash cols;
            if (on) {
                cols.insert(QStringLiteral("BreakNum"), QString::number(edtBreakNum->value()));
                cols.insert(QStringLiteral("BreakFontSize"), edtFontSizeBreak->value());
                cols.insert(QStringLiteral("CtlLH"), edtLineH->value());
            } else {
                cols.insert(QStringLiteral("BreakNum"), QString());
            }
            TemplateRepository(m_services.db()).setItemColumns(m_templateId, name, cols);
        });
        // paintItem redraws the item with its new wrapping at once.
        paintItem(name);
    });
    connect(ckWidthAveOn, &QCheckBox::toggled, this, [this, cellsShown](bool on) {
        cellsShown();
        if (m_loading || m_selected.size() != 1)
            return;
        // Off stores an empty FitParam; on stores the current pitch from the width field.
        saveColumn(QStringLiteral("FitParam"), on ? QString::number(edtAveWidth->value()) : QString());
        if (on)
            alert(QStringLiteral("等宽打印勾选后，需要修改字宽后才生效（大于25=2.5mm）！"), QStringLiteral("提示"));
    });
    // The default value is saved only when editing finishes, not on every keystroke.
    connect(edtDefaultValue, &QLineEdit::editingFinished, this,
            [this] { saveColumn(QStringLiteral("InitValue"), edtDefaultValue->text().trimmed()); });
    return w;
}

QWidget *TfmTemplateDesigner::buildBatchTabs()
{
    PageControlUpdate = new QTabWidget(this);
    PageControlUpdate->setObjectName(QStringLiteral("PageControlUpdate"));

    auto *size = new QWidget;
    auto *sl = new QVBoxLayout(size);
    m_batchSize = new QComboBox(size);
    // Batch font sizes from 8 to 20, with 11 preselected.
    for (int s = 8; s <= 20; ++s)
        m_batchSize->addItem(QString::number(s));
    m_batchSize->setCurrentText(QStringLiteral("11"));
    sl->addWidget(m_batchSize);
    auto *sizeApply = pushButton(QStringLiteral("btBatchFontSize"), QStringLiteral("批量应用"), size);
    connect(sizeApply, &QPushButton::clicked, this, [this] { batchFontSize(m_batchSize->currentText().toInt()); });
    sl->addWidget(sizeApply);
    sl->addStretch();
    PageControlUpdate->addTab(size, QStringLiteral("批量改字号"));

    auto *font = new QWidget;
    auto *fl = new QVBoxLayout(font);
    m_batchFont = new QComboBox(font);
    m_batchFont->setEditable(true);
    for (int i = 0; i < cbFontName->count(); ++i)
        m_batchFont->addItem(cbFontName->itemText(i));
    m_batchFont->setCurrentText(QString());
    fl->addWidget(m_batchFont);
    auto *fontApply = pushButton(QStringLiteral("btBatchFontName"), QStringLiteral("批量应用"), font);
    connect(fontApply, &QPushButton::clicked, this, [this] { batchFontName(m_batchFont->currentText()); });
    fl->addWidget(fontApply);
    fl->addStretch();
    PageControlUpdate->addTab(font, QStringLiteral("批量改字体"));

    auto *align = new QWidget;
    auto *al = new QGridLayout(align);
    const QStringList captions{QStringLiteral("最左对齐"), QStringLiteral("最右对齐"), QStringLiteral("最顶对齐"),
                               QStringLiteral("最底对齐"), QStringLiteral("等宽-最宽"), QStringLiteral("等高-最高"),
                               QStringLiteral("等宽-最窄"), QStringLiteral("等高-最矮"), QStringLiteral("+宽"),
                               QStringLiteral("+高"),       QStringLiteral("-宽"),       QStringLiteral("-高")};
    // Twelve buttons in two columns. Each passes its caption to batchAlign, which chooses its rule
    // by that exact text, so these captions and the rules table must match.
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = pushButton(QStringLiteral("btBatch%1").arg(i), captions.at(i), align);
        al->addWidget(b, i / 2, i % 2);
        connect(b, &QPushButton::clicked, this, [this, c = captions.at(i)] { batchAlign(c); });
    }
    // With 12 buttons the rows are 0 to 5, so the stretch goes into row 6, below them.
    al->setRowStretch(captions.size() / 2, 1);
    PageControlUpdate->addTab(align, QStringLiteral("批量对齐、大小"));

    auto *spread = new QWidget;
    auto *pl = new QGridLayout(spread);
    // Spread increments from 20 to 1000 tenths; they start at 4 mm across and 5 mm down.
    m_spreadX = spinBox(QStringLiteral("edtSpreadX"), 20, 1000, spread);
    m_spreadX->setValue(40);
    m_spreadY = spinBox(QStringLiteral("edtSpreadY"), 20, 1000, spread);
    m_spreadY->setValue(50);
    pl->addWidget(new QLabel(QStringLiteral("递增宽度:"), spread), 0, 0);
    pl->addWidget(m_spreadX, 0, 1);
    pl->addWidget(new QLabel(QStringLiteral("0.1mm"), spread), 0, 2);
    auto *bx = pushButton(QStringLiteral("btSpreadX"), QStringLiteral("批量应用-横向"), spread);
    pl->addWidget(bx, 1, 0, 1, 3);
    pl->addWidget(new QLabel(QStringLiteral("递增高度:"), spread), 2, 0);
    pl->addWidget(m_spreadY, 2, 1);
    pl->addWidget(new QLabel(QStringLiteral("0.1mm"), spread), 2, 2);
    auto *by = pushButton(QStringLiteral("btSpreadY"), QStringLiteral("批量应用-纵向"), spread);
    pl->addWidget(by, 3, 0, 1, 3);
    pl->setRowStretch(4, 1);
    connect(bx, &QPushButton::clicked, this, [this] { batchSpread(true, m_spreadX->value()); });
    connect(by, &QPushButton::clicked, this, [this] { batchSpread(false, m_spreadY->value()); });
    PageControlUpdate->addTab(spread, QStringLiteral("批量纵向分布"));
    return PageControlUpdate;
}

// ---------------------------------------------------------------- loading

void TfmTemplateDesigner::setCheckTypeID(int id)
{
    m_templateId = id;
    // The kind is used as CheckTypeName in every NameDict query. An id of 0 or less leaves it
    // empty, which makes loadTemplate refuse. Undo history from a previous template is dropped.
    m_kind = id > 0 ? m_services.catalog().loadCheckTypeFirstNameByID(id) : QString();
    m_undo->clear();
}

void TfmTemplateDesigner::setScreenDpi(double dpi)
{
    // A positive dpi overrides the view's logical dpi; setZoom then reapplies the transform and
    // repaints.
    m_dpi = dpi;
    setZoom(m_zoom);
}

double TfmTemplateDesigner::pixelsPerInch() const
{
    // Example: 96 dpi at 150% gives 144 pixels per inch.
    const double dpi = m_dpi > 0 ? m_dpi : double(QuickRep1->logicalDpiX());
    return dpi * m_zoom / 100.0;
}

void TfmTemplateDesigner::setZoom(int percent)
{
    m_zoom = percent > 0 ? percent : 100;
    if (cbZoom->currentText() != QString::number(m_zoom)) {
        // Signals are blocked so that writing the combo does not call setZoom again.
        const QSignalBlocker quiet(cbZoom);
        cbZoom->setCurrentText(QString::number(m_zoom));
    }
    // A scene unit is a tenth of a millimetre and an inch is 254 of them, so the scale is pixels
    // per inch over 254. At 96 dpi and 100%, one tenth of a millimetre is about 0.378 pixels.
    const double s = pixelsPerInch() / 254.0;
    QuickRep1->setTransform(QTransform::fromScale(s, s));
    // Redrawn because the rulers, label fonts and ruler text are sized from pixelsPerInch. While
    // the dialog is hidden this is skipped, since showing it loads the template.
    if (m_templateId > 0 && isVisible())
        paintAll();
}

void TfmTemplateDesigner::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as restoring from minimised, keep the page as it is; only shows made
    // by the program reload it.
    if (!event->spontaneous())
        loadTemplate();
}

void TfmTemplateDesigner::loadTemplate()
{
    const QString full = m_services.catalog().loadCheckTypeFullNameByID(m_templateId);
    // With no template or no kind, a message is shown and reject is queued, so the dialog closes
    // after showEvent returns rather than inside it.
    if (m_templateId <= 0 || m_kind.isEmpty()) {
        alert(QStringLiteral("没有找到对应的单据信息~"), QStringLiteral("提示"));
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    LbTitle->setText(QStringLiteral("【") + full + QStringLiteral("】打印设置"));
    m_panels[1]->setText(QString::number(m_templateId));
    // The paper comes first, because paintAll draws the page and rulers from m_pWidth and
    // m_pHeight. paintAll fills m_items before loadList builds entries from it.
    loadPaper();
    setZoom(m_zoom);
    paintAll();
    loadList();
    refreshPanels();
}

void TfmTemplateDesigner::loadPaper()
{
    try {
        const auto rec = m_services.catalog().loadCheckTypeRecord(m_templateId);
        if (!rec)
            return;
        // Sizes below 1 fall back to the PaperRange defaults. They are stored in tenths of a
        // millimetre and shown in centimetres: 2300 shows as 23.00.
        m_pWidth = rec->pWidthTenthMm < 1 ? PaperRange::kDefaultWidthTenthMm : rec->pWidthTenthMm;
        m_pHeight = rec->pHeightTenthMm < 1 ? PaperRange::kDefaultHeightTenthMm : rec->pHeightTenthMm;
        // Keeps the top field at most 0.5 mm above the paper's bottom edge.
        edtCtlY->setMaximum(std::max(0, m_pHeight - 5));
        edtPWidth->setCurrentText(QString::number(m_pWidth / 100.0, 'f', 2));
        edtPHeight->setCurrentText(QString::number(m_pHeight / 100.0, 'f', 2));
        // An empty stored picture path leaves the field's previous text.
        if (!rec->preImgUrl.isEmpty())
            edtPreImage->setText(rec->preImgUrl);
        showStatusSizes();
    } catch (const DbError &e) {
        status(QStringLiteral("分组获取失败") + e.message());
    }
}

void TfmTemplateDesigner::showStatusSizes()
{
    // Example: kind K on paper 2300 × 1270 shows "K[230,127]".
    m_panels[0]->setText(m_kind + QStringLiteral("[") + mmText(m_pWidth) + QStringLiteral(",") + mmText(m_pHeight)
                         + QStringLiteral("]"));
}

void TfmTemplateDesigner::loadList()
{
    lstAllCtlNames->clear();
    m_order.clear();
    try {
        // The blocker keeps clearing and refilling the combo from triggering its handlers.
        const QSignalBlocker quiet(cbSelGroup);
        cbSelGroup->clear();
        for (const QString &g : m_services.db()
                                    .query(QStringLiteral("select distinct Groups from NameDict where CheckTypeName=:kind "
                                                          "and Groups<>''"),
                                           {{QStringLiteral("kind"), m_kind}})
                                    .columnTexts(0))
            cbSelGroup->addItem(g);
        // The tooltip text becomes the last entry, and index −1 leaves nothing chosen. The
        // activation handler treats this entry as no choice.
        cbSelGroup->addItem(cbSelGroup->toolTip());
        cbSelGroup->setCurrentIndex(-1);
    } catch (const DbError &e) {
        status(QStringLiteral("分组获取失败") + e.message());
    }
    try {
        // Items arrive in descending ShowOrd. Names already seen are skipped, so each upper-case
        // name appears once, and m_order keeps the list's order for select-all and the inverse.
        const DbQuery q = m_services.db().query(
            QStringLiteral("select a.CtlName, a.CtlCName, b.CtlLabel from ckControl a, NameDict b "
                           "where a.CtlName=b.CtlName and b.CheckTypeName=:kind and b.PrintItem=1 "
                           "and a.NeedPrint=1 and a.CheckTypeID=:id order by b.ShowOrd DESC"),
            {{QStringLiteral("kind"), m_kind}, {QStringLiteral("id"), m_templateId}});
        for (int r = 0; r < q.recordCount(); ++r) {
            const QString name = q.text(r, 0).toUpper();
            if (m_order.contains(name))
                continue;
            m_order << name;
            lstAllCtlNames->addItem(entryFor(name));
        }
    } catch (const DbError &e) {
        alert(e.message(), QStringLiteral("错误"));
    }
}

QString TfmTemplateDesigner::entryFor(const QString &name) const
{
    const auto it = m_items.constFind(name.toUpper());
    // The label is the layout's CtlCName, else the dictionary label, else empty, giving
    // "Label=NAME" or "=NAME". nameOfEntry reads the name back.
    QString label = it == m_items.constEnd() ? QString() : it->layout.ctlCName.trimmed();
    if (label.isEmpty() && it != m_items.constEnd())
        label = it->label;
    return label + QStringLiteral("=") + name.toUpper();
}

QString TfmTemplateDesigner::nameOfEntry(const QString &entry)
{
    // Splits at the last '=', so a label containing '=' still yields the name. Text without '=' is
    // taken whole.
    const int eq = entry.lastIndexOf(u'=');
    return (eq < 0 ? entry : entry.mid(eq + 1)).trimmed().toUpper();
}

void TfmTemplateDesigner::readItems()
{
    m_items.clear();
    // Dictionary rows of the kind give each upper-case name its label, its sample and its
    // printable flag.
    QHash<QString, QPair<QString, QString>> dict; // name -> label, sample
    QHash<QString, bool> printItem;
    const DbQuery q = m_services.db().query(
        QStringLiteral("select CtlName, CtlLabel, CtlData, PrintItem from NameDict where CheckTypeName=:kind"),
        {{QStringLiteral("kind"), m_kind}});
    for (int r = 0; r < q.recordCount(); ++r) {
        const QString n = q.text(r, 0).toUpper();
        dict.insert(n, {q.text(r, 1).trimmed(), q.text(r, 2).trimmed()});
        printItem.insert(n, q.text(r, 3).toInt() == 1);
    }
    // Layouts whose name is missing from the dictionary, or not marked printable, are dropped.
    for (const ItemLayout &l : m_services.catalog().loadItemLayouts(m_templateId)) {
        const QString n = l.ctlName.toUpper();
        if (m_items.contains(n) || !printItem.value(n))
            continue; // the first row of a name is the one printed
        m_items.insert(n, Item{l, dict.value(n).first, dict.value(n).second});
    }
}

void TfmTemplateDesigner::paintAll()
{
    // m_loading stays set for the whole redraw, so field signals raised meanwhile store nothing.
    m_loading = true;
    // Everything is rebuilt, including the rulers and any background picture.
    m_scene->clear();
    m_drawn.clear();
    if (m_templateId <= 0) {
        setWindowTitle(QStringLiteral("未知的单据"));
        m_loading = false;
        return;
    }
    // The page and its millimetre rulers.
    m_scene->addRect(0, 0, m_pWidth, m_pHeight, QPen(Qt::NoPen), Qt::white)->setZValue(-10);
    const double ppi = pixelsPerInch();
    // Example: at 96 pixels per inch the ruler is 16 × 254 / 96 ≈ 42.3 tenths deep, and its text
    // stays 9 pixels high.
    const double ruler = 16 * 254.0 / ppi; // 16 pixels thick whatever the zoom
    QFont rf;
    rf.setPixelSize(std::max(1, int(9 * 254.0 / ppi)));
    m_scene->addRect(0, -ruler, m_pWidth, ruler, QPen(Qt::NoPen), QColor(250, 250, 225));
    m_scene->addRect(-ruler, 0, ruler, m_pHeight, QPen(Qt::NoPen), QColor(250, 250, 225));
    const QPen tick(Qt::black, 0);
    for (int mm = 0; mm * 10 <= m_pWidth; ++mm) {
        // A tick every millimetre: full depth every 10 mm, half depth every 5 mm, a quarter
        // otherwise. Numbers appear every 10 mm except at 0.
        const double len = mm % 10 == 0 ? ruler : (mm % 5 == 0 ? ruler / 2 : ruler / 4);
        m_scene->addLine(mm * 10, 0, mm * 10, -len, tick);
        if (mm % 10 == 0 && mm > 0) {
            auto *t = m_scene->addSimpleText(QString::number(mm), rf);
            t->setPos(mm * 10 + 4, -ruler);
        }
    }
    for (int mm = 0; mm * 10 <= m_pHeight; ++mm) {
        const double len = mm % 10 == 0 ? ruler : (mm % 5 == 0 ? ruler / 2 : ruler / 4);
        m_scene->addLine(0, mm * 10, -len, mm * 10, tick);
        if (mm % 10 == 0 && mm > 0) {
            auto *t = m_scene->addSimpleText(QString::number(mm), rf);
            t->setPos(-ruler, mm * 10 + 4);
        }
    }
    auto *unit = m_scene->addSimpleText(QStringLiteral("mm"), rf);
    unit->setPos(-ruler, -ruler);
    // The scene leaves 20 tenths of margin beyond the page's right and bottom edges.
    m_scene->setSceneRect(-ruler, -ruler, m_pWidth + ruler + 20, m_pHeight + ruler + 20);
    // Start at the rulers' corner.
    QuickRep1->horizontalScrollBar()->setValue(QuickRep1->horizontalScrollBar()->minimum());
    QuickRep1->verticalScrollBar()->setValue(QuickRep1->verticalScrollBar()->minimum());

    try {
        readItems();
        TemplateRepository repo(m_services.db());
        for (auto it = m_items.begin(); it != m_items.end(); ++it) {
            ItemLayout &l = it->layout;
            if (!l.needPrint)
                continue;
            if (l.ctlWTenthMm == 0 || l.ctlHTenthMm == 0) {
                // A box never set: take the entry box's size, once.
                const int w = screenToTenthMm(l.srcWPx, ppi * 100.0 / m_zoom);
                const int h = screenToTenthMm(l.srcHPx, ppi * 100.0 / m_zoom);
                repo.setItemColumns(m_templateId, it.key(),
                                    {{QStringLiteral("CtlW"), w}, {QStringLiteral("CtlH"), h}});
                l.ctlWTenthMm = w;
                l.ctlHTenthMm = h;
            }
            paintItem(it.key());
        }
    } catch (const DbError &e) {
        status(QStringLiteral("保存错误") + e.message());
    }
    // Fills are reapplied once every item has been drawn.
    repaintSelection();
    m_loading = false;
}

void TfmTemplateDesigner::paintItem(const QString &nameIn)
{
    const QString name = nameIn.toUpper();
    // Removes every scene item tagged with the name, meaning all the item's labels or its symbol,
    // before drawing it anew.
    for (QGraphicsItem *gi : m_scene->items())
        if (gi->data(kLabelRole).toString() == name) {
            m_scene->removeItem(gi);
            delete gi;
        }
    m_drawn.remove(name);
    auto it = m_items.find(name);
    if (it == m_items.end())
        return;
    // Read again: the row may have changed underneath.
    for (const ItemLayout &l : m_services.catalog().loadItemLayouts(m_templateId))
        if (l.ctlName.toUpper() == name) {
            it->layout = l;
            break;
        }
    const ItemLayout &l = it->layout;
    // An item that is not printed is removed and not drawn again.
    if (!l.needPrint)
        return;
    BarcodeKind kind;
    // For barcode items the data is the fixed bar text, else the sample of the source item
    // (DefaultBarcodeSource when none is set), else the digits 0–9.
    if (barcodeKindOf(l.ctlType, &kind)) {
        // The symbol of the carried item's sample (or the fixed text).
        QString data = l.barText.trimmed();
        if (data.isEmpty()) {
            const QString source = (l.barSource.trimmed().isEmpty() ? DefaultBarcodeSource : l.barSource).toUpper();
            data = m_items.value(source).ctlData.trimmed();
        }
        if (data.isEmpty())
            data = QStringLiteral("0123456789");
        QFont f = qFontFor(DeviceFont{});
        // A 9-point label font in fine units: 9 × 254 / 72 = 31.75 tenths, times 8 = 254 pixels.
        f.setPixelSize(int(9 * 254.0 / 72.0 * kFontFine));
        auto *symbol = new DesignSymbol(name, f, QSizeF(l.ctlWTenthMm, l.ctlHTenthMm), symbolBars(l, kind, data));
        symbol->setPos(l.ctlXTenthMm, l.ctlYTenthMm);
        m_scene->addItem(symbol);
        // m_drawn gets one entry for the whole symbol, holding the dictionary label as its text.
        m_drawn.insert(name, {{name, it->label, QPointF(l.ctlXTenthMm, l.ctlYTenthMm), f}});
        repaintSelection();
        return;
    }
    // The text shown is the default value, else the sample, else the label.
    QString text = l.initValue.trimmed();
    if (text.isEmpty())
        text = it->ctlData;
    if (text.isEmpty())
        text = it->label;
    QList<PrintedLine> lines;
    try {
        // The lines come from the print layout, so wrapping, per-line font sizes and cell pitch
        // match what is printed.
        lines = itemLinesAsPrinted(l, text, QStringLiteral("##"));
    } catch (const std::invalid_argument &) {
        ItemLayout plain = l; // a pitch that is no number: drawn without cells
        plain.fitParam.clear();
        lines = itemLinesAsPrinted(plain, text, QStringLiteral("##"));
    }
    const bool wrapped = lines.size() > 1;
    QList<DrawnLabel> drawn;
    for (int n = 0; n < lines.size(); ++n) {
        const PrintedLine &line = lines.at(n);
        DeviceFont df;
        df.family = l.fontName();
        df.pointSize = line.fontSizePt;
        df.bold = l.bold;
        df.italic = l.italic;
        df.underline = l.underLine;
        QFont f = qFontFor(df);
        // The fine pixel size comes from the line's point size: 12 pt gives 12 × 254 / 72 × 8 ≈
        // 338.7, rounded to 339, and never less than 1.
        f.setPixelSize(std::max(1, int(std::lround(line.fontSizePt * 254.0 / 72.0 * kFontFine))));
        // Wrapped lines are named NAME plus L0, L1 and so on; each cell character adds R1, R2 and
        // so on.
        const QString lineName = wrapped ? name + QStringLiteral("L") + QString::number(n) : name;
        auto add = [&](const QString &labelName, const QString &t, QPointF pos, QSizeF box) {
            // Every label carries the plain item name for hit tests and removal; the derived line
            // and cell names go only into m_drawn.
            auto *label = new DesignLabel(name, t, f, box);
            label->setPos(pos);
            m_scene->addItem(label);
            QFont shown = f;
            // m_drawn records the point size, not the fine pixel size.
            shown.setPointSize(line.fontSizePt);
            drawn.append({labelName, t, pos, shown});
        };
        // Cells: one label per code point, placed one pitch apart. toUcs4 keeps characters outside
        // the basic plane as a single cell.
        if (line.pitchTenthMm > 0) {
            QStringList chars;
            for (const uint c : line.text.toUcs4())
                chars << QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
            for (int i = 0; i < chars.size(); ++i)
                add(lineName + QStringLiteral("R") + QString::number(i + 1), chars.at(i),
                    QPointF(line.xTenthMm + i * line.pitchTenthMm, line.yTenthMm),
                    QSizeF(line.pitchTenthMm, wrapped ? l.lineHeightTenthMm() : 0));
        } else if (wrapped) {
            add(lineName, line.text, QPointF(line.xTenthMm, line.yTenthMm), QSizeF(l.ctlWTenthMm, l.lineHeightTenthMm()));
        } else {
            add(lineName, line.text, QPointF(line.xTenthMm, line.yTenthMm), QSizeF(l.ctlWTenthMm, l.ctlHTenthMm));
        }
    }
    m_drawn.insert(name, drawn);
    repaintSelection();
}

void TfmTemplateDesigner::repaintSelection()
{
    for (QGraphicsItem *gi : m_scene->items()) {
        auto *label = dynamic_cast<DesignLabel *>(gi);
        if (!label)
            continue;
        const bool selected = m_selected.contains(label->itemName());
        // Selected labels are red and raised to z 2. The others are the default blue or
        // transparent, at z 1.
        label->setFill(selected ? QColor(Qt::red) : (ckTransportColor->isChecked() ? QColor(Qt::transparent) : kUnselected));
        label->setZValue(selected ? 2 : 1);
    }
    lstSelectedNames->clear();
    for (const QString &n : m_selected)
        lstSelectedNames->addItem(entryFor(n));
    // The third panel shows the name only when exactly one item is selected.
    m_panels[2]->setText(m_selected.size() == 1 ? m_selected.first() : QString());
}

QList<TfmTemplateDesigner::DrawnLabel> TfmTemplateDesigner::drawnLabels(const QString &ctlName) const
{
    // Items that were not drawn (not printed, or unknown) give an empty list.
    return m_drawn.value(ctlName.toUpper());
}

// ---------------------------------------------------------------- selection

void TfmTemplateDesigner::setMultiMode(bool multi)
{
    // Returns early only when both the flag and the radio button already agree, so a call can also
    // resynchronise the buttons.
    if (m_multi == multi && rdMulti->isChecked() == multi)
        return;
    m_multi = multi;
    {
        // Blocked so that setting the buttons does not re-enter this method through toggled.
        const QSignalBlocker q1(rdMulti), q2(rdSingle);
        rdMulti->setChecked(multi);
        rdSingle->setChecked(!multi);
    }
    cbSelGroup->setEnabled(multi);
    // Either way the selection starts afresh.
    m_selected.clear();
    // Leaving multi mode also clears the group text.
    if (!multi)
        cbSelGroup->setCurrentText(QString());
    refreshPanels();
    repaintSelection();
}

void TfmTemplateDesigner::selectItem(const QString &ctlName, bool add)
{
    const QString name = ctlName.toUpper();
    // Names not among the printable items are only reported on the status bar.
    if (!m_items.contains(name)) {
        status(QStringLiteral("错误=") + name);
        return;
    }
    // add appends the name without duplicates; otherwise the selection becomes this one item.
    if (add) {
        if (!m_selected.contains(name))
            m_selected << name;
    } else {
        m_selected = {name};
    }
    refreshPanels();
    repaintSelection();
    // Fields are loaded only for a single selection; two or more show the batch tabs instead.
    if (m_selected.size() == 1)
        loadProperties();
}

QStringList TfmTemplateDesigner::selectedNames() const { return m_selected; }

void TfmTemplateDesigner::refreshPanels()
{
    // An empty selection shows the properties page as well.
    m_sidePanel->setCurrentIndex(m_selected.size() >= 2 ? 1 : 0);
}

void TfmTemplateDesigner::loadProperties()
{
    if (m_selected.size() != 1)
        return;
    const auto it = m_items.constFind(m_selected.first());
    if (it == m_items.constEnd())
        return;
    const ItemLayout &l = it->layout;
    // Set while the fields are filled, because every setter below emits valueChanged or toggled,
    // and saveColumn would otherwise store each value back.
    m_loading = true;
    const double ppi100 = pixelsPerInch() * 100.0 / m_zoom;
    edtCtlX->setValue(l.ctlXTenthMm);
    edtCtlY->setValue(l.ctlYTenthMm);
    // A zero width or height shows the entry box's size, converted at the zoom-free rate that
    // paintAll also uses.
    edtCtlW->setValue(l.ctlWTenthMm > 0 ? l.ctlWTenthMm : screenToTenthMm(l.srcWPx, ppi100));
    edtCtlH->setValue(l.ctlHTenthMm > 0 ? l.ctlHTenthMm : screenToTenthMm(l.srcHPx, ppi100));
    edtFontSize->setValue(l.ctlFontSizePt);
    cbFontName->setCurrentText(l.fontName());
    ckBold->setChecked(l.bold);
    ckItalic->setChecked(l.italic);
    ckUnderLine->setChecked(l.underLine);
    // Wrapping is on when BreakNum is not empty. Otherwise the fields get defaults: 50 characters
    // and the item's own font size.
    const bool wraps = !l.breakNum.trimmed().isEmpty();
    ckMutiLineOn->setChecked(wraps);
    edtBreakNum->setValue(wraps ? l.breakNum.toInt() : 50);
    edtFontSizeBreak->setValue(wraps ? l.breakFontSizePt : l.ctlFontSizePt);
    edtLineH->setValue(l.lineHeightTenthMm());
    // Cells are on when pitchFromText gives a positive pitch; when they are off, the width field
    // shows its minimum of 20.
    const bool cells = pitchFromText(l.fitParam.trimmed().isEmpty() ? QString() : l.fitParam) > 0;
    ckWidthAveOn->setChecked(cells);
    edtAveWidth->setValue(cells ? int(pitchFromText(l.fitParam)) : edtAveWidth->minimum());
    cbTestData->setCurrentText(it->ctlData);
    edtDefaultValue->setText(l.initValue);
    m_loading = false;
}

// ---------------------------------------------------------------- storing

void TfmTemplateDesigner::push(TemplateEditCommand *command)
{
    if (!command)
        return;
    // Whenever the command calls afterApply, the whole page is redrawn and the fields are
    // reloaded, so the view follows the restored rows. A null command is ignored.
    command->afterApply = [this] {
        paintAll();
        loadProperties();
    };
    m_undo->push(command);
}

void TfmTemplateDesigner::edit(const QStringList &names, const QString &text, int mergeId,
                               const std::function<void()> &write)
{
    // write runs inside recorder.record, which returns the command that is pushed. mergeId is
    // passed on so that edits sharing an id can combine; NoMerge is used for one-off actions.
    TemplateEditRecorder recorder(m_services.db(), m_templateId);
    push(recorder.record(names, false, text, mergeId, write));
}

void TfmTemplateDesigner::status(const QString &text) { m_panels[3]->setText(text); }

QString TfmTemplateDesigner::statusText(int panel) const
{
    // Panels count from 1; a number outside the range gives an empty string.
    return panel >= 1 && panel <= m_panels.size() ? m_panels.at(panel - 1)->text() : QString();
}

void TfmTemplateDesigner::saveColumn(const QString &column, const QVariant &value)
{
    if (m_loading || m_selected.size() != 1)
        return;
    const QString name = m_selected.first();
    try {
        TemplateRepository repo(m_services.db());
        const int rows = repo.itemRowCount(m_templateId, name);
        // More than one row for the item is refused with a message, and no row at all means there
        // is nothing to store.
        if (rows > 1) {
            status(QStringLiteral("保存出错,同一个项目多条记录=！") + name + QStringLiteral(",")
                   + QString::number(m_templateId));
            return;
        }
        if (rows == 0)
            return;
        const QVariant stored = repo.itemRow(m_templateId, name).value(column);
        // The stored value is compared as text with the new one, so setting a field to its stored
        // value writes nothing and adds no undo step.
        if (sqlValueToText(stored) == value.toString())
            return;
        // The merge id is FieldBase plus the column's index in itemColumns, so repeated changes of
        // one column share an id. A column missing from the list gives FieldBase − 1.
        const int merge = TemplateEditCommand::FieldBase + int(TemplateRepository::itemColumns().indexOf(column));
        edit({name}, column, merge, [&] { repo.setItemColumns(m_templateId, name, {{column, value}}); });
        status(name + QStringLiteral(":") + column + QStringLiteral("=") + value.toString()
               + QStringLiteral("属性保存成功~"));
    } catch (const DbError &e) {
        status(QStringLiteral("保存错误") + e.message());
        return;
    }
    if (column.compare(QStringLiteral("InitValue"), Qt::CaseInsensitive) != 0)
        paintItem(name);
}

void TfmTemplateDesigner::saveXYWH()
{
    if (m_selected.size() != 1) {
        status(QStringLiteral("单选一个项目才可以保存！"));
        return;
    }
    const QString name = m_selected.first();
    try {
        // All four position and size fields are stored as one undo step. A database error is
        // reported, and the item is redrawn either way.
        edit({name}, QStringLiteral("【保存项目设置】"), TemplateEditCommand::NoMerge, [&] {
            TemplateRepository(m_services.db())
                .setItemColumns(m_templateId, name,
                                {{QStringLiteral("CtlY"), edtCtlY->value()},
                                 {QStringLiteral("CtlX"), edtCtlX->value()},
                                 {QStringLiteral("CtlW"), edtCtlW->value()},
                                 {QStringLiteral("CtlH"), edtCtlH->value()}});
        });
    } catch (const DbError &e) {
        status(QStringLiteral("保存错误") + e.message());
    }
    paintItem(name);
}

QPoint TfmTemplateDesigner::itemPagePx(const QString &ctlName) const
{
    const auto it = m_items.constFind(ctlName.toUpper());
    if (it == m_items.constEnd())
        return {};
    const double ppi = pixelsPerInch();
    // Converts the stored position to pixels from the page corner at the current zoom; an unknown
    // name gives (0, 0).
    return QPoint(tenthMmToScreen(it->layout.ctlXTenthMm, ppi), tenthMmToScreen(it->layout.ctlYTenthMm, ppi));
}

void TfmTemplateDesigner::dropItemAt(const QString &ctlName, QPoint pagePx)
{
    const QString name = ctlName.toUpper();
    if (!m_items.contains(name))
        return;
    // Dropping first makes the item the only selection, which loads its fields; the new X and Y
    // then overwrite two of them.
    if (m_selected != QStringList{name})
        selectItem(name);
    const double ppi = pixelsPerInch();
    {
        // Blocked so that X and Y do not each save with their own undo step; saveXYWH then stores
        // all four together.
        const QSignalBlocker qx(edtCtlX), qy(edtCtlY);
        edtCtlX->setValue(screenToTenthMm(pagePx.x(), ppi));
        edtCtlY->setValue(screenToTenthMm(pagePx.y(), ppi));
    }
    status(QStringLiteral("已移到：距左%1，距顶%2（0.1毫米）").arg(edtCtlX->value()).arg(edtCtlY->value()));
    saveXYWH();
}

void TfmTemplateDesigner::setStep(int tenthMm)
{
    // Clamped to the slider's range, so a 10 mm link gives 100.
    StepLenth->setValue(std::clamp(tenthMm, 1, 100));
    updateStepLabel();
}

void TfmTemplateDesigner::updateStepLabel()
{
    // Example: a step of 25 shows "2.5mm".
    lbStepWidth->setText(QString::number(StepLenth->value() * 0.1) + QStringLiteral("mm"));
    // Null checks are needed because the slider exists before the property panel builds these
    // fields.
    for (QSpinBox *s : {edtCtlX, edtCtlY, edtCtlW, edtCtlH})
        if (s)
            s->setSingleStep(StepLenth->value());
}

void TfmTemplateDesigner::moveSelected(int dx, int dy)
{
    if (m_selected.isEmpty())
        return;
    const int step = StepLenth->value();
    // Only one axis moves, and dx wins when it is non-zero. Example: with a step of 5, moving left
    // adds −5 to CtlX of every selected item.
    const QString column = dx != 0 ? QStringLiteral("CtlX") : QStringLiteral("CtlY");
    const int delta = (dx != 0 ? dx : dy) * step;
    try {
        // Uses the Nudge merge id, so that consecutive moves can combine on the stack.
        edit(m_selected, QStringLiteral("移动"), TemplateEditCommand::Nudge, [&] {
            TemplateRepository repo(m_services.db());
            for (const QString &n : m_selected)
                if (repo.addToItemColumn(m_templateId, n, column, delta) != 1)
                    status(QStringLiteral("修改错误！") + n);
        });
    } catch (const DbError &e) {
        status(QStringLiteral("移动项目,修改错误！") + e.message());
    }
    for (const QString &n : m_selected)
        paintItem(n);
    if (m_selected.size() == 1)
        loadProperties();
}

// ---------------------------------------------------------------- batch

void TfmTemplateDesigner::batchAlign(const QString &caption)
{
    if (m_selected.isEmpty()) {
        status(QStringLiteral("影响了0个项目！"));
        return;
    }
    // Each rule gives the column to set, whether the extreme is the largest or smallest value, a
    // value used when that extreme is 0 or less, and the success text.
    struct Rule {
        QString column;
        bool max;
        int fallback; // 0: none
        QString success;
    };
    static const QHash<QString, Rule> rules{
        {QStringLiteral("最左对齐"), {QStringLiteral("CtlX"), false, 0, QStringLiteral("批量修改最左对齐成功！")}},
        {QStringLiteral("最右对齐"), {QStringLiteral("CtlX"), true, 0, QStringLiteral("批量修改最右对齐成功！")}},
        {QStringLiteral("最顶对齐"), {QStringLiteral("CtlY"), false, 0, QStringLiteral("批量修改距最顶对齐成功！")}},
        {QStringLiteral("最底对齐"), {QStringLiteral("CtlY"), true, 0, QStringLiteral("批量修改距最底对齐成功！")}},
        {QStringLiteral("等宽-最宽"), {QStringLiteral("CtlW"), true, 120, QStringLiteral("批量修改等量宽度（最宽）成功！")}},
        {QStringLiteral("等高-最高"), {QStringLiteral("CtlH"), true, 40, QStringLiteral("批量修改等量高度（最高）成功！")}},
        {QStringLiteral("等宽-最窄"), {QStringLiteral("CtlW"), false, 35, QStringLiteral("个批量修改等量宽度(最窄)成功！")}},
        {QStringLiteral("等高-最矮"), {QStringLiteral("CtlH"), false, 40, QStringLiteral("个批量修改等量高度(最矮)成功！")}},
    };
    TemplateRepository repo(m_services.db());
    const int step = StepLenth->value();
    int changed = 0;
    QString success;
    QStringList failures;
    try {
        if (rules.contains(caption)) {
            const Rule &rule = rules.value(caption);
            std::optional<int> extreme;
            for (const QString &n : m_selected) {
                // The extreme is taken over the selected items' stored values, read as text and
                // then as int, so a value that is not a number counts as 0.
                const int v = sqlValueToText(repo.itemRow(m_templateId, n).value(rule.column)).toInt();
                if (!extreme || (rule.max ? v > *extreme : v < *extreme))
                    extreme = v;
            }
            int value = extreme.value_or(0);
            // Example: for the narrowest width among 0, 80 and 90 the extreme is 0, so every item
            // gets the fallback of 35.
            if (rule.fallback > 0 && value <= 0)
                value = rule.fallback;
            edit(m_selected, caption, TemplateEditCommand::NoMerge, [&] {
                for (const QString &n : m_selected)
                    changed += repo.setItemColumns(m_templateId, n, {{rule.column, value}});
            });
            success = rule.success;
        } else {
            // Captions missing from the table are the ± buttons. A caption ending in 宽 changes the
            // width, any other the height, and a leading '+' grows by the step while anything else
            // shrinks.
            const bool width = caption.endsWith(QStringLiteral("宽"));
            const QString column = width ? QStringLiteral("CtlW") : QStringLiteral("CtlH");
            const bool grow = caption.startsWith(u'+');
            edit(m_selected, caption, TemplateEditCommand::NoMerge, [&] {
                for (const QString &n : m_selected) {
                    // Shrinking skips items whose value is not above the step, so sizes stay
                    // positive, and names them before the count.
                    if (!grow && sqlValueToText(repo.itemRow(m_templateId, n).value(column)).toInt() <= step) {
                        failures << entryFor(n) + QStringLiteral("的") + column + QStringLiteral("更新失败！");
                        continue;
                    }
                    changed += repo.addToItemColumn(m_templateId, n, column, grow ? step : -step);
                }
            });
            success = grow ? (width ? QStringLiteral("个批量加宽成功！") : QStringLiteral("个批量加高成功！"))
                           : (width ? QStringLiteral("个批量减宽成功！") : QStringLiteral("个批量减高成功！"));
        }
    } catch (const DbError &e) {
        status(QStringLiteral("出错：") + e.message());
        return;
    }
    for (const QString &n : m_selected)
        paintItem(n);
    // The count leads the success text, so 3 widened items read "3个批量加宽成功！".
    QString text = changed > 0 ? QString::number(changed) + success : QStringLiteral("影响了0个项目！");
    if (!failures.isEmpty())
        text = failures.join(QString()) + text;
    status(text);
}

void TfmTemplateDesigner::batchSpread(bool horizontal, int increment)
{
    // Needs at least two items; the first keeps its place as the anchor.
    if (m_selected.size() < 2)
        return;
    const QString column = horizontal ? QStringLiteral("CtlX") : QStringLiteral("CtlY");
    TemplateRepository repo(m_services.db());
    int changed = 0;
    try {
        const QVariantHash first = repo.itemRow(m_templateId, m_selected.first());
        if (first.isEmpty()) {
            status(horizontal ? QStringLiteral("没有找到第一个项目的距左参数,中断分布动作！")
                              : QStringLiteral("没有找到第一个项目的距顶参数,中断分布动作！"));
            return;
        }
        const int start = sqlValueToText(first.value(column)).toInt();
        edit(m_selected, horizontal ? QStringLiteral("批量应用-横向") : QStringLiteral("批量应用-纵向"),
             TemplateEditCommand::NoMerge, [&] {
                 // Item n moves to start + n × increment: from 100 with an increment of 40, the
                 // others get 140, 180 and so on, in selection order.
                 for (int n = 1; n < m_selected.size(); ++n)
                     changed += repo.setItemColumns(m_templateId, m_selected.at(n), {{column, start + n * increment}});
             });
    } catch (const DbError &e) {
        status(QStringLiteral("出错：") + e.message());
        return;
    }
    for (const QString &n : m_selected)
        paintItem(n);
    status(changed > 0 ? QString::number(changed) + QStringLiteral("个等宽分布修改成功！") : QStringLiteral("影响了0个项目！"));
}

void TfmTemplateDesigner::batchFontSize(int size)
{
    int changed = 0;
    TemplateRepository repo(m_services.db());
    try {
        // Every selected item gets the same size in one undo step, and changed adds up the rows
        // each update reports.
        edit(m_selected, QStringLiteral("批量改字号"), TemplateEditCommand::NoMerge, [&] {
            for (const QString &n : m_selected)
                changed += repo.setItemColumns(m_templateId, n, {{QStringLiteral("CtlFontSize"), size}});
        });
    } catch (const DbError &e) {
        status(QStringLiteral("出错：") + e.message());
        return;
    }
    for (const QString &n : m_selected)
        paintItem(n);
    status(changed > 0 ? QString::number(changed) + QStringLiteral("修改字号（字体大小）成功！") : QStringLiteral("影响了0个项目！"));
}

void TfmTemplateDesigner::batchFontName(const QString &faceIn)
{
    const QString face = faceIn.trimmed();
    // An empty face is refused rather than stored.
    if (face.isEmpty()) {
        status(QStringLiteral("字体必须选择"));
        return;
    }
    int changed = 0;
    TemplateRepository repo(m_services.db());
    try {
        edit(m_selected, QStringLiteral("批量改字体"), TemplateEditCommand::NoMerge, [&] {
            for (const QString &n : m_selected)
                changed += repo.setItemColumns(m_templateId, n, {{QStringLiteral("CtlFontName"), face}});
        });
    } catch (const DbError &e) {
        status(QStringLiteral("出错：") + e.message());
        return;
    }
    for (const QString &n : m_selected)
        paintItem(n);
    status(changed > 0 ? QString::number(changed) + QStringLiteral("修改字体成功！！") : QStringLiteral("影响了0个项目！"));
}

void TfmTemplateDesigner::savePaper(const QString &widthCm, const QString &heightCm)
{
    const double w = widthCm.trimmed().toDouble();
    const double h = heightCm.trimmed().toDouble();
    // Limits are checked in millimetres: centimetres × 10, rounded half to even, against the
    // maximum in tenths divided by 10. Height is checked before width.
    if (roundHalfToEven(h * 10) > PaperRange::kMaxHeightTenthMm / 10) {
        alert(QStringLiteral("失败，票据最高不能大于32厘米。"), QStringLiteral("提示"));
        return;
    }
    if (roundHalfToEven(w * 10) > PaperRange::kMaxWidthTenthMm / 10) {
        alert(QStringLiteral("失败，票据最宽不能大于30厘米。"), QStringLiteral("提示"));
        return;
    }
    // Centimetres × 100 gives tenths of a millimetre: 23.00 becomes 2300. Text that is not a
    // number becomes 0, and loadPaper then shows the defaults.
    const int pw = int(roundHalfToEven(w * 100));
    const int ph = int(roundHalfToEven(h * 100));
    int rows = 0;
    try {
        TemplateEditRecorder recorder(m_services.db(), m_templateId);
        // Recorded with the paper flag set and no item names, as one undo step.
        push(recorder.record({}, true, QStringLiteral("【保存票据设置】"), TemplateEditCommand::NoMerge,
                             [&] { rows = TemplateRepository(m_services.db()).setPaperSize(m_templateId, pw, ph); }));
    } catch (const DbError &e) {
        status(QStringLiteral("出错：") + e.message());
        return;
    }
    // The paper fields and the page are reloaded only when a row was actually updated.
    if (rows > 0) {
        alert(QStringLiteral("底图实际长和宽保存成功！"), QStringLiteral("提示"));
        loadPaper();
        paintAll();
    }
}

void TfmTemplateDesigner::updateTestData(const QString &text)
{
    if (m_selected.size() != 1)
        return;
    try {
        // The sample is keyed by kind and item name, not by template, and this change is not
        // pushed on the undo stack.
        const int rows =
            TemplateRepository(m_services.db()).setSampleText(m_kind, m_selected.first(), text.trimmed());
        if (rows == 1) {
            alert(QStringLiteral("更新成功！"), QStringLiteral("提示"));
            // The cache is updated so that the redraw uses the new sample without reading the
            // dictionary again.
            m_items[m_selected.first()].ctlData = text.trimmed();
            paintItem(m_selected.first());
        } else {
            status(QStringLiteral("测试值更新失败.没有有效的行！"));
        }
    } catch (const DbError &e) {
        alert(QStringLiteral("更新失败！") + e.message(), QStringLiteral("错误"));
    }
}

// ---------------------------------------------------------------- mouse on the page

bool TfmTemplateDesigner::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != QuickRep1->viewport())
        return QDialog::eventFilter(watched, event);
    // Returns the topmost label under the point; the page, the rulers and the background picture
    // are not DesignLabels.
    auto labelAt = [this](QPoint pos) -> DesignLabel * {
        for (QGraphicsItem *gi : QuickRep1->items(pos))
            if (auto *l = dynamic_cast<DesignLabel *>(gi))
                return l;
        return nullptr;
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            return false;
        DesignLabel *label = labelAt(me->position().toPoint());
        if (!label) {
            // A press outside the labels shows the page's size in pixels at the current zoom on
            // the status bar.
            const QPoint page = QuickRep1->mapFromScene(QPointF(m_pWidth, m_pHeight))
                                - QuickRep1->mapFromScene(QPointF(0, 0));
            status(QString::number(page.x()) + QStringLiteral(",") + QString::number(page.y()));
            return false;
        }
        const QString name = label->itemName();
        // Single mode selects the item; multi mode toggles it in or out of the selection.
        if (!m_multi) {
            selectItem(name);
        } else if (m_selected.contains(name)) {
            m_selected.removeAll(name);
            refreshPanels();
            repaintSelection();
        } else {
            selectItem(name, true);
        }
        // A drag starts only when the item is now the sole selection, and its start is kept in
        // scene units.
        if (m_selected == QStringList{name}) {
            m_dragName = name;
            m_dragStartScene = QuickRep1->mapToScene(me->position().toPoint());
            m_dragItemStart = QPointF(m_items.value(name).layout.ctlXTenthMm, m_items.value(name).layout.ctlYTenthMm);
        }
        // Consumed, so the view does not handle the press itself.
        return true;
    }
    case QEvent::MouseMove: {
        if (m_dragName.isEmpty())
            return false;
        auto *me = static_cast<QMouseEvent *>(event);
        // The delta is in scene units, tenths of a millimetre.
        const QPointF delta = QuickRep1->mapToScene(me->position().toPoint()) - m_dragStartScene;
        const QPointF target = m_dragItemStart + delta;
        // The target is turned back into pixels from the page corner, the form dropItemAt expects.
        const QPoint px = QuickRep1->mapFromScene(target) - QuickRep1->mapFromScene(QPointF(0, 0));
        {
            // The fields only show the position during the drag; nothing is saved until the
            // release.
            const QSignalBlocker qx(edtCtlX), qy(edtCtlY);
            edtCtlX->setValue(screenToTenthMm(px.x(), pixelsPerInch()));
            edtCtlY->setValue(screenToTenthMm(px.y(), pixelsPerInch()));
        }
        // Follow the mouse with the labels.
        for (QGraphicsItem *gi : m_scene->items())
            if (auto *l = dynamic_cast<DesignLabel *>(gi); l && l->itemName() == m_dragName) {
                // Each label remembers its position at the first move under kLabelRole+2, so every
                // move offsets from the start instead of adding up.
                const QPointF original = l->data(kLabelRole + 2).isValid() ? l->data(kLabelRole + 2).toPointF() : l->pos();
                l->setData(kLabelRole + 2, original);
                l->setPos(original + delta);
            }
        status(QStringLiteral("松开鼠标即放在这里"));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (m_dragName.isEmpty())
            return false;
        auto *me = static_cast<QMouseEvent *>(event);
        const QString name = m_dragName;
        m_dragName.clear();
        const QPointF delta = QuickRep1->mapToScene(me->position().toPoint()) - m_dragStartScene;
        // A release with less than one tenth of a millimetre of movement is a plain click and
        // stores nothing.
        if (delta.manhattanLength() < 1)
            return true;
        const QPoint px = QuickRep1->mapFromScene(m_dragItemStart + delta) - QuickRep1->mapFromScene(QPointF(0, 0));
        // dropItemAt saves the new position, and its paintItem rebuilds the labels, which drops
        // their remembered start positions.
        dropItemAt(name, px);
        return true;
    }
    default:
        return false;
    }
}
