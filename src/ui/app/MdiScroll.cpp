/*
 * Scrolls the bill windows' client area so that a control taking the focus comes into view: each
 * focus change maps that control's rectangle into viewport coordinates and moves each scroll bar
 * by the least amount needed.
 */
#include "ui/app/MdiScroll.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

namespace {

// Moves a bar by the least amount that brings [low, high] (viewport
// coordinates) inside [0, size).
void bringIn(QScrollBar *bar, int low, int high, int size)
{
    // Scrolling by at most low keeps a control larger than the view top-aligned: low 50, high 400,
    // size 300 moves by min(100, 50) = 50.
    if (high > size)
        bar->setValue(bar->value() + std::min(high - size, low));
    else if (low < 0)
        bar->setValue(bar->value() + low);
}

} // namespace

void scrollBillWindows(QMdiArea *area)
{
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget *, QWidget *now) {
        // Focus leaving everything or landing outside the client area scrolls nothing.
        if (!now || !area->viewport()->isAncestorOf(now))
            return;
        const QRect r(now->mapTo(area->viewport(), QPoint(0, 0)), now->size());
        const QRect view = area->viewport()->rect();
        // QRect's bottom and right are inclusive, hence the +1.
        bringIn(area->verticalScrollBar(), r.top(), r.bottom() + 1, view.height());
        bringIn(area->horizontalScrollBar(), r.left(), r.right() + 1, view.width());
    });
}
