#include "ui/bills/BillMnemonics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>

BillMnemonics::BillMnemonics(QWidget *window, QWidget *buttons)
    : QObject(window), m_window(window), m_buttons(buttons)
{
    qApp->installEventFilter(this);
}

BillMnemonics::~BillMnemonics()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

QAbstractButton *BillMnemonics::buttonFor(const QKeyEvent *key) const
{
    if (!m_buttons || (key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier)
        return nullptr;
    const QKeySequence pressed(key->keyCombination());
    for (QAbstractButton *b : m_buttons->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->isEnabled() && QKeySequence::mnemonic(b->text()) == pressed)
            return b;
    return nullptr;
}

// The focus is in the bill window, or the bill window is the frame's
// active child and the focus elsewhere in the frame (not in a dialog).
bool BillMnemonics::inFront(QWidget *target) const
{
    if (target == m_window || m_window->isAncestorOf(target))
        return true;
    if (target->window() != m_window->window() || !m_window->isVisible())
        return false;
    for (QWidget *p = m_window->parentWidget(); p; p = p->parentWidget())
        if (auto *sub = qobject_cast<QMdiSubWindow *>(p))
            return sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub;
    return false;
}

bool BillMnemonics::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target || !m_window || !inFront(target))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    QAbstractButton *button = buttonFor(key);
    if (!button)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Claims the key from the frame's menu shortcuts; it comes back as a key press.
        event->accept();
        return true;
    }
    button->click();
    return true;
}
