/*
 * Runs the batch-print receiver list window: a left panel for importing rows, a filter frame, an
 * action bar, a hidden column-rewrite panel, list tabs, and an editable grid over
 * WaybillBatch::Table through a DbGridModel. ALoadGridData rebuilds the listing query from the
 * filter widgets, and nearly every action calls it again after changing rows. Printing collects
 * row IDs from the listing, the selection or a group, then printIds hands them to the waybill
 * window from the hooks and drives a progress bar and a stop button. m_printing and the grid's
 * enabled state together make busy(), which most actions check first. done() will not close during
 * a print run, and otherwise saves column widths and the window face.
 */
#include "ui/batch/MutiPrint.h"

#include "app/AppServices.h"
#include "templates/ConfigStore.h"
#include "ui/app/FormConfig.h"
#include "ui/app/NamedWidgets.h"
#include "batch/BatchTable.h"
#include "batch/WaybillBatch.h"
#include "ui/bills/CheckForm.h"
#include "history/DbGridModel.h"
#include "history/GridExport.h"
#include "ui/history/DbGrid.h"
#include "ui/history/ExportWindow.h"
#include "ui/history/GridConfig.h"
#include "ui/history/GridDeletes.h"
#include "refdata/DMServices.h"
#include "base/Prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

// The command passed to hooks.runCommand by the paste button; showEvent enables that button only
// when hooks.hasCommand reports this name.
const QString TfrmMutiPrint::AddressListCommand = QStringLiteral("MatchAddrList");

namespace {

const QString kPrompt = QStringLiteral("提示");
const QString kHelpCaption = QStringLiteral("Veltra提示");
const QString kKindWord = QStringLiteral("收件条目");
// Tab texts are compared as strings in several places, so the captions here and the texts added to
// tabList must stay identical.
const QString kAllTab = QStringLiteral("【所有】");
const QString kTempTab = QStringLiteral("【临时打印】");

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression; the names let widgets be found with findChild.
template <class W>
W *named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// A flat button styled as a hyperlink, for the help entries under the grid.
QPushButton *link(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = namedButton(parent, QLatin1String(name), caption);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("color: #0645ad; text-align: left;"));
    return b;
}

// Picks receivers from the address book: the customers' entries in a grid
// with several rows picked by click; "添加选中" hands back their IDs.
class PickPersons : public QDialog {
public:
    // The model is parented to the dialog and goes with it. The query lists customers first by
    // 单位类型 descending, then by 全称.
    PickPersons(DbConnection &db, QWidget *parent) : QDialog(parent), m_model(new DbGridModel(db, this))
    {
        setObjectName(QStringLiteral("frmPickReceivers"));
        setWindowTitle(QStringLiteral("从地址薄选取一些地址"));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("按住Ctrl或Shift键点击可选中多个，选好后点击“添加选中”："), this));
        m_grid = named(new DbGrid(this), "DBGrid1");
        m_grid->setGridModel(m_model);
        m_model->setTable(QStringLiteral("CKPersonalInfoTable"), QStringLiteral("ID"));
        m_model->openQuery(QStringLiteral("select ID,全称,联系人,电话,手机,省,市,镇区,地址,邮编,单位类型 "
                                          "from CKPersonalInfoTable order by 单位类型 desc, 全称"));
        // Column layout is applied after openQuery, because the columns only exist once the query
        // is open.
        m_grid->applyColumnLayout();
        layout->addWidget(m_grid, 1);
        auto *row = new QHBoxLayout;
        auto *add = namedButton(this, "btAddSelected", QStringLiteral("添加选中"));
        auto *close = namedButton(this, "btClose", QStringLiteral("关 闭"));
        row->addStretch(1);
        row->addWidget(add);
        row->addWidget(close);
        layout->addLayout(row);
        connect(add, &QPushButton::clicked, this, [this] {
            // When nothing is picked but a row has focus, that row is clicked into the selection,
            // so "添加选中" with one focused row still returns it.
            if (m_grid->selection().isEmpty() && m_grid->currentRow() >= 0)
                m_grid->clickRow(m_grid->currentRow());
            accept();
        });
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        // A double-click accepts at once, without the extra pick step of the add button.
        connect(m_grid, &DbGrid::rowDoubleClicked, this, [this](int) { accept(); });
        resize(760, 460);
    }
    // Returns the key values of the picked rows, which are IDs from the ID key column set above.
    QVariantList picked() const { return m_grid->selection().keys(*m_model); }
    DbGrid *grid() const { return m_grid; }

private:
    DbGridModel *m_model;
    DbGrid *m_grid = nullptr;
};

} // namespace

// The model is created here and made editable before buildUi, because the grid created there
// attaches to it.
TfrmMutiPrint::TfrmMutiPrint(AppServices &services, MutiPrintHooks hooks, QWidget *parent)
    : QDialog(parent), m_services(services), m_hooks(std::move(hooks)), m_model(new DbGridModel(services.db(), this))
{
    setObjectName(QStringLiteral("frmMutiPrint"));
    setWindowTitle(QStringLiteral("Veltra软件-批量打印快递单-收件人"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    m_model->setTable(WaybillBatch::Table, WaybillBatch::KeyColumn);
    m_model->setEditable(true);
    // Widths a receiver's texts usually need, until the clerk keeps others.
    for (const auto &[field, width] : QList<QPair<const char *, int>>{{"ID", 40},     {"全称", 150},   {"联系人", 60},
                                                                     {"电话", 100},  {"手机", 100},   {"省", 60},
                                                                     {"市", 60},     {"镇区", 60},    {"地址", 200},
                                                                     {"邮编", 60},   {"内件说明", 80}, {"备注", 100},
                                                                     {"批打分组", 70}, {"金额大写1", 70}})
        m_model->setDefaultColumnWidth(QString::fromUtf8(field), width);
    // The fixed size is set after the widgets are built and before FormFaceLoad, so anything that
    // call restores comes last.
    buildUi();
    resize(1000, 700);
    FormFaceLoad(m_services.config(), this);
}

TfrmMutiPrint::~TfrmMutiPrint() = default;

// ================================================================ layout

void TfrmMutiPrint::buildUi()
{
    // The status bar goes in the outer layout, below the body, so it spans the left panel as well
    // as the grid.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 0);
    auto *body = new QHBoxLayout;
    outer->addLayout(body, 1);
    body->addWidget(buildLeftPanel());

    auto *right = new QVBoxLayout;
    body->addLayout(right, 1);
    right->addWidget(buildFilterFrame());
    right->addWidget(buildActionBar());
    // The rewrite panel is built hidden; toggleRewritePanel shows it.
    pnlRewrite = buildRewritePanel();
    right->addWidget(pnlRewrite);

    tabList = named(new QTabBar(this), "tabList");
    // Tab order: all, unprinted, printed, temporary. The popup shows or hides its move entries by
    // these texts.
    for (const QString &t : {kAllTab, QStringLiteral("【未打印】"), QStringLiteral("【已打印】"), kTempTab})
        tabList->addTab(t);
    right->addWidget(tabList);

    m_grid = named(new DbGrid(this), "DBGrid1");
    m_grid->setGridModel(m_model);
    m_grid->setPickedColors(Qt::white, QColor(12, 147, 220));
    // Any key starts editing a cell. Once an editor is open it takes the keys, so the event filter
    // only sees keys the grid itself receives.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter handles Insert and Down on the last row, which append a new row.
    m_grid->installEventFilter(this);
    right->addWidget(m_grid, 1);

    auto *helps = new QHBoxLayout;
    auto *paper = link(this, "lbPaperSet", QStringLiteral("【怎样设置批打纸张?】"));
    auto *other = link(this, "lbOtherNotes", QStringLiteral("【批量打印其他注意】"));
    auto *onlySel = link(this, "lbPrintSelected", QStringLiteral("【怎样仅打印选中条目?】"));
    auto *multi = link(this, "lbMultiSelect", QStringLiteral("【怎样点击多选?】"));
    auto *hide = link(this, "lbHideColumns", QStringLiteral("【怎样隐藏不用的数据列?】"));
    for (QPushButton *b : {paper, other, onlySel, multi, hide})
        helps->addWidget(b);
    helps->addStretch(1);
    right->addLayout(helps);

    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    outer->addWidget(StatusBar1);

    connect(paper, &QPushButton::clicked, this, [this] {
        // Without a browse hook the paper-setting link does nothing.
        if (m_hooks.browse)
            m_hooks.browse(QUrl(QStringLiteral("http://www.veltra.com.cn/kdd/help/paperset.htm")));
    });
    connect(other, &QPushButton::clicked, this, [this] {
        help(QStringLiteral("1.如果是从打印机后面链条自动走纸，打印前要添加和快递单一样大小的纸张规格，否则走纸会跳页。\r"
                            "  添加纸张规格说明请参见手册或软件右侧在线服务中心【纸张设置】的网页链接；\r\r"
                            "2.如果是从打印机前方平推进纸，请撕下快递单一张张放，打印一张退一张。"));
    });
    connect(onlySel, &QPushButton::clicked, this, [this] {
        help(QStringLiteral("选中要打印的条目后，鼠标右击它们，在弹出的菜单中点击“【批量打印选中】条目”"));
    });
    connect(multi, &QPushButton::clicked, this,
            [this] { help(QStringLiteral("按住Ctrl或Shift键不放开，然后鼠标左键点击表格中的条目可选中多个条目！")); });
    connect(hide, &QPushButton::clicked, this, [this] {
        help(QStringLiteral("鼠标右击表格，在弹出的菜单中点击“【隐藏/显示】表格列”,把不需要的列加入到不需要的列表。"));
    });
    // Choosing the temporary tab checks "不限日期时间". Every tab change shows the tab text in the
    // status bar and lists again.
    connect(tabList, &QTabBar::currentChanged, this, [this](int i) {
        if (tabList->tabText(i) == kTempTab)
            ckNoDate->setChecked(true);
        StatusBar1->showMessage(QStringLiteral("当前页选框:") + tabList->tabText(i));
        ALoadGridData();
    });
    // Counts follow both picks and edits: picks through this signal, cell edits through the
    // model's dataChanged below.
    connect(m_grid, &DbGrid::pickedRowsChanged, this, &TfrmMutiPrint::updateCounts);
    connect(m_grid, &DbGrid::titleClicked, this, [this](const QString &field) {
        // Clicking the title that is already the order column flips 倒序. Any other title becomes
        // the order column and keeps the current direction. For example, clicking 全称 twice sorts
        // by 全称 and then reverses it.
        if (edtOrder->text() == field)
            ckOrderTypeDesc->setChecked(!ckOrderTypeDesc->isChecked());
        edtOrder->setText(field);
        ALoadGridData();
    });
    connect(m_model, &QAbstractItemModel::dataChanged, this, &TfrmMutiPrint::updateCounts);
    // Database errors reported by the model while editing or fetching are shown as error prompts.
    connect(m_model, &DbGridModel::dbError, this, [](const QString &message) {
        alert(QStringLiteral("错误，") + message, QStringLiteral("错误"), false, PromptIcon::Error);
    });
    // The popup is built last because it connects to m_grid's context-menu signal, and m_grid must
    // exist by then.
    buildPopup();
}

QWidget *TfrmMutiPrint::buildLeftPanel()
{
    auto *panel = named(new QWidget(this), "pnlLeft");
    panel->setFixedWidth(168);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(new QLabel(QStringLiteral("导入或创建日期："), panel));
    auto *tree = named(new QTreeWidget(panel), "ATreeView1");
    tree->setHeaderHidden(true);
    for (const char *item : {"今天", "最近三天", "最近一周", "最近一个月", "最近三个月", "最近一年", "本月内", "本年度内",
                             "其他日期"})
        new QTreeWidgetItem(tree, {QString::fromUtf8(item)});
    tree->setMaximumHeight(170);
    // The list keeps no dates: a range only lists again.
    connect(tree, &QTreeWidget::itemClicked, this, [this] { ALoadGridData(); });
    v->addWidget(tree);

    auto *clear = namedButton(panel, "btClearAll", QStringLiteral("清空系统所有条目"));
    auto *exportGrid = namedButton(panel, "btExport", QStringLiteral("导出到Excel(列出)"), QStringLiteral("导出为Excel备份"));
    v->addWidget(clear);
    v->addWidget(exportGrid);

    auto *outside = named(new QGroupBox(QStringLiteral("1.外部数据获取  "), panel), "gbOutside");
    auto *ov = new QVBoxLayout(outside);
    // btPaste is kept as a member because showEvent enables or disables it on every showing.
    btPaste = namedButton(outside, "btPaste", QStringLiteral("识别复制串或输入"), QStringLiteral("来自淘宝拍拍等的收获地址串识别"));
    auto *importSheet = namedButton(outside, "btImportExcel", QStringLiteral("导入Excel "), QStringLiteral("从Excel批量导入收件人信息"));
    auto *book = namedButton(outside, "btFromPerson", QStringLiteral("选取地址本"), QStringLiteral("从地址薄选取一些地址"));
    auto *history = namedButton(outside, "btFromHistory", QStringLiteral("来自保存票据.."), QStringLiteral("从保存过的快递单选取收件人"));
    for (QPushButton *b : {btPaste, importSheet, book, history})
        ov->addWidget(b);
    v->addWidget(outside);
    auto *deleteListedButton = namedButton(panel, "btDeleteList", QStringLiteral("删除当前列出条目"));
    v->addWidget(deleteListedButton);
    v->addStretch(1);

    connect(clear, &QPushButton::clicked, this, &TfrmMutiPrint::clearAll);
    connect(exportGrid, &QPushButton::clicked, this, [this] {
        // Export is refused during a print run or while the grid is disabled, like the other
        // left-panel actions.
        if (!busy())
            ExportGrid2Excel(this, m_grid, QStringLiteral("批量打印导出Excel"), m_services.runPath());
    });
    connect(btPaste, &QPushButton::clicked, this, &TfrmMutiPrint::pasteAddresses);
    connect(importSheet, &QPushButton::clicked, this, [this] {
        if (busy() || !m_hooks.importSheet)
            return;
        // The import hook runs first, then the list is reloaded so the imported rows appear.
        // Without the hook the button is disabled below.
        m_hooks.importSheet(this);
        ALoadGridData();
    });
    importSheet->setEnabled(bool(m_hooks.importSheet));
    connect(book, &QPushButton::clicked, this, &TfrmMutiPrint::addFromAddressBook);
    connect(history, &QPushButton::clicked, this, [this] {
        if (busy() || !m_hooks.pickFromHistory)
            return;
        // Same pattern as import: the hook adds rows from saved waybills, then the list reloads.
        m_hooks.pickFromHistory(this);
        ALoadGridData();
    });
    history->setEnabled(bool(m_hooks.pickFromHistory));
    connect(deleteListedButton, &QPushButton::clicked, this, &TfrmMutiPrint::deleteListed);
    return panel;
}

// The filter-column box starts with one combined entry. fillFilterFields replaces it with the full
// set once the model knows its fields.
QWidget *TfrmMutiPrint::buildFilterFrame()
{
    auto *frame = named(new QGroupBox(QStringLiteral("2.【过滤查询】(只列出想要的)"), this), "gbFilter");
    auto *v = new QVBoxLayout(frame);
    v->setContentsMargins(6, 2, 6, 2);
    v->setSpacing(2);
    auto *r1 = new QHBoxLayout;
    r1->addWidget(new QLabel(QStringLiteral("筛选列:"), frame));
    cbFilterFields = named(new QComboBox(frame), "cbFilterFields");
    cbFilterFields->addItem(QStringLiteral("全称|联系人|电话"));
    cbFilterFields->setMinimumWidth(130);
    r1->addWidget(cbFilterFields);
    cbEqualType = named(new QComboBox(frame), "cbEqualType");
    cbEqualType->addItems({QStringLiteral("包含"), QStringLiteral("等于")});
    r1->addWidget(cbEqualType);
    keyEdit = named(new QLineEdit(frame), "keyEdit");
    keyEdit->setToolTip(QStringLiteral("输入查询关键字"));
    keyEdit->setPlaceholderText(QStringLiteral("输入查询关键字"));
    r1->addWidget(keyEdit, 1);
    r1->addWidget(new QLabel(QStringLiteral("排序列:"), frame));
    edtOrder = named(new QLineEdit(frame), "edtOrder");
    edtOrder->setMaximumWidth(70);
    r1->addWidget(edtOrder);
    ckOrderTypeDesc = named(new QCheckBox(QStringLiteral("倒序"), frame), "ckOrderTypeDesc");
    r1->addWidget(ckOrderTypeDesc);
    auto *query = namedButton(frame, "btQuery", QStringLiteral("查 询"));
    auto *all = namedButton(frame, "btAll", QStringLiteral("全 部"));
    r1->addWidget(query);
    r1->addWidget(all);
    v->addLayout(r1);

    auto *r2 = new QHBoxLayout;
    r2->addWidget(new QLabel(QStringLiteral("录入日期:"), frame));
    Date1 = named(new QDateEdit(frame), "Date1");
    Date2 = named(new QDateEdit(frame), "Date2");
    for (QDateEdit *d : {Date1, Date2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    r2->addWidget(Date1);
    r2->addWidget(new QLabel(QStringLiteral("到"), frame));
    r2->addWidget(Date2);
    // The member is ckNoDate, but its object name is "ckNomatterRQ"; lookups by name must use the
    // latter.
    ckNoDate = named(new QCheckBox(QStringLiteral("不限日期时间"), frame), "ckNomatterRQ");
    ckNoDate->setChecked(true);
    r2->addWidget(ckNoDate);
    r2->addSpacing(16);
    r2->addWidget(new QLabel(QStringLiteral("共列出:"), frame));
    // Both count boxes are read-only and written only by ALoadGridData and updateCounts.
    edtListCount = named(new QLineEdit(QStringLiteral("0"), frame), "edtListCount");
    edtSelectedCount = named(new QLineEdit(QStringLiteral("0"), frame), "edtSelectedCount");
    for (QLineEdit *e : {edtListCount, edtSelectedCount}) {
        e->setReadOnly(true);
        e->setMaximumWidth(56);
    }
    r2->addWidget(edtListCount);
    r2->addWidget(new QLabel(QStringLiteral("条,选中了"), frame));
    r2->addWidget(edtSelectedCount);
    r2->addWidget(new QLabel(QStringLiteral("条。"), frame));
    r2->addStretch(1);
    v->addLayout(r2);

    connect(query, &QPushButton::clicked, this, &TfrmMutiPrint::ALoadGridData);
    // "全 部" clears the keyword and lists again; the other filters stay as they are.
    connect(all, &QPushButton::clicked, this, &TfrmMutiPrint::showAll);
    connect(keyEdit, &QLineEdit::returnPressed, this, &TfrmMutiPrint::ALoadGridData);
    return frame;
}

QWidget *TfrmMutiPrint::buildActionBar()
{
    auto *bar = named(new QWidget(this), "pnlActions");
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    auto *first = namedButton(bar, "btFirst", QStringLiteral("|<"));
    auto *last = namedButton(bar, "btLast", QStringLiteral(">|"));
    for (QPushButton *b : {first, last})
        b->setMaximumWidth(32);
    auto *firstN = namedButton(bar, "btSelectFirstN", QStringLiteral("选中前 N 条"));
    btPrint = namedButton(bar, "btPrint", QStringLiteral("3.【开始】批量打印列出条目"), QStringLiteral("通常是从打印机后面放入"));
    QFont bold = btPrint->font();
    bold.setBold(true);
    btPrint->setFont(bold);
    auto *fill = namedButton(bar, "btFillColumn", QStringLiteral("批量填充列"));
    auto *del = namedButton(bar, "btDelete", QStringLiteral("删除选中条目"));
    // The progress bar and the stop button stay hidden until printIds shows them for a run.
    ProgressBar1 = named(new QProgressBar(bar), "ProgressBar1");
    ProgressBar1->setMaximumWidth(150);
    // Shows done over total, for example "3/10" after three of ten pages.
    ProgressBar1->setFormat(QStringLiteral("%v/%m"));
    ProgressBar1->hide();
    btStop = namedButton(bar, "btStop", QStringLiteral("停止打印"));
    btStop->hide();
    lbPrinted = named(new QLabel(bar), "lbPrinted");
    for (QWidget *w : std::initializer_list<QWidget *>{first, last, firstN, btPrint, fill, del, ProgressBar1, btStop, lbPrinted})
        h->addWidget(w);
    h->addStretch(1);

    connect(first, &QPushButton::clicked, this, [this] {
        if (m_model->rowCount() > 0)
            m_grid->setCurrentRow(0);
    });
    connect(last, &QPushButton::clicked, this, [this] {
        // fetchAll comes first so rowCount covers every row of the listing, not only the rows
        // fetched so far; the jump then lands on the true last row.
        m_model->fetchAll();
        if (m_model->rowCount() > 0)
            m_grid->setCurrentRow(m_model->rowCount() - 1);
    });
    connect(firstN, &QPushButton::clicked, this, &TfrmMutiPrint::selectFirstN);
    connect(btPrint, &QPushButton::clicked, this, &TfrmMutiPrint::printListed);
    connect(fill, &QPushButton::clicked, this, &TfrmMutiPrint::toggleRewritePanel);
    connect(del, &QPushButton::clicked, this, &TfrmMutiPrint::deleteSelected);
    connect(btStop, &QPushButton::clicked, this, &TfrmMutiPrint::requestStop);
    return bar;
}

// The rewrite panel sets a target column to part1 + part2 + part3. The parts are editable boxes,
// so they take literal text as well as @column names, as the tips below show.
QFrame *TfrmMutiPrint::buildRewritePanel()
{
    auto *panel = named(new QFrame(this), "pnlFillColumn");
    panel->setFrameShape(QFrame::StyledPanel);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(6, 4, 6, 4);
    v->setSpacing(2);
    auto *row = new QHBoxLayout;
    cbField = named(new QComboBox(panel), "cbField");
    cbField1 = named(new QComboBox(panel), "cbField1");
    cbField2 = named(new QComboBox(panel), "cbField2");
    cbField3 = named(new QComboBox(panel), "cbField3");
    cbField->setMinimumWidth(100);
    for (QComboBox *c : {cbField1, cbField2, cbField3}) {
        c->setEditable(true);
        c->setMinimumWidth(110);
    }
    row->addWidget(cbField);
    row->addWidget(new QLabel(QStringLiteral("="), panel));
    row->addWidget(cbField1);
    row->addWidget(new QLabel(QStringLiteral("+"), panel));
    row->addWidget(cbField2);
    row->addWidget(new QLabel(QStringLiteral("+"), panel));
    row->addWidget(cbField3);
    auto *empty = namedButton(panel, "btEmptyParts", QStringLiteral("置空"));
    auto *apply = namedButton(panel, "btApply", QStringLiteral("应用修改"));
    auto *close = namedButton(panel, "btCloseFill", QStringLiteral("关闭"));
    row->addWidget(empty);
    row->addWidget(apply);
    row->addWidget(close);
    row->addStretch(1);
    v->addLayout(row);
    for (const char *tip : {"【技巧】：可进行多次拼合达到多列合并的目的！也可用于批量修改某列为固定文字或置空。",
                            "例如（多列拼加）：       @地址 = @省 + @市 + @地址",
                            "例如（前置特定句子）：   @地址 = 收货地址: + @地址 ",
                            "例如（后置特定句子）：   @地址 = @地址 + 【务必本人签收】",
                            "例如（前后置特定句子）： @内件说明 = 光盘数: +  @数量  + 张.",
                            "例如（置为特定句子）：   @内件说明 =  文件或发票"}) {
        auto *l = new QLabel(QString::fromUtf8(tip), panel);
        l->setStyleSheet(QStringLiteral("color: #7a4b00;"));
        v->addWidget(l);
    }
    panel->hide();
    // Choosing a target may refill the first part with dictionary values.
    connect(cbField, &QComboBox::textActivated, this, &TfrmMutiPrint::targetChosen);
    connect(empty, &QPushButton::clicked, this, [this] {
        for (QComboBox *c : {cbField1, cbField2, cbField3})
            c->setEditText(QString());
    });
    connect(apply, &QPushButton::clicked, this, &TfrmMutiPrint::applyRewrite);
    // Closing only hides the panel. Its boxes keep their contents until toggleRewritePanel refills
    // them.
    connect(close, &QPushButton::clicked, panel, &QWidget::hide);
    return panel;
}

void TfrmMutiPrint::buildPopup()
{
    // One menu serves the grid. Its entries are enabled, relabelled and rebuilt each time it is
    // requested.
    m_popup = new QMenu(this);
    auto *printSel = m_popup->addAction(QStringLiteral("【批量打印选中】条目"));
    printSel->setObjectName(QStringLiteral("miPrintSelected"));
    auto *printAll = m_popup->addAction(QStringLiteral("【批量打印所有】列出条目"));
    QMenu *byGroup = m_popup->addMenu(QStringLiteral("【批量打印分组】.."));
    byGroup->setObjectName(QStringLiteral("miPrintGroup"));
    auto *preview = m_popup->addAction(QStringLiteral("【预览】第1个"));
    auto *refresh = m_popup->addAction(QStringLiteral("【刷新】"));
    m_popup->addSeparator();
    QMenu *move = m_popup->addMenu(QStringLiteral("【移动到】.."));
    auto *toPrinted = move->addAction(QStringLiteral("【已打印】列表"));
    auto *toUnprinted = move->addAction(QStringLiteral("【未打印】列表"));
    auto *toTemp = move->addAction(QStringLiteral("【临时打印】列表"));
    auto *delSel = m_popup->addAction(QStringLiteral("【删除】选中条目"));
    auto *delListed = m_popup->addAction(QStringLiteral("【删除】所有列出条目"));
    auto *clear = m_popup->addAction(QStringLiteral("【清空】系统所有条目"));
    m_popup->addSeparator();
    auto *widths = m_popup->addAction(QStringLiteral("【记住】当前表格列宽"));
    auto *columns = m_popup->addAction(QStringLiteral("【隐藏/显示】表格列"));

    connect(printSel, &QAction::triggered, this, &TfrmMutiPrint::printSelected);
    connect(printAll, &QAction::triggered, this, &TfrmMutiPrint::printListed);
    connect(preview, &QAction::triggered, this, &TfrmMutiPrint::previewCurrent);
    connect(refresh, &QAction::triggered, this, &TfrmMutiPrint::ALoadGridData);
    connect(delSel, &QAction::triggered, this, &TfrmMutiPrint::deleteSelected);
    connect(delListed, &QAction::triggered, this, &TfrmMutiPrint::deleteListed);
    connect(clear, &QAction::triggered, this, &TfrmMutiPrint::clearAll);
    connect(widths, &QAction::triggered, this, [this] {
        if (!GridColsWidthSave(m_services.config().userIni(), *m_model, objectName()))
            alert(QStringLiteral("保存表格列宽异常！"), kPrompt);
    });
    connect(columns, &QAction::triggered, this,
            [this] { GridColsConfigration(this, m_grid, m_services.config().userIni(), objectName()); });

    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [=, this](const QPoint &pos) {
                try {
                    // n is the number of picked rows. It labels the entries; for example, 3 picks
                    // gives "【删除】选中条目(3条)". With none picked, the print-selected and delete
                    // entries are disabled.
                    const int n = m_grid->selection().count();
                    printSel->setEnabled(n > 0 && !m_printing);
                    printSel->setText(n > 0 ? QStringLiteral("【批量打印选中】条目(") + QString::number(n)
                                                  + QStringLiteral("条)")
                                            : QStringLiteral("【批量打印选中】条目"));
                    delSel->setText(n > 0 ? QStringLiteral("【删除】选中条目(") + QString::number(n) + QStringLiteral("条)")
                                          : QStringLiteral("【删除】选中条目"));
                    delSel->setEnabled(n > 0);
                    printAll->setEnabled(m_model->rowCount() > 0 && !m_printing);
                    // QMenu::clear drops the group actions from the previous opening, so entries
                    // don't pile up. Each new action captures its group name by value for
                    // printGroup.
                    byGroup->clear();
                    for (const QString &g : groups())
                        connect(byGroup->addAction(g), &QAction::triggered, this, [this, g] { printGroup(g); });
                    // The group submenu is disabled when groups() is empty, including when its
                    // query fails.
                    byGroup->setEnabled(!byGroup->isEmpty() && !m_printing);
                    // The move entries by tab (the list keeps no printed state).
                    const QString tab = tabList->tabText(tabList->currentIndex());
                    toPrinted->setVisible(tab != QStringLiteral("【已打印】"));
                    toUnprinted->setVisible(tab != QStringLiteral("【未打印】"));
                    toTemp->setVisible(tab != kTempTab);
                    move->menuAction()->setVisible(tab != kAllTab);
                    delSel->setVisible(tab != kTempTab);
                    for (QAction *a : {toPrinted, toUnprinted, toTemp})
                        a->setEnabled(false);
                } catch (const std::exception &e) {
                    // An error while preparing the menu is shown, and the menu still pops up
                    // afterwards.
                    alert(QStringLiteral("异常-") + QString::fromUtf8(e.what()), kPrompt);
                }
                // The request gives a position in the viewport's coordinates, so the viewport maps
                // it to the screen.
                m_popup->popup(m_grid->viewport()->mapToGlobal(pos));
            });
}

void TfrmMutiPrint::help(const QString &text) { alert(text, kHelpCaption); }

// ================================================================ listing

bool TfrmMutiPrint::busy() const { return m_printing || !m_grid->isEnabled(); }

void TfrmMutiPrint::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The dates are reset on every showing: Date2 becomes today and Date1 three days earlier;
    // opened on the 10th, they read the 7th to the 10th.
    Date2->setDate(QDate::currentDate());
    Date1->setDate(QDate::currentDate().addDays(-3));
    ALoadGridData();
    if (btPaste)
        btPaste->setEnabled(m_hooks.hasCommand && m_hooks.hasCommand(AddressListCommand));
}

void TfrmMutiPrint::showAll()
{
    keyEdit->clear();
    ALoadGridData();
}

void TfrmMutiPrint::ALoadGridData()
{
    // During a print run the listing is left alone, because printing reads rows by ID while the
    // run proceeds.
    if (busy())
        return;
    // Counts are zeroed first, so a failed query leaves 0 shown rather than stale numbers.
    edtListCount->setText(QStringLiteral("0"));
    edtSelectedCount->setText(QStringLiteral("0"));
    // The trimmed keyword is written back, so the box shows what was actually searched.
    keyEdit->setText(keyEdit->text().trimmed());
    BatchTable::ListFilter f;
    f.baseWhere = WaybillBatch::UngroupedWhere;
    // The filter entry is split on '|': "全称|联系人|电话" searches three columns. A single header name
    // searches one.
    f.filterColumns = cbFilterFields->currentText().split(u'|', Qt::SkipEmptyParts);
    f.equal = cbEqualType->currentText() == QStringLiteral("等于");
    f.keyword = keyEdit->text();
    f.orderBy = edtOrder->text().trimmed();
    f.descending = ckOrderTypeDesc->isChecked();
    try {
        const BatchTable::Statement st = BatchTable::listStatement(m_services.db(), WaybillBatch::Table, f);
        // When openQuery fails it returns false, and the list is left without loading widths or
        // counts.
        if (!m_model->openQuery(st.sql, st.params))
            return;
    } catch (const DbError &e) {
        alert(QStringLiteral("错误，") + e.message(), QStringLiteral("错误"), false, PromptIcon::Error);
        return;
    }
    // Saved widths are loaded after each query, because a reopened query rebuilds the columns.
    GridColsWidthLoad(m_services.config().userIni(), *m_model, objectName());
    m_grid->applyColumnLayout();
    fillFilterFields();
    updateCounts();
}

void TfrmMutiPrint::fillFilterFields()
{
    // This runs once: after the first fill the box has at least three entries, so later calls
    // return. It also waits until the model has fields.
    if (cbFilterFields->count() > 2 || m_model->fieldNames().isEmpty())
        return;
    QStringList items{QStringLiteral("联系人|全称|电话"), QStringLiteral("电话|手机"), QStringLiteral("省|市|镇区")};
    const QStringList fields = m_model->fieldNames();
    // The combined entries come first, then the header of every column from index 1 on; column 0
    // is left out. With fields ID, 全称, 联系人 the box gets 5 entries.
    for (int i = 1; i < fields.size(); ++i)
        items << m_model->headerData(i, Qt::Horizontal).toString();
    // Signals are blocked so that clearing and refilling the box emits no index changes.
    const QSignalBlocker quiet(cbFilterFields);
    cbFilterFields->clear();
    cbFilterFields->addItems(items);
    cbFilterFields->setCurrentIndex(0);
}

void TfrmMutiPrint::updateCounts()
{
    edtListCount->setText(QString::number(m_model->rowCount()));
    edtSelectedCount->setText(QString::number(m_grid->selection().count()));
    updatePrintButtons();
}

// The print button needs at least one listed row and no run in progress.
void TfrmMutiPrint::updatePrintButtons() { btPrint->setEnabled(m_model->rowCount() > 0 && !m_printing); }

// ================================================================ printing

QSet<QString> TfrmMutiPrint::shownColumns() const
{
    // The model's field names go in with each column's hidden state from the model. Printing and
    // preview fill the waybill from this set.
    return WaybillBatch::shownColumns(m_model->fieldNames(), [this](int i) { return m_model->isColumnHidden(i); });
}

int TfrmMutiPrint::printListed()
{
    // Nothing is printed when a run is going or the listing is empty; the result is the page
    // count, here 0.
    if (m_printing || m_model->rowCount() == 0)
        return 0;
    QList<qint64> ids;
    try {
        // IDs come from the model's last statement and parameters, not from the grid's rows, so
        // they follow the current filter and order.
        ids = WaybillBatch::listedIds(m_services.db(), m_model->lastSql(), m_model->lastParams());
    } catch (const DbError &e) {
        alert(QStringLiteral("错误，") + e.message(), QStringLiteral("错误"), false, PromptIcon::Error);
        return 0;
    }
    m_grid->setEnabled(false);
    // The scope guard re-enables the grid on every exit from here, whether printIds returns
    // normally or throws.
    const auto enable = qScopeGuard([this] { m_grid->setEnabled(true); });
    return printIds(ids);
}

int TfrmMutiPrint::printSelected()
{
    if (m_printing)
        return 0;
    QList<qint64> ids;
    // IDs are taken in the order the selection yields its keys; an empty selection makes printIds
    // return 0.
    for (const QVariant &k : m_grid->selection().keys(*m_model))
        ids << sqlValueToInt(k);
    return printIds(ids);
}

QStringList TfrmMutiPrint::groups()
{
    try {
        // Lists distinct non-blank groups in name order. A database error gives an empty list,
        // which leaves the group submenu disabled.
        return m_services.db()
            .query(QStringLiteral("select distinct 批打分组 from ReceiverList where trim(批打分组)<>'' order by 批打分组"))
            .columnTexts();
    } catch (const DbError &) {
        return {};
    }
}

int TfrmMutiPrint::printGroup(const QString &group)
{
    if (m_printing)
        return 0;
    QList<qint64> ids;
    try {
        // A group prints all its rows in ID order, read straight from ReceiverList whatever the
        // current filter is.
        ids = WaybillBatch::listedIds(m_services.db(),
                                      QStringLiteral("select ID from ReceiverList where 批打分组=:g order by ID"),
                                      {{QStringLiteral("g"), group}});
    } catch (const DbError &e) {
        alert(QStringLiteral("错误，") + e.message(), QStringLiteral("错误"), false, PromptIcon::Error);
        return 0;
    }
    m_grid->setEnabled(false);
    const auto enable = qScopeGuard([this] { m_grid->setEnabled(true); });
    return printIds(ids);
}

int TfrmMutiPrint::printIds(const QList<qint64> &ids)
{
    // Without a waybill window or without IDs, it returns 0 before touching any state or widget.
    TfmCheckForm *form = m_hooks.waybillForm ? m_hooks.waybillForm() : nullptr;
    if (!form || ids.isEmpty())
        return 0;
    const QSet<QString> shown = shownColumns();
    // m_printing makes busy() true and blocks new runs. Clearing m_stopRequested stops a stop from
    // an earlier run carrying over.
    m_printing = true;
    m_stopRequested = false;
    btPrint->setEnabled(false);
    ProgressBar1->setRange(0, int(ids.size()));
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    btStop->show();
    btStop->setEnabled(true);
    lbPrinted->clear();
    // Every exit puts the window back: not printing, progress bar and stop button hidden, print
    // button enabled again by row count.
    const auto restore = qScopeGuard([this] {
        m_printing = false;
        ProgressBar1->hide();
        btStop->hide();
        updatePrintButtons();
    });
    // Adapts the window's printBatch to the page-printer form printRows calls, so the pages go out
    // through the open waybill window.
    const WaybillBatch::PagePrinter onWindow = [form](int count, const PrintRun::PageSource &pageAt,
                                                      const PrintRun::Progress &progress, const QString &title) {
        return form->printBatch(count, pageAt, progress, title);
    };
    QStringList missing;
    const PrintReport report = WaybillBatch::printRows(
        onWindow, m_services.db(), form->document(), ids, shown,
        [this](int done) {
            // After each page the bar moves and pending events are processed, so a click on 停止打印
            // can be handled during the run. Returning false asks printRows to stop.
            ProgressBar1->setValue(done);
            QCoreApplication::processEvents();
            return !m_stopRequested;
        },
        &missing);
    // The window told its printing messages; rows gone meanwhile are ours.
    for (const QString &m : missing)
        alert(m, kPrompt, false, PromptIcon::Error);
    const QString pages = QString::number(report.pages);
    // A stop is reported before a failure. For example, stopping after 4 pages shows "已中止，发出4张"
    // and an alert. The pages sent are returned in every case.
    if (report.stopped) {
        lbPrinted->setText(QStringLiteral("已中止，发出") + pages + QStringLiteral("张"));
        alert(QStringLiteral("批量打印已中止，已经发送到打印机") + pages + QStringLiteral("张快递单。"), kPrompt);
    } else if (!report.printed) {
        lbPrinted->setText(QStringLiteral("打印失败，发出") + pages + QStringLiteral("张"));
        alert(QStringLiteral("批量打印没有完成，已经发送到打印机") + pages + QStringLiteral("张快递单。"), kPrompt,
              false, PromptIcon::Warning);
    } else {
        lbPrinted->setText(QStringLiteral("已打印") + pages + QStringLiteral("张"));
    }
    return report.pages;
}

void TfrmMutiPrint::previewCurrent()
{
    // Preview needs both a waybill window and a current row; otherwise it does nothing.
    TfmCheckForm *form = m_hooks.waybillForm ? m_hooks.waybillForm() : nullptr;
    const int row = m_grid->currentRow();
    if (!form || row < 0)
        return;
    const qint64 id = sqlValueToInt(m_model->keyValue(row));
    try {
        const DbQuery q = m_services.db().query(QStringLiteral("select * from ReceiverList where ID=:id"),
                                                {{QStringLiteral("id"), id}});
        if (q.isEmpty()) {
            alert(QStringLiteral("调用错误，找不到记录，编号=") + QString::number(id), kPrompt);
            return;
        }
        // The window shows the row as its page would print.
        BillDocument page(form->document().kind());
        page.assign(form->document());
        // The row fills a page built from the window's own document with the shown columns, then
        // each column item's value is written into the window's controls.
        WaybillBatch::fillWaybill(page, WaybillBatch::Row(q.fieldNames(), q.rows().first()), shownColumns());
        for (const WaybillBatch::ColumnItem &c : WaybillBatch::columnItems())
            form->setControlText(c.item, page.value(c.item));
        // What the mobile and the city changed besides their own items.
        for (const char *item : {"zdskrDH", "cbDestSite"})
            form->setControlText(QLatin1String(item), page.value(QLatin1String(item)));
    } catch (const DbError &e) {
        alert(QStringLiteral("错误，") + e.message(), QStringLiteral("错误"), false, PromptIcon::Error);
        return;
    }
    // After a preview the list closes as accepted, through done(), which saves widths and the
    // face.
    hide();
    done(QDialog::Accepted);
}

// ================================================================ rows

void TfrmMutiPrint::pasteAddresses()
{
    // The host runs the address-list command (paste and parse). The list reloads afterwards to
    // show the added rows. Without a runCommand hook the button does nothing.
    if (busy() || !m_hooks.runCommand)
        return;
    m_hooks.runCommand(AddressListCommand);
    ALoadGridData();
}

void TfrmMutiPrint::addFromAddressBook()
{
    if (busy())
        return;
    // The picker is modal. Cancelling it, or accepting with no picks, adds nothing.
    PickPersons pick(m_services.db(), this);
    if (pick.exec() != QDialog::Accepted)
        return;
    const QVariantList ids = pick.picked();
    if (ids.isEmpty())
        return;
    try {
        // On a database error the message is shown, and the list still reloads to show what the
        // table holds.
        WaybillBatch::addFromAddressBook(m_services.db(), ids);
    } catch (const DbError &e) {
        alert(QStringLiteral("添加失败！") + e.message(), QStringLiteral("错误"), false, PromptIcon::Error);
    }
    ALoadGridData();
}

void TfrmMutiPrint::appendRow()
{
    // A row can only be appended once the model has an open query with fields.
    if (busy() || m_model->fieldNames().isEmpty())
        return;
    // The new row starts with an empty group value. appendRow returns a negative index on failure,
    // and then nothing else happens.
    const int row = m_model->appendRow({{WaybillBatch::GroupColumn, QString()}});
    if (row < 0)
        return;
    m_grid->setCurrentRow(row);
    updateCounts();
}

bool TfrmMutiPrint::eventFilter(QObject *watched, QEvent *event)
{
    // Keys typed into an open cell editor go to the editor, not here.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Insert always appends. Down appends only on the last row and only when the model has no
        // more rows to fetch, so Down on the last fetched row of a partly fetched listing moves on
        // as usual.
        if (key == Qt::Key_Insert
            || (key == Qt::Key_Down && !m_model->hasMoreRows() && m_grid->currentRow() == m_model->rowCount() - 1)) {
            appendRow();
            // Returning true keeps the grid from also handling the key.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmMutiPrint::clearAll()
{
    if (busy())
        return;
    // The clerk must confirm a question prompt; declining leaves the table untouched.
    if (!alert(QStringLiteral("提示：确认要【清空系统所有列表】的收件人吗？清除后流水ID后会重置，清除操作将无法恢复！"), kPrompt,
               true, PromptIcon::Question))
        return;
    try {
        BatchTable::clearTable(m_services.db(), WaybillBatch::Table, true);
    } catch (const DbError &) {
        alert(QStringLiteral("清空失败！"), QStringLiteral("确认"), false, PromptIcon::Error);
    }
    // The list reloads even after a failed clear, so the grid matches the table.
    ALoadGridData();
}

void TfrmMutiPrint::deleteSelected()
{
    if (busy())
        return;
    // The shared delete helpers ask and delete. The list reloads unless they return a negative
    // result.
    if (GridSelectedDelete(*m_grid, kKindWord) >= 0)
        ALoadGridData();
}

void TfrmMutiPrint::deleteListed()
{
    if (busy())
        return;
    if (GridDeleteCurrentList(*m_grid) >= 0)
        ALoadGridData();
}

void TfrmMutiPrint::selectFirstN()
{
    if (busy() || m_model->rowCount() == 0)
        return;
    // An empty answer counts as a cancel. Text that is not a whole number is refused with a
    // prompt.
    const QString answer = giveMeAnValue(QStringLiteral("输入重复打印的张数"), QStringLiteral("1"), QStringLiteral("integer"));
    if (answer.isEmpty())
        return;
    bool ok = false;
    const int n = answer.trimmed().toInt(&ok);
    if (!ok) {
        alert(QStringLiteral("输入错误的数字！"), kPrompt);
        return;
    }
    // All rows are fetched so n can reach past the first batch. Picks are cleared, then rows 0 to
    // n-1 are control-clicked: n=5 with 3 rows picks 3, and n of 0 or less picks none.
    m_model->fetchAll();
    m_grid->clearPicked();
    for (int r = 0; r < qMin(n, m_model->rowCount()); ++r)
        m_grid->clickRow(r, Qt::ControlModifier);
    updateCounts();
}

// ================================================================ column rewrite

void TfrmMutiPrint::toggleRewritePanel()
{
    if (busy())
        return;
    // Acts as a toggle. It also refuses when the model has no fields yet, since there would be no
    // columns to offer.
    if (m_model->fieldNames().isEmpty()) {
        alert(QStringLiteral("列表为空，没法儿修改，加点批打收件人资料再试吧 :)"), kPrompt);
        return;
    }
    if (pnlRewrite->isVisible()) {
        pnlRewrite->hide();
        return;
    }
    QStringList targets;
    try {
        // The targets come from the table. The first part also offers the prefixes "光盘数:" and
        // "书刊数:", the third the suffixes "个" and "本", matching the tips on the panel.
        targets = BatchTable::rewriteTargets(m_services.db(), WaybillBatch::Table);
    } catch (const DbError &e) {
        alert(QStringLiteral("错误，") + e.message(), QStringLiteral("错误"), false, PromptIcon::Error);
        return;
    }
    cbField->clear();
    cbField->addItems(targets);
    // No target is preselected, so applyRewrite asks for one until the clerk chooses.
    cbField->setCurrentIndex(-1);
    cbField1->clear();
    cbField1->addItems(targets + QStringList{QStringLiteral("光盘数:"), QStringLiteral("书刊数:")});
    cbField2->clear();
    cbField2->addItems(targets);
    cbField3->clear();
    cbField3->addItems(targets + QStringList{QStringLiteral("个"), QStringLiteral("本")});
    for (QComboBox *c : {cbField1, cbField2, cbField3})
        c->setEditText(QString());
    pnlRewrite->show();
    // The window is maximised when the panel opens, because the panel and its tips take room from
    // the grid.
    if (QWidget *top = window(); top && !top->isMaximized())
        top->showMaximized();
}

void TfrmMutiPrint::targetChosen()
{
    const QString target = cbField->currentText();
    QString dictionary;
    // Only 备注 and the goods-content targets have dictionaries. Any other target leaves the first
    // part's list as it was.
    if (target == QStringLiteral("@备注"))
        dictionary = QStringLiteral("备注");
    else if (target == QStringLiteral("@内件说明") || target == QStringLiteral("@物品内容"))
        dictionary = QStringLiteral("物品内容");
    if (dictionary.isEmpty())
        return;
    QStringList values;
    try {
        // A database error is ignored, and the first part then lists only the targets.
        values = m_services.db()
                     .query(QStringLiteral("select distinct DMValue from DMTable where DMName=:n"),
                            {{QStringLiteral("n"), dictionary}})
                     .columnTexts();
    } catch (const DbError &) {
    }
    cbField1->clear();
    cbField1->addItems(values);
    // The first part lists dictionary values first, then every target. Its edit text is cleared so
    // nothing is filled in by the choice.
    for (int i = 0; i < cbField->count(); ++i)
        cbField1->addItem(cbField->itemText(i));
    cbField1->setEditText(QString());
}

void TfrmMutiPrint::applyRewrite()
{
    if (busy())
        return;
    const QString target = cbField->currentText().trimmed();
    if (target.isEmpty()) {
        alert(QStringLiteral("请选择要批量改写列~"), kPrompt);
        return;
    }
    // The column name without '@' is used in messages: "@地址" becomes "地址".
    const QString column = QString(target).remove(u'@');
    BatchTable::Rewrite r;
    r.target = target;
    for (QComboBox *c : {cbField1, cbField2, cbField3})
        r.parts << c->currentText().trimmed();
    // When all three parts are empty the rewrite would blank the column, so it needs a
    // confirmation first.
    if (r.parts.join(QString()).isEmpty()
        && !alert(QStringLiteral("你确信要置空所有的[") + column + QStringLiteral("]列吗？"), QStringLiteral("确认"), true,
                  PromptIcon::Question))
        return;
    const BatchTable::RewriteResult result = BatchTable::rewriteColumn(m_services.db(), WaybillBatch::Table, r);
    // The list reloads before the result prompt, so the grid already shows the new values.
    ALoadGridData();
    // No change, or an error, gives the failure prompt, with the error text on a new line.
    // Otherwise the prompt names the count and the column, for example "12条收件人的【地址】修改成功！".
    if (!result.error.isEmpty() || result.changed <= 0)
        alert(QStringLiteral("没有修改任何记录或修改失败~") + (result.error.isEmpty() ? QString() : u'\n' + result.error),
              kPrompt);
    else
        alert(QString::number(result.changed) + QStringLiteral("条收件人的【") + column + QStringLiteral("】修改成功！"),
              kPrompt);
    pnlRewrite->hide();
}

// ================================================================ closing

void TfrmMutiPrint::done(int result)
{
    // During a print run closing only asks the run to stop, and the window stays open; a later
    // close finishes the job.
    if (m_printing) {
        requestStop();
        return;
    }
    try {
        // Widths are saved only when the model is open, because without a query there are no
        // columns to save.
        if (m_model->isOpen())
            GridColsWidthSave(m_services.config().userIni(), *m_model, objectName());
        FormFaceSave(m_services.config(), this);
    } catch (const std::exception &) {
        // An exception while saving is shown, and the window still closes.
        alert(QStringLiteral("意外错误,批量打印列表管理.CLOSE!"), kPrompt);
    }
    QDialog::done(result);
}
