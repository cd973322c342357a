/*
 * Printer devices drawn through a QPainter: PaintedPrinterDevice owns the painter, the document
 * and page cycle and a per-device cache of fonts and their metrics, while subclasses supply the
 * paint device and react through hooks when a document is prepared, finished, aborted or
 * discarded. PdfPrinterDevice writes each document to a temporary file beside the target and
 * renames it on success. RecordingDevice logs every call as text, throws on operations named in
 * failOn, and can pass each call on to another device. Calls go beginDocument, then setFont,
 * textOut and newPage, then endDocument or abort.
 */
#include "bills/PrinterDevice.h"

#include "bills/PdfTextLayer.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPdfWriter>

// The QString copy keeps the message as given; the base only holds its std::string form.
PrinterError::PrinterError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

QString DeviceFont::describe() const
{
    // Example: Arial, 10 point, bold, red gives "Arial 10pt bold #ff0000"; black adds no colour.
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
    // An empty family falls back to 宋体.
    QFont f(font.family.isEmpty() ? QStringLiteral("宋体") : font.family);
    // A size of 0 asks for the device's default size, which is the canvas default.
    f.setPointSize(font.pointSize > 0 ? font.pointSize : DeviceFont{}.pointSize);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    // Bill text needs no shaping. Shaped runs may use glyphs the font's
    // character map does not reach (the digits of "A10086" in the CJK
    // fonts), which a PDF text layer then cannot name.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

int halfWidthCharWidth(const DeviceFont &font, const QPaintDevice *paintDevice)
{
    // The same measure as averageCharWidth: the advance of 'x' on the given device.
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
    // Every document and page starts with the canvas default, set for real.
    m_painterFontSet = false;
    // With the flag clear, setFont skips its early return and sets both font and pen on the
    // painter, even when the font equals the last one.
    setFont(DeviceFont{});
}

void PaintedPrinterDevice::setPaperSize(int widthTenthMm, int heightTenthMm, PaperOrientation orientation)
{
    setOrientation(orientation);
    // A zero or negative side leaves the paper empty, so pageLayoutFor falls back to its given
    // page size.
    m_paper = widthTenthMm > 0 && heightTenthMm > 0 ? QSize(widthTenthMm, heightTenthMm) : QSize();
}

QPageLayout PaintedPrinterDevice::pageLayoutFor(const QPageSize &fallback, const QMarginsF &margins) const
{
    const bool landscape = m_orientation == PaperOrientation::Landscape;
    const QPageLayout::Orientation o = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    if (m_paper.isEmpty())
        return QPageLayout(fallback, o, margins);
    // The form lies face up width × height; fed sideways, the sheet the
    // printer takes is the form turned, and landscape turns the drawing back.
    QSizeF mm(m_paper.width() / 10.0, m_paper.height() / 10.0);
    // Example: a 2300 × 1000 form (tenths of mm) fed landscape becomes a 100 × 230 mm sheet, and
    // the landscape orientation draws across its 230 mm side.
    if (landscape)
        mm.transpose();
    const QPageSize size(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, o, margins);
}

PaintedPrinterDevice::FontEntry &PaintedPrinterDevice::entryFor(const DeviceFont &font) const
{
    const QPaintDevice *device = paintDevice();
    // Metrics depend on the paint device, so a new device empties the cache and drops the current
    // entry.
    if (device != m_fontsDevice) {
        m_fonts.clear();
        m_entry = nullptr;
        m_fontsDevice = device;
    }
    // Style bits: bold 1, italic 2, underline 4. Colour is not in the key, so fonts differing only
    // in colour share one entry and its metrics.
    const int style = (font.bold ? 1 : 0) | (font.italic ? 2 : 0) | (font.underline ? 4 : 0);
    auto [it, added] = m_fonts.try_emplace(std::make_tuple(font.family, font.pointSize, style));
    if (added)
        it->second.qfont = qFontFor(font);
    return it->second;
}

void PaintedPrinterDevice::beginDocument()
{
    if (m_painter.isActive())
        throw PrinterError(QStringLiteral("打印文档已经打开"));
    // The hook runs before the painter begins, since for a PDF it replaces the paint device that
    // begin binds to.
    prepareDocument();
    // The device may be new (or differently set up): measure fonts afresh.
    m_fonts.clear();
    m_entry = nullptr;
    m_fontsDevice = nullptr;
    if (!m_painter.begin(paintDevice()))
        throw PrinterError(QStringLiteral("无法开始打印文档"));
    // Set after begin so the painter really receives the default font and pen.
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
    // The painter ends first; finishing then closes and moves the file it drew into.
    finishDocument();
}

void PaintedPrinterDevice::abort()
{
    if (!m_painter.isActive())
        return;
    // The hook may end the painter itself, hence the check before ending it here.
    abortActiveDocument();
    if (m_painter.isActive())
        m_painter.end();
    discardDocument();
}

void PaintedPrinterDevice::setFont(const DeviceFont &font)
{
    // An unchanged font is not set again: a bill sets one per item, a batch
    // thousands of times.
    if (m_entry && m_painterFontSet && m_painter.isActive() && font == m_font)
        return;
    // A change of colour alone keeps the entry and only sets the pen; the previous entry counts
    // only when the painter actually holds its font.
    const bool sameColor = m_painterFontSet && m_painter.isActive() && font.color == m_font.color;
    FontEntry *previous = m_painterFontSet ? m_entry : nullptr;
    m_font = font;
    m_entry = &entryFor(font);
    if (m_painter.isActive()) {
        if (m_entry != previous)
            m_painter.setFont(m_entry->qfont);
        if (!sameColor)
            m_painter.setPen(font.color);
        m_painterFontSet = true;
    } else {
        // With no document open the font is only remembered, so averageCharWidth measures it;
        // beginDocument sets the default anyway.
        m_painterFontSet = false;
    }
}

void PaintedPrinterDevice::textOut(int deviceX, int deviceY, const QString &text)
{
    if (!m_painter.isActive())
        throw PrinterError(QStringLiteral("打印机未处于打印状态"));
    if (!m_entry)
        m_entry = &entryFor(m_font);
    FontEntry &e = *m_entry;
    // A negative ascent marks it as not yet measured; each entry measures once.
    if (e.ascent < 0)
        e.ascent = QFontMetricsF(e.qfont, paintDevice()).ascent();
    // drawText takes the baseline, so adding the ascent puts the text's top at deviceY: ascent 20
    // at y 100 draws on baseline 120.
    m_painter.drawText(QPointF(deviceX, deviceY + e.ascent), text);
}

int PaintedPrinterDevice::dpiX() const { return paintDevice()->logicalDpiX(); }
int PaintedPrinterDevice::dpiY() const { return paintDevice()->logicalDpiY(); }

int PaintedPrinterDevice::averageCharWidth() const
{
    // A device change since the entry was taken means it belonged to a cache about to be emptied,
    // so it is fetched anew.
    if (!m_entry || m_fontsDevice != paintDevice())
        m_entry = &entryFor(m_font);
    FontEntry &e = *m_entry;
    if (e.avgWidth < 0)
        e.avgWidth = QFontMetrics(e.qfont, paintDevice()).horizontalAdvance(QLatin1Char('x'));
    return e.avgWidth;
}

// ---- PdfPrinterDevice -------------------------------------------------------

PdfPrinterDevice::PdfPrinterDevice(const QString &filePath, int dpi, const QPageSize &pageSize)
    : m_filePath(filePath), m_dpi(dpi), m_pageSize(pageSize)
{
    // A writer exists from construction so dpi and font metrics can be asked before any document.
    makeWriter();
}

void PdfPrinterDevice::makeWriter()
{
    // Written beside the file under a temporary name and renamed when complete.
    if (m_tempPath.isEmpty()) {
        // The temporary path is kept across writers until a document finishes or is discarded.
        // With autoRemove off the file stays on disk after the QTemporaryFile is gone; if it
        // cannot be opened, the target name plus ".part" is used.
        QTemporaryFile temp(m_filePath + QStringLiteral(".XXXXXX.part"));
        temp.setAutoRemove(false);
        m_tempPath = temp.open() ? temp.fileName() : m_filePath + QStringLiteral(".part");
    }
    m_writer = std::make_unique<QPdfWriter>(m_tempPath);
    m_writer->setResolution(m_dpi);
    m_writer->setCreator(QStringLiteral("Slipdeck"));
    m_writer->setPageLayout(pageLayoutFor(m_pageSize, QMarginsF(0, 0, 0, 0)));
}

QPagedPaintDevice *PdfPrinterDevice::paintDevice() const { return m_writer.get(); }

void PdfPrinterDevice::prepareDocument()
{
    // A fresh writer per document: it picks up paper and orientation and
    // starts the file anew.
    makeWriter();
}

void PdfPrinterDevice::discardDocument()
{
    // The writer is dropped before its file is removed; the target file is removed too, so an
    // aborted print leaves no PDF under that name.
    m_writer.reset();
    QFile::remove(m_tempPath);
    m_tempPath.clear();
    QFile::remove(m_filePath);
    makeWriter(); // metrics stay available
}

void PdfPrinterDevice::finishDocument()
{
    const QString temp = m_tempPath;
    m_writer.reset(); // closes the file
    m_tempPath.clear();
    // An empty file or a failed text-layer repair counts as not written.
    const bool written = QFileInfo(temp).size() > 0 && PdfTextLayer::repairToUnicode(temp);
    if (!written) {
        QFile::remove(temp);
        makeWriter();
        throw PrinterError(QStringLiteral("无法写入 PDF 文件 ") + m_filePath);
    }
    // QFile::rename does not overwrite an existing file, so the old target goes first.
    QFile::remove(m_filePath);
    if (!QFile::rename(temp, m_filePath)) {
        QFile::remove(temp);
        // A fresh writer before the throw keeps the device usable for the next document.
        makeWriter();
        throw PrinterError(QStringLiteral("无法写入 PDF 文件 ") + m_filePath);
    }
    makeWriter();
}

PdfPrinterDevice::~PdfPrinterDevice()
{
    abort();
    m_writer.reset();
    // The writer made last (at construction or after the last document) left its temporary file on
    // disk, which is removed here.
    if (!m_tempPath.isEmpty())
        QFile::remove(m_tempPath);
}

// ---- RecordingDevice --------------------------------------------------------

void RecordingDevice::failIfAsked(const QString &op) const
{
    // Operation names: orientation (used by both setOrientation and setPaperSize), copies, begin,
    // page, end, font and text; abort never fails.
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
    // Only the log and texts are emptied; documentsEnded, aborts and the document number keep
    // counting.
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

void RecordingDevice::setPaperSize(int widthTenthMm, int heightTenthMm, PaperOrientation orientation)
{
    failIfAsked(QStringLiteral("orientation"));
    m_orientation = orientation;
    // A missing side logs as -1: width 0 logs "paper -1x-1 portrait".
    m_paper = widthTenthMm > 0 && heightTenthMm > 0 ? QSize(widthTenthMm, heightTenthMm) : QSize();
    log << QStringLiteral("paper %1x%2 %3")
               .arg(m_paper.width())
               .arg(m_paper.height())
               .arg(orientation == PaperOrientation::Landscape ? QStringLiteral("landscape")
                                                               : QStringLiteral("portrait"));
    if (m_forward)
        m_forward->setPaperSize(widthTenthMm, heightTenthMm, orientation);
}

void RecordingDevice::setCopyCount(int n)
{
    failIfAsked(QStringLiteral("copies"));
    // Below 1 is recorded and logged as 1, while the forward device gets n unchanged.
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
    // Forwarded before anything is recorded, so a forward device that throws leaves this one's
    // state and log untouched.
    if (m_forward)
        m_forward->beginDocument();
    log << QStringLiteral("begin");
    m_printing = true;
    ++m_document;
    m_page = 1;
    pagesInLastDocument = 1;
    // Copies and orientation are snapshotted at begin, so later calls do not alter what the last
    // document used.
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
    // Logged and counted even when no document is open.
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
    // Without a forward device: the width callback when set, else the fixed width.
    return averageCharWidthOf ? averageCharWidthOf(m_font) : fixedAverageCharWidth;
}
