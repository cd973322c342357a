/*
 * Two deletes over a DbGrid's model with the same shape: gather keys, ask, call the model's
 * deleteKeys, report the count. -1 stands for no model, no picked rows, a "no" answer or a failed
 * delete; otherwise the count returned is the one deleteKeys gave, not the number of keys
 * gathered.
 */
#include "ui/history/GridDeletes.h"

#include "history/DbGridModel.h"
#include "ui/history/DbGrid.h"
#include "base/Prompt.h"

#include <QString>

int GridSelectedDelete(DbGrid &grid, const QString &kindWord)
{
    DbGridModel *model = grid.gridModel();
    if (!model)
        return -1;
    // Keys of the picked rows, read from the grid's selection against the model.
    const QVariantList keys = grid.selection().keys(*model);
    if (keys.isEmpty())
        return -1;
    const QString word = kindWord.isEmpty() ? QStringLiteral("数据记录") : kindWord;
    if (!alert(QStringLiteral("确认要删除所选中的") + QString::number(keys.size()) + QStringLiteral("个") + word
                   + QStringLiteral("吗?"),
               QStringLiteral("删除确认"), true, PromptIcon::Question))
        return -1;
    // A negative count is the model's failure signal; lastError supplies the text for the prompt.
    const int deleted = model->deleteKeys(keys);
    if (deleted < 0) {
        alert(QStringLiteral("删除失败，错误=") + model->lastError(), QStringLiteral("错误"), false, PromptIcon::Error);
        return -1;
    }
    alert(QString::number(deleted) + QStringLiteral("个") + word + QStringLiteral("删除成功！"), QStringLiteral("提示"));
    return deleted;
}

int GridDeleteCurrentList(DbGrid &grid)
{
    DbGridModel *model = grid.gridModel();
    if (!model)
        return -1;
    if (!alert(QStringLiteral("此操作将删除当前查询到的所有记录，确定删除吗？"), QStringLiteral("警告"), true,
               PromptIcon::Warning))
        return -1;
    // From the current row to the end of the list (after a search: all of it).
    model->fetchAll();
    QVariantList keys;
    // With no current row (-1) qMax starts at 0; with current row 5 of 12, rows 5 to 11 give 7
    // keys.
    for (int r = qMax(0, grid.currentRow()); r < model->rowCount(); ++r)
        keys << model->keyValue(r);
    const int deleted = model->deleteKeys(keys);
    if (deleted < 0) {
        alert(QStringLiteral("删除出现异常！"), QStringLiteral("错误"), false, PromptIcon::Error);
        return -1;
    }
    alert(QString::number(deleted) + QStringLiteral("条记录删除成功！"), QStringLiteral("提示"));
    return deleted;
}
