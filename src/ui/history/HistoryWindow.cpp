/*
 * The history search window for one bill kind: quick date ranges on the left, a criteria box, side
 * buttons, a command row and a DbGrid over a HistoryGridModel that reads rows in batches.
 * btQurClick is the central path: it tidies and colours the criteria, has m_search build SQL and
 * parameters, opens them through openSelect, which keeps that SQL for delete-listed and add-all,
 * and then either counts at once or hands the count and totals to HistoryTotals when more rows
 * remain. The kind's flags decide which widgets and menu items exist, so pointers such as
 * ckNomatterDQ, filterTemplate or m_runPanel stay null for other kinds and their uses check the
 * flag or pointer first. Edits go through m_actions and end in a refresh.
 */
#include "ui/history/HistoryWindow.h"

#include "templates/ConfigStore.h"
#include "base/IniFile.h"
#include "history/HistoryTotals.h"
#include "app/Reminder.h"
#include "ui/app/FormConfig.h"
#include "history/GridExport.h"
#include "history/HistoryGridModel.h"
#include "ui/history/DbGrid.h"
#include "ui/history/ExportWindow.h"
#include "ui/history/GridConfig.h"
#include "base/Prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kFailCaption = QStringLiteral("失败");
const QString kHint = QStringLiteral("提示");
const QString kPickHint = QStringLiteral("请点击选取..");
// Rows read per step as the grid scrolls.
constexpr int kFetchBatch = 200;

// Sets the object name and hands back the same pointer with its own type, so widgets are created,
// named and stored in one expression.
template <class W>
W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption)
{
    return named(new QPushButton(caption, parent), name);
}

// Changes the Base role, the text area's colour; the window uses yellow for a box that takes part,
// red for a bad number and the window colour for an unused date range.
void setBoxColour(QWidget *box, const QColor &colour)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, colour);
    box->setPalette(p);
    box->setAutoFillBackground(true);
}

} // namespace

TfmSearch::TfmSearch(const HistoryKind &kind, DbConnection &db, ConfigStore &config, HistoryWindowHooks hooks,
                     QWidget *parent)
    : QDialog(parent), m_kind(kind), m_db(db), m_config(config), m_hooks(std::move(hooks)), m_search(kind, db),
      m_actions(kind, db)
{
    setObjectName(kind.windowName);
    setWindowTitle(kind.caption);
    // Indexes are made before the first query, which the constructor itself runs.
    ensureHistoryIndexes(m_db);
    m_totals = new HistoryTotals(kind, db.databasePath(), this);
    connect(m_totals, &HistoryTotals::ready, this, &TfmSearch::totalsReady);
    // When the background count fails, the rows read so far become the count, so the label does
    // not stay at "…".
    connect(m_totals, &HistoryTotals::failed, this, [this] {
        m_found = m_model->rowCount();
        showFound();
    });
    auto *model = new HistoryGridModel(kind, db, this);
    m_model = model;
    m_model->setTable(kind.table(), HistoryColumn::Key);
    m_model->setFetchBatch(kFetchBatch);
    // The due window exists only for acceptance drafts; a setting that does not read as a number
    // falls back to 7 days.
    if (kind.draftExtras) {
        bool ok = false;
        const int days = m_config.getDMValueByName(ReminderSetting::Days, 0).toInt(&ok);
        m_reminderDays = ok ? days : 7;
        model->setDueWindow(QDate::currentDate(), m_reminderDays);
    }
    buildForm();
    resize(1000, 700);
    // The window opens with the whole table listed.
    btQurClick();
}

// Child widgets, HistoryTotals and the model are parented to this dialog, so the default
// destructor is enough.
TfmSearch::~TfmSearch() = default;

void TfmSearch::buildForm()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    auto *top = new QHBoxLayout;
    root->addLayout(top);

    ATreeView1 = named(new QTreeWidget(this), QStringLiteral("ATreeView1"));
    ATreeView1->setHeaderHidden(true);
    ATreeView1->setFixedWidth(110);
    // quickRange matches these texts literally; renaming an item here means changing the matching
    // branch there.
    QStringList items{"今天", "最近三天", "最近一周", "最近一个月", "最近三个月", "最近一年", "本月内", "本年度内", "其他日期"};
    if (m_kind.draftExtras)
        items << QStringLiteral("快到期的") << QStringLiteral("已经到期的");
    for (const QString &i : items)
        ATreeView1->addTopLevelItem(new QTreeWidgetItem(QStringList{i}));
    // itemClicked passes the item's text, so every range choice goes through quickRange.
    connect(ATreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { quickRange(item->text(0)); });
    top->addWidget(ATreeView1);

    GroupBox1 = named(new QGroupBox(QStringLiteral("查询条件"), this), QStringLiteral("GroupBox1"));
    GroupBox1->installEventFilter(this); // a click on the frame moves to "查 询"
    auto *g = new QGridLayout(GroupBox1);
    g->setContentsMargins(6, 4, 6, 4);
    g->setVerticalSpacing(3);
    top->addWidget(GroupBox1, 1);
    int row = 0;

    // Number.
    m_number = named(new QComboBox(GroupBox1), m_kind.numberControl);
    m_number->setEditable(true);
    m_number->setMaxVisibleItems(30);
    m_number->setInsertPolicy(QComboBox::NoInsert);
    // The filter reloads the number suggestions each time this box takes focus.
    m_number->installEventFilter(this);
    g->addWidget(new QLabel(m_kind.waybillExtras ? QStringLiteral("快递单号：") : QStringLiteral("票据编号："), GroupBox1), row, 0);
    g->addWidget(m_number, row, 1, 1, 2);
    auto *match = named(new QGroupBox(QStringLiteral("匹配方式"), GroupBox1), QStringLiteral("RadioMatch"));
    auto *ml = new QHBoxLayout(match);
    ml->setContentsMargins(4, 0, 4, 0);
    m_exact = new QRadioButton(QStringLiteral("精确查询"), match);
    m_like = new QRadioButton(QStringLiteral("模糊查询"), match);
    m_like->setChecked(true);
    ml->addWidget(m_exact);
    ml->addWidget(m_like);
    // Switching between exact and fuzzy matching searches again at once.
    connect(m_exact, &QRadioButton::clicked, this, &TfmSearch::btQurClick);
    connect(m_like, &QRadioButton::clicked, this, &TfmSearch::btQurClick);
    g->addWidget(match, row, 3, 1, 3);
    ++row;

    // Party filters.
    auto partyRow = [&](const HistoryTextFilter &f, const QString &editName, const QString &pickName,
                        const QString &clearName) -> QLineEdit * {
        auto *edit = named(new QLineEdit(GroupBox1), editName);
        edit->setToolTip(QStringLiteral("支持简码输入（%+简码）"));
        // Return in this box is caught by eventFilter to turn a quick code into a name.
        edit->installEventFilter(this);
        auto *pick = button(GroupBox1, pickName, QStringLiteral("选"));
        pick->setFixedWidth(28);
        auto *clear = button(GroupBox1, clearName, QStringLiteral("清空"));
        clear->setFixedWidth(44);
        // The lambda keeps its own copy of the filter, since the reference given to partyRow ends
        // with buildForm.
        connect(pick, &QPushButton::clicked, this, [this, f, edit] { pickInto(f, edit); });
        connect(clear, &QPushButton::clicked, this, [this, edit] {
            edit->clear();
            paintBox(edit, false);
        });
        g->addWidget(new QLabel(f.label, GroupBox1), row, 0);
        g->addWidget(edit, row, 1, 1, 2);
        g->addWidget(pick, row, 3);
        g->addWidget(clear, row, 4);
        ++row;
        return edit;
    };
    // The payer row exists only for kinds with a payer, so filterOutBankAcct may stay null.
    if (m_kind.payer.present())
        filterOutBankAcct = partyRow(m_kind.payer, QStringLiteral("filterOutBankAcct"), QStringLiteral("Button4"),
                                     QStringLiteral("btClearOutComp"));
    filterSKR = partyRow(m_kind.payee, QStringLiteral("filterSKR"), QStringLiteral("Button3"), QStringLiteral("btClearSKRen"));

    // Dates.
    Date1 = named(new QDateEdit(QDate::currentDate(), GroupBox1), QStringLiteral("Date1"));
    Date2 = named(new QDateEdit(QDate::currentDate(), GroupBox1), QStringLiteral("Date2"));
    for (QDateEdit *d : {Date1, Date2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setEnabled(false);
        // Touching either date unticks "不限日期", so choosing a date makes the range take part
        // without a second click.
        connect(d, &QDateEdit::dateChanged, this, [this] { ckNomatterRQ->setChecked(false); });
    }
    ckNomatterRQ = named(new QCheckBox(QStringLiteral("不限日期"), GroupBox1), QStringLiteral("ckNomatterRQ"));
    ckNomatterRQ->setChecked(true);
    // With "不限日期" ticked both date boxes are disabled; unticking enables them and puts the cursor
    // in the first.
    connect(ckNomatterRQ, &QCheckBox::toggled, this, [this](bool any) {
        Date1->setEnabled(!any);
        Date2->setEnabled(!any);
        if (!any)
            Date1->setFocus();
    });
    g->addWidget(new QLabel(m_kind.waybillExtras ? QStringLiteral("寄件日期：") : QStringLiteral("开票日期："), GroupBox1), row, 0);
    g->addWidget(Date1, row, 1);
    g->addWidget(Date2, row, 2);
    g->addWidget(ckNomatterRQ, row, 3, 1, 2);
    ++row;

    if (m_kind.draftExtras) {
        DateTimeOut1 = named(new QDateEdit(QDate::currentDate(), GroupBox1), QStringLiteral("DateTimeOut1"));
        DateTimeOut2 = named(new QDateEdit(QDate::currentDate(), GroupBox1), QStringLiteral("DateTimeOut2"));
        for (QDateEdit *d : {DateTimeOut1, DateTimeOut2}) {
            d->setCalendarPopup(true);
            d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            d->setEnabled(false);
        }
        // Only the second due date unticks "不限到期日期"; changing the first alone leaves the due
        // filter off.
        connect(DateTimeOut2, &QDateEdit::dateChanged, this, [this] { ckNomatterDQ->setChecked(false); });
        ckNomatterDQ = named(new QCheckBox(QStringLiteral("不限到期日期"), GroupBox1), QStringLiteral("ckNomatterDQ"));
        ckNomatterDQ->setChecked(true);
        connect(ckNomatterDQ, &QCheckBox::toggled, this, [this](bool any) {
            for (QDateEdit *d : {DateTimeOut1, DateTimeOut2}) {
                d->setEnabled(!any);
                // Due boxes turn yellow while the due range takes part, as the invoice date boxes
                // do in btQurClick.
                setBoxColour(d, any ? palette().color(QPalette::Window) : QColor(Qt::yellow));
            }
            if (!any)
                DateTimeOut1->setFocus();
        });
        auto *dueSet = button(GroupBox1, QStringLiteral("btDueSet"), QStringLiteral("到期设置"));
        dueSet->setToolTip(QStringLiteral("设置是否提醒、到期提前提醒天数"));
        connect(dueSet, &QPushButton::clicked, this, [this] {
            if (m_hooks.openDueSettings)
                m_hooks.openDueSettings();
        });
        g->addWidget(new QLabel(QStringLiteral("到期日期："), GroupBox1), row, 0);
        g->addWidget(DateTimeOut1, row, 1);
        g->addWidget(DateTimeOut2, row, 2);
        g->addWidget(ckNomatterDQ, row, 3, 1, 2);
        g->addWidget(dueSet, row, 5);
        ++row;
    }

    // Amounts.
    edtJEFrom = named(new QLineEdit(GroupBox1), QStringLiteral("edtJEFrom"));
    edtJETo = named(new QLineEdit(GroupBox1), QStringLiteral("edtJETo"));
    auto *clearJe = button(GroupBox1, QStringLiteral("btClearJe"), QStringLiteral("清空"));
    clearJe->setFixedWidth(44);
    connect(clearJe, &QPushButton::clicked, this, [this] {
        edtJEFrom->clear();
        edtJETo->clear();
        paintBox(edtJEFrom, false);
        paintBox(edtJETo, false);
    });
    g->addWidget(new QLabel(m_kind.waybillExtras ? QStringLiteral("总费用：") : QStringLiteral("金额："), GroupBox1), row, 0);
    g->addWidget(edtJEFrom, row, 1);
    g->addWidget(edtJETo, row, 2);
    g->addWidget(clearJe, row, 3);
    ++row;

    if (m_kind.waybillExtras) {
        filterTemplate = named(new QComboBox(GroupBox1), QStringLiteral("filterTemplate"));
        // An empty first entry means no template filter; the clear button returns to it.
        filterTemplate->addItem(QString());
        // When the names cannot be read the list keeps just the empty entry.
        try {
            filterTemplate->addItems(m_search.templateNames());
        } catch (const DbError &) {
        }
        // Picking a template searches again at once.
        connect(filterTemplate, &QComboBox::activated, this, &TfmSearch::btQurClick);
        auto *clearT = button(GroupBox1, QStringLiteral("btClearTemplate"), QStringLiteral("清空"));
        clearT->setFixedWidth(44);
        connect(clearT, &QPushButton::clicked, this, [this] { filterTemplate->setCurrentIndex(0); });
        g->addWidget(new QLabel(QStringLiteral("模板："), GroupBox1), row, 0);
        g->addWidget(filterTemplate, row, 1, 1, 2);
        g->addWidget(clearT, row, 3);
        ++row;
    }
    if (m_kind.draftExtras) {
        auto *order = named(new QGroupBox(QStringLiteral("排序方式"), GroupBox1), QStringLiteral("RadioOrder"));
        auto *ol = new QHBoxLayout(order);
        ol->setContentsMargins(4, 0, 4, 0);
        m_ascending = new QRadioButton(QStringLiteral("顺序"), order);
        m_descending = new QRadioButton(QStringLiteral("倒序"), order);
        m_descending->setChecked(true);
        ol->addWidget(m_ascending);
        ol->addWidget(m_descending);
        connect(m_ascending, &QRadioButton::clicked, this, &TfmSearch::btQurClick);
        connect(m_descending, &QRadioButton::clicked, this, &TfmSearch::btQurClick);
        // row-1 is the last row filled above, so the order box shares that row, in columns 4 and
        // 5.
        g->addWidget(order, row - 1, 4, 1, 2);
    }
    g->setColumnStretch(1, 1);
    g->setColumnStretch(2, 1);

    // Buttons on the right.
    auto *side = new QVBoxLayout;
    top->addLayout(side);
    btQur = button(this, QStringLiteral("btQur"), QStringLiteral("查 询(&Q)"));
    btAll = button(this, QStringLiteral("btAll"), QStringLiteral("全 部(&A)"));
    btOpenView = button(this, QStringLiteral("btOpenView"), QStringLiteral("打开(&O)"));
    ckDBLClick = named(new QCheckBox(QStringLiteral("双击打开"), this), QStringLiteral("ckDBLClick"));
    ckDBLClick->installEventFilter(this);
    btAddSel2MultiPrint = button(this, QStringLiteral("btAddSel2MultiPrint"), QStringLiteral("添加选中到批打"));
    btAddALL2MultiPrint = button(this, QStringLiteral("btAddALL2MultiPrint"), QStringLiteral("添加所有到批打"));
    btAddSel2MultiPrint->hide();
    btAddALL2MultiPrint->hide();
    btExit = button(this, QStringLiteral("btExit"), QStringLiteral("关 闭(&X)"));
    for (QWidget *w : {static_cast<QWidget *>(btQur), static_cast<QWidget *>(btAll), static_cast<QWidget *>(btOpenView),
                       static_cast<QWidget *>(ckDBLClick), static_cast<QWidget *>(btAddSel2MultiPrint),
                       static_cast<QWidget *>(btAddALL2MultiPrint)})
        side->addWidget(w);
    side->addStretch();
    side->addWidget(btExit);
    connect(btQur, &QPushButton::clicked, this, &TfmSearch::btQurClick);
    connect(btAll, &QPushButton::clicked, this, &TfmSearch::btAllClick);
    connect(btOpenView, &QPushButton::clicked, this, &TfmSearch::openCurrent);
    connect(btAddSel2MultiPrint, &QPushButton::clicked, this, &TfmSearch::addSelectedToBatch);
    connect(btAddALL2MultiPrint, &QPushButton::clicked, this, &TfmSearch::addAllToBatch);
    connect(btExit, &QPushButton::clicked, this, &QDialog::close);
    // A missing canReopen hook counts as reopenable; with the hook, the open button and menu item
    // follow whether the kind's bill window exists.
    const bool reopenable = !m_hooks.canReopen || m_hooks.canReopen(m_kind);
    btOpenView->setEnabled(reopenable);
    if (!reopenable)
        btOpenView->setToolTip(QStringLiteral("该单据的填开窗口尚未提供"));

    // Command row.
    auto *commands = new QHBoxLayout;
    root->addLayout(commands);
    pri = button(this, QStringLiteral("pri"), QStringLiteral("导出Excel(&P)"));
    btRecordNOs = button(this, QStringLiteral("btRecordNOs"), QStringLiteral("登记联号票据"));
    btFailedSelects = button(this, QStringLiteral("btFailedSelects"), QStringLiteral("作废选中(&F)"));
    del = button(this, QStringLiteral("del"), QStringLiteral("删除选中(&D)"));
    btDeleteList = button(this, QStringLiteral("btDeleteList"), QStringLiteral("删除列出(&C)"));
    DelAll = button(this, QStringLiteral("DelAll"), QStringLiteral("清空所有(&Y)"));
    // Number runs and voiding appear only for kinds that support them.
    btRecordNOs->setVisible(m_kind.numberRuns);
    btFailedSelects->setVisible(m_kind.canVoid);
    for (QPushButton *b : {pri, btRecordNOs, btFailedSelects, del, btDeleteList, DelAll})
        commands->addWidget(b);
    commands->addStretch();
    lbSumMoney = named(new QLabel(this), QStringLiteral("lbSumMoney"));
    lbSumMoney->hide();
    commands->addWidget(lbSumMoney);
    commands->addWidget(new QLabel(QStringLiteral("( 共检索到 "), this));
    Pjcount = named(new QLabel(QStringLiteral("0"), this), QStringLiteral("Pjcount"));
    commands->addWidget(Pjcount);
    commands->addWidget(new QLabel(QStringLiteral("条记录)"), this));
    // The export title gets today's date appended, as yyyy-MM-dd.
    connect(pri, &QPushButton::clicked, this, [this] {
        ExportGrid2Excel(this, m_grid, m_kind.exportTitle() + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
                         m_config.runPath());
    });
    // m_runPanel exists only with numberRuns, and this button is visible only then.
    connect(btRecordNOs, &QPushButton::clicked, this, [this] { m_runPanel->setVisible(true); });
    connect(btFailedSelects, &QPushButton::clicked, this, &TfmSearch::voidSelected);
    connect(del, &QPushButton::clicked, this, &TfmSearch::deleteSelected);
    connect(btDeleteList, &QPushButton::clicked, this, &TfmSearch::deleteListed);
    connect(DelAll, &QPushButton::clicked, this, &TfmSearch::clearAll);

    if (m_kind.numberRuns)
        buildRunPanel();

    m_grid = named(new DbGrid(this), QStringLiteral("DBGrid1"));
    m_grid->setGridModel(m_model);
    // Draft kinds mark picked rows in black on light blue, the others in white on blue.
    m_grid->setPickedColors(m_kind.draftExtras ? QColor(Qt::black) : QColor(Qt::white),
                            m_kind.draftExtras ? QColor(198, 216, 244) : QColor(Qt::blue));
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    root->addWidget(m_grid, 1);
    // A title click searches again only when setSortColumn reports true, which passes the new sort
    // to the next build.
    connect(m_grid, &DbGrid::titleClicked, this, [this](const QString &field) {
        if (m_search.setSortColumn(field))
            btQurClick();
    });
    // Double-click opens only with "双击打开" ticked and never in batch pick mode, where the grid is
    // for choosing rows.
    connect(m_grid, &DbGrid::rowDoubleClicked, this, [this](int) {
        if (ckDBLClick->isChecked() && !m_batchPick)
            openCurrent();
    });

    m_popup = named(new QMenu(this), QStringLiteral("PopupMenu1"));
    // Actions with a shortcut are also added to the dialog, so Alt+Z, Alt+S and Ctrl+F work
    // without opening the menu.
    auto addItem = [this](const QString &text, auto slot, const QKeySequence &keys = {}) {
        QAction *a = m_popup->addAction(text, this, slot);
        if (!keys.isEmpty()) {
            a->setShortcut(keys);
            addAction(a);
        }
        return a;
    };
    addItem(QStringLiteral("【打开查看】"), &TfmSearch::openCurrent)->setEnabled(reopenable);
    if (m_kind.canVoid)
        addItem(QStringLiteral("【作废】选中"), &TfmSearch::voidSelected);
    if (m_kind.canChangeNumber)
        addItem(QStringLiteral("【修改编号】"), &TfmSearch::changeNumber);
    if (m_kind.draftExtras)
        addItem(QStringLiteral("登记票据编号"), &TfmSearch::fillNumbers);
    QAction *afterNumber = nullptr, *afterRemark = nullptr;
    if (m_kind.waybillExtras) {
        afterNumber = addItem(QStringLiteral("补录入单号"), &TfmSearch::enterWaybillNumber, QKeySequence(QStringLiteral("Alt+Z")));
        afterRemark = addItem(QStringLiteral("补录备注"), &TfmSearch::enterRemark, QKeySequence(QStringLiteral("Alt+S")));
        addItem(QStringLiteral("网上查单"), &TfmSearch::trackOnline, QKeySequence(QStringLiteral("Ctrl+F")));
    }
    addItem(QStringLiteral("【刷新】"), &TfmSearch::refresh);
    addItem(QStringLiteral("【记住表格列宽】"), [this] {
        if (!GridColsWidthSave(m_config.userIni(), *m_model, objectName()))
            alert(QStringLiteral("保存表格列宽异常！"), kHint);
    });
    addItem(QStringLiteral("【显示隐藏数据列】"), [this] {
        GridColsConfigration(this, m_grid, m_config.userIni(), objectName());
    });
    // The waybill entry items are enabled afresh each time the menu opens, following whether any
    // row is listed.
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this, afterNumber, afterRemark](const QPoint &p) {
        if (afterNumber)
            afterNumber->setEnabled(m_model->rowCount() > 0);
        if (afterRemark)
            afterRemark->setEnabled(m_model->rowCount() > 0);
        m_popup->popup(m_grid->viewport()->mapToGlobal(p));
    });

    // Hidden box that receives the SQL of each search that ran.
    edtSQLQur = named(new QLineEdit(this), QStringLiteral("edtSQLQur"));
    edtSQLQur->hide();

    if (m_kind.draftExtras) {
        StatusBar1 = named(new QStatusBar(this), QStringLiteral("StatusBar1"));
        for (const QString &t : {QStringLiteral("共查询到:"), QStringLiteral("0"), QStringLiteral("条"),
                                 QStringLiteral("技巧提示：到期天数提醒设置，请点击到期日期后的按钮【到期设置】")}) {
            auto *l = new QLabel(t, StatusBar1);
            m_panels << l;
            // Panels 0 to 3 hold label, count, unit and tip; setStatusPanel addresses them by that
            // index, and only the tip, over 10 characters, stretches.
            StatusBar1->addWidget(l, t.size() > 10 ? 1 : 0);
        }
        root->addWidget(StatusBar1);
    }

    // Tab order in reading order.
    QList<QWidget *> order{m_number};
    if (filterOutBankAcct)
        order << filterOutBankAcct;
    order << filterSKR << ckNomatterRQ << Date1 << Date2;
    if (m_kind.draftExtras)
        order << ckNomatterDQ << DateTimeOut1 << DateTimeOut2;
    order << edtJEFrom << edtJETo;
    if (filterTemplate)
        order << filterTemplate;
    order << btQur << btAll << btOpenView << m_grid;
    // Each widget follows the previous one; boxes that do not exist for the kind were left out of
    // the list above.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

void TfmSearch::buildRunPanel()
{
    m_runPanel = named(new QFrame(this), QStringLiteral("PanelRecordNOs"));
    m_runPanel->setFrameShape(QFrame::StyledPanel);
    auto *g = new QGridLayout(m_runPanel);
    g->setContentsMargins(6, 4, 6, 4);
    g->addWidget(new QLabel(QStringLiteral("登记连号票据"), m_runPanel), 0, 0);
    m_runTemplate = named(new QComboBox(m_runPanel), QStringLiteral("cbRunTemplate"));
    m_runTemplate->installEventFilter(this);
    g->addWidget(new QLabel(QStringLiteral("模板类别："), m_runPanel), 0, 1);
    g->addWidget(m_runTemplate, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("(非必选项)"), m_runPanel), 0, 3);
    m_runFrom = named(new QLineEdit(m_runPanel), QStringLiteral("edtNoFrom"));
    m_runTo = named(new QLineEdit(m_runPanel), QStringLiteral("edtNoTo"));
    g->addWidget(new QLabel(QStringLiteral("编号从"), m_runPanel), 1, 0);
    g->addWidget(m_runFrom, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("到"), m_runPanel), 1, 2);
    g->addWidget(m_runTo, 1, 3);
    auto *widthRow = new QHBoxLayout;
    m_runWidth = named(new QSpinBox(m_runPanel), QStringLiteral("seNoWidth"));
    // Numbers are padded to 4 to 20 digits, 8 unless changed.
    m_runWidth->setRange(4, 20);
    m_runWidth->setValue(8);
    m_runPrefix = named(new QLineEdit(m_runPanel), QStringLiteral("edtNoPrefix"));
    m_runPrefix->setMaxLength(3);
    m_runPrefix->setFixedWidth(50);
    // The prefix is trimmed when editing ends; setMaxLength keeps it to 3 characters.
    connect(m_runPrefix, &QLineEdit::editingFinished, this, [this] { m_runPrefix->setText(m_runPrefix->text().trimmed()); });
    widthRow->addWidget(new QLabel(QStringLiteral("编号固定为"), m_runPanel));
    widthRow->addWidget(m_runWidth);
    widthRow->addWidget(new QLabel(QStringLiteral("位，缺少前面补零! 前缀:"), m_runPanel));
    widthRow->addWidget(m_runPrefix);
    widthRow->addWidget(new QLabel(QStringLiteral("(每批不能超过100张)"), m_runPanel));
    widthRow->addStretch();
    g->addLayout(widthRow, 2, 0, 1, 4);
    // The company box starts with the pick hint; startNumberRun treats that text as empty.
    m_runCompany = named(new QLineEdit(kPickHint, m_runPanel), QStringLiteral("edtRunComp"));
    m_runBank = named(new QLineEdit(m_runPanel), QStringLiteral("edtRunBank"));
    m_runAccount = named(new QLineEdit(m_runPanel), QStringLiteral("edtRunAcct"));
    for (QLineEdit *e : {m_runCompany, m_runBank, m_runAccount})
        e->setReadOnly(true);
    auto *pick = button(m_runPanel, QStringLiteral("btRunPick"), QStringLiteral("选取.."));
    connect(pick, &QPushButton::clicked, this, [this] {
        if (!m_hooks.pickCompany)
            return;
        const QStringList p = m_hooks.pickCompany(QStringLiteral("我方单位"), m_kind.runPickTitle);
        // Fewer than four entries means nothing was picked; the contact at index 1 is not used
        // here.
        if (p.size() >= 4) {
            m_runCompany->setText(p.at(0));
            m_runBank->setText(p.at(2));
            m_runAccount->setText(p.at(3));
        }
    });
    g->addWidget(new QLabel(QStringLiteral("出票单位："), m_runPanel), 3, 0);
    g->addWidget(m_runCompany, 3, 1, 1, 2);
    g->addWidget(pick, 3, 3);
    g->addWidget(new QLabel(QStringLiteral("开户行："), m_runPanel), 4, 0);
    g->addWidget(m_runBank, 4, 1);
    g->addWidget(new QLabel(QStringLiteral("账号："), m_runPanel), 4, 2);
    g->addWidget(m_runAccount, 4, 3);
    auto *start = button(m_runPanel, QStringLiteral("btRunStart"), QStringLiteral("开始登记"));
    auto *stop = button(m_runPanel, QStringLiteral("btRunEnd"), QStringLiteral("结束登记"));
    m_runStatus = named(new QLabel(m_runPanel), QStringLiteral("lbRunStatus"));
    connect(start, &QPushButton::clicked, this, &TfmSearch::startNumberRun);
    connect(stop, &QPushButton::clicked, m_runPanel, &QWidget::hide);
    g->addWidget(start, 5, 1);
    g->addWidget(stop, 5, 2);
    g->addWidget(m_runStatus, 5, 3);
    m_runPanel->hide();
    // Appended to the root layout before the grid is added, so the hidden panel opens between the
    // command row and the grid.
    layout()->addWidget(m_runPanel);
}

// ---------------------------------------------------------------- search

HistoryCriteria TfmSearch::criteria() const
{
    // Reads the boxes as they are; btQurClick trims them first.
    HistoryCriteria c;
    c.number = m_number->currentText();
    if (filterOutBankAcct)
        c.payer = filterOutBankAcct->text();
    c.payee = filterSKR->text();
    if (filterTemplate)
        c.templateName = filterTemplate->currentText();
    c.exact = m_exact->isChecked();
    c.anyDate = ckNomatterRQ->isChecked();
    c.dateFrom = Date1->date();
    c.dateTo = Date2->date();
    // Due range and sort order exist only for drafts; other kinds keep HistoryCriteria's own
    // defaults.
    if (m_kind.draftExtras) {
        c.anyDue = ckNomatterDQ->isChecked();
        c.dueFrom = DateTimeOut1->date();
        c.dueTo = DateTimeOut2->date();
        c.ascending = m_ascending->isChecked();
    }
    c.amountFrom = edtJEFrom->text();
    c.amountTo = edtJETo->text();
    return c;
}

void TfmSearch::paintBox(QWidget *box, bool used)
{
    setBoxColour(box, used ? QColor(Qt::yellow) : QColor(Qt::white));
}

void TfmSearch::btQurClick()
{
    // Trim every box and colour the ones that take part.
    m_number->setEditText(m_number->currentText().trimmed());
    paintBox(m_number, !m_number->currentText().isEmpty());
    // The payer box is null for kinds without a payer and is skipped.
    for (QLineEdit *e : {filterOutBankAcct, filterSKR}) {
        if (!e)
            continue;
        e->setText(e->text().trimmed());
        paintBox(e, !e->text().isEmpty());
    }
    const HistoryCriteria c = criteria();
    const HistorySelect s = m_search.build(c);
    // m_search.build judged the amounts; a bad one is replaced by "非法数字" and painted red, a good
    // one is trimmed and painted yellow when not empty.
    for (auto [edit, invalid] : {std::pair{edtJEFrom, s.amountFromInvalid}, std::pair{edtJETo, s.amountToInvalid}}) {
        const QString t = edit->text().trimmed();
        if (invalid) {
            edit->setText(QStringLiteral("非法数字"));
            setBoxColour(edit, QColor(Qt::red));
        } else {
            edit->setText(t);
            paintBox(edit, !t.isEmpty());
        }
    }
    // The invoice date boxes are yellow while the date range takes part.
    for (QDateEdit *d : {Date1, Date2})
        setBoxColour(d, c.anyDate ? palette().color(QPalette::Window) : QColor(Qt::yellow));
    // A date error stops the search before anything is opened.
    if (!s.dateError.isEmpty()) {
        alert(s.dateError, QStringLiteral("日期输入"));
        return;
    }
    // When m_search declines, the current list stays as it is; refresh, btAllClick, quickRange's
    // due items and the draft views call forgetLast before their search.
    if (!m_search.shouldRun(s))
        return;
    if (!openSelect(s.sql, s.params))
        return;
    // The search counts as run only once the query opened.
    m_search.ran(s);
    edtSQLQur->setText(s.sql);
    if (m_model->hasMoreRows()) {
        // More rows than the first page: the count and totals come from their
        // own thread, so the window shows its rows at once at any size.
        m_found = -1;
        // The totals label shows just its title until the background totals arrive.
        if (!m_kind.totalsLabel.isEmpty()) {
            lbSumMoney->setText(m_kind.totalsLabel);
            lbSumMoney->show();
        }
        // The second argument asks for totals only when the kind shows them.
        m_totals->start(s, !m_kind.totalsLabel.isEmpty());
    } else {
        // A failing totals query leaves the label's earlier text; the count is already set from
        // the rows read.
        try {
            m_found = m_model->rowCount();
            if (!m_kind.totalsLabel.isEmpty()) {
                lbSumMoney->setText(HistorySearch::totalsText(m_kind.totalsLabel, m_search.totalsByCurrency(s)));
                lbSumMoney->show();
            }
        } catch (const DbError &) {
        }
    }
    // afterRows shows the count, or "…" while the background count runs; the unit panel resets to
    // "条" after a due list changed it.
    afterRows();
    setStatusPanel(2, QStringLiteral("条"));
}

void TfmSearch::totalsReady(qint64 count, const QString &totals)
{
    m_found = count;
    if (!m_kind.totalsLabel.isEmpty())
        lbSumMoney->setText(totals);
    showFound();
}

void TfmSearch::showFound()
{
    const QString text = m_found < 0 ? QStringLiteral("…") : QString::number(m_found);
    Pjcount->setText(text);
    setStatusPanel(1, text);
}

bool TfmSearch::openSelect(const QString &sql, const SqlParams &params)
{
    m_totals->cancel(); // the count of an earlier list is not this one's
    if (!m_model->openQuery(sql, params)) {
        // Kinds with click-toggled order show the database message; the others show a plain error
        // followed by the SQL text.
        if (m_kind.order == HistoryOrder::ToggleOnClick) {
            alert(QStringLiteral("数据库错误,Error=") + m_model->lastError(), kFailCaption);
        } else {
            alert(QStringLiteral("数据库操作错误！"), QStringLiteral("查询"));
            alert(sql, QStringLiteral("错误"));
        }
        // The layout is applied even when opening failed, so the grid keeps its widths.
        applyGridLayout();
        return false;
    }
    // Kept only on success; deleteListed and addAllToBatch run against the last list that opened.
    m_listSql = sql;
    m_listParams = params;
    return true;
}

void TfmSearch::afterRows()
{
    // rowCount is the rows read so far, enough to know whether any exist; delete and export follow
    // it.
    const bool any = m_model->rowCount() > 0;
    del->setEnabled(any);
    pri->setEnabled(any);
    showFound();
    applyGridLayout();
}

void TfmSearch::applyGridLayout()
{
    // Widths for columns the clerk never laid out: the title readable, dates,
    // names and numbers wide enough for their usual text.
    const QFontMetrics fm = m_grid->horizontalHeader()->fontMetrics();
    // These widths are only defaults: GridColsWidthLoad then lays the saved widths over them.
    for (const QString &field : m_model->fieldNames()) {
        // Each column is at least as wide as its title plus 16 pixels and a four-character name
        // plus 12; date, name, number and amount columns widen to their sample text.
        int w = qMax(fm.horizontalAdvance(field) + 16, fm.horizontalAdvance(QStringLiteral("工商银行")) + 12);
        if (field.contains(QStringLiteral("日期")))
            w = qMax(w, fm.horizontalAdvance(QStringLiteral("2026-12-31 23:59:59")) + 12);
        else if (field.contains(QStringLiteral("全称")) || field.contains(QStringLiteral("单位")) || field.contains(QStringLiteral("名称")))
            w = qMax(w, fm.horizontalAdvance(QStringLiteral("某某贸易有限公司")) + 12);
        else if (field.contains(QStringLiteral("编号")) || field.contains(QStringLiteral("单号")) || field.contains(QStringLiteral("账号")))
            w = qMax(w, fm.horizontalAdvance(QStringLiteral("10200052213456789012")) + 12);
        else if (field == m_kind.amountColumn)
            w = qMax(w, fm.horizontalAdvance(QStringLiteral("1234567.89")) + 12);
        // No default falls below 40 pixels.
        m_model->setDefaultColumnWidth(field, qMax(40, w));
    }
    GridColsWidthLoad(m_config.userIni(), *m_model, objectName());
    m_grid->applyColumnLayout();
}

void TfmSearch::setStatusPanel(int panel, const QString &text)
{
    // m_panels is empty unless the status bar was built for drafts, so other kinds ignore these
    // calls.
    if (panel < m_panels.size())
        m_panels.at(panel)->setText(text);
}

void TfmSearch::btAllClick()
{
    // Clears numbers, parties, amounts and template and ticks "不限日期"; the due range and match mode
    // stay as they are.
    m_number->setEditText(QString());
    for (QLineEdit *e : {filterOutBankAcct, filterSKR, edtJEFrom, edtJETo})
        if (e)
            e->clear();
    if (filterTemplate)
        filterTemplate->setCurrentIndex(0);
    ckNomatterRQ->setChecked(true);
    m_search.forgetLast();
    btQurClick();
}

void TfmSearch::refresh()
{
    // Forgetting the last search makes btQurClick search again with unchanged criteria.
    m_search.forgetLast();
    btQurClick();
}

void TfmSearch::quickRange(const QString &item)
{
    // The two due items exist only for drafts and bypass the criteria boxes.
    if (item == QStringLiteral("快到期的")) {
        showDueSoon();
        return;
    }
    if (item == QStringLiteral("已经到期的")) {
        showOverdue();
        return;
    }
    // Clear every criterion as "全 部" does, without searching.
    m_number->setEditText(QString());
    for (QLineEdit *e : {filterOutBankAcct, filterSKR, edtJEFrom, edtJETo})
        if (e)
            e->clear();
    if (filterTemplate)
        filterTemplate->setCurrentIndex(0);
    // Each range ends today and counts today: "最近三天" starts two days back, so it covers the day
    // before yesterday, yesterday and today.
    const QDate today = QDate::currentDate();
    QDate from;
    if (item == QStringLiteral("今天"))
        from = today;
    else if (item == QStringLiteral("最近三天"))
        from = today.addDays(-2);
    else if (item == QStringLiteral("最近一周"))
        from = today.addDays(-6);
    else if (item == QStringLiteral("最近一个月"))
        from = today.addDays(-30);
    else if (item == QStringLiteral("最近三个月"))
        from = today.addDays(-90);
    else if (item == QStringLiteral("最近一年"))
        from = today.addDays(-365);
    else if (item == QStringLiteral("本月内"))
        from = QDate(today.year(), today.month(), 1);
    else if (item == QStringLiteral("本年度内"))
        from = QDate(today.year(), 1, 1);
    // Only "其他日期" leaves from invalid: the range opens with today back 548 days and waits for the
    // clerk to search.
    if (!from.isValid()) {
        alert(QStringLiteral("请选择右侧限定的起始年月日~再点击【查询】按钮"), kHint);
        ckNomatterRQ->setChecked(false);
        Date2->setDate(today);
        Date1->setDate(today.addDays(-548));
        Date1->setFocus();
        return;
    }
    Date1->setDate(from);
    Date2->setDate(today);
    ckNomatterRQ->setChecked(false);
    // A date range from the tree lists drafts regardless of due date.
    if (m_kind.draftExtras)
        ckNomatterDQ->setChecked(true);
    btQurClick();
}

// ---------------------------------------------------------------- rows

QVariantList TfmSearch::pickedKeys() const
{
    // Keys of the picked rows, in the selection's order.
    return m_grid->selection().keys(*m_model);
}

QVariant TfmSearch::currentKey() const
{
    const int row = m_grid->currentRow();
    // An invalid QVariant when there is no current row, which callers test before using it.
    return row < 0 ? QVariant() : m_model->keyValue(row);
}

void TfmSearch::openCurrent()
{
    const int row = m_grid->currentRow();
    if (row < 0 || !m_hooks.reopen)
        return;
    // The key becomes the bill's 流水号; a row without a positive one cannot be reopened.
    const qint64 id = sqlValueToInt(m_model->keyValue(row));
    const QString templateName = m_model->text(row, HistoryColumn::TemplateName);
    if (id <= 0)
        return;
    // The window closes only when the bill window took the bill.
    if (m_hooks.reopen(m_kind, templateName, id))
        close();
}

void TfmSearch::refreshAfterChange()
{
    // The list is read again before the bill window is told, so both show the same stored rows.
    refresh();
    if (m_hooks.storedChanged)
        m_hooks.storedChanged(m_kind);
}

void TfmSearch::deleteSelected()
{
    const QVariantList keys = pickedKeys();
    if (keys.isEmpty())
        return;
    if (!alert(QStringLiteral("确认要删除所选中的") + QString::number(keys.size()) + QStringLiteral("个") + m_kind.kindWord
                   + QStringLiteral("吗?"),
               QStringLiteral("删除确认"), true, PromptIcon::Question))
        return;
    // The list is read again even after a failed delete, showing what is still stored.
    try {
        const int n = m_actions.deleteKeys(keys);
        alert(QString::number(n) + QStringLiteral("个") + m_kind.kindWord + QStringLiteral("删除成功！"), kHint);
    } catch (const DbError &e) {
        alert(QStringLiteral("删除失败，错误=") + e.message(), kHint, false, PromptIcon::Error);
    }
    refreshAfterChange();
}

bool TfmSearch::askConfirmCode(const QString &warn, const QString &promptTitle, const QString &wrongText)
{
    // A blank setting falls back to the default code.
    const QString code = m_config.getConfigByname(HistorySetting::ConfirmCode).trimmed().isEmpty()
                             ? HistorySetting::ConfirmCodeDefault
                             : m_config.getConfigByname(HistorySetting::ConfirmCode).trimmed();
    alert(warn + code, QStringLiteral("警告"), false, PromptIcon::Warning);
    // The typed answer must equal the code exactly; anything else, including an empty answer,
    // cancels.
    if (giveMeAnValue(promptTitle + code, QString(), QStringLiteral("string")) != code) {
        alert(wrongText, QStringLiteral("警告"), false, PromptIcon::Warning);
        return false;
    }
    return true;
}

void TfmSearch::deleteListed()
{
    // Without a list that opened there is nothing to delete.
    if (m_listSql.isEmpty())
        return;
    // Drafts ask twice: a yes/no and then the confirm code.
    if (m_kind.draftExtras) {
        if (!alert(QStringLiteral("【删除列出】操作将删除当前所有查询到的历史开票数据，确定要【删除列出】吗？"), QStringLiteral("警告"),
                   true, PromptIcon::Warning))
            return;
        if (!askConfirmCode(QStringLiteral("删除需谨慎，请确认是否要继续删除列出条目？如果继续，请输入该口令："),
                            QStringLiteral("为防止误操作，请输入【删除列出】确认口令："), QStringLiteral("口令不正确，删除操作取消！")))
            return;
    } else if (!alert(QStringLiteral("此操作将删除当前查询到的所有记录，确定删除吗？"), QStringLiteral("警告"), true,
                      PromptIcon::Warning)) {
        return;
    }
    try {
        const int n = m_actions.deleteListed(m_listSql, m_listParams);
        // Drafts delete without a success message; the refreshed count shows the result.
        if (!m_kind.draftExtras)
            alert(QString::number(n) + QStringLiteral("条记录删除成功！"), kHint);
    } catch (const DbError &) {
        alert(m_kind.draftExtras ? QStringLiteral("删除失败！") : QStringLiteral("删除出现异常！"),
              m_kind.draftExtras ? QStringLiteral("确认") : kHint, false, PromptIcon::Error);
    }
    refreshAfterChange();
}

void TfmSearch::clearAll()
{
    if (!alert(QStringLiteral("清空操作将删除所有保存的历史开票数据，确定要清空吗？"), QStringLiteral("确认"), true,
               PromptIcon::Warning))
        return;
    if (m_kind.draftExtras
        && !askConfirmCode(QStringLiteral("清空需谨慎，请确认是否要继续清空？如果继续，请输入该口令："),
                           QStringLiteral("为防止误操作，请输入清空确认口令："), QStringLiteral("口令不正确，清空操作取消！")))
        return;
    try {
        const int n = m_actions.clearAll();
        alert(QStringLiteral("清空成功！共删除") + QString::number(n) + QStringLiteral("条记录"), kHint);
        // The button stays disabled only after a successful clear.
        DelAll->setEnabled(false);
    } catch (const DbError &) {
        alert(QStringLiteral("清空失败！"), QStringLiteral("确认"), false, PromptIcon::Error);
    }
    m_grid->setFocus();
    refreshAfterChange();
}

void TfmSearch::voidSelected()
{
    const QVariantList keys = pickedKeys();
    if (keys.isEmpty()) {
        alert(QStringLiteral("没有点中要作废的票据!（按住ctrl+点击，可多选哦）"), kHint);
        return;
    }
    // A void cannot be taken back: the clerk confirms it first.
    if (!alert(QStringLiteral("确认要作废所选中的") + QString::number(keys.size()) + QStringLiteral("个") + m_kind.kindWord
                   + QStringLiteral("吗?"),
               QStringLiteral("作废确认"), true, PromptIcon::Question))
        return;
    try {
        const int n = m_actions.voidRows(keys);
        // The list is read again before the success prompt; a database error skips the refresh and
        // leaves the grid as it was.
        refreshAfterChange();
        alert(QStringLiteral("成功作废") + QString::number(n) + QStringLiteral("条记录！"), kHint);
    } catch (const DbError &e) {
        alert(QStringLiteral("错误,Error=") + e.message(), kFailCaption, false, PromptIcon::Error);
    }
}

void TfmSearch::changeNumber()
{
    const int row = m_grid->currentRow();
    const QVariant key = currentKey();
    // No current row gives an invalid key, and nothing is asked.
    if (!key.isValid() || key.isNull())
        return;
    const QString answer = giveMeAnValue(QStringLiteral("输入新的票据编号"), m_model->text(row, m_kind.numberColumn),
                                         QStringLiteral("string"));
    if (answer.isEmpty())
        return;
    try {
        const HistoryActions::Renumbered r = m_actions.renumber(key, answer);
        // A number already used by another row is refused with a prompt; no change and no clash
        // ends silently.
        if (r.taken)
            alert(QStringLiteral("票据编号") + answer + QStringLiteral("已经是另一张") + m_kind.kindWord
                      + QStringLiteral("的编号，不能重复！"),
                  kHint);
        else if (r.changed > 0)
            alert(QStringLiteral("成功修改票据编号."), kHint);
    } catch (const DbError &) {
        // Left as it was; the grid shows the stored number.
    }
    refreshAfterChange();
}

void TfmSearch::startNumberRun()
{
    // The hint is not a company and must not be stored as one.
    if (m_runCompany->text() == kPickHint)
        m_runCompany->clear();
    NumberRun run;
    run.start = m_runFrom->text();
    run.end = m_runTo->text();
    run.width = m_runWidth->value();
    run.prefix = m_runPrefix->text();
    run.templateName = m_runTemplate->currentText();
    run.company = m_runCompany->text();
    run.bank = m_runBank->text();
    run.account = m_runAccount->text();
    NumberRunResult r;
    try {
        // The status label is repainted at each step; user input is held back, so clicks wait
        // until the run ends.
        r = m_actions.recordNumberRun(run, [this](const QString &s) {
            m_runStatus->setText(s);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const DbError &e) {
        alert(QStringLiteral("登记错误,Error=") + e.message(), kFailCaption, false, PromptIcon::Error);
        return;
    }
    // A run error ends the run here, with the panel still open for correction.
    if (!r.error.isEmpty()) {
        alert(r.error, kHint, false, PromptIcon::Warning);
        return;
    }
    // Each failed number gets its own prompt before the panel closes.
    for (const QString &m : r.failureMessages)
        alert(m, kFailCaption, false, PromptIcon::Error);
    m_runStatus->clear();
    refresh();
    m_runPanel->hide();
    alert(QStringLiteral("登记结束！"), kHint);
}

// ---------------------------------------------------------------- acceptance drafts

void TfmSearch::showDueSoon()
{
    if (!m_kind.draftExtras || !m_hooks.dueSoon)
        return;
    const DueDraftStatement st = m_hooks.dueSoon(); // a bad day count leaves to the caller
    // An empty statement means the reminder is switched off in the dictionary.
    if (st.isEmpty()) {
        alert(QStringLiteral("系统未开启到期提醒功能，如果需要提醒请进入【系统管理】-【字典管理】打开~"), kHint);
        setStatusPanel(2, QStringLiteral("条"));
        return;
    }
    m_search.forgetLast();
    if (!openSelect(st.sql, st.params))
        return;
    // With more rows than the first batch the count comes from a separate count(*) over the same
    // statement; otherwise rowCount is already complete.
    m_found = m_model->hasMoreRows() ? m_db.scalarText(QStringLiteral("select count(*) from (") + st.sql + u')', st.params).toLongLong()
                                     : m_model->rowCount();
    afterRows();
    // The unit panel names the window, e.g. 7 days gives "条(7天内到期)".
    setStatusPanel(2, QStringLiteral("条(%1天内到期)").arg(st.days));
}

void TfmSearch::showOverdue()
{
    if (!m_kind.draftExtras)
        return;
    // Rows with a due date before the start of today, latest first; rows without a due date are
    // left out.
    const QString sql = QStringLiteral("select * from ") + m_kind.table()
                        + QStringLiteral(" where 到期日期<>'' and 到期日期<:today order by 到期日期 desc");
    const SqlParams params{{QStringLiteral("today"), QDate::currentDate().startOfDay()}};
    m_search.forgetLast();
    if (!openSelect(sql, params))
        return;
    // The count always comes from its own query here, whatever the number of rows read.
    m_found = m_db.scalarText(QStringLiteral("select count(*) from (") + sql + u')', params).toLongLong();
    afterRows();
}

void TfmSearch::fillNumbers()
{
    QVariantList keys = pickedKeys();
    // With nothing picked, the current row is used.
    if (keys.isEmpty() && currentKey().isValid())
        keys << currentKey();
    if (keys.isEmpty())
        return;
    try {
        // One row asks for its number, showing the stored one; several rows ask for a start number
        // and pass it with all picked keys to m_actions.fillNumbers.
        if (keys.size() == 1) {
            // The row is looked up from the key, since a picked row need not be the current one.
            const int row = m_model->rowOfKey(keys.first());
            const QString answer = giveMeAnValue(QStringLiteral("补录,输入实际打印票据的票据编号:"),
                                                 m_model->text(row, m_kind.numberColumn), QStringLiteral("string"));
            if (!answer.isEmpty())
                m_actions.changeNumber(keys.first(), answer);
        } else {
            const QString start = giveMeAnValue(QStringLiteral("输入第1个条目的的票据编号[起始号](可含首尾字母哦):"), QString(),
                                                QStringLiteral("string"));
            if (!start.isEmpty())
                m_actions.fillNumbers(keys, start);
        }
    } catch (const DbError &) {
        // Numbers that could not be written keep their old value.
    }
    refreshAfterChange();
}

void TfmSearch::setBatchPick(bool on, const QString &group)
{
    // The group names the batch list that rows are added to.
    m_batchPick = on;
    m_batchGroup = group;
    // Batch mode swaps the open controls for the two add buttons.
    ckDBLClick->setVisible(!on);
    btOpenView->setVisible(!on);
    btAddSel2MultiPrint->setVisible(on);
    btAddALL2MultiPrint->setVisible(on);
}

void TfmSearch::addSelectedToBatch()
{
    const QVariantList keys = pickedKeys();
    if (keys.isEmpty()) {
        alert(QStringLiteral("未选中任何有效的列表记录！"), kHint);
        return;
    }
    // accept closes the window with Accepted after the count is shown.
    const int added = m_actions.addToBatch(keys, m_batchGroup);
    alert(QStringLiteral("本次共成功添加 ") + QString::number(added) + QStringLiteral(" 个批打记录!"), kHint);
    accept();
}

void TfmSearch::addAllToBatch()
{
    // Every listed row, also the ones the grid has not read yet, in list order.
    int added = 0;
    try {
        // Works from the last list's SQL rather than the grid rows.
        added = m_actions.addListedToBatch(m_listSql, m_listParams, m_batchGroup);
    } catch (const DbError &) {
        alert(QStringLiteral("添加出现异常中断,已经成功添加") + QString::number(added) + QStringLiteral("个批打记录！"), kHint);
        return;
    }
    alert(QStringLiteral("本次共添加") + QString::number(added) + QStringLiteral("个批打记录！"), kHint);
    accept();
}

// ---------------------------------------------------------------- waybills

void TfmSearch::enterWaybillNumber()
{
    // Both waybill entries share afterEntry; only the prompt, the column shown and the store call
    // differ.
    afterEntry(QStringLiteral("补录,输入已发出的快递单号"), m_kind.numberColumn,
               [this](const QVariant &key, const QString &answer) { m_actions.changeNumber(key, answer); });
}

void TfmSearch::enterRemark()
{
    afterEntry(QStringLiteral("补录,输入备注内容:"), HistoryColumn::Remark,
               [this](const QVariant &key, const QString &answer) { m_actions.changeRemark(key, answer); });
}

void TfmSearch::afterEntry(const QString &title, const QString &column,
                           const std::function<void(const QVariant &, const QString &)> &store)
{
    const int row = m_grid->currentRow();
    const QVariant key = currentKey();
    // Both the row and its key are needed: the row for the prefilled text, the key for the store.
    if (row < 0 || !key.isValid())
        return;
    const QString answer = giveMeAnValue(title, m_model->text(row, column), QStringLiteral("string"));
    if (answer.isEmpty())
        return;
    try {
        store(key, answer);
    } catch (const DbError &) {
    }
    // The list is read again whether or not the store succeeded.
    refresh();
}

void TfmSearch::trackOnline()
{
    const int row = m_grid->currentRow();
    if (row < 0 || !m_hooks.browse)
        return;
    // The tracking address is built from the row's template name and number and opened through the
    // browse hook.
    m_hooks.browse(waybillTrackingUrl(m_model->text(row, HistoryColumn::TemplateName), m_model->text(row, m_kind.numberColumn)));
}

// ---------------------------------------------------------------- filters and events

void TfmSearch::resolveQuickCode(QLineEdit *edit)
{
    const QString text = edit->text().trimmed();
    edit->setText(text);
    // The box keeps its trimmed text when the hook is missing or finds nothing.
    if (text.isEmpty() || !m_hooks.quickCode)
        return;
    const QString name = m_hooks.quickCode(text);
    if (!name.isEmpty())
        edit->setText(name);
}

void TfmSearch::pickInto(const HistoryTextFilter &filter, QLineEdit *edit)
{
    if (!m_hooks.pickCompany)
        return;
    const QStringList p = m_hooks.pickCompany(filter.pickGroup, filter.pickTitle);
    if (p.size() < 4)
        return;
    // Account filters take the account (index 3); name filters take the full name, and for
    // waybills the contact when the name is empty.
    if (filter.pickAccount)
        edit->setText(p.at(3));
    else
        edit->setText(p.at(0).isEmpty() && m_kind.waybillExtras ? p.at(1) : p.at(0));
}

bool TfmSearch::eventFilter(QObject *watched, QEvent *event)
{
    // Focus moves to "查 询" but the event goes on to the group box.
    if (watched == GroupBox1 && event->type() == QEvent::MouseButtonPress)
        btQur->setFocus();
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return) {
        // Return is consumed so the dialog's default button does not fire; payee text and payer
        // names turn quick codes into names.
        if (watched == filterSKR || (watched == filterOutBankAcct && !m_kind.payer.pickAccount)) {
            resolveQuickCode(static_cast<QLineEdit *>(watched));
            return true;
        }
        // A payer box that holds accounts has no quick codes, so Return only moves to "查 询".
        if (watched == filterOutBankAcct) {
            btQur->setFocus();
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn && watched == m_number) {
        // The numbers that begin with what is typed, not every number stored.
        const QString typed = m_number->currentText().trimmed();
        const QString col = m_kind.numberColumn;
        try {
            // The range from typed up to typed plus U+FFFF holds the numbers that begin with
            // typed: "AB12" gives "AB120" and "AB12X" but not "AB13". An empty box lists the first
            // 200 numbers.
            const QStringList numbers =
                m_db.query(QStringLiteral("select distinct ") + col + QStringLiteral(" from ") + m_kind.table()
                               + QStringLiteral(" where ") + col + QStringLiteral(" >= :p and ") + col
                               + QStringLiteral(" < :q order by ") + col + QStringLiteral(" limit 200"),
                           {{QStringLiteral("p"), typed},
                            {QStringLiteral("q"), typed + QChar(0xFFFF)}})
                    .columnTexts();
            // Signals stay blocked while the list is replaced, and setEditText puts back the text
            // that clear() removed.
            const QSignalBlocker quiet(m_number);
            m_number->clear();
            m_number->addItems(numbers);
            m_number->setEditText(typed);
        } catch (const DbError &) {
        }
    }
    // Template names are loaded once, the first time the run's template box takes focus.
    if (event->type() == QEvent::FocusIn && watched == m_runTemplate && m_runTemplate->count() == 0
        && m_hooks.templateNames)
        m_runTemplate->addItems(m_hooks.templateNames());
    // The double-click choice is stored when the tick box loses focus.
    if (event->type() == QEvent::FocusOut && watched == ckDBLClick)
        m_config.setINIConfigByname(m_kind.doubleClickKey, ckDBLClick->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    return QDialog::eventFilter(watched, event);
}

void TfmSearch::showEvent(QShowEvent *event)
{
    if (!m_batchPick) {
        const QString stored = m_config.getINIConfigByname(m_kind.doubleClickKey);
        // No stored choice means ticked; batch mode leaves the hidden box alone.
        ckDBLClick->setChecked(stored.isEmpty() || stored == QStringLiteral("1"));
    }
    FormFaceLoad(m_config, this);
    QDialog::showEvent(event);
}

void TfmSearch::closeEvent(QCloseEvent *event)
{
    FormFaceSave(m_config, this);
    // Rows read so far are dropped when the window closes.
    m_model->clearRows();
    QDialog::closeEvent(event);
}

QColor TfmSearch::rowBackground(int row) const
{
    // The cast holds because the constructor made m_model as a HistoryGridModel.
    return static_cast<HistoryGridModel *>(m_model)->rowBackground(row);
}

QColor TfmSearch::dueCellBackground(int row) const
{
    return static_cast<HistoryGridModel *>(m_model)->dueBackground(row);
}
