/*
 * Shows the rows of the DraftBatch table in an editable grid, lets the clerk filter, sort, number,
 * rewrite and delete them, and prints chosen rows as pages through the draft window that the hooks
 * supply. The constructor builds every widget and wires each button or menu item to one command
 * method. Most commands that change rows end by calling loadList, which rebuilds the query from
 * the filter widgets and then refreshes the order list and the row count. Printing shares
 * m_printing and m_stop with closeEvent and stopPrinting: while a batch runs, closing only asks it
 * to stop, and the progress callback pumps events so the stop button can be handled.
 */
#include "ui/batch/MutiPrintCDHP.h"

#include "app/AppServices.h"
#include "base/Desktop.h"
#include "ui/app/FormConfig.h"
#include "ui/app/NamedWidgets.h"
#include "batch/BatchTable.h"
#include "batch/DraftBatch.h"
#include "ui/batch/ImportMatchCDHP.h"
#include "bills/BillDocument.h"
#include "ui/bills/CheckForm.h"
#include "db/Database.h"
#include "history/DbGridModel.h"
#include "ui/history/DbGrid.h"
#include "ui/history/GridDeletes.h"
#include "bills/BillSources.h"
#include "base/Prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Title used for most alerts in this dialog.
const QString kHint = QStringLiteral("提示");
// From this many pages a batch is confirmed before and reported after.
constexpr int kLongBatch = 10;


// Builds one combo box of the column rewrite panel; it is editable so that a part can be typed
// text as well as a listed column, which the panel's tip relies on for filling a column with fixed
// text.
QComboBox *partBox(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    c->setMinimumWidth(110);
    return c;
}

} // namespace

// The model is parented to the dialog and uses the application's database connection; it is not
// opened here, because showEvent runs the first query.
TfrmMutiPrintCDHP::TfrmMutiPrintCDHP(QWidget *parent, AppServices &services, DraftBatchHooks hooks)
    : QDialog(parent), m_services(services), m_hooks(std::move(hooks)),
      m_model(new DbGridModel(services.db(), this))
{
    setObjectName(QStringLiteral("frmMutiPrintCDHP"));
    setWindowTitle(QStringLiteral("Veltra软件-批量打印承兑汇票"));
    // Rows are keyed by the ID column; keyValue, rowOfKey and the selection keys used by
    // fillNumbers and applyRewrite all depend on this key.
    m_model->setTable(DraftBatch::kTable, QStringLiteral("ID"));
    m_model->setEditable(true);
    // Until the clerk lays the grid out, the columns are as wide as their texts need.
    const QList<QPair<const char *, int>> widths = {
        {"ID", 40},          {"模板种类", 90},     {"票据编号", 100},   {"票据状态", 60},   {"出票日期", 90},
        {"承兑协议号", 90},  {"币种", 50},         {"金额", 90},        {"汇票到期日", 140}, {"收款人全称", 180},
        {"收款人账号", 140}, {"收款人开户行", 150}, {"出票人全称", 180}, {"出票人账号", 140}, {"付款行名称", 150},
        {"付款行地址", 150}, {"付款行行号", 100},   {"备注", 120},       {"批打分组", 70}};
    for (const auto &w : widths)
        m_model->setDefaultColumnWidth(QString::fromUtf8(w.first), w.second);
    auto *root = new QVBoxLayout(this);

    // ---- top bar: printing, filter and order
    auto *top = new QGridLayout;
    btPrintAll = namedButton(this, "btPrintAll", QStringLiteral("批量打印所有记录"), QStringLiteral("通常是从打印机后面放入"));
    btPrintSelected = namedButton(this, "btPrintSelected", QStringLiteral("打印打选中记录"), QStringLiteral("仅打印选中的记录"));
    top->addWidget(btPrintAll, 0, 0);
    top->addWidget(btPrintSelected, 1, 0);
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("列关键字过滤："), this));
    cbFilterFields = new QComboBox(this);
    cbFilterFields->setObjectName(QStringLiteral("cbFilterFields"));
    // These are the columns the keyword can search; loadList uses the current one only when a
    // keyword is also given.
    cbFilterFields->addItems({QStringLiteral("票据编号"), QStringLiteral("收款人全称"), QStringLiteral("收款人账号"),
                              QStringLiteral("收款人开户行"), QStringLiteral("出票人全称"), QStringLiteral("出票人账号"),
                              QStringLiteral("付款行名称"), QStringLiteral("付款行行号"), QStringLiteral("批打分组"),
                              QStringLiteral("模板种类")});
    filterRow->addWidget(cbFilterFields);
    cbEqualType = new QComboBox(this);
    cbEqualType->setObjectName(QStringLiteral("cbEqualType"));
    // Index 0 means a contains match and index 1 an equal match; loadList tests for index 1.
    cbEqualType->addItems({QStringLiteral("包含"), QStringLiteral("等于")});
    filterRow->addWidget(cbEqualType);
    keyEdit = new QLineEdit(this);
    keyEdit->setObjectName(QStringLiteral("keyEdit"));
    keyEdit->setToolTip(QStringLiteral("输入查询关键字"));
    keyEdit->setPlaceholderText(QStringLiteral("输入查询关键字"));
    filterRow->addWidget(keyEdit, 1);
    auto *btQuery = namedButton(this, "btQuery", QStringLiteral("查询(&Q)"));
    auto *btAll = namedButton(this, "btAll", QStringLiteral("全部(&A)"));
    filterRow->addWidget(btQuery);
    filterRow->addWidget(btAll);
    top->addLayout(filterRow, 0, 1);
    auto *orderRow = new QHBoxLayout;
    orderRow->addWidget(new QLabel(QStringLiteral("排序列:"), this));
    edtOrderBy = new QComboBox(this);
    edtOrderBy->setObjectName(QStringLiteral("edtOrderBy"));
    // Editable so any order text can be typed; the column names are added once by fillOrderList,
    // and loadList uses the trimmed text as the order column.
    edtOrderBy->setEditable(true);
    edtOrderBy->setMaxVisibleItems(25);
    orderRow->addWidget(edtOrderBy);
    ckDESC = new QCheckBox(QStringLiteral("倒序"), this);
    ckDESC->setObjectName(QStringLiteral("ckDESC"));
    orderRow->addWidget(ckDESC);
    orderRow->addSpacing(12);
    orderRow->addWidget(new QLabel(QStringLiteral("列总表记录数:"), this));
    // Read-only count of listed rows, written only by updateCounts.
    edtSelectCount = new QLineEdit(QStringLiteral("0"), this);
    edtSelectCount->setObjectName(QStringLiteral("edtSelectCount"));
    edtSelectCount->setReadOnly(true);
    edtSelectCount->setMaximumWidth(70);
    orderRow->addWidget(edtSelectCount);
    orderRow->addWidget(new QLabel(QStringLiteral("个!"), this));
    orderRow->addStretch(1);
    // The progress bar and the stop button stay hidden except while printRows runs.
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setVisible(false);
    orderRow->addWidget(ProgressBar1, 1);
    btStopPrint = namedButton(this, "btStopPrint", QStringLiteral("中止打印"));
    btStopPrint->setVisible(false);
    orderRow->addWidget(btStopPrint);
    top->addLayout(orderRow, 1, 1);
    root->addLayout(top);

    // ---- column rewrite panel (hidden until "批填列")
    pnlFill = new QWidget(this);
    pnlFill->setObjectName(QStringLiteral("pnlFill"));
    auto *fill = new QGridLayout(pnlFill);
    cbField = partBox(pnlFill, "cbField");
    // The target must be one of the listed columns, while the three parts stay editable for free
    // text.
    cbField->setEditable(false);
    cbField1 = partBox(pnlFill, "cbField1");
    cbField2 = partBox(pnlFill, "cbField2");
    cbField3 = partBox(pnlFill, "cbField3");
    fill->addWidget(cbField, 0, 0);
    fill->addWidget(new QLabel(QStringLiteral("="), pnlFill), 0, 1);
    fill->addWidget(cbField1, 0, 2);
    fill->addWidget(new QLabel(QStringLiteral("+"), pnlFill), 0, 3);
    fill->addWidget(cbField2, 0, 4);
    fill->addWidget(new QLabel(QStringLiteral("+"), pnlFill), 0, 5);
    fill->addWidget(cbField3, 0, 6);
    auto *btClearParts = namedButton(pnlFill, "btClearParts", QStringLiteral("清空"));
    auto *btApply = namedButton(pnlFill, "btApply", QStringLiteral("应用修改"));
    auto *btCloseFill = namedButton(pnlFill, "btCloseFill", QStringLiteral("完成关闭"));
    fill->addWidget(btClearParts, 0, 7);
    fill->addWidget(btApply, 0, 8);
    fill->addWidget(btCloseFill, 0, 9);
    lblFillResult = new QLabel(pnlFill);
    lblFillResult->setObjectName(QStringLiteral("lblFillResult"));
    fill->addWidget(lblFillResult, 1, 0, 1, 3);
    auto *fillTip = new QLabel(QStringLiteral("【技巧】：可进行多次拼合达到多列合并的目的！也可用于批量修改某列为固定文字，例如:把某列全部改为\"xxx\"或置空。"),
                               pnlFill);
    fillTip->setWordWrap(true);
    fill->addWidget(fillTip, 1, 3, 1, 7);
    // The rewrite panel stays hidden until toggleRewrite shows it.
    pnlFill->setVisible(false);
    root->addWidget(pnlFill);

    // ---- grid and side panel
    auto *body = new QHBoxLayout;
    m_grid = new DbGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setGridModel(m_model);
    m_grid->setPickedColors(Qt::black, QColor(198, 216, 244));
    // A custom menu policy lets the handler below enable or disable the print-selected item for
    // the current selection before each popup.
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    body->addWidget(m_grid, 1);
    auto *side = new QVBoxLayout;
    auto *tip = new QLabel(QStringLiteral("【技巧】：1、按住Ctrl+鼠标左击同时选中多条记录;"), this);
    tip->setWordWrap(true);
    tip->setMaximumWidth(150);
    side->addWidget(tip);
    auto *paper = new QLabel(QStringLiteral("<a href=\"paper\">2、若打印机为链条连续进纸,必须选用匹配的纸型.怎样设置批打纸张[有图]?</a>"),
                             this);
    paper->setObjectName(QStringLiteral("lblPaperHelp"));
    paper->setWordWrap(true);
    paper->setMaximumWidth(150);
    side->addWidget(paper);
    auto *btClearAll = namedButton(this, "btClearAll", QStringLiteral("清空系统所有"));
    auto *btDelSelected = namedButton(this, "btDelSelected", QStringLiteral("删除选中"));
    auto *btDelListed = namedButton(this, "btDelListed", QStringLiteral("删除列出所有"));
    auto *btImport = namedButton(this, "btImport", QStringLiteral("导入Excel.."), QStringLiteral("从Excel批量导入收件人信息"));
    auto *btExport = namedButton(this, "btExport", QStringLiteral("导出到Excel.."), QStringLiteral("导出为Excel备份"));
    auto *btAddOne = namedButton(this, "btAddOne", QStringLiteral("输入一条.."), QStringLiteral("手工输入添加一条"));
    auto *btFromHistory =
        namedButton(this, "btFromHistory", QStringLiteral("来自保存票据.."), QStringLiteral("从历史票据中选择要打印的票据"));
    auto *btFirst = namedButton(this, "btFirst", QStringLiteral("|<"));
    auto *btLast = namedButton(this, "btLast", QStringLiteral(">|"));
    auto *btFillColumn = namedButton(this, "btFillColumn", QStringLiteral("批填列"), QStringLiteral("将一下列表收件人的某项填入同一值"));
    for (QPushButton *b : {btClearAll, btDelSelected, btDelListed, btImport, btExport, btAddOne, btFromHistory})
        side->addWidget(b);
    auto *ends = new QHBoxLayout;
    ends->addWidget(btFirst);
    ends->addWidget(btLast);
    side->addLayout(ends);
    side->addWidget(btFillColumn);
    side->addStretch(1);
    body->addLayout(side);
    root->addLayout(body, 1);

    // ---- grid popup
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("pmGrid"));
    QAction *miPrintSelected = m_menu->addAction(QStringLiteral("批量打印选中"), this, &TfrmMutiPrintCDHP::printSelected);
    miPrintSelected->setObjectName(QStringLiteral("miPrintSelected"));
    m_menu->addAction(QStringLiteral("批量打印列表所有"), this, &TfrmMutiPrintCDHP::printAll)
        ->setObjectName(QStringLiteral("miPrintAll"));
    m_menu->addAction(QStringLiteral("登记票据编号"), this, &TfrmMutiPrintCDHP::fillNumbers)
        ->setObjectName(QStringLiteral("miFillNumbers"));
    // Each hook is optional; when one is not set its menu item or button does nothing.
    m_menu->addAction(QStringLiteral("【显隐】数据列"), this, [this] {
        if (m_hooks.configureColumns)
            m_hooks.configureColumns(m_grid, objectName());
    });
    m_menu->addAction(QStringLiteral("记住当前表格列宽"), this, [this] {
        if (m_hooks.saveGridLayout)
            m_hooks.saveGridLayout(m_grid, objectName());
    });
    m_menu->addAction(QStringLiteral("刷新"), this, &TfrmMutiPrintCDHP::loadList);
    // The requested point is mapped through the grid's viewport to screen coordinates for the
    // popup.
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this, miPrintSelected](const QPoint &at) {
        miPrintSelected->setEnabled(!m_grid->selection().isEmpty());
        m_menu->popup(m_grid->viewport()->mapToGlobal(at));
    });

    connect(btPrintAll, &QPushButton::clicked, this, &TfrmMutiPrintCDHP::printAll);
    // The button goes through btPrintSelectedClick, which shows its own message on an empty
    // selection before calling printSelected.
    connect(btPrintSelected, &QPushButton::clicked, this, &TfrmMutiPrintCDHP::btPrintSelectedClick);
    connect(btQuery, &QPushButton::clicked, this, &TfrmMutiPrintCDHP::loadList);
    connect(keyEdit, &QLineEdit::returnPressed, this, &TfrmMutiPrintCDHP::loadList);
    connect(btAll, &QPushButton::clicked, this, &TfrmMutiPrintCDHP::listAll);
    // Changing the order column or the descending box reloads the list at once.
    connect(edtOrderBy, &QComboBox::activated, this, &TfrmMutiPrintCDHP::loadList);
    connect(ckDESC, &QCheckBox::clicked, this, &TfrmMutiPrintCDHP::loadList);
    connect(btStopPrint, &QPushButton::clicked, this, &TfrmMutiPrintCDHP::stopPrinting);
    connect(btClearAll, &QPushButton::clicked, this, &TfrmMutiPrintCDHP::clearAll);
    connect(btDelSelected, &QPushButton::clicked, this, &TfrmMutiPrintCDHP::deleteSelected);
    connect(btDelListed, &QPushButton::clicked, this, &TfrmMutiPrintCDHP::deleteListed);
    connect(btImport, &QPushButton::clicked, this, &TfrmMutiPrintCDHP::importSheet);
    connect(btExport, &QPushButton::clicked, this, [this] {
        if (m_hooks.exportGrid)
            m_hooks.exportGrid(m_grid, QStringLiteral("批量打印承兑汇票"));
    });
    connect(btAddOne, &QPushButton::clicked, this, &TfrmMutiPrintCDHP::addOne);
    connect(btFromHistory, &QPushButton::clicked, this, &TfrmMutiPrintCDHP::fromHistory);
    connect(btFirst, &QPushButton::clicked, this, [this] { m_grid->setCurrentRow(0); });
    // fetchAll comes first so that rowCount covers every row, not just those fetched so far; on an
    // empty list the current row becomes -1.
    connect(btLast, &QPushButton::clicked, this, [this] {
        m_model->fetchAll();
        m_grid->setCurrentRow(m_model->rowCount() - 1);
    });
    connect(btFillColumn, &QPushButton::clicked, this, &TfrmMutiPrintCDHP::toggleRewrite);
    connect(btClearParts, &QPushButton::clicked, this, [this] {
        for (QComboBox *c : {cbField1, cbField2, cbField3})
            c->setEditText(QString());
    });
    connect(btApply, &QPushButton::clicked, this, &TfrmMutiPrintCDHP::applyRewrite);
    connect(btCloseFill, &QPushButton::clicked, this, [this] { pnlFill->setVisible(false); });
    connect(paper, &QLabel::linkActivated, this,
            [] { Desktop::BrowseURL(QStringLiteral("https://www.veltra.example/kdd/help/paperset.htm")); });
    // Picking rows re-enables printing the selection, which printRows disables while a batch runs.
    connect(m_grid, &DbGrid::pickedRowsChanged, this, [this] { btPrintSelected->setEnabled(true); });
    // Edits in the grid refresh the count, and updateCounts fetches all rows to get it.
    connect(m_model, &DbGridModel::dataChanged, this, &TfrmMutiPrintCDHP::updateCounts);

    resize(1000, 640);
    FormFaceLoad(m_services.config(), this);
}

// Only the first show runs a query; later shows keep the list with its current filter.
void TfrmMutiPrintCDHP::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_model->isOpen())
        loadList();
}

void TfrmMutiPrintCDHP::closeEvent(QCloseEvent *event)
{
    // While a batch prints, closing is refused and only requests a stop; the print loop sees the
    // flag through its progress callback, and the clerk can close once printing has ended.
    if (m_printing) {
        m_stop = true;
        event->ignore();
        return;
    }
    // The grid layout and the form face are saved only on a real close.
    if (m_hooks.saveGridLayout)
        m_hooks.saveGridLayout(m_grid, objectName());
    FormFaceSave(m_services.config(), this);
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------- listing

void TfrmMutiPrintCDHP::loadList()
{
    // The trimmed keyword is written back so that the field shows exactly what was searched.
    keyEdit->setText(keyEdit->text().trimmed());
    BatchTable::ListFilter f;
    f.keyword = keyEdit->text();
    // A filter column is set only when both a keyword and a field are given; otherwise the list is
    // unfiltered, and the yellow background below marks when a filter is active.
    if (!f.keyword.isEmpty() && !cbFilterFields->currentText().isEmpty())
        f.filterColumns = {cbFilterFields->currentText()};
    f.equal = cbEqualType->currentIndex() == 1;
    f.orderBy = edtOrderBy->currentText().trimmed();
    f.descending = ckDESC->isChecked();
    const bool filtering = !f.filterColumns.isEmpty();
    for (QWidget *w : std::initializer_list<QWidget *>{cbFilterFields, cbEqualType, keyEdit})
        w->setStyleSheet(filtering ? QStringLiteral("background-color: yellow;") : QString());
    // Two failure paths exist, openQuery returning false or a DbError thrown while building or
    // running the statement; both show the error, and the layout, order list and count are
    // refreshed anyway.
    try {
        const BatchTable::Statement st = BatchTable::listStatement(m_services.db(), DraftBatch::kTable, f);
        if (!m_model->openQuery(st.sql, st.params))
            alert(QStringLiteral("查询失败,Error=") + m_model->lastError(), kHint, false, PromptIcon::Error);
    } catch (const DbError &e) {
        alert(QStringLiteral("查询失败,Error=") + e.message(), kHint, false, PromptIcon::Error);
    }
    // The saved layout is applied after the query opens, so it reaches the columns of the new
    // result.
    if (m_hooks.loadGridLayout)
        m_hooks.loadGridLayout(m_grid, objectName());
    fillOrderList();
    updateCounts();
}

// Clearing the keyword makes loadList drop the filter column; the order column and descending box
// are kept.
void TfrmMutiPrintCDHP::listAll()
{
    keyEdit->clear();
    loadList();
}

// Runs at most once per dialog, after the first open, since the field names come from the open
// model.
void TfrmMutiPrintCDHP::fillOrderList()
{
    if (m_orderFilled || !m_model->isOpen())
        return;
    m_orderFilled = true;
    // Adding items to an empty combo box makes the first item current and replaces the edit text;
    // for example, a typed "金额" would turn into the first field name, so the text is saved here
    // and put back after.
    const QString current = edtOrderBy->currentText();
    edtOrderBy->addItems(m_model->fieldNames());
    edtOrderBy->setEditText(current);
}

void TfrmMutiPrintCDHP::updateCounts()
{
    // Fetching everything makes the count the full result rather than only the rows fetched lazily
    // so far.
    m_model->fetchAll();
    const int rows = m_model->rowCount();
    edtSelectCount->setText(QString::number(rows));
    // Printing all is offered only when there are rows and no batch is running.
    btPrintAll->setEnabled(rows > 0 && !m_printing);
}

// ---------------------------------------------------------------- printing

void TfrmMutiPrintCDHP::printAll()
{
    // List positions 0 to rowCount-1 are passed in display order; fetchAll makes sure rows not
    // fetched yet are included.
    m_model->fetchAll();
    QList<int> rows;
    for (int r = 0; r < m_model->rowCount(); ++r)
        rows << r;
    printRows(rows);
}

void TfrmMutiPrintCDHP::printSelected()
{
    if (m_grid->selection().isEmpty()) {
        alert(QStringLiteral("没有选中要打印的列表项目！"), kHint);
        return;
    }
    // Rows are printed in the order the grid's selectedRowsInOrder gives them.
    printRows(m_grid->selectedRowsInOrder());
}

void TfrmMutiPrintCDHP::btPrintSelectedClick()
{
    if (m_grid->selection().isEmpty()) {
        alert(QStringLiteral("选中打印不可用，请确认点选了列表项目。"), kHint);
        return;
    }
    printSelected();
}

void TfrmMutiPrintCDHP::stopPrinting()
{
    // Only sets the flag; the progress callback returns false on its next call, and that is how
    // printBatch learns to stop.
    m_stop = true;
}

void TfrmMutiPrintCDHP::printRows(const QList<int> &rows)
{
    // The m_printing check blocks a second batch started from events that the progress callback
    // pumps during printing.
    if (rows.isEmpty() || m_printing)
        return;
    // Pages are laid out by the open draft window, so without it there is nothing to print with.
    TfmCheckForm *form = m_hooks.draftForm ? m_hooks.draftForm() : nullptr;
    if (!form) {
        alert(QStringLiteral("请先打开承兑汇票录入窗口，再批量打印！"), kHint);
        return;
    }
    const QString kindName = form->document().kind().kindName;
    // A batch of kLongBatch or more pages needs confirmation; for example, 12 rows ask first,
    // while 9 rows print at once.
    if (rows.size() >= kLongBatch
        && !alert(QStringLiteral("将连续打印%1张%2，请确认打印机里的票据够用。\r打印中可以点【中止打印】。确定开始打印吗？")
                      .arg(rows.size())
                      .arg(kindName),
                  QStringLiteral("批量打印"), true, PromptIcon::Question))
        return;
    // Every page starts from the bill the draft window shows; the rows are
    // read from the list as it stands.
    const QStringList fields = m_model->fieldNames();
    // One page object is reused for every row, so the reference that pageAt returns is overwritten
    // on the next call, and each page must be used before the next is requested.
    BillDocument page(form->document().kind());
    QHash<QString, QString> codes; // currency name -> code
    DbConnection &db = m_services.db();
    // Currency codes are cached by name, so moneyCodeOf reads the database once per distinct
    // currency; for example, 30 rows in two currencies make two look-ups.
    const auto codeOf = [&codes, &db](const QString &name) {
        auto it = codes.find(name);
        if (it == codes.end())
            it = codes.insert(name, moneyCodeOf(db, name));
        return it.value();
    };
    QStringList said;
    const auto pageAt = [&](int i) -> const BillDocument & {
        const int row = rows.at(i);
        DraftBatch::Row values;
        for (int f = 0; f < fields.size(); ++f)
            values.insert(fields.at(f), m_model->text(row, f));
        // Each page starts as a copy of the window's bill, then gets its own bill id reset and the
        // row's columns laid over it by applyRow.
        page.assign(form->document());
        page.setBillId(-1);
        // Messages from applyRow are tagged with the 1-based position in this batch, not the list
        // row; for example, the third selected row is "第3张" even if it sits at list row 17.
        for (const QString &m : DraftBatch::applyRow(page, values, codeOf))
            said << QStringLiteral("第") + QString::number(i + 1) + QStringLiteral("张：") + m;
        return page;
    };

    // The busy state is set before the first page so that the buttons, closeEvent and printRows
    // can all see it.
    m_printing = true;
    m_stop = false;
    btPrintAll->setEnabled(false);
    btPrintSelected->setEnabled(false);
    ProgressBar1->setRange(0, int(rows.size()));
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    btStopPrint->setVisible(true);
    // Events are pumped only on every 20th page, so a stop click is handled at the next multiple
    // of 20; a click made during page 25 is seen after page 40, and that call already returns
    // false.
    const auto progress = [this](int done) {
        ProgressBar1->setValue(done);
        if (done % 20 == 0)
            QApplication::processEvents();
        return !m_stop;
    };
    // The busy flag is cleared before an exception leaves, so that a later batch is not refused.
    try {
        m_report = form->printBatch(int(rows.size()), pageAt, progress,
                                    form->document().kind().kindName + QStringLiteral(" 批量") + QString::number(rows.size())
                                        + QStringLiteral("张"));
    } catch (...) {
        m_printing = false;
        throw;
    }
    m_printing = false;
    ProgressBar1->setVisible(false);
    btStopPrint->setVisible(false);
    btPrintSelected->setEnabled(true);
    updateCounts();
    // At most the first 10 row messages are shown.
    if (!said.isEmpty())
        alert(said.mid(0, 10).join(u'\n'), kHint, false, PromptIcon::Warning);
    // A stopped run reports the pages already sent; a finished run is reported only for long
    // batches.
    if (m_report.stopped)
        alert(QStringLiteral("批量打印已中止，已经送出") + QString::number(m_report.pages) + QStringLiteral("张。"), kHint);
    else if (m_report.printed && rows.size() >= kLongBatch)
        alert(QStringLiteral("批量打印完成，共送出%1张%2。").arg(m_report.pages).arg(kindName), kHint);
}

// ---------------------------------------------------------------- numbers and rows

void TfrmMutiPrintCDHP::fillNumbers()
{
    // Numbers go to the selected rows by key, or to the current row when nothing is selected; with
    // neither there is nothing to do.
    QList<qint64> ids;
    for (const QVariant &k : m_grid->selection().keys(*m_model))
        ids << sqlValueToInt(k);
    const int current = m_grid->currentRow();
    if (ids.isEmpty() && current >= 0)
        ids << sqlValueToInt(m_model->keyValue(current));
    if (ids.isEmpty())
        return;
    try {
        // For one row the prompt is filled with its present number; for several rows only a start
        // number is asked for, and setNumbers gets every id with that single text.
        if (ids.size() == 1) {
            const int row = m_model->rowOfKey(ids.first());
            const QString answer = giveMeAnValue(QStringLiteral("补录,输入实际打印票据的票据编号:"),
                                                 m_model->text(row, QStringLiteral("票据编号")), QStringLiteral("string"));
            // An empty answer counts as cancel, so nothing is written.
            if (!answer.isEmpty())
                DraftBatch::setNumbers(m_services.db(), ids, answer);
        } else {
            const QString start = giveMeAnValue(QStringLiteral("输入第1个条目的的票据编号[起始号](可含首尾字母哦):"), QString(),
                                                QStringLiteral("string"));
            if (!start.isEmpty())
                DraftBatch::setNumbers(m_services.db(), ids, start);
        }
    } catch (const DbError &) {
        // Numbers that could not be written keep their old value.
    }
    // The list is reloaded whether or not the write succeeded.
    loadList();
}

void TfrmMutiPrintCDHP::addOne()
{
    // A new row takes its template kind from the open draft window, so nothing is added without
    // one.
    TfmCheckForm *form = m_hooks.draftForm ? m_hooks.draftForm() : nullptr;
    if (!form)
        return;
    // The row starts with the window's template kind, the current time as issue date, an amount of
    // 0 and an empty group; a negative result means the append failed.
    const int row = m_model->appendRow(
        {{QStringLiteral("模板种类"), form->controlText(QStringLiteral("cbFirstTypeName"))},
         {QStringLiteral("出票日期"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))},
         {QStringLiteral("金额"), QStringLiteral("0")},
         {QStringLiteral("批打分组"), QString()}});
    if (row < 0)
        return;
    updateCounts();
    // The cursor moves to the new row and the grid gets focus so that the clerk can type into it
    // at once.
    m_grid->setCurrentRow(row);
    m_grid->setFocus(Qt::OtherFocusReason);
}

void TfrmMutiPrintCDHP::importSheet()
{
    {
        // The importer lives in its own block so it is destroyed before the list reloads.
        TfrmImportMatchCDHP importer(this, m_services);
        importer.exec();
    }
    loadList();
}

void TfrmMutiPrintCDHP::fromHistory()
{
    // The history pick is started with an empty group, and the list is reloaded whether or not the
    // hook is set.
    if (m_hooks.pickFromHistory)
        m_hooks.pickFromHistory(QString());
    loadList();
}

void TfrmMutiPrintCDHP::clearAll()
{
    // Two confirmations guard this, because the whole table is cleared, including rows the current
    // filter hides.
    if (!alert(QStringLiteral("提示：确认要删除系统所有条目吗（包括未列出的）？"), kHint, true, PromptIcon::Question))
        return;
    if (!alert(QStringLiteral("再次警告：确认要清空系统所有批打条目吗（无法找回）？"), QStringLiteral("警告"), true,
               PromptIcon::Warning))
        return;
    try {
        BatchTable::clearTable(m_services.db(), DraftBatch::kTable, false);
    } catch (const DbError &) {
        alert(QStringLiteral("清空失败！"), QStringLiteral("确认"), false, PromptIcon::Error);
    }
    // listAll also clears the keyword, so the emptied table is shown without a filter.
    listAll();
}

void TfrmMutiPrintCDHP::deleteSelected()
{
    // The list is reloaded after each delete so the grid matches the table.
    GridSelectedDelete(*m_grid, QStringLiteral("批打条目"));
    loadList();
}

void TfrmMutiPrintCDHP::deleteListed()
{
    GridDeleteCurrentList(*m_grid);
    loadList();
}

// ---------------------------------------------------------------- column rewrite

void TfrmMutiPrintCDHP::toggleRewrite()
{
    // Needs an open list with columns, since the rewrite choices come from the table.
    if (!m_model->isOpen() || m_model->fieldNames().isEmpty()) {
        alert(QStringLiteral("列表为空，没法儿修改，加点批打收件人资料再试吧 :)"), kHint);
        return;
    }
    const bool show = !pnlFill->isVisible();
    // The boxes are filled only while the target box is still empty, each with a blank first item
    // so that no target or part is chosen at the start.
    if (show && cbField->count() == 0) {
        QStringList targets;
        try {
            targets = BatchTable::rewriteTargets(m_services.db(), DraftBatch::kTable);
        } catch (const DbError &) {
        }
        cbField->addItem(QString());
        cbField->addItems(targets);
        for (QComboBox *c : {cbField1, cbField2, cbField3}) {
            c->addItem(QString());
            c->addItems(targets);
        }
    }
    pnlFill->setVisible(show);
}

void TfrmMutiPrintCDHP::applyRewrite()
{
    const QString target = cbField->currentText().trimmed();
    if (target.isEmpty()) {
        alert(QStringLiteral("请选择要批量改写列~"), kHint);
        return;
    }
    // The column name shown in messages is the target with every '@' removed; the target itself
    // goes to rewriteColumn unchanged.
    const QString column = QString(target).remove(u'@');
    const QStringList parts = {cbField1->currentText(), cbField2->currentText(), cbField3->currentText()};
    // When all three parts are empty the column would be set to nothing, so that needs
    // confirmation.
    if (parts.join(QString()).isEmpty()
        && !alert(QStringLiteral("你确信要置空所有的[") + column + QStringLiteral("]列吗？"), QStringLiteral("确认"), true,
                  PromptIcon::Question))
        return;
    // Over the rows the list shows.
    m_model->fetchAll();
    // Only rows in the current list are rewritten, so the filter limits the change; with no rows
    // an empty result is used and the label reports no change.
    QList<qint64> ids;
    for (int r = 0; r < m_model->rowCount(); ++r)
        ids << sqlValueToInt(m_model->keyValue(r));
    const BatchTable::RewriteResult r =
        ids.isEmpty() ? BatchTable::RewriteResult{}
                      : BatchTable::rewriteColumn(m_services.db(), DraftBatch::kTable, {target, parts}, ids);
    // The label shows how many rows changed, or the no-change message when the count is 0.
    lblFillResult->setText(r.changed > 0 ? QString::number(r.changed) + QStringLiteral("条收件人的【") + column
                                               + QStringLiteral("】修改成功！")
                                         : QStringLiteral("没有修改或修改失败~"));
    loadList();
}
