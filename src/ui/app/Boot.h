#pragma once

// The start-up splash fm_Boot: a borderless picture centred on the screen that
// stays at least one tick of its 500 ms timer, counted from its appearance:
// the start's work is done while it shows.

#include <QWidget>

class QLabel;
class QTimer;

class Tfm_Boot : public QWidget {
    Q_OBJECT
public:
    // Loads runPath + "Image/Sys_boot.jpg"; a missing picture leaves it blank.
    explicit Tfm_Boot(const QString &runPath, QWidget *parent = nullptr);

    // True once the timer has fired (its handler switches it off).
    bool timerFired() const { return m_fired; }
    // Shows the splash, paints it at once and starts the timer.
    void showNow();
    // Processes events until the timer has fired once; returns at once when
    // it has fired already.
    void waitForTick();
    // Both, one after the other.
    void showForOneTick();

signals:
    void ticked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_image = nullptr;
    QTimer *m_timer = nullptr;
    bool m_fired = false;
};
