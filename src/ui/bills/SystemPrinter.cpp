#include "ui/bills/SystemPrinter.h"

#include <QPageLayout>
#include <cmath>
#include <numeric>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPrintEngine>

// The driver description calls are marked deprecated (for the day CUPS
// drops drivers); they are how a queue's driver choices are read today.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/cups.h>
#include <cups/ppd.h>
#include <unistd.h>

namespace {

// The key under which Qt's CUPS print engine takes extra job options as
// name, value pairs.
const auto CupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

} // namespace

SystemPrinterDevice::DriverInfo SystemPrinterDevice::driverInfo(const QString &queueName)
{
    DriverInfo out;
    if (queueName.isEmpty())
        return out;
    // The scheduler hands out a copy of the queue's driver description.
    const QByteArray name = queueName.toUtf8();
    const char *ppdPath = cupsGetPPD(name.constData());
    if (!ppdPath)
        return out;
    const QByteArray path(ppdPath);
    if (ppd_file_t *ppd = ppdOpenFile(path.constData())) {
        if (ppd_option_t *option = ppdFindOption(ppd, "Resolution")) {
            for (int i = 0; i < option->num_choices; ++i) {
                const ResolutionChoice c = parseResolutionChoice(QString::fromUtf8(option->choices[i].choice));
                if (c.x > 0)
                    out.resolutions.append(c);
            }
        }
        for (int i = 0; i < ppd->num_filters; ++i)
            if (QByteArray(ppd->filters[i]).trimmed().endsWith("rastertoepson"))
                out.printsFromTopOfForm = true;
        ppdClose(ppd);
    }
    ::unlink(path.constData());
    return out;
}
#pragma GCC diagnostic pop

void SystemPrinterDevice::requestResolution(int dpi)
{
    if (m_printer->outputFormat() != QPrinter::NativeFormat || isPrinting())
        return;
    const DriverInfo driver = driverInfo(m_printer->printerName());
    m_fromTopOfForm = driver.printsFromTopOfForm;
    const ResolutionChoice choice = nearestResolution(driver.resolutions, dpi);
    if (choice.name.isEmpty())
        return;
    m_resolutionChoice = choice.name;
    m_printer->setResolution(std::min(choice.x, choice.y));
    QStringList options = m_printer->printEngine()->property(CupsOptionsKey).toStringList();
    bool set = false;
    for (qsizetype i = 0; i + 1 < options.size(); i += 2)
        if (options.at(i) == QLatin1String("Resolution")) {
            options[i + 1] = choice.name;
            set = true;
        }
    if (!set)
        options << QStringLiteral("Resolution") << choice.name;
    m_printer->printEngine()->setProperty(CupsOptionsKey, options);
}

SystemPrinterDevice::SystemPrinterDevice(const QString &printerName)
{
    const QPrinterInfo info = printerName.isEmpty() ? QPrinterInfo::defaultPrinter()
                                                    : QPrinterInfo::printerInfo(printerName);
    if (info.isNull())
        throw PrinterError(QStringLiteral("找不到打印机 ") + printerName);
    m_printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    m_minimumMargins = true;
    applyMinimumMargins();
}

void SystemPrinterDevice::applyMinimumMargins()
{
    // The painter's origin is the corner of what the printer can reach: its
    // own minimum margins, also after the set-up dialog changed the paper.
    if (!m_minimumMargins)
        return;
    QPageLayout layout = m_printer->pageLayout();
    layout.setMargins(layout.minimumMargins());
    m_printer->setPageLayout(layout);
}

SystemPrinterDevice::SystemPrinterDevice(std::unique_ptr<QPrinter> printer)
    : m_printer(std::move(printer))
{
    if (!m_printer)
        throw PrinterError(QStringLiteral("没有可用的打印机"));
}

SystemPrinterDevice::~SystemPrinterDevice()
{
    abort();
}

QString SystemPrinterDevice::name() const
{
    if (m_printer->outputFormat() == QPrinter::PdfFormat)
        return m_printer->outputFileName();
    return m_printer->printerName();
}

int SystemPrinterDevice::physicalTopOffset() const
{
    if (m_fromTopOfForm)
        return 0; // the driver's first row of dots is the paper's top edge
    const int res = m_printer->resolution();
    const QPageLayout layout = m_printer->pageLayout();
    return layout.paintRectPixels(res).top() - layout.fullRectPixels(res).top();
}

QPagedPaintDevice *SystemPrinterDevice::paintDevice() const { return m_printer.get(); }

void SystemPrinterDevice::prepareDocument()
{
    if (!paperSizeTenthMm().isEmpty()) {
        // The form's own size as a custom paper size (CUPS: media=Custom.WxHmm),
        // so no paper form needs to be defined on the printer for it.
        const QPageLayout form = pageLayoutFor(m_printer->pageLayout().pageSize());
        m_printer->setPageSize(form.pageSize());
        if (m_fromTopOfForm && orientation() == PaperOrientation::Portrait) {
            // The driver leaves its side margins off the raster and starts
            // at the head's left end: a page wider by them brings the form's
            // right edge onto the paper. Its length stays the form's, so
            // continuous forms stay in step.
            // The page reaches the queue in whole points; its height is
            // kept a whole number of the driver's rows as well, or the
            // driver's raster, anchored at the page's foot, starts a
            // fraction of a row off and rounds rows of text up or down.
            const QMarginsF m = m_printer->pageLayout().minimumMargins(); // points
            const QSizeF pt = form.pageSize().size(QPageSize::Point);
            const int rowRes = m_printer->resolution();
            const int step = rowRes > 0 ? 72 / std::gcd(72, rowRes) : 1; // points per whole row
            const double height = std::max(1.0, std::round(pt.height() / step)) * step;
            const QPageSize wider(QSizeF(std::round(pt.width() + m.left() + m.right()), height),
                                  QPageSize::Point, QString(), QPageSize::ExactMatch);
            m_printer->setPageSize(wider);
        }
    }
    m_printer->setPageOrientation(orientation() == PaperOrientation::Landscape ? QPageLayout::Landscape
                                                                               : QPageLayout::Portrait);
    applyMinimumMargins();
    m_printer->setCopyCount(copyCount());
    if (!documentName().isEmpty())
        m_printer->setDocName(documentName());
}

void SystemPrinterDevice::abortActiveDocument()
{
    m_printer->abort();
}

QStringList SystemPrinters::printerNames() { return QPrinterInfo::availablePrinterNames(); }

QString SystemPrinters::defaultPrinterName() { return QPrinterInfo::defaultPrinterName(); }

std::unique_ptr<PrinterDevice> SystemPrinters::openPrinter(const QString &name)
{
    return std::make_unique<SystemPrinterDevice>(name);
}

PrinterSetupResult SystemPrinters::runSetupDialog(PrinterDevice &device)
{
    auto *system = dynamic_cast<SystemPrinterDevice *>(&device);
    if (!system || device.isPrinting())
        return PrinterSetupResult::Failed;
    QPrintDialog dialog(&system->printer());
    if (dialog.exec() != QDialog::Accepted)
        return PrinterSetupResult::Cancelled;
    // Keep the orientation chosen in the dialog for the coming document.
    system->setOrientation(system->printer().pageLayout().orientation() == QPageLayout::Landscape
                               ? PaperOrientation::Landscape
                               : PaperOrientation::Portrait);
    return PrinterSetupResult::Confirmed;
}

SystemPrinters &SystemPrinters::instance()
{
    static SystemPrinters s;
    return s;
}
