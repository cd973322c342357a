/*
 * Implements the printer back ends. PaintedPrinterDevice drives one QPainter over a paged paint
 * device that a subclass supplies, and caches font metrics per device; beginDocument calls
 * prepareDocument, endDocument calls finishDocument, and abort calls abortActiveDocument and then
 * discardDocument. PdfPrinterDevice writes each document to a temporary file beside its target,
 * checks every step, repairs the text layer and renames the file onto the target, at once or on
 * commit(). RecordingDevice logs each call and can forward it to another device, and otherwise
 * reports fixed or modelled metrics. PdfLayoutRecorder is a recorder that measures on a PDF device
 * that never writes a document.
 */
#include "base/PrinterDevice.h"
#include "base/FailureCause.h"

#include "base/PdfTextLayer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

// The QString is kept beside the std::string base, so message() returns the text as given, with no
// round trip through local bytes.
PrinterError::PrinterError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

// The colour is added only when it is not black, so DeviceFont{} describes as "宋体 9pt" and a bold
// red 12pt font as "宋体 12pt bold #ff0000".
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
    // An empty family falls back to the canvas default family, as a size of 0 falls back below.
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
    // Uses the same rule as PaintedPrinterDevice::averageCharWidth: the advance of one "x",
    // measured at the device's own resolution.
    return QFontMetrics(qFontFor(font), paintDevice).horizontalAdvance(QLatin1Char('x'));
}

namespace {

bool isIdeograph(char32_t c)
{
    // The ranges holding CJK unified ideographs with extension A, the compatibility ideographs,
    // and the supplementary ideographic planes 2 and 3.
    return (c >= 0x3400 && c <= 0x9fff) || (c >= 0xf900 && c <= 0xfaff) || (c >= 0x20000 && c <= 0x3ffff);
}

} // namespace

double LineMetrics::inkCentre(const QString &text) const
{
    // Only ideographs and ASCII letters or digits set a flag. Text with neither, such as
    // punctuation alone, empty text or full-width letters, is centred like digits.
    bool ideo = false;
    bool cap = false;
    for (const char32_t c : text.toUcs4()) {
        if (isIdeograph(c))
            ideo = true;
        else if (c < 0x80 && QChar::isLetterOrNumber(c))
            cap = true;
    }
    // Mixed text spans both ink boxes. With capTop 8, capBottom 20, ideoTop 4 and ideoBottom 22,
    // "合计 12" centres at (4+22)/2 = 13 and "12" alone at 14.
    if (ideo && cap)
        return (std::min(capTop, ideoTop) + std::max(capBottom, ideoBottom)) / 2;
    if (ideo)
        return (ideoTop + ideoBottom) / 2;
    return (capTop + capBottom) / 2;
}

LineMetrics lineMetricsOn(const DeviceFont &font, const QPaintDevice *paintDevice)
{
    // The same QFont as drawing uses (qFontFor), so measured and drawn ink agree.
    const QFontMetricsF fm(qFontFor(font), const_cast<QPaintDevice *>(paintDevice));
    LineMetrics m;
    m.ascent = fm.ascent();
    m.descent = fm.descent();
    // The ink of digits and of a square ideograph, relative to the baseline.
    const QRectF digits = fm.tightBoundingRect(QStringLiteral("0123456789"));
    const QRectF ideo = fm.tightBoundingRect(QStringLiteral("国"));
    // tightBoundingRect is relative to the baseline and its top is negative, so adding the ascent
    // measures from the line's top: ascent 20 and top -14 give capTop 6.
    m.capTop = m.ascent + digits.top();
    m.capBottom = m.ascent + digits.bottom();
    if (ideo.isEmpty()) { // a font without ideographs: as the digits
        m.ideoTop = m.capTop;
        m.ideoBottom = m.capBottom;
    } else {
        m.ideoTop = m.ascent + ideo.top();
        m.ideoBottom = m.ascent + ideo.bottom();
    }
    return m;
}

ResolutionChoice parseResolutionChoice(const QString &name)
{
    // Case-insensitive and tolerant of spaces: "360 X 180 dpi" parses as 360 × 180. A name that
    // does not match keeps its name, with x and y both 0.
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d+)(?:\\s*x\\s*(\\d+))?\\s*dpi\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(name);
    ResolutionChoice c;
    c.name = name;
    if (!m.hasMatch())
        return c;
    c.x = m.captured(1).toInt();
    c.y = m.captured(2).isEmpty() ? c.x : m.captured(2).toInt();
    // A number too large for int parses to 0 (QString::toInt), and "0dpi" also gives 0; either
    // direction at 0 or below marks the choice as no resolution.
    if (c.x <= 0 || c.y <= 0)
        c.x = c.y = 0;
    return c;
}

ResolutionChoice nearestResolution(const QList<ResolutionChoice> &choices, int dpi)
{
    // A grid at least as fine as asked for in both directions keeps every
    // dot of the template's grid apart; of those the coarsest is nearest.
    const ResolutionChoice *best = nullptr;
    // coarser is a choice's smaller direction and finer its larger one. For 360x180 they are 180
    // and 360.
    auto coarser = [](const ResolutionChoice &c) { return std::min(c.x, c.y); };
    auto finer = [](const ResolutionChoice &c) { return std::max(c.x, c.y); };
    for (const ResolutionChoice &c : choices) {
        // Choices whose name did not parse (x 0) are never picked.
        if (c.x <= 0)
            continue;
        // An exact dpi × dpi choice wins at once, whatever was found before it.
        if (c.x == dpi && c.y == dpi)
            return c;
        if (coarser(c) < dpi)
            continue;
        // Among grids fine enough, the one with the smallest larger direction wins, and a tie goes
        // to the smaller smaller direction. At dpi 180, both 360x180 and 360 qualify, and 360x180
        // wins on the tie.
        if (!best || finer(c) < finer(*best) || (finer(c) == finer(*best) && coarser(c) < coarser(*best)))
            best = &c;
    }
    if (!best) { // none fine enough: the finest there is
        // Fallback when every choice is coarser than dpi. At dpi 600 with 180 and 360x180, both
        // have coarser 180, and 360x180 wins on its finer 360.
        for (const ResolutionChoice &c : choices)
            if (c.x > 0 && (!best || coarser(c) > coarser(*best)
                            || (coarser(c) == coarser(*best) && finer(c) > finer(*best))))
                best = &c;
    }
    // An empty list, or one with no parsed choice, gives a default choice with name "" and x 0.
    return best ? *best : ResolutionChoice{};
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
    setFont(DeviceFont{});
}

void PaintedPrinterDevice::setPaperSize(int widthTenthMm, int heightTenthMm, PaperOrientation orientation)
{
    setOrientation(orientation);
    // A zero or negative dimension clears the form size, so pageLayoutFor falls back to the
    // device's own paper.
    m_paper = widthTenthMm > 0 && heightTenthMm > 0 ? QSize(widthTenthMm, heightTenthMm) : QSize();
}

QPageLayout PaintedPrinterDevice::pageLayoutFor(const QPageSize &fallback, const QMarginsF &margins) const
{
    const bool landscape = m_orientation == PaperOrientation::Landscape;
    const QPageLayout::Orientation o = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    // The orientation comes from the last setOrientation or setPaperSize.
    if (m_paper.isEmpty())
        return QPageLayout(fallback, o, margins);
    // The form lies face up width × height; fed sideways, the sheet the
    // printer takes is the form turned, and landscape turns the drawing back.
    QSizeF mm(m_paper.width() / 10.0, m_paper.height() / 10.0);
    if (landscape)
        mm.transpose();
    const QPageSize size(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, o, margins);
}

PaintedPrinterDevice::FontEntry &PaintedPrinterDevice::entryFor(const DeviceFont &font) const
{
    const QPaintDevice *device = paintDevice();
    // Metrics depend on the device's resolution. A different device empties the cache, and m_entry
    // would dangle into the emptied map, so it is cleared too.
    if (device != m_fontsDevice) {
        m_fonts.clear();
        m_entry = nullptr;
        m_fontsDevice = device;
    }
    // Bold, italic and underline packed as bits 1, 2 and 4, so bold with underline keys as 5.
    // Colour is left out of the key because it only sets the pen.
    const int style = (font.bold ? 1 : 0) | (font.italic ? 2 : 0) | (font.underline ? 4 : 0);
    auto [it, added] = m_fonts.try_emplace(std::make_tuple(font.family, font.pointSize, style));
    if (added)
        it->second.qfont = qFontFor(font);
    return it->second;
}

void PaintedPrinterDevice::beginDocument()
{
    // A second beginDocument before endDocument or abort is refused without touching the open
    // document.
    if (m_painter.isActive())
        throw PrinterError(QStringLiteral("打印文档已经打开"));
    // Runs before the painter starts, because it may replace the device that paintDevice()
    // returns.
    prepareDocument();
    // The device may be new (or differently set up): measure fonts afresh.
    m_fonts.clear();
    m_entry = nullptr;
    m_fontsDevice = nullptr;
    // m_fontsDevice was just nulled, so the first entryFor on the new device records that device
    // instead of clearing the cache again.
    if (!m_painter.begin(paintDevice()))
        throw PrinterError(QStringLiteral("无法开始打印文档"));
    // Leaves the painter holding DeviceFont{}, with m_entry pointing at its entry.
    resetCanvasFont();
}

// QPagedPaintDevice::newPage returns false when the device refuses the page.
bool PaintedPrinterDevice::startNewPage() { return paintDevice()->newPage(); }

void PaintedPrinterDevice::refused(const QString &reason) { throw PrinterError(reason); }

void PaintedPrinterDevice::newPage()
{
    if (!m_painter.isActive())
        throw PrinterError(QStringLiteral("打印机未处于打印状态"));
    // refused throws; the font is reset only after a page was really started.
    if (!startNewPage())
        refused(QStringLiteral("无法开始新的一页"));
    resetCanvasFont();
}

void PaintedPrinterDevice::endDocument()
{
    if (!m_painter.isActive())
        throw PrinterError(QStringLiteral("打印机未处于打印状态"));
    // The painter is ended before finishDocument, so the device has finished writing its pages
    // when the subclass checks and stores them.
    if (!m_painter.end())
        refused(QStringLiteral("无法结束打印文档"));
    finishDocument();
}

void PaintedPrinterDevice::abort()
{
    // With no document open, abort does nothing, so neither hook runs.
    if (!m_painter.isActive())
        return;
    abortActiveDocument();
    // abortActiveDocument may already have stopped the painter; it is ended here only if still
    // active.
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
    // Both values are taken from the old m_font and m_entry before they are replaced. Without
    // m_painterFontSet, as after resetCanvasFont, previous is null and sameColor false, so both
    // font and pen are set.
    const bool sameColor = m_painterFontSet && m_painter.isActive() && font.color == m_font.color;
    FontEntry *previous = m_painterFontSet ? m_entry : nullptr;
    m_font = font;
    m_entry = &entryFor(font);
    if (m_painter.isActive()) {
        // Entries are compared by address: a font that differs only in colour keeps its entry and
        // sets only the pen.
        if (m_entry != previous)
            m_painter.setFont(m_entry->qfont);
        if (!sameColor)
            m_painter.setPen(font.color);
        m_painterFontSet = true;
    } else {
        // Outside a document only the choice is kept; the painter gets it when the next document
        // or page applies the canvas font and the caller sets this one again.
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
    // The ascent is measured once per entry (-1 means not yet). With y 100 and ascent 19.6, the
    // baseline lies at 119.6.
    if (e.ascent < 0)
        e.ascent = QFontMetricsF(e.qfont, paintDevice()).ascent();
    m_painter.drawText(QPointF(deviceX, deviceY + e.ascent), text);
}

void PaintedPrinterDevice::fillBars(const QList<QRect> &dots)
{
    if (!m_painter.isActive())
        throw PrinterError(QStringLiteral("打印机未处于打印状态"));
    // Whole dots, no smoothing: an edge on a dot boundary stays there.
    const bool smooth = m_painter.testRenderHint(QPainter::Antialiasing);
    // The caller's antialiasing setting is restored afterwards, so text drawn later keeps it.
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    for (const QRect &r : dots)
        m_painter.fillRect(r, Qt::black);
    m_painter.setRenderHint(QPainter::Antialiasing, smooth);
}

// Logical dpi is the unit of all device coordinates and metrics here.
int PaintedPrinterDevice::dpiX() const { return paintDevice()->logicalDpiX(); }
int PaintedPrinterDevice::dpiY() const { return paintDevice()->logicalDpiY(); }

int PaintedPrinterDevice::averageCharWidth() const
{
    // After the device changed, m_entry would belong to the emptied cache, so the entry of m_font
    // is looked up again.
    if (!m_entry || m_fontsDevice != paintDevice())
        m_entry = &entryFor(m_font);
    FontEntry &e = *m_entry;
    if (e.avgWidth < 0)
        e.avgWidth = QFontMetrics(e.qfont, paintDevice()).horizontalAdvance(QLatin1Char('x'));
    return e.avgWidth;
}

double PaintedPrinterDevice::textAdvance(const DeviceFont &font, const QString &text) const
{
    // Only the QFont is cached. The advance is measured on each call, and neither m_font nor the
    // painter changes.
    return QFontMetricsF(entryFor(font).qfont, paintDevice()).horizontalAdvance(text);
}

LineMetrics PaintedPrinterDevice::lineMetrics(const DeviceFont &font) const
{
    FontEntry &e = entryFor(font);
    // Line metrics are measured once per font entry; the cache is emptied whenever the device
    // changes.
    if (!e.hasLine) {
        e.line = lineMetricsOn(font, paintDevice());
        e.hasLine = true;
    }
    return e.line;
}

int PaintedPrinterDevice::averageCharWidthFor(const DeviceFont &font) const
{
    // Shares avgWidth with averageCharWidth, so one measurement serves both.
    FontEntry &e = entryFor(font);
    if (e.avgWidth < 0)
        e.avgWidth = QFontMetrics(e.qfont, paintDevice()).horizontalAdvance(QLatin1Char('x'));
    return e.avgWidth;
}

// ---- PdfPrinterDevice -------------------------------------------------------

namespace {

// Temporary files of a target: ".<name>.<pid>-XXXXXX.part" beside it, hidden,
// and named after the program that writes them, so that one left by a killed
// program can be told from one that is still being written.
QString temporaryPrefix(const QFileInfo &target)
{
    // For "/out/bill.pdf" the prefix is ".bill.pdf."; prepareDocument appends the pid and
    // "-XXXXXX.part", giving names such as ".bill.pdf.4321-a1B2c3.part".
    return QStringLiteral(".") + target.fileName() + u'.';
}

// Removes what killed programs left of earlier documents for this target.
void removeAbandonedTemporaries(const QFileInfo &target)
{
#ifdef Q_OS_UNIX
    const QString prefix = temporaryPrefix(target);
    const QDir dir = target.absoluteDir();
    const QStringList names =
        dir.entryList({prefix + QStringLiteral("*.part")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString rest = name.mid(prefix.size());
        bool ok = false;
        // The pid is the text between the prefix and the first '-'. Names that do not start with a
        // positive number are left alone.
        const qint64 pid = rest.section(u'-', 0, 0).toLongLong(&ok);
        if (!ok || pid <= 0)
            continue;
        // Signal 0 only tests for the process. Only ESRCH (no such process) removes the file; a
        // live process, or one of another user (EPERM), keeps its file.
        if (::kill(pid_t(pid), 0) == -1 && errno == ESRCH)
            QFile::remove(dir.filePath(name));
    }
#else
    Q_UNUSED(target);
#endif
}

bool syncToDisk(QFileDevice &file)
{
#ifdef Q_OS_UNIX
    // fsync on the open handle, so the data is on disk before a rename can make it the target.
    // Other platforms report success without syncing.
    return ::fsync(file.handle()) == 0;
#else
    Q_UNUSED(file);
    return true;
#endif
}

} // namespace

PdfPrinterDevice::PdfPrinterDevice(const QString &filePath, int dpi, const QPageSize &pageSize)
    : m_filePath(filePath), m_dpi(dpi), m_pageSize(pageSize)
{
    m_metricsBuffer = std::make_unique<QBuffer>();
    // Between documents paintDevice() returns this writer, so dpi and font metrics are ready
    // before any document begins.
    m_metrics = makeWriter(m_metricsBuffer.get());
}

PdfPrinterDevice::~PdfPrinterDevice()
{
    // abort discards an open document's temporary through discardDocument; then any held document
    // not committed is dropped, and whatever output or temporary is left is closed and removed.
    abort();
    discardHeld();
    closeOutput();
    removeTemporary();
}

std::unique_ptr<QPdfWriter> PdfPrinterDevice::makeWriter(QIODevice *out) const
{
    auto writer = std::make_unique<QPdfWriter>(out);
    // The writer takes the resolution, title and page layout when it is made, so a fresh writer is
    // made for every document to pick up later changes.
    writer->setResolution(m_dpi);
    writer->setCreator(QStringLiteral("Slipdeck"));
    if (!documentName().isEmpty())
        writer->setTitle(documentName());
    // Zero margins: coordinate 0,0 is the paper's corner, in line with physicalTopOffset 0.
    writer->setPageLayout(pageLayoutFor(m_pageSize, QMarginsF(0, 0, 0, 0)));
    return writer;
}

QPagedPaintDevice *PdfPrinterDevice::paintDevice() const
{
    // During a document the file's writer, otherwise the metrics writer. Both are made by
    // makeWriter, so they have the same dpi and layout.
    return m_writer ? m_writer.get() : m_metrics.get();
}

QString PdfPrinterDevice::targetProblem(const QString &filePath)
{
    const QFileInfo target(filePath);
    // A name made only of spaces counts as no name.
    if (filePath.trimmed().isEmpty())
        return QStringLiteral("没有给出文件名");
    if (target.isDir())
        return QStringLiteral("%1 是一个文件夹").arg(QDir::toNativeSeparators(target.absoluteFilePath()));
    // An existing target that is not a regular file is accepted with no folder checks;
    // prepareDocument writes such a target directly.
    if (target.exists() && !target.isFile())
        return QString(); // a device: written directly
    const QFileInfo folder(target.absolutePath());
    if (!folder.exists())
        return QStringLiteral("文件夹不存在：%1").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    if (!folder.isDir())
        return QStringLiteral("%1 不是文件夹").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    if (!folder.isWritable())
        return QStringLiteral("文件夹不能写入：%1").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    return QString();
}

QString PdfPrinterDevice::failureText(const QString &what, const QString &reason) const
{
    // A write cut short by a full disk may carry no reason of its own: the
    // folder tells the cause, which the clerk reads first.
    const int err = errno;
    QString cause = FailureCause::probeWrite(m_filePath);
    if (cause.isEmpty() && (err == ENOSPC || err == EDQUOT || err == EFBIG))
        cause = FailureCause::fromErrno(err);
    return FailureCause::withCause(
        cause, QStringLiteral("%1PDF文件失败：%2（%3）").arg(what, QDir::toNativeSeparators(m_filePath), reason));
}

void PdfPrinterDevice::refused(const QString &reason)
{
    m_lastError = failureText(QStringLiteral("写入"), reason);
    // A document the painter has already left is not aborted later: its
    // temporary goes now.
    if (!isPrinting()) {
        m_writer.reset();
        closeOutput();
        removeTemporary();
    }
    throw PrinterError(m_lastError);
}

void PdfPrinterDevice::fail(const QString &what, const QString &reason)
{
    m_lastError = failureText(what, reason);
    // Used by prepareDocument and finishDocument: the writer, output and temporary are all dropped
    // before the throw, so no partial file is left and the target is not touched.
    m_writer.reset();
    closeOutput();
    removeTemporary();
    throw PrinterError(m_lastError);
}

void PdfPrinterDevice::closeOutput()
{
    // The writer goes first because it writes into m_out.
    m_writer.reset();
    if (m_out) {
        if (m_out->isOpen())
            m_out->close();
        m_out.reset();
    }
}

void PdfPrinterDevice::removeTemporary()
{
    if (!m_tempPath.isEmpty()) {
        QFile::remove(m_tempPath);
        // Clearing the path makes a repeated call do nothing.
        m_tempPath.clear();
    }
}

void PdfPrinterDevice::prepareDocument()
{
    // A fresh writer per document: it picks up the orientation and starts the file anew.
    discardHeld();
    closeOutput();
    removeTemporary();
    m_lastError.clear();
    // The metrics writer is remade as well, so metrics between documents follow the new
    // orientation and paper.
    m_metrics = makeWriter(m_metricsBuffer.get());

    const QFileInfo target(m_filePath);
    if (target.exists() && !target.isFile()) {
        auto direct = std::make_unique<QFile>(m_filePath);
        if (!direct->open(QIODevice::WriteOnly))
            fail(QStringLiteral("打开"), direct->errorString());
        m_out = std::move(direct);
    } else {
        const QString problem = targetProblem(m_filePath);
        if (!problem.isEmpty())
            fail(QStringLiteral("打开"), problem);
        // Leftovers of killed programs are swept before a new temporary is made, and only for a
        // regular-file target.
        removeAbandonedTemporaries(target);
        auto temp = std::make_unique<QTemporaryFile>(
            target.absolutePath() + u'/' + temporaryPrefix(target)
            + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX.part"));
        // The file must survive closing: it is reopened for the text repair and then renamed, and
        // removeTemporary deletes it when it is not needed.
        temp->setAutoRemove(false);
        if (!temp->open())
            fail(QStringLiteral("建立"), temp->errorString());
        m_tempPath = temp->fileName();
        m_out = std::move(temp);
    }
    // Any fail above has thrown already, so beginDocument never starts the painter without an open
    // output.
    m_writer = makeWriter(m_out.get());
}

void PdfPrinterDevice::finishDocument()
{
    // The writer reports no failed write: the file itself knows.
    m_writer.reset();
    if (!m_out)
        fail(QStringLiteral("写入"), QStringLiteral("文件没有打开"));
    // Errors are checked before the flush, after it, after fsync and after close, because each
    // step can be the first to meet a full disk.
    if (m_out->error() != QFileDevice::NoError)
        fail(QStringLiteral("写入"), m_out->errorString());
    if (!m_out->isOpen() || !m_out->flush() || m_out->error() != QFileDevice::NoError)
        fail(QStringLiteral("写入"), m_out->errorString());
    // Only a temporary file is synced; a device written directly is flushed and closed.
    if (!m_tempPath.isEmpty() && !syncToDisk(*m_out))
        fail(QStringLiteral("写入"), QString::fromLocal8Bit(strerror(errno)));
    m_out->close();
    if (m_out->error() != QFileDevice::NoError)
        fail(QStringLiteral("写入"), m_out->errorString());
    m_out.reset();
    if (m_tempPath.isEmpty())
        return; // written directly onto a device

    // Text a reader copies out of the file reads as printed.
    if (!PdfTextLayer::repairToUnicode(m_tempPath))
        fail(QStringLiteral("写入"), QStringLiteral("无法整理文字层"));
    {
        QFile repaired(m_tempPath);
        if (!repaired.open(QIODevice::ReadWrite) || !syncToDisk(repaired))
            fail(QStringLiteral("写入"), repaired.errorString());
    }
    // Owner read-write and read for the rest (0644) for a new file.
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (QFileInfo::exists(m_filePath))
        permissions = QFile::permissions(m_filePath); // a replaced file keeps its permissions
    QFile::setPermissions(m_tempPath, permissions);
    m_heldPath = m_tempPath;
    m_tempPath.clear();
    // With hold set the document waits in m_heldPath. Otherwise it is committed now, and a failed
    // rename throws with the message commit left in m_lastError.
    if (!m_hold && !commit())
        throw PrinterError(m_lastError);
}

bool PdfPrinterDevice::commit()
{
    if (m_heldPath.isEmpty())
        return true;
    std::error_code ec;
    // Replaces the old file in one step (a rename within one folder).
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(m_heldPath).toStdString()),
                            std::filesystem::path(QFile::encodeName(m_filePath).toStdString()), ec);
    if (ec) {
        m_lastError = QStringLiteral("保存PDF文件失败：%1（%2）")
                          .arg(QDir::toNativeSeparators(m_filePath), QString::fromLocal8Bit(ec.message().c_str()));
        // On failure the held file is removed too, so a failed commit cannot be tried again; the
        // old target stays as it was.
        QFile::remove(m_heldPath);
        m_heldPath.clear();
        return false;
    }
    m_heldPath.clear();
    return true;
}

void PdfPrinterDevice::discardHeld()
{
    if (!m_heldPath.isEmpty()) {
        QFile::remove(m_heldPath);
        m_heldPath.clear();
    }
}

// Only the temporary or the direct output goes; a held earlier document and the target are left to
// their own paths.
void PdfPrinterDevice::discardDocument()
{
    // The painter has stopped: drop what was written, never the old file.
    closeOutput();
    removeTemporary();
}

// ---- RecordingDevice --------------------------------------------------------

void RecordingDevice::failIfAsked(const QString &op) const
{
    // Each operation checks first, so a simulated failure leaves the log, the counters and any
    // forwarded device untouched.
    if (failOn.contains(op))
        throw PrinterError(QStringLiteral("模拟的打印机故障：") + op);
}

QStringList RecordingDevice::textStrings() const
{
    // Texts are kept across documents until clear().
    QStringList out;
    for (const TextOut &t : texts)
        out << t.text;
    return out;
}

// Only the records are emptied; counters, the page and document numbers and the printing state
// stay.
void RecordingDevice::clear()
{
    log.clear();
    texts.clear();
    bars.clear();
}

// A recorder that forwards reports the other device's name, so a log taken through it names the
// real printer.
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

// Fails under the same name "orientation" as setOrientation, and logs under "paper" instead.
void RecordingDevice::setPaperSize(int widthTenthMm, int heightTenthMm, PaperOrientation orientation)
{
    failIfAsked(QStringLiteral("orientation"));
    m_orientation = orientation;
    // A non-positive dimension stores QSize(), whose width and height are -1, and that is what the
    // log shows. The forwarded call gets the values as given.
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
    // Clamps for its own count and log, but forwards n as given; the other device clamps by the
    // interface's rule.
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
    // The forwarded device begins first: if it throws, the recorder neither logs nor counts a
    // document and stays not printing.
    if (m_forward)
        m_forward->beginDocument();
    log << QStringLiteral("begin");
    m_printing = true;
    ++m_document;
    m_page = 1;
    pagesInLastDocument = 1;
    lastDocumentCopies = m_copies;
    lastDocumentOrientation = m_orientation;
    lastDocumentName = documentName();
    // Like the painted devices, each document and page starts from the canvas default font; this
    // reset is not logged.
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
    // pagesInLastDocument counts the pages so far, so an aborted document still shows the pages it
    // reached.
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
    // abort is never failed by failOn and is logged and counted even with no document open.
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
    // Each text keeps its page, document and the font in force, which tests compare against
    // expected positions.
    texts.append({m_page, m_document, deviceX, deviceY, text, m_font});
}

void RecordingDevice::fillBars(const QList<QRect> &dots)
{
    failIfAsked(QStringLiteral("bars"));
    if (!m_printing)
        throw PrinterError(QStringLiteral("打印机未处于打印状态"));
    if (m_forward)
        m_forward->fillBars(dots);
    QRect box;
    // The union of all rectangles. An empty list logs "bars 0 at 0 0 0x0"; bars (100,200,3,80) and
    // (297,200,3,80) log "bars 2 at 100 200 200x80".
    for (const QRect &r : dots)
        box |= r;
    log << QStringLiteral("bars %1 at %2 %3 %4x%5")
               .arg(dots.size())
               .arg(box.x())
               .arg(box.y())
               .arg(box.width())
               .arg(box.height());
    bars.append({m_page, m_document, dots});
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
    return averageCharWidthFor(m_font);
}

int RecordingDevice::averageCharWidthFor(const DeviceFont &font) const
{
    if (m_forward)
        return m_forward->averageCharWidthFor(font);
    // Precedence: the forwarded device, then averageCharWidthOf, then the fixed width.
    return averageCharWidthOf ? averageCharWidthOf(font) : fixedAverageCharWidth;
}

namespace {
// One em in dots is points × dpi / 72; a size of 0 counts as the default 9pt, so 9pt at 180 dpi
// gives 22.5 dots.
double emDots(const DeviceFont &font, int dpi) { return (font.pointSize > 0 ? font.pointSize : 9) * dpi / 72.0; }
} // namespace

double RecordingDevice::textAdvance(const DeviceFont &font, const QString &text) const
{
    if (m_forward)
        return m_forward->textAdvance(font, text);
    if (measureWith)
        return measureWith->textAdvance(font, text);
    const double em = emDots(font, fixedDpiX);
    double units = 0;
    for (const char32_t c : text.toUcs4())
        units += c < 0x80 ? 0.5 : 1.0;
    return units * em;
}

LineMetrics RecordingDevice::lineMetrics(const DeviceFont &font) const
{
    if (m_forward)
        return m_forward->lineMetrics(font);
    if (measureWith)
        return measureWith->lineMetrics(font);
    // The vertical model uses the y resolution: digit ink rises 0.733 em above the baseline and
    // ends on it, and ideograph ink runs from 0.83 em above to 0.07 em below.
    const double em = emDots(font, fixedDpiY);
    LineMetrics m;
    m.ascent = 1.151 * em;
    m.descent = 0.286 * em;
    m.capTop = m.ascent - 0.733 * em;
    m.capBottom = m.ascent;
    m.ideoTop = m.ascent - 0.83 * em;
    m.ideoBottom = m.ascent + 0.07 * em;
    return m;
}

void RecordingDevice::requestResolution(int dpi)
{
    // Only recorded: without forwarding the fixed dpi stays as set.
    requestedResolution = dpi;
    if (m_forward)
        m_forward->requestResolution(dpi);
}

// ---- PdfLayoutRecorder ------------------------------------------------------

PdfLayoutRecorder::PdfLayoutRecorder(int dpi) : m_metrics(QString(), dpi)
{
    // The fixed numbers match the PDF device: the same dpi both ways and no top margin.
    fixedDpiX = dpi;
    fixedDpiY = dpi;
    fixedTopOffset = 0;
    // m_metrics never begins a document, so setFont only picks the font and its cache entry, and
    // averageCharWidth measures it on the metrics writer.
    averageCharWidthOf = [this](const DeviceFont &f) {
        m_metrics.setFont(f);
        return m_metrics.averageCharWidth();
    };
    // Points at the member, so advances and line metrics come from a PDF page at this dpi.
    measureWith = &m_metrics;
}
