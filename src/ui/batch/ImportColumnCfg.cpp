/*
 * Edits the contact import's column-matching rules, held in the MatchColumn table and filtered to
 * the single scene in the combo box. Choosing a grid row copies its order, item name and source
 * names into the edit boxes, and the post button writes them back to that row. Adding, deleting
 * and renaming items stay hidden or locked until the unlock code is typed into the order box.
 * Reset restores the rules through ContactImport and reloads the grid.
 */
#include "ui/batch/ImportColumnCfg.h"

#include "app/AppServices.h"
#include "ui/app/FormConfig.h"
#include "batch/ContactImport.h"
#include "db/Database.h"
#include "history/DbGridModel.h"
#include "ui/history/DbGrid.h"
#include "base/Prompt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kPrompt = QStringLiteral("提示");
const QString kCodeKey = QStringLiteral("ImportRuleCode");
// Used as the unlock code when the config key is missing or blank.
const QString kDefaultCode = QStringLiteral("2718281");

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // With autoDefault off, pressing Enter in an edit box does not click this button.
    b->setAutoDefault(false);
    return b;
}

QLineEdit *makeEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

} // namespace

QString TfrmImportColumnCfg::unlockCode(AppServices &services)
{
    // The code is read on every call, so a changed config applies without reopening the dialog.
    const QString code = services.config().getINIConfigByname(kCodeKey).trimmed();
    return code.isEmpty() ? kDefaultCode : code;
}

TfrmImportColumnCfg::TfrmImportColumnCfg(QWidget *parent, AppServices &services)
    : QDialog(parent), m_services(services)
{
    setObjectName(QStringLiteral("frmImportColumnCfg"));
    setWindowTitle(QStringLiteral("导入列匹配-设置"));
    auto *root = new QVBoxLayout(this);

    auto *sceneRow = new QHBoxLayout;
    sceneRow->addWidget(new QLabel(QStringLiteral("配置场景："), this));
    cbMatchType = new QComboBox(this);
    cbMatchType->setObjectName(QStringLiteral("cbMatchType"));
    cbMatchType->addItem(ContactImport::kMatchType);
    // Only one scene is added, so currentText is always ContactImport::kMatchType. reload filters
    // by it, and btAddClick gives it to new rows.
    cbMatchType->setEnabled(false); // one scene only
    sceneRow->addWidget(cbMatchType);
    sceneRow->addStretch();
    root->addLayout(sceneRow);

    m_model = new DbGridModel(services.db(), this);
    m_model->setTable(QStringLiteral("MatchColumn"), QStringLiteral("Id"));
    m_model->setCaption(QStringLiteral("Id"), QStringLiteral("ID"));
    m_model->setCaption(QStringLiteral("ItemName"), QStringLiteral("项目名"));
    m_model->setCaption(QStringLiteral("SourceName"), QStringLiteral("Excel/CSV源列名"));
    m_model->setCaption(QStringLiteral("ShowOrd"), QStringLiteral("排序"));
    m_model->setCaption(QStringLiteral("MatchType"), QStringLiteral("配置场景"));
    m_model->setDefaultColumnWidth(QStringLiteral("Id"), 50);
    m_model->setDefaultColumnWidth(QStringLiteral("ItemName"), 110);
    m_model->setDefaultColumnWidth(QStringLiteral("SourceName"), 420);
    DBGrid1 = new DbGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGridModel(m_model);
    // The grid cannot be edited in place; every change goes through the edit boxes and
    // btPostClick.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    root->addWidget(DBGrid1, 1);

    auto *area = new QGroupBox(QStringLiteral("编辑区"), this);
    area->setObjectName(QStringLiteral("GroupBox1"));
    auto *grid = new QGridLayout(area);
    edtShowOrd = makeEdit(area, "edtShowOrd");
    edtShowOrd->setMaxLength(10);
    edtItemName = makeEdit(area, "edtItemName");
    edtSourceName = makeEdit(area, "edtSourceName");
    grid->addWidget(new QLabel(QStringLiteral("顺序号："), area), 0, 0, Qt::AlignRight);
    grid->addWidget(edtShowOrd, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("项目名："), area), 0, 2, Qt::AlignRight);
    grid->addWidget(edtItemName, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Excel、CSV对应列名："), area), 1, 0, Qt::AlignRight);
    grid->addWidget(edtSourceName, 1, 1, 1, 3);
    auto *hint = new QLabel(QStringLiteral("提示：多个列名以逗号分隔(例如： 联系人,收货人,收件人 ) 。"), area);
    hint->setObjectName(QStringLiteral("lbHint"));
    grid->addWidget(hint, 2, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    root->addWidget(area);

    auto *buttons = new QHBoxLayout;
    btAdd = makeButton(this, "btAdd", QStringLiteral("添加"));
    btDelete = makeButton(this, "btDelete", QStringLiteral("删除"));
    btPost = makeButton(this, "btPost", QStringLiteral("提交修改"));
    btReset = makeButton(this, "btReset", QStringLiteral("恢复原始设置"));
    // Add and Delete stay hidden until showOrdChanged sees the unlock code.
    btAdd->hide();
    btDelete->hide();
    buttons->addWidget(btAdd);
    buttons->addWidget(btDelete);
    buttons->addStretch();
    buttons->addWidget(btPost);
    buttons->addWidget(btReset);
    root->addLayout(buttons);
    // While the item name is locked, btPostClick leaves ItemName as stored.
    setItemNameLocked(true);

    connect(DBGrid1, &DbGrid::currentRowChanged, this, &TfrmImportColumnCfg::showRow);
    connect(edtShowOrd, &QLineEdit::textChanged, this, &TfrmImportColumnCfg::showOrdChanged);
    connect(btPost, &QPushButton::clicked, this, &TfrmImportColumnCfg::btPostClick);
    connect(btReset, &QPushButton::clicked, this, &TfrmImportColumnCfg::btResetClick);
    connect(btAdd, &QPushButton::clicked, this, &TfrmImportColumnCfg::btAddClick);
    connect(btDelete, &QPushButton::clicked, this, &TfrmImportColumnCfg::btDeleteClick);
    connect(m_model, &DbGridModel::dbError, this,
            [](const QString &message) { alert(message, QStringLiteral("错误"), false, PromptIcon::Error); });

    // Runs before the first reload, so the select sees the rules it sets up.
    ContactImport::ensureRules(services.db());
    resize(720, 520);
    // Comes after resize, so a saved size overrides the default 720x520. done saves it again.
    FormFaceLoad(services.config(), this);
    reload();
}

TfrmImportColumnCfg::~TfrmImportColumnCfg() = default;

void TfrmImportColumnCfg::done(int result)
{
    // Accept, reject and close all pass through done, so the window's layout is saved here once.
    FormFaceSave(m_services.config(), this);
    QDialog::done(result);
}

void TfrmImportColumnCfg::reload()
{
    // The scene is bound as a parameter, and rows are ordered by Id.
    m_model->select(QStringLiteral("MatchType=:MatchType"), {{QStringLiteral("MatchType"), cbMatchType->currentText()}},
                    QStringLiteral("Id"));
    // The model keeps ShowOrd and MatchType, because the edit box and posts use ShowOrd, but the
    // grid hides both.
    m_model->setColumnHidden(QStringLiteral("ShowOrd"), true);
    m_model->setColumnHidden(QStringLiteral("MatchType"), true);
    DBGrid1->applyColumnLayout();
    // On an empty result, -1 clears the edit boxes.
    setCurrentRow(m_model->rowCount() > 0 ? 0 : -1);
}

int TfrmImportColumnCfg::currentRow() const
{
    return DBGrid1->currentRow();
}

void TfrmImportColumnCfg::setCurrentRow(int row)
{
    // A negative row leaves the grid's current row unchanged but still clears the boxes through
    // showRow.
    if (row >= 0)
        DBGrid1->setCurrentRow(row);
    showRow(row);
}

void TfrmImportColumnCfg::showRow(int row)
{
    // Any row outside the model clears all three boxes, for example -1 after the last row is
    // deleted.
    const bool has = row >= 0 && row < m_model->rowCount();
    edtShowOrd->setText(has ? m_model->text(row, QStringLiteral("ShowOrd")) : QString());
    edtItemName->setText(has ? m_model->text(row, QStringLiteral("ItemName")) : QString());
    edtSourceName->setText(has ? m_model->text(row, QStringLiteral("SourceName")) : QString());
}

void TfrmImportColumnCfg::setItemNameLocked(bool locked)
{
    edtItemName->setReadOnly(locked);
    edtItemName->setEnabled(!locked);
}

void TfrmImportColumnCfg::showOrdChanged(const QString &text)
{
    // The text is trimmed, so " code " also unlocks. Add and Delete then stay visible until the
    // dialog closes, but the next change to this box that is not the code locks the item name
    // again.
    if (text.trimmed() == unlockCode(m_services)) {
        btAdd->show();
        btDelete->show();
        setItemNameLocked(false);
        // The code is not an order number: the box shows the row's own again.
        const int row = currentRow();
        // Without the blocker, the setText below would call this slot again and lock the item name
        // right after unlocking it.
        const QSignalBlocker quiet(edtShowOrd);
        // With no current row, the box shows "0".
        edtShowOrd->setText(row >= 0 ? m_model->text(row, QStringLiteral("ShowOrd")) : QStringLiteral("0"));
    } else {
        setItemNameLocked(true);
    }
}

void TfrmImportColumnCfg::btPostClick()
{
    const int row = currentRow();
    const QString item = edtItemName->text().trimmed();
    // The item name box holds the row's name even while locked, so this returns silently only when
    // there is no row or the name is blank.
    if (row < 0 || item.isEmpty())
        return;
    const QString source = ContactImport::cleanRuleText(edtSourceName->text());
    // Source text that is empty after cleaning brings a prompt instead of a write.
    if (source.isEmpty()) {
        alert(QStringLiteral("请输入有效的Excel/csv列名"), kPrompt);
        edtSourceName->setFocus();
        return;
    }
    SqlParams values{{QStringLiteral("SourceName"), source}};
    // ItemName is written only while the box is unlocked.
    if (!edtItemName->isReadOnly())
        values << qMakePair(QStringLiteral("ItemName"), QVariant(item));
    bool isNumber = false;
    // A non-numeric order such as "abc" or "" leaves ShowOrd unchanged; "12" writes 12.
    const int order = edtShowOrd->text().trimmed().toInt(&isNumber);
    if (isNumber)
        values << qMakePair(QStringLiteral("ShowOrd"), QVariant(order));
    if (m_model->updateRow(row, values))
        showRow(row);
}

void TfrmImportColumnCfg::btResetClick()
{
    try {
        ContactImport::resetRules(m_services.db());
    } catch (const DbError &e) {
        alert(QStringLiteral("MatchColumn表格初始化数据失败!") + e.message(), QStringLiteral("错误"), false,
              PromptIcon::Error);
        return;
    }
    alert(QStringLiteral("重置成功！"), kPrompt);
    reload();
}

void TfrmImportColumnCfg::btAddClick()
{
    // The new row has the current scene, order 0 and empty names.
    const int row = m_model->appendRow({{QStringLiteral("MatchType"), cbMatchType->currentText()},
                                        {QStringLiteral("ShowOrd"), 0},
                                        {QStringLiteral("ItemName"), QString()},
                                        {QStringLiteral("SourceName"), QString()}});
    // A negative result means no row was added, so the selection and lock stay as they were.
    if (row < 0)
        return;
    setCurrentRow(row);
    // Unlocked so the new row can be named, even without the code.
    setItemNameLocked(false);
    edtItemName->setFocus();
}

void TfrmImportColumnCfg::btDeleteClick()
{
    const int row = currentRow();
    if (row < 0)
        return;
    m_model->deleteRows({row});
    // Keeps the same index, or moves to the new last row. With 5 rows, deleting index 4 selects 3.
    // Deleting the only row gives -1 and clears the boxes.
    setCurrentRow(std::min(row, m_model->rowCount() - 1));
}
