/*
 * Holds the program's one printer state in a function-local static: the installed PrinterSystem
 * (not owned), the open device, and whether that device came from setDevice. The chosen printer's
 * name lives in PrinterChoice. device() opens that printer on first use and reopens it when the
 * name has changed and no document is open. A device handed to setDevice is used as it is until a
 * selection, a new system or another setDevice drops it. dropDevice aborts any open device before
 * releasing it.
 */
#include "print/CurrentPrinter.h"

#include "base/PrinterChoice.h"

namespace CurrentPrinter {

namespace {

struct State {
    PrinterSystem *system = nullptr;
    std::unique_ptr<PrinterDevice> device;
    bool chosenDevice = false; // set by setDevice, not opened from the system
};

State &state()
{
    static State s;
    return s;
}

void dropDevice()
{
    State &s = state();
    // The device is aborted before it is released, so a document still open on it is cancelled
    // rather than left behind.
    if (s.device)
        s.device->abort();
    s.device.reset();
    s.chosenDevice = false;
}

} // namespace

PrinterSystem *setPrinterSystem(PrinterSystem *system)
{
    PrinterSystem *previous = state().system;
    // The open device came from the old system, so it is dropped; the next device() opens from the
    // new system.
    dropDevice();
    state().system = system;
    return previous;
}

QStringList listPrinters()
{
    PrinterSystem *system = state().system;
    return system ? system->printerNames() : QStringList();
}

bool selectPrinter(int index)
{
    const QStringList names = listPrinters();
    if (index < 0 || index >= names.size())
        return false;
    PrinterChoice::setCurrentPrinter(names.at(index));
    // Only a device given by setDevice is dropped here. A device opened from the system is swapped
    // lazily by device(), once it sees that the name differs.
    if (state().chosenDevice)
        dropDevice();
    return true;
}

bool selectPrinter(const QString &name)
{
    const QStringList names = listPrinters();
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return selectPrinter(i);
    return false;
}

QString printerName()
{
    const State &s = state();
    // A device given by setDevice reports its own name; otherwise the name comes from
    // PrinterChoice, whatever device is open.
    if (s.chosenDevice && s.device)
        return s.device->name();
    return PrinterChoice::currentPrinter();
}

PrinterDevice &device()
{
    State &s = state();
    if (s.chosenDevice && s.device)
        return *s.device;

    // An empty name never replaces an open device. It only reaches openPrinter when nothing is
    // open, where "" asks for the system default.
    const QString wanted = PrinterChoice::currentPrinter();
    // Follow a choice made elsewhere (the lock window, the start-up choice),
    // but never under an open document.
    if (s.device && !s.device->isPrinting() && !wanted.isEmpty()
        && s.device->name().compare(wanted, Qt::CaseInsensitive) != 0)
        s.device.reset();
    if (!s.device) {
        if (!s.system)
            throw PrinterError(QStringLiteral("没有可用的打印机"));
        // openPrinter may raise PrinterError itself, or return null, which is turned into a
        // PrinterError naming the printer.
        s.device = s.system->openPrinter(wanted);
        if (!s.device)
            throw PrinterError(QStringLiteral("无法打开打印机 ") + wanted);
    }
    return *s.device;
}

void setDevice(std::unique_ptr<PrinterDevice> device)
{
    dropDevice();
    State &s = state();
    s.device = std::move(device);
    // A null device leaves chosenDevice false, so the next device() opens from the system by
    // PrinterChoice's name.
    s.chosenDevice = bool(s.device);
}

PrinterSetupResult runSetupDialog()
{
    State &s = state();
    if (!s.system)
        return PrinterSetupResult::Failed;
    try {
        PrinterDevice &d = device();
        const PrinterSetupResult result = s.system->runSetupDialog(d);
        // Only a device opened from the system records its name, which the dialog may have
        // changed, as the current printer; a device given by setDevice keeps its own name.
        if (result == PrinterSetupResult::Confirmed && !s.chosenDevice)
            PrinterChoice::setCurrentPrinter(d.name());
        return result;
    } catch (const PrinterError &) {
        return PrinterSetupResult::Failed;
    }
}

} // namespace CurrentPrinter
