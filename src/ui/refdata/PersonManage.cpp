/*
 * Manages the address book: a tree of groups on the left, and on the right a grid of entries from
 * the person table filled by DbGridModel. The tree nodes, the key edit and the exact-match panel
 * all write into one search state, m_search. search() turns that state through
 * DAOPerson::buildSearch into a query for the model. Adding and changing entries go through one
 * lazily created Tfrm_PersonInfo, whose saved signal runs the search again. In pick mode
 * (fetchOnePerson) a double-click loads the whole entry, keeps it, and closes the window for the
 * caller. PersonWindowHooks supplies optional outside actions, and every hook is checked for being
 * set before it is called.
 */
#include "ui/refdata/PersonManage.h"

#include "templates/ConfigStore.h"
#include "ui/app/FormConfig.h"
#include "ui/history/DbGrid.h"
#include "ui/history/GridDeletes.h"
#include "ui/refdata/PersonInfo.h"
#include "base/Prompt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("单位及客户资料管理");
const QString kTip = QStringLiteral("提示");
const QString kFormName = QStringLiteral("fm_PersonManage");
const QString kRegionRoot = QStringLiteral("[按地区分组]");
const QString kGroupRoot = QStringLiteral("[按其他分组]");
// The kind word of the shared delete messages (none is given for entries).
const QString kKindWord = QStringLiteral("数据记录");

// What a tree node stands for.
enum NodeKind { NodeAll = 1, NodeType, NodeDefault, NodeRegionRoot, NodeGroupRoot, NodeProvince, NodeGroup };

// Wraps a name for the tab caption. Example: "客户" becomes "【客户】".
QString bracketed(const QString &text) { return QStringLiteral("【") + text + QStringLiteral("】"); }

} // namespace

Tfm_PersonManage::Tfm_PersonManage(DbConnection &db, ConfigStore *config, const PersonWindowHooks &hooks,
                                   const QString &typeFilter, const QString &tabText, QWidget *parent)
    : QDialog(parent), m_db(db), m_config(config), m_hooks(hooks), m_dao(db), m_model(new DbGridModel(db, this))
{
    // The object name is also the key under which FormFaceLoad/FormFaceSave and the grid-layout
    // hooks keep this window's settings.
    setObjectName(kFormName);
    setWindowTitle(kCaption);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    // The table is set before buildUi so that buildUi can give the model its default column widths
    // and attach it to the grid.
    m_model->setTable(PersonText::Table, QStringLiteral("ID"));
    buildUi();
    // The tree and every widget must exist before showFiltered runs the first search.
    rebuildTree();
    showFiltered(typeFilter, tabText);
}

Tfm_PersonManage::~Tfm_PersonManage() = default;

void Tfm_PersonManage::buildUi()
{
    resize(1000, 620);
    lbTitle = new QLabel(kCaption, this);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    QFont f = lbTitle->font();
    f.setPointSize(f.pointSize() + 3);
    f.setBold(true);
    lbTitle->setFont(f);

    tvGroups = new QTreeWidget(this);
    tvGroups->setObjectName(QStringLiteral("tvGroups"));
    tvGroups->setHeaderHidden(true);
    tvGroups->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tvGroups, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { treeNodeClicked(item); });
    connect(tvGroups, &QWidget::customContextMenuRequested, this, &Tfm_PersonManage::showTreeMenu);

    tabSel = new QTabBar(this);
    tabSel->setObjectName(QStringLiteral("tabSel"));
    tabSel->setExpanding(false);
    // One tab only: its text names the current filter and is rewritten by setTypeFilter and
    // treeNodeClicked.
    tabSel->addTab(bracketed(PersonText::AllGroups));

    KeyEdit = new QLineEdit(this);
    KeyEdit->setObjectName(QStringLiteral("KeyEdit"));
    KeyEdit->setPlaceholderText(QStringLiteral("默认查找单位、联系人、电话、手机、地址、助记码几项。"));
    KeyEdit->setToolTip(KeyEdit->placeholderText());
    connect(KeyEdit, &QLineEdit::returnPressed, this, [this] { search(); });

    auto button = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *btSearch = button(QStringLiteral("btSearch"), QStringLiteral("查询(&C)"));
    QPushButton *btAll = button(QStringLiteral("btAll"), QStringLiteral("全部(&A)"));
    btAdvanced = button(QStringLiteral("btAdvanced"), QStringLiteral("高级"));
    connect(btSearch, &QPushButton::clicked, this, [this] { search(); });
    connect(btAll, &QPushButton::clicked, this, &Tfm_PersonManage::showAllEntries);
    connect(btAdvanced, &QPushButton::clicked, this, &Tfm_PersonManage::toggleExactPanel);

    pnlExact = new QWidget(this);
    pnlExact->setObjectName(QStringLiteral("pnlExact"));
    cbExactColumn = new QComboBox(pnlExact);
    cbExactColumn->setObjectName(QStringLiteral("cbExactColumn"));
    cbExactMatch = new QComboBox(pnlExact);
    cbExactMatch->setObjectName(QStringLiteral("cbExactMatch"));
    cbExactMatch->addItems({QStringLiteral("包含"), QStringLiteral("等于")});
    auto *exactRow = new QHBoxLayout(pnlExact);
    exactRow->setContentsMargins(0, 0, 0, 0);
    exactRow->addWidget(new QLabel(QStringLiteral("仅查询列:"), pnlExact));
    exactRow->addWidget(cbExactColumn);
    exactRow->addWidget(cbExactMatch);
    exactRow->addStretch();
    pnlExact->hide();

    m_grid = new DbGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setGridModel(m_model);
    m_grid->setPickedColors(Qt::white, QColor(12, 147, 220)); // the house colour 14455564
    // Widths until the clerk saves a layout of their own.
    const struct {
        const char16_t *field;
        int width;
    } widths[] = {{u"ID", 48}, {u"全称", 220}, {u"开户银行", 180}, {u"开户行账号", 170}, {u"地址", 200}};
    for (const auto &w : widths)
        m_model->setDefaultColumnWidth(QString::fromUtf16(w.field), w.width);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, &Tfm_PersonManage::showGridMenu);
    connect(m_grid, &DbGrid::rowDoubleClicked, this, &Tfm_PersonManage::rowDoubleClicked);
    connect(m_grid, &DbGrid::titleClicked, this, &Tfm_PersonManage::sortByField);
    connect(m_grid, &DbGrid::pickedRowsChanged, this, &Tfm_PersonManage::updateStatus);
    connect(m_grid, &DbGrid::rowClicked, this, &Tfm_PersonManage::updateCaptionForRow);

    QPushButton *btFirst = button(QStringLiteral("btFirst"), QStringLiteral("|<"));
    QPushButton *btLast = button(QStringLiteral("btLast"), QStringLiteral(">|"));
    QPushButton *btAdd = button(QStringLiteral("btAdd"), QStringLiteral("添 加"));
    QPushButton *btModify = button(QStringLiteral("btModify"), QStringLiteral("修 改"));
    QPushButton *btDeleteSelected = button(QStringLiteral("btDeleteSelected"), QStringLiteral("删除选中"));
    QPushButton *btDeleteList = button(QStringLiteral("btDeleteList"), QStringLiteral("删除列出"));
    QPushButton *btDeleteAll = button(QStringLiteral("btDeleteAll"), QStringLiteral("删除所有"));
    QPushButton *btSetDefault = button(QStringLiteral("btSetDefault"), QStringLiteral("设为默认出票人"));
    QPushButton *btRefresh = button(QStringLiteral("btRefresh"), QStringLiteral("刷新(&R)"));
    QPushButton *btImport = button(QStringLiteral("btImport"), QStringLiteral("Excel导入"));
    QPushButton *btExport = button(QStringLiteral("btExport"), QStringLiteral("Excel导出"));
    QPushButton *btClose = button(QStringLiteral("btClose"), QStringLiteral("关 闭(&X)"));
    btFirst->setFixedWidth(32);
    btLast->setFixedWidth(32);
    connect(btFirst, &QPushButton::clicked, this, [this] { m_grid->setCurrentRow(0); });
    // With an empty list this asks for row -1, which is left to DbGrid.
    connect(btLast, &QPushButton::clicked, this, [this] { m_grid->setCurrentRow(m_model->rowCount() - 1); });
    connect(btAdd, &QPushButton::clicked, this, &Tfm_PersonManage::addEntry);
    connect(btModify, &QPushButton::clicked, this, &Tfm_PersonManage::modifyEntry);
    connect(btDeleteSelected, &QPushButton::clicked, this, &Tfm_PersonManage::deleteSelected);
    connect(btDeleteList, &QPushButton::clicked, this, &Tfm_PersonManage::deleteListed);
    connect(btDeleteAll, &QPushButton::clicked, this, &Tfm_PersonManage::deleteAllEntries);
    connect(btSetDefault, &QPushButton::clicked, this, &Tfm_PersonManage::setDefaultDrawer);
    connect(btRefresh, &QPushButton::clicked, this, [this] { search(); });
    connect(btImport, &QPushButton::clicked, this, [this] {
        // An import can bring new provinces and groups, so the tree is rebuilt before the list is
        // searched again.
        if (m_hooks.importFromSpreadsheet) {
            m_hooks.importFromSpreadsheet(this);
            rebuildTree();
            search();
        }
    });
    connect(btExport, &QPushButton::clicked, this, [this] {
        if (m_hooks.exportGrid)
            m_hooks.exportGrid(m_grid, QStringLiteral("单位信息导出"));
    });
    connect(btClose, &QPushButton::clicked, this, &QDialog::close);
    // The spreadsheet windows come with the import and export; until then
    // their buttons are disabled, not silent.
    btImport->setEnabled(bool(m_hooks.importFromSpreadsheet));
    btExport->setEnabled(bool(m_hooks.exportGrid));

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(KeyEdit, 1);
    searchRow->addWidget(btSearch);
    searchRow->addWidget(btAll);
    searchRow->addWidget(btAdvanced);

    // Two rows of commands, so that the window fits a 1024 pixel wide screen
    // beside the group tree.
    auto *commandRow = new QHBoxLayout;
    commandRow->addWidget(btFirst);
    commandRow->addWidget(btLast);
    commandRow->addStretch();
    for (QPushButton *b : {btAdd, btModify, btDeleteSelected, btDeleteList, btDeleteAll})
        commandRow->addWidget(b);
    auto *commandRow2 = new QHBoxLayout;
    commandRow2->addStretch();
    for (QPushButton *b : {btSetDefault, btRefresh, btImport, btExport, btClose})
        commandRow2->addWidget(b);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(tabSel);
    rightLayout->addLayout(searchRow);
    rightLayout->addWidget(pnlExact);
    rightLayout->addWidget(m_grid, 1);
    rightLayout->addLayout(commandRow);
    rightLayout->addLayout(commandRow2);

    auto *split = new QSplitter(this);
    split->addWidget(tvGroups);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);
    // Initial widths only. rebuildTree later sets the tree's minimum width to fit its longest
    // name.
    split->setSizes({180, 820});

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    sbSelected = new QLabel(status);
    sbSelected->setObjectName(QStringLiteral("sbSelected"));
    sbTotal = new QLabel(status);
    sbTotal->setObjectName(QStringLiteral("sbTotal"));
    // The selected count takes its natural width and the total takes the rest of the bar.
    status->addWidget(sbSelected);
    status->addWidget(sbTotal, 1);

    auto *main = new QVBoxLayout(this);
    main->addWidget(lbTitle);
    main->addWidget(split, 1);
    main->addWidget(status);
}

// ---------------------------------------------------------------- tree

void Tfm_PersonManage::rebuildTree()
{
    // Clearing deletes every old node, so no pointer into the tree outlives a rebuild.
    tvGroups->clear();
    auto node = [this](QTreeWidgetItem *parent, const QString &text, int kind) {
        auto *item = parent ? new QTreeWidgetItem(parent, {text}) : new QTreeWidgetItem(tvGroups, {text});
        // The node kind sits in the user role. treeNodeClicked dispatches on it and uses the node
        // text as the filter value.
        item->setData(0, Qt::UserRole, kind);
        return item;
    };
    node(nullptr, PersonText::AllGroups, NodeAll);
    node(nullptr, PersonText::Own, NodeType);
    node(nullptr, PersonText::Customer, NodeType);
    node(nullptr, PersonText::DefaultDrawer, NodeDefault);
    QTreeWidgetItem *regions = node(nullptr, kRegionRoot, NodeRegionRoot);
    // One child per province found in the table. Clicking one searches by its name as a key.
    for (const QString &p : m_dao.loadPersonTableProvinceList())
        node(regions, p, NodeProvince);
    QTreeWidgetItem *groups = node(nullptr, kGroupRoot, NodeGroupRoot);
    // Groups come from the entries themselves, so a group exists only while some entry carries it.
    for (const QString &g : m_dao.loadPersonTableGroupList())
        node(groups, g, NodeGroup);
    tvGroups->expandAll();
    // The whole of every group's name shows ("默认出票人", "[按地区分组]", provinces).
    tvGroups->resizeColumnToContents(0);
    // The minimum width covers the widest name, both frame edges, the vertical scroll bar and a
    // small margin, so no name is cut off when the bar shows.
    tvGroups->setMinimumWidth(tvGroups->columnWidth(0) + 2 * tvGroups->frameWidth()
                              + tvGroups->verticalScrollBar()->sizeHint().width() + 4);
}

void Tfm_PersonManage::treeNodeClicked(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QString text = item->text(0);
    // Each kind changes only part of m_search. Example: clicking a group after a company type
    // keeps the type filter and only sets the group.
    switch (item->data(0, Qt::UserRole).toInt()) {
    case NodeAll:
        KeyEdit->clear();
        // "All" resets the key, the type and the group together. Nothing else narrows the list
        // except the exact panel.
        m_search.typeFilter.clear();
        m_search.group.clear();
        break;
    case NodeType:
        // The key would clear the type filter again: the tree node wins.
        KeyEdit->clear();
        m_search.typeFilter = text;
        break;
    case NodeDefault:
        // The default-drawer node filters by the group name given to the default drawer. The key
        // and the type stay as they were.
        m_search.group = PersonText::DefaultDrawer;
        break;
    case NodeProvince:
        // A province filters through the key. search() then drops the type filter, as it does for
        // every key search.
        KeyEdit->setText(text);
        break;
    case NodeGroup:
        m_search.group = text;
        break;
    default:
        // A click on a grouping root does nothing: no tab change and no search.
        return; // the grouping nodes themselves
    }
    tabSel->setTabText(0, bracketed(text));
    search();
}

void Tfm_PersonManage::showTreeMenu(const QPoint &pos)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("全部展开"), tvGroups, &QTreeWidget::expandAll);
    menu.addAction(QStringLiteral("全部关闭"), tvGroups, &QTreeWidget::collapseAll);
    menu.addAction(QStringLiteral("【刷新】"), this, &Tfm_PersonManage::rebuildTree);
    menu.addAction(QStringLiteral("分组如何添加?"), this, [] {
        alert(QStringLiteral("分组无需添加，当有一个单位的分组属性设置为\"分组A\"时，就会自动添加一个\"分组A\"的组。"), kTip);
    });
    menu.exec(tvGroups->viewport()->mapToGlobal(pos));
}

// ---------------------------------------------------------------- search

void Tfm_PersonManage::setTypeFilter(const QString &type, const QString &tabText)
{
    m_search.typeFilter = type;
    QString tab = tabText;
    // Without a caption of its own, the tab shows the bracketed type. An empty type shows the
    // bracketed all-groups name.
    if (tab.isEmpty())
        tab = bracketed(type.isEmpty() ? PersonText::AllGroups : type);
    tabSel->setTabText(0, tab);
}

void Tfm_PersonManage::showFiltered(const QString &type, const QString &tabText)
{
    KeyEdit->clear();
    m_search.group.clear();
    // Hiding the panel makes the next search an ordinary one. The button text goes back to its
    // first caption.
    pnlExact->hide();
    btAdvanced->setText(QStringLiteral("高级"));
    setTypeFilter(type, tabText);
    search();
}

bool Tfm_PersonManage::search()
{
    // The column names are fetched on every search and passed to buildSearch with the search
    // state.
    const QStringList columns = m_db.columnNames(PersonText::Table);
    m_search.key = KeyEdit->text().trimmed();
    // The exact panel being visible is what makes a search exact, whatever was chosen in it
    // before.
    m_search.exact = !pnlExact->isHidden();
    if (m_search.exact) {
        m_search.exactColumn = cbExactColumn->currentText();
        m_search.exactEquals = cbExactMatch->currentText() == QStringLiteral("等于");
        // An exact search needs both a column and a key. Neither being set shows a prompt and
        // skips the query, and returns false.
        if (m_search.exactColumn.isEmpty()) {
            alert(QStringLiteral("请选择查询的数据列！"), kTip);
            return false;
        }
        if (m_search.key.isEmpty()) {
            alert(QStringLiteral("请选择查询的关键词！"), kTip);
            return false;
        }
    } else if (!m_search.key.isEmpty()) {
        // A key search looks through every company type.
        m_search.typeFilter.clear();
    }
    // listAll is set only when nothing narrows the list: no exact search, no key, no type filter,
    // and no group other than all groups.
    m_search.listAll = !m_search.exact && m_search.key.isEmpty() && m_search.typeFilter.isEmpty()
                       && (m_search.group.isEmpty() || m_search.group == PersonText::AllGroups);
    const PersonQuery q = DAOPerson::buildSearch(m_search, columns);
    // Any error from buildSearch shows the same "choose a column" prompt as the empty-column case
    // above.
    if (!q.error.isEmpty()) {
        alert(QStringLiteral("请选择查询的数据列！"), kTip);
        return false;
    }
    const bool ok = m_model->select(q.where, q.params, q.orderBy);
    // A failed select is reported, but the status and caption are still refreshed before false is
    // returned.
    if (!ok)
        alert(QStringLiteral("查询失败,Error=") + m_model->lastError(), QStringLiteral("错误"), false, PromptIcon::Error);
    // Filled after the first select, once the model knows its fields. It is filled only while the
    // combo is empty.
    if (cbExactColumn->count() == 0)
        fillExactColumns();
    updateStatus();
    // An entry named in the caption that is no longer listed (deleted) is
    // no longer selected either.
    if (!m_captionName.isEmpty()) {
        bool listed = false;
        for (int row = 0; row < m_model->rowCount() && !listed; ++row)
            listed = m_model->text(row, QStringLiteral("全称")) == m_captionName;
        if (!listed) {
            m_captionName.clear();
            // The caption goes back to m_caption, which is empty unless prepareForPick set a
            // title.
            setWindowTitle(m_caption);
        }
    }
    return ok;
}

void Tfm_PersonManage::showAllEntries() { showFiltered(QString()); }

void Tfm_PersonManage::sortByField(const QString &field)
{
    // The comparison ignores case, so clicking the same field under a different spelling keeps the
    // stored spelling.
    if (m_search.sortColumn.compare(field, Qt::CaseInsensitive) != 0)
        m_search.sortColumn = field;
    // Every click flips the direction, even on a new field. Example: an empty direction becomes
    // "ASC", then "DESC", and clicking another field next sorts it "ASC".
    m_search.sortDirection = m_search.sortDirection == QStringLiteral("ASC") ? QStringLiteral("DESC")
                                                                             : QStringLiteral("ASC");
    search();
}

void Tfm_PersonManage::fillExactColumns()
{
    cbExactColumn->clear();
    const QStringList fields = m_model->fieldNames();
    // Starts at 1, so the model's first field is never offered. The "排序" field is skipped as well.
    for (int i = 1; i < fields.size(); ++i)
        if (fields.at(i) != QStringLiteral("排序"))
            cbExactColumn->addItem(m_model->headerData(i, Qt::Horizontal).toString());
    // No column is chosen at first, so an exact search prompts until the clerk picks one.
    cbExactColumn->setCurrentIndex(-1);
}

void Tfm_PersonManage::toggleExactPanel()
{
    const bool show = pnlExact->isHidden();
    pnlExact->setVisible(show);
    // The button reads ">>" while the panel is open and "<<" while it is closed. showFiltered puts
    // back "高级".
    btAdvanced->setText(show ? QStringLiteral(">>") : QStringLiteral("<<"));
    if (show && cbExactColumn->count() == 0)
        fillExactColumns();
}

void Tfm_PersonManage::updateStatus()
{
    const int rows = m_model->rowCount();
    sbSelected->setText(QStringLiteral("选中[%1/%2]条").arg(m_grid->selection().count()).arg(rows));
    // The total comes from the DAO for the whole table, independent of the filter. The other two
    // figures count only the listed rows.
    sbTotal->setText(QStringLiteral("系统共有[%1]条.").arg(m_dao.totalCount()));
    lbTitle->setText(kCaption + QStringLiteral("(%1)").arg(rows));
}

void Tfm_PersonManage::updateCaptionForRow(int row)
{
    const QString head = m_pickMode ? QStringLiteral("选择单位-当前选中:") : QStringLiteral("单位、客户管理-当前选中:");
    // The remembered name lets search() drop it from the caption once that entry is no longer
    // listed.
    m_captionName = m_model->text(row, QStringLiteral("全称"));
    setWindowTitle(head + m_captionName);
}

qint64 Tfm_PersonManage::currentId() const
{
    // With no current row, row 0 is used, so callers must first make sure the list is not empty,
    // as modifyEntry and setDefaultDrawer do.
    const int row = m_grid->currentRow() >= 0 ? m_grid->currentRow() : 0;
    return sqlValueToInt(m_model->value(row, QStringLiteral("ID")));
}

// ---------------------------------------------------------------- picking

void Tfm_PersonManage::prepareForPick(const QString &companyType, const QString &title)
{
    if (!title.isEmpty()) {
        // m_caption is what search() puts back when the named entry disappears.
        m_caption = title;
        setWindowTitle(title);
        lbTitle->setText(title);
    }
    m_pickMode = true;
    // Drops any earlier pick, so takePicked returns only a row picked after this call.
    m_picked.reset();
    const bool known = companyType == PersonText::Customer || companyType == PersonText::Own;
    // Only the own and customer types filter. Any other text lists every type.
    showFiltered(known ? companyType : QString());
    // Set again because showFiltered → search → updateStatus overwrites the title label with the
    // caption and row count.
    if (!title.isEmpty())
        lbTitle->setText(title);
}

// Hands over ownership. The result is null when nothing was picked, and a second call also returns
// null.
std::unique_ptr<TPerson> Tfm_PersonManage::takePicked() { return std::move(m_picked); }

void Tfm_PersonManage::rowDoubleClicked(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    if (!m_pickMode) {
        m_grid->setCurrentRow(row);
        // Outside pick mode a double-click edits the row.
        modifyEntry();
        return;
    }
    auto p = std::make_unique<TPerson>();
    p->id = sqlValueToInt(m_model->value(row, QStringLiteral("ID")));
    // The window closes only when the whole entry loads, so the caller never gets a partly read
    // record.
    if (m_dao.loadById(*p) == 1) {
        m_picked = std::move(p);
        accept();
    }
}

// ---------------------------------------------------------------- commands

Tfrm_PersonInfo *Tfm_PersonManage::personEditor()
{
    // One editor per window, parented to it and kept for later use, so its saved connection is
    // made only once.
    if (!m_editor) {
        m_editor = new Tfrm_PersonInfo(m_db, m_config, this);
        m_editor->setOverseasHintVisible(m_hooks.overseasKindVisible);
        connect(m_editor, &Tfrm_PersonInfo::saved, this, [this] { search(); });
    }
    return m_editor;
}

void Tfm_PersonManage::addEntry()
{
    Tfrm_PersonInfo *editor = personEditor();
    editor->clearFields();
    // Only the own type is preset. The editor's cleared default already is the customer type.
    if (m_search.typeFilter == PersonText::Own)
        editor->presetCompanyType(PersonText::Own);
    // The editor starts in the tree's current group, except for the default-drawer and all-groups
    // filters.
    if (!m_search.group.isEmpty() && m_search.group != PersonText::DefaultDrawer
        && m_search.group != PersonText::AllGroups)
        editor->presetGroup(m_search.group);
    editor->exec();
    // A save may add a province or group, so the tree is rebuilt after the editor closes. The list
    // was searched again by the saved signal.
    rebuildTree();
}

void Tfm_PersonManage::modifyEntry()
{
    if (m_model->rowCount() == 0) {
        alert(QStringLiteral("没有单位可修改，请先选中一个要修改的单位！"), kTip);
        return;
    }
    Tfrm_PersonInfo *editor = personEditor();
    // Cleared first: if loading the current id finds nothing, the editor opens empty rather than
    // showing the previous entry.
    editor->clearFields();
    editor->loadPerson(currentId());
    editor->exec();
    rebuildTree();
}

void Tfm_PersonManage::deleteSelected()
{
    // Only picked rows with keys in the model count. The current row alone is not enough.
    if (m_grid->selection().keys(*m_model).isEmpty()) {
        alert(QStringLiteral("请先选中要删除的单位！"), kTip);
        return;
    }
    GridSelectedDelete(*m_grid, kKindWord);
    search();
}

void Tfm_PersonManage::deleteListed()
{
    GridDeleteCurrentList(*m_grid);
    search();
}

void Tfm_PersonManage::deleteAllEntries()
{
    // The message names the current type filter. Cancelling the warning deletes nothing.
    if (!alert(QStringLiteral("警告:此操作将删除所有") + m_search.typeFilter
                   + QStringLiteral("的资料,且不可恢复,建议此操作在导出备份后进行!确定立即清空吗？"),
               QStringLiteral("警告"), true, PromptIcon::Warning))
        return;
    try {
        // Deletes by the current type filter.
        m_dao.deleteAll(m_search.typeFilter);
    } catch (const DbError &) {
        // After a failure the tree and list are still refreshed, to show what remains.
        alert(QStringLiteral("清空失败！"), QStringLiteral("错误"), false, PromptIcon::Error);
    }
    rebuildTree();
    search();
}

void Tfm_PersonManage::setDefaultDrawer()
{
    if (m_model->rowCount() == 0) {
        alert(QStringLiteral("没有单位资料可设置，请先选中一个要设置的单位资料！"), kTip);
        return;
    }
    try {
        // False means the DAO set nothing for that id. The list is refreshed in case the entry has
        // gone.
        if (!m_dao.setDefaultDrawer(currentId())) {
            alert(QStringLiteral("没有单位资料可设置，请先选中一个要设置的单位资料！"), kTip);
            search();
            return;
        }
    } catch (const DbError &e) {
        alert(QStringLiteral("默认出票人设置失败,Error=") + e.message(), QStringLiteral("错误"), false, PromptIcon::Error);
        return;
    }
    alert(QStringLiteral("默认出票人设置成功！"), kTip);
    if (m_hooks.reloadDefaultDrawer)
        m_hooks.reloadDefaultDrawer();
    search();
    // Open bill forms were filled with the old drawer, so they are closed after the clerk is told,
    // and this window closes as well.
    if (m_hooks.billFormOpen && m_hooks.billFormOpen()) {
        alert(QStringLiteral("默认出票人已经修改，请重新填开票据！"), kTip);
        if (m_hooks.closeBillForms)
            m_hooks.closeBillForms();
        close();
    }
}

void Tfm_PersonManage::showGridMenu(const QPoint &pos)
{
    const bool hasRows = m_model->rowCount() > 0;
    QMenu menu(this);
    // A heading entry with no action.
    menu.addAction(QStringLiteral("选择该单位"))->setEnabled(false);
    menu.addSeparator();
    menu.addAction(QStringLiteral("添加新单位"), this, &Tfm_PersonManage::addEntry)->setEnabled(hasRows);
    menu.addAction(QStringLiteral("修改单位信息"), this, &Tfm_PersonManage::modifyEntry)->setEnabled(hasRows);
    menu.addAction(QStringLiteral("删除该单位"), this, [this] {
            // The row under the mouse counts when none was picked.
            if (m_grid->selection().isEmpty() && m_grid->currentRow() >= 0)
                m_grid->clickRow(m_grid->currentRow());
            deleteSelected();
        })->setEnabled(hasRows);
    menu.addAction(QStringLiteral("设为默认出票人"), this, &Tfm_PersonManage::setDefaultDrawer)->setEnabled(hasRows);
    menu.addSeparator();
    menu.addAction(QStringLiteral("【记住列宽】当前数据"), this, [this] {
        if (m_hooks.saveGridLayout)
            m_hooks.saveGridLayout(m_grid, objectName());
    });
    menu.addAction(QStringLiteral("【显示/隐藏】数据列"), this, [this] {
        if (m_hooks.configureColumns)
            m_hooks.configureColumns(m_grid, objectName());
    });
    menu.addAction(QStringLiteral("【刷新】"), this, [this] { search(); });
    menu.exec(m_grid->viewport()->mapToGlobal(pos));
}

// ---------------------------------------------------------------- lifecycle

void Tfm_PersonManage::showEvent(QShowEvent *event)
{
    if (m_config)
        FormFaceLoad(*m_config, this);
    // The saved column layout is applied each time the window is shown, after the window size is
    // restored.
    if (m_hooks.loadGridLayout)
        m_hooks.loadGridLayout(m_grid, objectName());
    QDialog::showEvent(event);
}

void Tfm_PersonManage::done(int result)
{
    // As in Tfrm_PersonInfo::done, the size is saved only while the window is still shown.
    if (m_config && isVisible())
        FormFaceSave(*m_config, this);
    QDialog::done(result);
}

std::unique_ptr<TPerson> fetchOnePerson(DbConnection &db, ConfigStore *config, const PersonWindowHooks &hooks,
                                        const QString &companyType, const QString &title, QWidget *parent)
{
    // A fresh window for every pick, so that no earlier pick or filter lingers.
    Tfm_PersonManage window(db, config, hooks, QString(), QString(), parent);
    window.prepareForPick(companyType, title);
    // Modal: returns when the clerk double-clicks an entry that loads, or closes the window.
    window.exec();
    // The window is destroyed on return, so the entry is moved out first. It is null when nothing
    // was picked.
    return window.takePicked();
}
