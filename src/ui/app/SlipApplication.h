#pragma once

// The application object. Qt's event loop does not carry exceptions: an error
// that escapes an event handler is caught here and shown by the generic error
// display, and the program goes on.

#include <QApplication>

class SlipApplication : public QApplication {
    Q_OBJECT
public:
    SlipApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
