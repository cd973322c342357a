/*
 * Routes every Qt event through a catch-all, so an escaping exception is displayed instead of
 * ending the program.
 */
#include "ui/app/SlipApplication.h"

#include "ui/common/ErrorShow.h"

SlipApplication::SlipApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool SlipApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ErrorDisplay::showCurrent();
    }
    return false;
}
