#pragma once

// The printer the whole program prints on. Which printers exist, how one is
// opened and the system set-up dialog come from a PrinterSystem: the windows
// layer installs the system's printers at start (bills/ui/SystemPrinter.h),
// tests install their own. Without one the program sees no printer.
//
// The chosen printer's name is kept by PrinterChoice (app/PrinterChoice.h),
// so the start-up choice of the locked printer and this unit agree; the
// device follows that name whenever it changes.

#include "base/PrinterDevice.h"

#include <QString>
#include <QStringList>
#include <memory>

class PrinterSystem {
public:
    virtual ~PrinterSystem() = default;
    // Printer names in the system's order.
    virtual QStringList printerNames() = 0;
    virtual QString defaultPrinterName() = 0;
    // A device for the named printer ("" = the system default). Raises PrinterError.
    virtual std::unique_ptr<PrinterDevice> openPrinter(const QString &name) = 0;
    // The set-up dialog on device (printer, paper, orientation). When the user
    // picks another printer the device changes to it.
    virtual PrinterSetupResult runSetupDialog(PrinterDevice &device) = 0;
};

namespace CurrentPrinter {

// Installs system (not owned); nullptr removes it. Drops the open device.
// Returns the previous one.
PrinterSystem *setPrinterSystem(PrinterSystem *system);

// Printer names in the system's order; empty means no printer is installed.
QStringList listPrinters();
// Selects the printer at index of listPrinters(); false (nothing changes)
// when the index is out of range.
bool selectPrinter(int index);
// Selects the first printer whose name equals name without regard to case;
// false (nothing changes) when there is none.
bool selectPrinter(const QString &name);
// The selected printer's name; "" while the system default is in use.
QString printerName();

// The device of the selected printer, opened on first use. Raises
// PrinterError when there is no printer system or the printer cannot be opened.
PrinterDevice &device();
// Prints on this device instead (a PDF file, a recording device) until
// another printer is selected or nullptr is given.
void setDevice(std::unique_ptr<PrinterDevice> device);

// The system set-up dialog on the current device; Failed when it cannot be
// shown. A printer chosen in the dialog becomes the current printer.
PrinterSetupResult runSetupDialog();

} // namespace CurrentPrinter
