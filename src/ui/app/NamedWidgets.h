#pragma once

// Small builders shared by the windows.

#include <QPushButton>
#include <QString>

// A push button with its object name (by which the tests and the window
// walks find it) and an optional hint. It never becomes the dialog's default
// button by itself: Enter stays with the box that has the focus.
inline QPushButton *namedButton(QWidget *parent, const QString &name, const QString &text,
                                const QString &hint = QString())
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}
