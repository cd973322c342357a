#pragma once

// The program around a bill window, as the window sees it: the frame
// implements it and registers itself; without a host (tests, a window on its
// own) the window falls back to the current printer and does nothing else.

#include <QString>
#include <QStringList>

class QWidget;

class BillFormHost {
public:
    virtual ~BillFormHost() = default;
    // The printers the frame lists (empty: none installed).
    virtual QStringList printerNames() = 0;
    // Runs a frame command by its registered name; false when none is registered.
    virtual bool runCommand(const QString &name) = 0;
    // True when a window is registered for the command.
    virtual bool hasCommand(const QString &name) = 0;
    // The bill window of a kind (type code), created on first use; null when
    // it cannot open.
    virtual QWidget *billWindow(const QString &typeCode) = 0;
    // The frame's menu of new bills, disabled while a bill window is in front.
    virtual void setNewBillMenuEnabled(bool enabled) = 0;
};

// The host in use; null when none.
BillFormHost *billFormHost();
// Registers (or, with null, removes) the host.
void setBillFormHost(BillFormHost *host);
