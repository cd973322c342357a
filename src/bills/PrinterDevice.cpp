#include "bills/PrinterDevice.h"

#include <QFile>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPdfWriter>

PrinterError::PrinterError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

QString DeviceFont::describe() const
{
    QString s = family + u' ' + QString::number(pointSize) + QStringLiteral("pt");
    if (bold)
        s += QStringLiteral(" bold");
    if (italic)
        s += QStringLiteral(" italic");
    if (underline)
        s += QStringLiteral(" underline");
    if (color != QColor(Qt::black))
        s += u' ' + color.name();
    return s;
}

QFont qFontFor(const DeviceFont &font)
{
    QFont f(font.family.isEmpty() ? QStringLiteral("宋体") : font.family);
    // A size of 0 asks for the device's default size, which is the canvas default.
    f.setPointSize(font.pointSize > 0 ? font.pointSize : DeviceFont{}.pointSize);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    return f;
}

int halfWidthCharWidth(const DeviceFont &font, const QPaintDevice *paintDevice)
{
    return QFontMetrics(qFontFor(font), paintDevice).horizontalAdvance(QLatin1Char('x'));
}

// ---- PaintedPrinterDevice ---------------------------------------------------

PaintedPrinterDevice::~PaintedPrinterDevice()
{
    // A document left open (an exception between begin and end) is dropped,
    // never half-written as if complete.
    if (m_painter.isActive())
        m_painter.end();
}

void PaintedPrinterDevice::resetCanvasFont()
{
    setFont(DeviceFont{});
}

void PaintedPrinterDevice::beginDocument()
{
    if (m_painter.isActive())
        throw PrinterError(QStringLiteral("打印文档已经打开"));
    prepareDocument();
    if (!m_painter.begin(paintDevice()))
        throw PrinterError(QStringLiteral("无法开始打印文档"));
    resetCanvasFont();
}

bool PaintedPrinterDevice::startNewPage() { return paintDevice()->newPage(); }

void PaintedPrinterDevice::newPage()
{
    if (!m_painter.isActive())
        throw PrinterError(QStringLiteral("打印机未处于打印状态"));
    if (!startNewPage())
        throw PrinterError(QStringLiteral("无法开始新的一页"));
    resetCanvasFont();
}

void PaintedPrinterDevice::endDocument()
{
    if (!m_painter.isActive())
        throw PrinterError(QStringLiteral("打印机未处于打印状态"));
    if (!m_painter.end())
        throw PrinterError(QStringLiteral("无法结束打印文档"));
}

void PaintedPrinterDevice::abort()
{
    if (!m_painter.isActive())
        return;
    abortActiveDocument();
    if (m_painter.isActive())
        m_painter.end();
    discardDocument();
}

void PaintedPrinterDevice::setFont(const DeviceFont &font)
{
    m_font = font;
    m_qfont = qFontFor(font);
    m_avgWidth = -1;
    m_ascent = -1;
    if (m_painter.isActive()) {
        m_painter.setFont(m_qfont);
        m_painter.setPen(font.color);
    }
}

void PaintedPrinterDevice::textOut(int deviceX, int deviceY, const QString &text)
{
    if (!m_painter.isActive())
        throw PrinterError(QStringLiteral("打印机未处于打印状态"));
    if (m_ascent < 0)
        m_ascent = QFontMetricsF(m_qfont, paintDevice()).ascent();
    m_painter.drawText(QPointF(deviceX, deviceY + m_ascent), text);
}

int PaintedPrinterDevice::dpiX() const { return paintDevice()->logicalDpiX(); }
int PaintedPrinterDevice::dpiY() const { return paintDevice()->logicalDpiY(); }

int PaintedPrinterDevice::averageCharWidth() const
{
    if (m_avgWidth < 0)
        m_avgWidth = halfWidthCharWidth(m_font, paintDevice());
    return m_avgWidth;
}

// ---- PdfPrinterDevice -------------------------------------------------------

PdfPrinterDevice::PdfPrinterDevice(const QString &filePath, int dpi, const QPageSize &pageSize)
    : m_filePath(filePath), m_dpi(dpi), m_pageSize(pageSize)
{
    makeWriter();
}

PdfPrinterDevice::~PdfPrinterDevice()
{
    abort();
}

void PdfPrinterDevice::makeWriter()
{
    m_writer = std::make_unique<QPdfWriter>(m_filePath);
    m_writer->setResolution(m_dpi);
    m_writer->setCreator(QStringLiteral("Slipdeck"));
    m_writer->setPageLayout(QPageLayout(m_pageSize,
                                        orientation() == PaperOrientation::Landscape
                                            ? QPageLayout::Landscape
                                            : QPageLayout::Portrait,
                                        QMarginsF(0, 0, 0, 0)));
}

QPagedPaintDevice *PdfPrinterDevice::paintDevice() const { return m_writer.get(); }

void PdfPrinterDevice::prepareDocument()
{
    // A fresh writer per document: it picks up the orientation and starts the file anew.
    makeWriter();
}

void PdfPrinterDevice::discardDocument()
{
    QFile::remove(m_filePath);
}

// ---- RecordingDevice --------------------------------------------------------

void RecordingDevice::failIfAsked(const QString &op) const
{
    if (failOn.contains(op))
        throw PrinterError(QStringLiteral("模拟的打印机故障：") + op);
}

QStringList RecordingDevice::textStrings() const
{
    QStringList out;
    for (const TextOut &t : texts)
        out << t.text;
    return out;
}

void RecordingDevice::clear()
{
    log.clear();
    texts.clear();
}

QString RecordingDevice::name() const { return m_forward ? m_forward->name() : printerName; }

void RecordingDevice::setOrientation(PaperOrientation orientation)
{
    failIfAsked(QStringLiteral("orientation"));
    log << (orientation == PaperOrientation::Landscape ? QStringLiteral("orientation landscape")
                                                       : QStringLiteral("orientation portrait"));
    m_orientation = orientation;
    if (m_forward)
        m_forward->setOrientation(orientation);
}

void RecordingDevice::setCopyCount(int n)
{
    failIfAsked(QStringLiteral("copies"));
    m_copies = n < 1 ? 1 : n;
    log << QStringLiteral("copies %1").arg(m_copies);
    if (m_forward)
        m_forward->setCopyCount(n);
}

void RecordingDevice::beginDocument()
{
    failIfAsked(QStringLiteral("begin"));
    if (m_printing)
        throw PrinterError(QStringLiteral("打印文档已经打开"));
    if (m_forward)
        m_forward->beginDocument();
    log << QStringLiteral("begin");
    m_printing = true;
    ++m_document;
    m_page = 1;
    pagesInLastDocument = 1;
    lastDocumentCopies = m_copies;
    lastDocumentOrientation = m_orientation;
    m_font = DeviceFont{};
}

void RecordingDevice::newPage()
{
    failIfAsked(QStringLiteral("page"));
    if (!m_printing)
        throw PrinterError(QStringLiteral("打印机未处于打印状态"));
    if (m_forward)
        m_forward->newPage();
    log << QStringLiteral("page");
    ++m_page;
    pagesInLastDocument = m_page;
    m_font = DeviceFont{};
}

void RecordingDevice::endDocument()
{
    failIfAsked(QStringLiteral("end"));
    if (!m_printing)
        throw PrinterError(QStringLiteral("打印机未处于打印状态"));
    if (m_forward)
        m_forward->endDocument();
    log << QStringLiteral("end");
    m_printing = false;
    ++documentsEnded;
}

void RecordingDevice::abort()
{
    if (m_forward)
        m_forward->abort();
    log << QStringLiteral("abort");
    ++aborts;
    m_printing = false;
}

void RecordingDevice::setFont(const DeviceFont &font)
{
    failIfAsked(QStringLiteral("font"));
    if (m_forward)
        m_forward->setFont(font);
    log << QStringLiteral("font ") + font.describe();
    m_font = font;
}

void RecordingDevice::textOut(int deviceX, int deviceY, const QString &text)
{
    failIfAsked(QStringLiteral("text"));
    if (!m_printing)
        throw PrinterError(QStringLiteral("打印机未处于打印状态"));
    if (m_forward)
        m_forward->textOut(deviceX, deviceY, text);
    log << QStringLiteral("text %1 %2 %3").arg(deviceX).arg(deviceY).arg(text);
    texts.append({m_page, m_document, deviceX, deviceY, text, m_font});
}

int RecordingDevice::dpiX() const { return m_forward ? m_forward->dpiX() : fixedDpiX; }
int RecordingDevice::dpiY() const { return m_forward ? m_forward->dpiY() : fixedDpiY; }
int RecordingDevice::physicalTopOffset() const
{
    return m_forward ? m_forward->physicalTopOffset() : fixedTopOffset;
}

int RecordingDevice::averageCharWidth() const
{
    if (m_forward)
        return m_forward->averageCharWidth();
    return averageCharWidthOf ? averageCharWidthOf(m_font) : fixedAverageCharWidth;
}
