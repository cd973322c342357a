#pragma once

// Alt+letter on a bill window presses the window's own button with that
// underlined letter ("保存(&S)", "单张打印(&P)") while the focus is in the
// window; the frame's menus with the same letters open only from elsewhere.

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QKeyEvent;
class QWidget;

class BillMnemonics : public QObject {
public:
    // buttons: the parent whose buttons carry the letters (the toolbar);
    // window: the bill window the focus must be in.
    BillMnemonics(QWidget *window, QWidget *buttons);
    ~BillMnemonics() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractButton *buttonFor(const QKeyEvent *key) const;
    bool inFront(QWidget *target) const;

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_buttons;
};
