#pragma once

// The two deletes every list window offers over its grid: the picked rows by
// key, and every listed row from the current one to the end. Each asks,
// deletes through the grid's model, reports the count and returns it
// (-1 when the clerk said no or nothing was picked).

class DbGrid;
class QString;

// "确认要删除所选中的N个<word>吗?"; an empty word reads "数据记录".
int GridSelectedDelete(DbGrid &grid, const QString &kindWord);
// "此操作将删除当前查询到的所有记录，确定删除吗？"
int GridDeleteCurrentList(DbGrid &grid);
