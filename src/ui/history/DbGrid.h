#pragma once

// The table view of every list window: shows a DbGridModel with its hidden
// columns and widths, keeps the picked rows in click order (Ctrl adds,
// Shift picks a range), moves the current row with the mouse wheel, and
// reports clicks on a column title so that the window can sort by it.

#include "history/DbGridModel.h"

#include <QColor>
#include <QTableView>

class DbGrid : public QTableView {
    Q_OBJECT
public:
    explicit DbGrid(QWidget *parent = nullptr);

    void setGridModel(DbGridModel *model);
    DbGridModel *gridModel() const { return m_model; }

    // Rows picked with the mouse, in click order.
    const GridSelection &selection() const { return m_selection; }
    QList<int> selectedRowsInOrder() const { return m_selection.rows(); }
    // What a mouse click does, also for callers that pick rows themselves.
    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void selectAllRows();
    void clearPicked();

    // -1 when the grid is empty.
    int currentRow() const;
    void setCurrentRow(int row);

    // Colours of picked rows.
    void setPickedColors(const QColor &text, const QColor &background);

    // Copies hidden flags and widths from the model to the view.
    void applyColumnLayout();

signals:
    void pickedRowsChanged();
    // A row was clicked (by the mouse or clickRow), after the picking.
    void rowClicked(int row);
    void titleClicked(const QString &field);
    void rowDoubleClicked(int row);
    void currentRowChanged(int row);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void syncSelection();
    void onModelReset();

    DbGridModel *m_model = nullptr;
    GridSelection m_selection;
    bool m_applyingLayout = false;
};
