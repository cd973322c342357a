/*
 * Lets the clerk move a grid's columns between a shown list and a hidden list, then writes that
 * choice into the grid's model, lays the grid out again and saves the widths under the owning
 * window's name. The constructor fills the two lists from the model's hidden flags in column
 * order. hideSelected and showSelected only move item texts between the lists and leave the model
 * alone until apply runs. apply looks each listed name back up with fieldIndex, so the lists carry
 * field names rather than column numbers. GridColsConfigration runs the window modally on the
 * stack.
 */
#include "ui/history/GridConfig.h"

#include "history/GridExport.h"
#include "ui/history/DbGrid.h"
#include "base/Prompt.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

TfrmGridConfig::TfrmGridConfig(DbGrid *grid, IniFile &ini, const QString &windowName, QWidget *parent)
    : QDialog(parent), m_grid(grid), m_ini(ini), m_windowName(windowName)
{
    setObjectName(QStringLiteral("frmGridConfig"));
    setWindowTitle(QStringLiteral("表格栏目配置"));
    auto *g = new QGridLayout(this);
    lstShow = new QListWidget(this);
    lstShow->setObjectName(QStringLiteral("lstShow"));
    lstHide = new QListWidget(this);
    lstHide->setObjectName(QStringLiteral("lstHide"));
    // Both lists take several picks at once, so one press of "隐藏" or "显示" moves every highlighted
    // column.
    for (QListWidget *l : {lstShow, lstHide})
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DbGridModel *model = grid->gridModel();
    for (int c = 0; c < model->columnCount(); ++c)
        (model->isColumnHidden(c) ? lstHide : lstShow)->addItem(model->fieldNames().at(c));
    auto *hide = new QPushButton(QStringLiteral("隐藏"), this);
    auto *show = new QPushButton(QStringLiteral("显示"), this);
    auto *applyButton = new QPushButton(QStringLiteral("应用修改"), this);
    auto *closeButton = new QPushButton(QStringLiteral("关 闭"), this);
    hide->setObjectName(QStringLiteral("btHide"));
    show->setObjectName(QStringLiteral("btShow"));
    applyButton->setObjectName(QStringLiteral("btApply"));
    closeButton->setObjectName(QStringLiteral("btClose"));
    g->addWidget(new QLabel(QStringLiteral("需要的数据列："), this), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("不需要的数据列："), this), 0, 2);
    g->addWidget(lstShow, 1, 0, 4, 1);
    g->addWidget(hide, 1, 1);
    g->addWidget(show, 2, 1);
    g->addWidget(lstHide, 1, 2, 4, 1);
    g->addWidget(applyButton, 5, 0);
    g->addWidget(closeButton, 5, 2);
    connect(hide, &QPushButton::clicked, this, &TfrmGridConfig::hideSelected);
    connect(show, &QPushButton::clicked, this, &TfrmGridConfig::showSelected);
    connect(applyButton, &QPushButton::clicked, this, &TfrmGridConfig::apply);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    resize(480, 400);
}

void TfrmGridConfig::hideSelected()
{
    // The index moves on only when the item stays: takeItem shifts the later items up, so after
    // taking row 2 the next candidate is again row 2. Moved names append to lstHide in their shown
    // order.
    for (int i = 0; i < lstShow->count();) {
        if (lstShow->item(i)->isSelected())
            lstHide->addItem(lstShow->takeItem(i)->text());
        else
            ++i;
    }
}

void TfrmGridConfig::showSelected()
{
    // Walking from the end lets takeItem remove items without shifting the ones not yet visited;
    // moved names therefore arrive in lstShow in reverse order (picked A above B: B is appended
    // first, then A).
    for (int i = lstHide->count() - 1; i >= 0; --i)
        if (lstHide->item(i)->isSelected())
            lstShow->addItem(lstHide->takeItem(i)->text());
}

void TfrmGridConfig::apply()
{
    DbGridModel *model = m_grid->gridModel();
    for (int i = 0; i < lstShow->count(); ++i) {
        const int c = model->fieldIndex(lstShow->item(i)->text());
        model->setColumnHidden(c, false);
        // A column that was hidden can have a width of 0; giving it 50 keeps a shown column from
        // staying invisible.
        if (model->columnWidth(c) < 1)
            model->setColumnWidth(c, 50);
    }
    for (int i = 0; i < lstHide->count(); ++i)
        model->setColumnHidden(model->fieldIndex(lstHide->item(i)->text()), true);
    // The grid takes the new layout before the save, so it shows the change even when saving fails
    // and the error prompt appears.
    m_grid->applyColumnLayout();
    if (!GridColsWidthSave(m_ini, *model, m_windowName)) {
        alert(QStringLiteral("设置出现意外错误~"), QStringLiteral("提示"), false, PromptIcon::Error);
        return;
    }
    alert(QStringLiteral("栏目显示设置成功~"), QStringLiteral("提示"));
}

void GridColsConfigration(QWidget *parent, DbGrid *grid, IniFile &ini, const QString &windowName)
{
    // Lives on the stack for the duration of exec; apply can be pressed several times before
    // closing.
    TfrmGridConfig window(grid, ini, windowName, parent);
    window.exec();
}
