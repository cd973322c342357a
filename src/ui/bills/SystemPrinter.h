#pragma once

// The system's printers (CUPS here) through QPrinter. Lives with the windows
// because QPrinter and its set-up dialog need QtWidgets; the print engine only
// sees the PrinterDevice.

#include "print/CurrentPrinter.h"
#include "base/PrinterDevice.h"

#include <memory>

class QPrinter;

// A system printer. The painter's origin is the printer's printable area (its
// minimum margins are kept); the unprintable top margin is reported as the
// physical top offset so that the engine can count y from the paper's edge.
class SystemPrinterDevice : public PaintedPrinterDevice {
public:
    // name "" opens the system's default printer.
    explicit SystemPrinterDevice(const QString &printerName);
    // A printer set up by the caller (another resolution, or a PDF file as
    // output for checking positions).
    explicit SystemPrinterDevice(std::unique_ptr<QPrinter> printer);
    ~SystemPrinterDevice() override;

    QPrinter &printer() { return *m_printer; }
    QString name() const override;
    int physicalTopOffset() const override;
    // A CUPS queue whose driver offers resolutions (a dot-matrix printer's
    // 60 / 120x60 / 180 / 360x180 / 360 dpi) is asked for the nearest one as
    // the job's Resolution option; the page is then drawn in that
    // resolution's dots. dpiY() is its vertical resolution, where the
    // driver's rows of dots lie; a choice finer across draws in its coarser
    // resolution, which the driver takes whole. Other printers keep theirs.
    void requestResolution(int dpi) override;
    // The driver's choice the job asks for ("" when none was asked).
    QString resolutionChoice() const { return m_resolutionChoice; }
    // What a CUPS queue's driver offers: its Resolution choices (none when it
    // has no such option or is no CUPS queue), and whether it is the ESC/P
    // dot-matrix raster driver, which prints its page's imageable area from
    // where the paper stands (the top of form, the head's left end): on
    // continuous paper the margins its description claims are not there.
    struct DriverInfo {
        QList<ResolutionChoice> resolutions;
        bool printsFromTopOfForm = false;
    };
    static DriverInfo driverInfo(const QString &queueName);

protected:
    QPagedPaintDevice *paintDevice() const override;
    void prepareDocument() override;
    void abortActiveDocument() override;

private:
    void applyMinimumMargins();

    std::unique_ptr<QPrinter> m_printer;
    bool m_minimumMargins = false; // a named system printer, not one set up by the caller
    QString m_resolutionChoice;
    // The driver prints from the top of form: no unprintable top, and the
    // page asked for is wider by the side margins so that the whole form's
    // width reaches the paper.
    bool m_fromTopOfForm = false;
};

// The printers QPrinterInfo lists; the set-up dialog is QPrintDialog.
class SystemPrinters : public PrinterSystem {
public:
    QStringList printerNames() override;
    QString defaultPrinterName() override;
    std::unique_ptr<PrinterDevice> openPrinter(const QString &name) override;
    PrinterSetupResult runSetupDialog(PrinterDevice &device) override;

    // The program's instance, for CurrentPrinter::setPrinterSystem at start.
    static SystemPrinters &instance();
};
