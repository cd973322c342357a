/*
 * Wraps QTableView so that picked rows are kept in a GridSelection owned by the grid rather than
 * in Qt's selection. Clicks, Space, select-all and clear update it, then syncSelection copies it
 * whole into the selection model so Qt only draws it, and pickedRowsChanged follows. The model's
 * column layout flows to the view through applyColumnLayout, and widths the clerk drags flow back
 * into the model; a flag keeps the two from feeding each other. A model reset clears the picks,
 * reapplies the layout and makes the first row current. The current row moves with NoUpdate, so
 * moving it never changes the picks.
 */
#include "ui/history/DbGrid.h"

#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

DbGrid::DbGrid(QWidget *parent) : QTableView(parent)
{
    // Picking is ours (click order matters); Qt only draws it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // The model's flags decide which cells may be edited (none unless it is
    // made editable).
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setAlternatingRowColors(false);
    // Row height is the font's height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    // Sends the clicked column's field name rather than its index; section numbers outside the
    // model's columns are ignored.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (m_model && section >= 0 && section < m_model->columnCount())
            emit titleClicked(m_model->fieldNames().at(section));
    });
    // A width of 0, as a hidden column reports, is not saved.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (!m_applyingLayout && m_model && size > 0)
            m_model->setColumnWidth(section, size);
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit rowDoubleClicked(index.row());
    });
}

void DbGrid::setGridModel(DbGridModel *model)
{
    // Cuts every connection from the old model to this grid, so its resets and layout changes no
    // longer reach it.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    setModel(model);
    if (!model)
        return;
    connect(model, &QAbstractItemModel::modelReset, this, &DbGrid::onModelReset);
    connect(model, &DbGridModel::columnLayoutChanged, this, &DbGrid::applyColumnLayout);
    // setModel has just made a new selection model, so this connection has to be made again after
    // each model change.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) {
                emit currentRowChanged(current.isValid() ? current.row() : -1);
            });
    // Brings the grid to the reset state for the new model at once.
    onModelReset();
}

void DbGrid::onModelReset()
{
    // Picks are cleared first, because the old row numbers mean nothing after a reset.
    m_selection.reset();
    applyColumnLayout();
    syncSelection();
    // After a search the first row is the current one.
    setCurrentRow(m_model && m_model->rowCount() > 0 ? 0 : -1);
    emit pickedRowsChanged();
}

void DbGrid::applyColumnLayout()
{
    if (!m_model)
        return;
    // While set, the sectionResized handler doesn't write these same widths back into the model.
    m_applyingLayout = true;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        setColumnHidden(c, m_model->isColumnHidden(c));
        const int w = m_model->columnWidth(c);
        // A width of 0 or less keeps the view's own width; an equal width is not set again.
        if (w > 0 && columnWidth(c) != w)
            setColumnWidth(c, w);
    }
    m_applyingLayout = false;
}

int DbGrid::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void DbGrid::setCurrentRow(int row)
{
    if (!m_model || row < 0 || row >= m_model->rowCount()) {
        if (selectionModel())
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    // Keeps the current column, moving right past hidden ones; the last column is used even when
    // hidden. Example: with 4 columns, current column 1, and columns 1 and 2 hidden, the result is
    // column 3.
    int col = qMax(0, currentIndex().column());
    while (col < m_model->columnCount() - 1 && isColumnHidden(col))
        ++col;
    const QModelIndex target = m_model->index(row, col);
    // NoUpdate moves only the current cell and leaves Qt's selection, which mirrors the picks,
    // unchanged.
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    scrollTo(target);
}

void DbGrid::setPickedColors(const QColor &text, const QColor &background)
{
    QPalette p = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Highlight, background);
        p.setColor(group, QPalette::HighlightedText, text);
    }
    setPalette(p);
}

void DbGrid::clickRow(int row, Qt::KeyboardModifiers modifiers)
{
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return;
    // The Ctrl and Shift rules live in GridSelection; the grid passes only the two flags.
    m_selection.click(row, modifiers & Qt::ControlModifier, modifiers & Qt::ShiftModifier);
    setCurrentRow(row);
    // The current row is set before syncing and signalling, so handlers see the clicked row as
    // current.
    syncSelection();
    emit pickedRowsChanged();
    emit rowClicked(row);
}

void DbGrid::selectAllRows()
{
    if (!m_model)
        return;
    m_selection.selectAll(m_model->rowCount());
    syncSelection();
    emit pickedRowsChanged();
}

void DbGrid::clearPicked()
{
    m_selection.clear();
    syncSelection();
    emit pickedRowsChanged();
}

void DbGrid::syncSelection()
{
    if (!m_model || !selectionModel())
        return;
    QItemSelection sel;
    const int last = m_model->columnCount() - 1;
    // With no columns the empty selection is applied, which clears Qt's selection.
    if (last >= 0)
        for (int r : m_selection.rows())
            sel.select(m_model->index(r, 0), m_model->index(r, last));
    // ClearAndSelect replaces the whole selection, so it matches the picks exactly.
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
}

void DbGrid::mousePressEvent(QMouseEvent *event)
{
    // The index is taken from the press position before the base handler runs.
    const QModelIndex index = indexAt(event->position().toPoint());
    // The base class sets the current cell and remembers the pressed one (a
    // double click needs it); it selects nothing in this mode.
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && index.isValid())
        clickRow(index.row(), event->modifiers());
}

void DbGrid::wheelEvent(QWheelEvent *event)
{
    // The wheel walks the rows one by one, as the arrow keys do.
    const int dy = event->angleDelta().y();
    // Without a model, rows or vertical movement, the wheel scrolls as usual.
    if (!m_model || dy == 0 || m_model->rowCount() == 0) {
        QTableView::wheelEvent(event);
        return;
    }
    const int row = currentRow() < 0 ? 0 : currentRow();
    // A positive delta (wheel up) moves one row up and a negative one moves one row down, clamped
    // to the rows; with no current row it starts from row 0. Example: wheel down on row 4 of 5
    // rows gives qBound(0, 5, 4) = 4, so the row stays.
    setCurrentRow(qBound(0, row + (dy > 0 ? -1 : 1), m_model->rowCount() - 1));
    event->accept();
}

void DbGrid::keyPressEvent(QKeyEvent *event)
{
    // Space picks the current row as a Ctrl-click would.
    if (event->key() == Qt::Key_Space && currentRow() >= 0 && state() != QAbstractItemView::EditingState) {
        clickRow(currentRow(), Qt::ControlModifier);
        return;
    }
    QTableView::keyPressEvent(event);
}
