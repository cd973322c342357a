/*
 * Manages dictionary values per template. A combo picks the template, a list picks one of its
 * dictionary names, and a table shows that name's values with hidden ID and name columns, an
 * editable value column and a read-only template column. Choosing a template runs reloadNames,
 * which selects the first name and then calls reloadValues. Each committed edit of a value cell is
 * written at once by postRow, which inserts when the row's ID cell is empty and updates otherwise.
 * The save button posts rows that were never committed and reloads. Window geometry is loaded on
 * show and saved in done through the form config.
 */
#include "ui/refdata/DMConfig.h"

#include "app/AppServices.h"
#include "ui/app/FormConfig.h"
#include "ui/app/NamedWidgets.h"
#include "base/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Suggested names for the editable combo; any other name may be typed.
const QStringList &offeredNames()
{
    static const QStringList names{
        QStringLiteral("承兑是否提醒到期"), QStringLiteral("承兑到期提醒天数"), QStringLiteral("开票人"),
        QStringLiteral("收款人"),           QStringLiteral("始发站"),           QStringLiteral("发件人签名"),
        QStringLiteral("国家"),             QStringLiteral("备注"),             QStringLiteral("物品内容"),
        QStringLiteral("自定义1"),          QStringLiteral("自定义2")};
    return names;
}

// Height of the window's screen, else of the primary screen, else 768 when neither exists.
int screenHeight(const QWidget *w)
{
    const QScreen *s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 768;
}


} // namespace

Tfm_DMConfig::Tfm_DMConfig(QWidget *parent, AppServices &services, int templateId)
    : QDialog(parent), m_services(services), m_dict(services.db()), m_templateId(templateId)
{
    setObjectName(QStringLiteral("fm_DMConfig"));
    setWindowTitle(QStringLiteral("Veltra软件-字典管理"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(820, 560);

    auto *lbCheckType = new QLabel(QStringLiteral("1、选择适用单据类型："), this);
    lbCheckType->setObjectName(QStringLiteral("lbCheckType"));
    cbCheckType = new QComboBox(this);
    cbCheckType->setObjectName(QStringLiteral("cbCheckType"));
    cbCheckType->setMinimumWidth(320);
    auto *lbNote = new QLabel(QStringLiteral("(若用于所有单据，请选择[适用所有单据])"), this);
    lbNote->setObjectName(QStringLiteral("lbNote"));

    auto *lbDMName = new QLabel(QStringLiteral("2、选择字典名称："), this);
    lbDMName->setObjectName(QStringLiteral("lbDMName"));
    lstDMName = new QListWidget(this);
    lstDMName->setObjectName(QStringLiteral("lstDMName"));
    cbNewDMName = new QComboBox(this);
    cbNewDMName->setObjectName(QStringLiteral("cbNewDMName"));
    cbNewDMName->setEditable(true);
    cbNewDMName->addItems(offeredNames());
    // Nothing is preselected, so pressing add with the combo untouched passes an empty name, which
    // addName reports as Empty.
    cbNewDMName->setCurrentIndex(-1);
    btAddDMName = namedButton(this, "btAddDMName", QStringLiteral("2.1增加"));

    lbDMValue = new QLabel(this);
    lbDMValue->setObjectName(QStringLiteral("lbDMValue"));
    ckShowPublic = new QCheckBox(QStringLiteral("显示公共字典内容"), this);
    ckShowPublic->setObjectName(QStringLiteral("ckShowPublic"));
    ckShowPublic->setChecked(true);

    gridDM = new QTableWidget(0, 4, this);
    gridDM->setObjectName(QStringLiteral("gridDM"));
    gridDM->setHorizontalHeaderLabels(
        {QStringLiteral("ID"), QStringLiteral("DMName"), QStringLiteral("字典内容"), QStringLiteral("单据号")});
    // The hidden ID and name cells carry the data that postRow and btDeleteClick need; an empty ID
    // marks a row not yet stored.
    gridDM->setColumnHidden(ColId, true);
    gridDM->setColumnHidden(ColName, true);
    gridDM->setColumnWidth(ColValue, 290);
    gridDM->setColumnWidth(ColTemplate, 50);
    gridDM->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridDM->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing start an edit; committing an edit raises itemChanged, which stores
    // the value.
    gridDM->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    gridDM->verticalHeader()->setDefaultSectionSize(22);

    btAdd = namedButton(this, "btAdd", QStringLiteral("+添加"));
    btEdit = namedButton(this, "btEdit", QStringLiteral("E 修改"));
    btDelete = namedButton(this, "btDelete", QStringLiteral("- 删除"));
    btSave = namedButton(this, "btSave", QStringLiteral("保存并刷新"));
    btClose = namedButton(this, "btClose", QStringLiteral("4、关  闭 (&X)"));

    auto *top = new QHBoxLayout;
    top->addWidget(lbCheckType);
    top->addWidget(cbCheckType, 1);
    top->addWidget(lbNote);

    auto *left = new QVBoxLayout;
    left->addWidget(lbDMName);
    left->addWidget(lstDMName, 1);
    auto *addName = new QHBoxLayout;
    addName->addWidget(cbNewDMName, 1);
    addName->addWidget(btAddDMName);
    left->addLayout(addName);

    auto *right = new QVBoxLayout;
    auto *valueHead = new QHBoxLayout;
    valueHead->addWidget(lbDMValue, 1);
    valueHead->addWidget(ckShowPublic);
    right->addLayout(valueHead);
    right->addWidget(gridDM, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btAdd, btEdit, btDelete, btSave})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btClose);
    right->addLayout(buttons);

    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right, 2);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addLayout(body, 1);

    // A first value for the number of visible items; showEvent replaces it with 23, 30 or 35 by
    // screen height, e.g. 23 on a screen 768 pixels high.
    cbCheckType->setMaxVisibleItems(screenHeight(this) <= 1000 ? 20 : 25);
    cbCheckType->addItems(m_dict.templateEntries());
    // A template missing from the list (hidden, or gone) leaves the list
    // without a choice but the window still works on its id.
    const QString entry = m_dict.entryOfTemplateId(m_templateId);
    // findText also returns -1 for text it does not find, so in both cases the combo shows no
    // choice.
    cbCheckType->setCurrentIndex(entry.isEmpty() ? -1 : cbCheckType->findText(entry));

    // activated fires only on a user's choice, so setting the index above does not run
    // cbCheckTypeChange. The first load is the reloadNames call at the end of the constructor,
    // using the templateId passed in.
    connect(cbCheckType, &QComboBox::activated, this, [this] { cbCheckTypeChange(); });
    // reloadNames clears, fills and selects the list, and each step raises currentRowChanged;
    // m_loading skips those, and reloadNames loads the values once at its end.
    connect(lstDMName, &QListWidget::currentRowChanged, this, [this] {
        if (!m_loading)
            reloadValues();
    });
    connect(ckShowPublic, &QCheckBox::toggled, this, [this] { reloadValues(); });
    connect(btAddDMName, &QPushButton::clicked, this, [this] { btAddDMNameClick(); });
    connect(btAdd, &QPushButton::clicked, this, [this] { btAddClick(); });
    connect(btEdit, &QPushButton::clicked, this, [this] { btEditClick(); });
    connect(btSave, &QPushButton::clicked, this, [this] { btSaveClick(); });
    connect(btDelete, &QPushButton::clicked, this, [this] { btDeleteClick(); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::close);
    connect(gridDM, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) { gridItemChanged(item); });
    // A single click opens the editor on the value cell of the clicked row, whatever column was
    // clicked.
    connect(gridDM, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (gridDM->rowCount() > 0)
            gridDM->editItem(gridDM->item(row, ColValue));
    });

    reloadNames();
}

void Tfm_DMConfig::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The move below comes after FormFaceLoad, so its position wins.
    FormFaceLoad(m_services.config(), this);
    if (const QScreen *s = screen()) {
        const QRect g = s->availableGeometry();
        // Centres the window horizontally in the available area, 100 pixels below its top: for an
        // area 1920 wide starting at 0 and a frame 820 wide, x is (1920 - 820) / 2 = 550.
        move(g.left() + (g.width() - frameGeometry().width()) / 2, g.top() + 100);
    }
    const int h = screenHeight(this);
    cbCheckType->setMaxVisibleItems(h < 800 ? 23 : (h < 900 ? 30 : 35));
    // The name given by setPreselectedName is matched ignoring case; selecting it raises
    // currentRowChanged, which loads its values. An unknown name leaves the first row that
    // reloadNames chose.
    if (!m_preselectedName.isEmpty()) {
        const QList<QListWidgetItem *> found = lstDMName->findItems(m_preselectedName, Qt::MatchFixedString);
        if (!found.isEmpty())
            lstDMName->setCurrentItem(found.first());
    }
}

void Tfm_DMConfig::done(int result)
{
    // Every way out (close button, Esc, the window's own close) ends here.
    FormFaceSave(m_services.config(), this);
    QDialog::done(result);
}

QString Tfm_DMConfig::selectedName() const
{
    const QListWidgetItem *item = lstDMName->currentItem();
    return item ? item->text() : QString();
}

void Tfm_DMConfig::cbCheckTypeChange()
{
    const QString entry = cbCheckType->currentText();
    // Maps the combo text back to a template id, which the title shows: for id 12 the title ends
    // with (单据号=12).
    m_templateId = m_dict.templateIdOfEntry(entry);
    setWindowTitle(QStringLiteral("字典设置-") + entry + QStringLiteral("(单据号=")
                   + QString::number(m_templateId) + u')');
    reloadNames();
}

void Tfm_DMConfig::reloadNames()
{
    m_loading = true;
    lstDMName->clear();
    try {
        // A database error leaves the list empty, and reloadValues then runs with an empty name.
        lstDMName->addItems(m_dict.loadNames(m_templateId));
    } catch (const DbError &) {
    }
    if (lstDMName->count() > 0)
        lstDMName->setCurrentRow(0);
    m_loading = false;
    reloadValues();
}

void Tfm_DMConfig::setValueLabel()
{
    lbDMValue->setText(QStringLiteral("3、[") + selectedName()
                       + QStringLiteral("]已有字典内容：(\"单据号=0\"表示公用内容)"));
}

void Tfm_DMConfig::reloadValues()
{
    setValueLabel();
    // Blocks itemChanged while the grid is rebuilt; without it every loaded cell would reach
    // postRow and be written back.
    const QSignalBlocker block(gridDM);
    gridDM->setRowCount(0);
    const QString name = selectedName();
    QList<DictManage::ValueRow> rows;
    try {
        // ckShowPublic decides whether the shared rows, shown with template 0 as the label says,
        // are listed too.
        rows = m_dict.loadValues(name, m_templateId, ckShowPublic->isChecked());
    } catch (const DbError &) {
        // On error the grid stays empty and the message shows the query text held by m_dict.
        alert(QStringLiteral("错误,sql=") + m_dict.sqlText(), QStringLiteral("错误"), false, PromptIcon::Error);
        return;
    }
    gridDM->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const DictManage::ValueRow &v = rows.at(r);
        auto *id = new QTableWidgetItem(QString::number(v.id));
        // Only the value cell is editable; the ID, name and template cells are read-only, and the
        // template cell is marked yellow.
        id->setFlags(id->flags() & ~Qt::ItemIsEditable);
        auto *dmName = new QTableWidgetItem(v.dmName);
        dmName->setFlags(dmName->flags() & ~Qt::ItemIsEditable);
        auto *tmpl = new QTableWidgetItem(QString::number(v.templateId));
        tmpl->setFlags(tmpl->flags() & ~Qt::ItemIsEditable);
        tmpl->setBackground(QColor(Qt::yellow));
        gridDM->setItem(r, ColId, id);
        gridDM->setItem(r, ColName, dmName);
        gridDM->setItem(r, ColValue, new QTableWidgetItem(v.value));
        gridDM->setItem(r, ColTemplate, tmpl);
    }
    if (gridDM->rowCount() > 0)
        gridDM->setCurrentCell(0, ColValue);
}

void Tfm_DMConfig::btAddDMNameClick()
{
    const QString name = cbNewDMName->currentText().trimmed();
    try {
        // addName decides the outcome; a database error returns with no message and no reload.
        switch (m_dict.addName(m_templateId, name)) {
        case DictManage::AddNameResult::Empty:
            alert(QStringLiteral("请输入字典名称"), QStringLiteral("提示"));
            return;
        case DictManage::AddNameResult::Exists:
            alert(QStringLiteral("字典项目【") + name + QStringLiteral("】已经存在"), QStringLiteral("提示"));
            return;
        case DictManage::AddNameResult::Added:
            break;
        }
    } catch (const DbError &) {
        return;
    }
    reloadNames();
}

void Tfm_DMConfig::btAddClick()
{
    const QString name = selectedName();
    // A value without a dictionary name could never be listed again.
    if (name.isEmpty())
        return;
    // Signals stay blocked while the row is built, so the placeholder does not reach postRow
    // before the user edits it.
    const QSignalBlocker block(gridDM);
    const int row = gridDM->rowCount();
    gridDM->insertRow(row);
    // The empty ID marks the row as new, so postRow inserts it instead of updating.
    auto *id = new QTableWidgetItem(QString());
    id->setFlags(id->flags() & ~Qt::ItemIsEditable);
    auto *dmName = new QTableWidgetItem(name);
    dmName->setFlags(dmName->flags() & ~Qt::ItemIsEditable);
    // The row belongs to the template chosen now; postRow reads the template back from this cell.
    auto *tmpl = new QTableWidgetItem(QString::number(m_templateId));
    tmpl->setFlags(tmpl->flags() & ~Qt::ItemIsEditable);
    tmpl->setBackground(QColor(Qt::yellow));
    gridDM->setItem(row, ColId, id);
    gridDM->setItem(row, ColName, dmName);
    // A one-space placeholder. If the user commits it unchanged, no itemChanged arrives and the
    // row stays unstored until btSaveClick posts it.
    gridDM->setItem(row, ColValue, new QTableWidgetItem(QStringLiteral(" ")));
    gridDM->setItem(row, ColTemplate, tmpl);
    gridDM->setCurrentCell(row, ColValue);
    gridDM->editItem(gridDM->item(row, ColValue));
}

void Tfm_DMConfig::btEditClick()
{
    const int row = gridDM->currentRow();
    // Needs a current row with a value cell; the edit itself is stored through itemChanged.
    if (row < 0 || !gridDM->item(row, ColValue)) {
        alert(QStringLiteral("请先选中要修改的字典内容！"), QStringLiteral("提示"));
        return;
    }
    gridDM->setCurrentCell(row, ColValue);
    gridDM->editItem(gridDM->item(row, ColValue));
}

void Tfm_DMConfig::gridItemChanged(QTableWidgetItem *item)
{
    // Only value cells are stored; changes to other columns, such as the ID that postRow writes,
    // are ignored.
    if (item && item->column() == ColValue)
        postRow(item->row());
}

void Tfm_DMConfig::postRow(int row)
{
    QTableWidgetItem *idItem = gridDM->item(row, ColId);
    QTableWidgetItem *valueItem = gridDM->item(row, ColValue);
    if (!idItem || !valueItem)
        return;
    // A database error is ignored; a new row keeps its empty ID, so btSaveClick tries it again.
    try {
        if (idItem->text().isEmpty()) {
            // appendValue stores template, name and value and returns the new id. The id goes into
            // the ID cell, so later edits of this row update it instead of inserting again.
            const qint64 id = m_dict.appendValue(gridDM->item(row, ColTemplate)->text().toInt(),
                                                 gridDM->item(row, ColName)->text(), valueItem->text());
            // Blocked so that writing the ID raises no itemChanged.
            const QSignalBlocker block(gridDM);
            idItem->setText(QString::number(id));
        } else {
            m_dict.updateValue(idItem->text().toLongLong(), valueItem->text());
        }
    } catch (const DbError &) {
    }
}

void Tfm_DMConfig::btSaveClick()
{
    // Commit an open cell editor first, then any appended row not yet stored.
    if (QWidget *editor = gridDM->focusWidget(); editor && editor != gridDM)
        gridDM->setFocus();
    // Clearing the current item also ends any edit before the loop reads the cells.
    gridDM->setCurrentItem(nullptr);
    // Rows whose edit already reached postRow hold an ID and are skipped, so no row is appended
    // twice.
    for (int r = 0; r < gridDM->rowCount(); ++r) {
        if (QTableWidgetItem *id = gridDM->item(r, ColId); id && id->text().isEmpty())
            postRow(r);
    }
    // Reloads from the store, which also drops rows whose insert failed.
    reloadValues();
}

void Tfm_DMConfig::btDeleteClick()
{
    // The confirmation comes before the empty check, so on an empty grid the user is asked first
    // and then told there is nothing to delete.
    if (!alert(QStringLiteral("确认删除字典项目吗？"), QStringLiteral("提示"), true, PromptIcon::Question))
        return;
    if (gridDM->rowCount() == 0) {
        alert(QStringLiteral("对不起，没有内容可删除！"), QStringLiteral("提示"));
        return;
    }
    // Without a current row, the first row is deleted.
    const int row = gridDM->currentRow() >= 0 ? gridDM->currentRow() : 0;
    const QString id = gridDM->item(row, ColId) ? gridDM->item(row, ColId)->text() : QString();
    try {
        // A row never stored has an empty ID and is only removed from the grid. On a database
        // error the row is still removed from view and comes back at the next reload.
        if (!id.isEmpty())
            m_dict.deleteValue(id.toLongLong());
    } catch (const DbError &) {
    }
    {
        const QSignalBlocker block(gridDM);
        gridDM->removeRow(row);
    }
    // An emptied grid reloads the name list as well, then the values of its first name.
    if (gridDM->rowCount() == 0)
        reloadNames();
    else
        reloadValues();
}

void gotoDictManage(AppServices &services, QWidget *parent, const QString &templateIdText,
                    const QString &dictName)
{
    // The template id comes from text through dictTemplateIdFromText. The preselected name is
    // applied when the window shows, and exec keeps the caller waiting until the window closes.
    auto *w = new Tfm_DMConfig(parent, services, dictTemplateIdFromText(templateIdText));
    w->setPreselectedName(dictName);
    w->exec();
}
