#pragma once

// The start-up splash fm_Boot: a borderless picture centred on the screen that
// stays for one tick of its 500 ms timer while the frame settles.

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
    // Shows the splash, paints it at once and processes events until the
    // timer has fired once.
    void showForOneTick();

signals:
    void ticked();

private:
    QLabel *m_image = nullptr;
    QTimer *m_timer = nullptr;
    bool m_fired = false;
};
