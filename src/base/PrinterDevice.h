#pragma once

// The printer as the print engine sees it: a drawing surface in device dots
// with documents, pages, copies, orientation, one current font and text out.
// Everything that touches a printer goes through PrinterDevice; the rest of
// the program never sees QPainter or QPrinter.
//
// Device coordinates start at the top-left corner of the printable area,
// x to the right, y downwards, one unit per device dot.
//
// Back ends here (core, no widgets): PdfPrinterDevice (a PDF file) and
// RecordingDevice (logs every operation, for tests). The system printer back
// end lives in bills/ui/SystemPrinter.h because QPrinter needs QtWidgets.

#include <QColor>
#include <QFont>
#include <QList>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QRect>
#include <QSize>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <tuple>
#include <memory>
#include <stdexcept>

class QFileDevice;
class QIODevice;
class QPagedPaintDevice;
class QPdfWriter;

// Any failure of a printer operation. message() is fit for the debug log;
// the print engine shows its own fixed texts.
class PrinterError : public std::runtime_error {
public:
    explicit PrinterError(const QString &message);
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

enum class PaperOrientation { Portrait, Landscape };

// What the system printer set-up dialog answered.
enum class PrinterSetupResult { Confirmed, Cancelled, Failed };

// The font of the following text out. pointSize is in points; the device
// turns it into dots at its own resolution.
struct DeviceFont {
    QString family = QStringLiteral("宋体");
    int pointSize = 9;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;

    bool operator==(const DeviceFont &o) const = default;
    // "宋体 12pt bold #ff0000", for logs and test messages.
    QString describe() const;
};

// How a font sits on a line, in dots of the device, measured from the top of
// the line where textOut puts it: the baseline lies at ascent; the ink of
// digits and capitals reaches from capTop to the baseline, the ink of
// Chinese characters from ideoTop to ideoBottom.
struct LineMetrics {
    double ascent = 0;
    double descent = 0;
    double capTop = 0;
    double capBottom = 0;
    double ideoTop = 0;
    double ideoBottom = 0;
    // Where the ink of text of this kind is centred, below the line's top.
    // Chinese characters and digits are centred by their own ink, so that
    // the same box centres both alike.
    double inkCentre(const QString &text) const;
    double height() const { return ascent + descent; }
};

class PrinterDevice {
public:
    virtual ~PrinterDevice() = default;

    // The title of the next document (the job's name in the print queue,
    // the PDF's title).
    virtual void setDocumentName(const QString &name) { m_documentName = name; }
    QString documentName() const { return m_documentName; }

    // The printer's name as the system lists it ("" for the system default).
    virtual QString name() const = 0;

    // Take effect for the next document.
    virtual void setOrientation(PaperOrientation orientation) = 0;
    virtual PaperOrientation orientation() const = 0;
    // The paper of the next document: the form's width × height in 0.1 mm as
    // it lies face up (a template's PWidth × PHeight) and the direction it is
    // fed in. The drawing surface is then widthTenthMm wide in both
    // directions; landscape turns the sheet the printer is asked for.
    // 0 × 0 keeps the printer's own paper and only sets the orientation.
    virtual void setPaperSize(int widthTenthMm, int heightTenthMm, PaperOrientation orientation) = 0;
    // The form size last set (0 × 0: the printer's own paper).
    virtual QSize paperSizeTenthMm() const = 0;
    // n below 1 counts as 1.
    virtual void setCopyCount(int n) = 0;
    virtual int copyCount() const = 0;

    // Opens a document with its first page; drawing goes to that page.
    virtual void beginDocument() = 0;
    // Following drawing goes to a fresh page of the same document.
    virtual void newPage() = 0;
    // Sends the document to the printer (writes the file).
    virtual void endDocument() = 0;
    // Discards an open document; harmless when none is open.
    virtual void abort() = 0;
    virtual bool isPrinting() const = 0;

    // The font of the following text out. Every document and every page
    // starts with the canvas default font, DeviceFont{}, so that each bill of
    // a batch lands exactly where a single print of it lands.
    virtual void setFont(const DeviceFont &font) = 0;
    virtual DeviceFont font() const = 0;
    // Draws text with the top-left corner of its first character cell at
    // (deviceX, deviceY): the baseline lies at deviceY + the font's ascent.
    // No clipping, no wrapping. Raises PrinterError outside a document.
    virtual void textOut(int deviceX, int deviceY, const QString &text) = 0;
    // Fills rectangles in black, each given in whole device dots (the bars
    // and modules of a barcode): every edge lies on a dot boundary, so a
    // label printer prints each bar exactly as wide as asked. Raises
    // PrinterError outside a document.
    virtual void fillBars(const QList<QRect> &dots) = 0;

    // Dots per inch, horizontally and vertically.
    virtual int dpiX() const = 0;
    virtual int dpiY() const = 0;
    // The unprintable margin at the top of the paper, in dots.
    virtual int physicalTopOffset() const = 0;
    // The average character width of the current font in dots, as a Windows
    // printer reports it: the width of the font's half-width letters (of "x"),
    // not a full em, which is what Qt's averageCharWidth() gives for CJK fonts.
    virtual int averageCharWidth() const = 0;

    // ---- Measuring without drawing (the current font is left as it is) ----
    // The advance of text in font, in dots: where the next character would
    // start, as textOut draws it.
    virtual double textAdvance(const DeviceFont &font, const QString &text) const = 0;
    virtual LineMetrics lineMetrics(const DeviceFont &font) const = 0;
    // averageCharWidth() as it will be once font is set.
    virtual int averageCharWidthFor(const DeviceFont &font) const = 0;

    // Asks for the resolution of the next document, in dots per inch. A
    // device that offers choices takes the nearest; dpiX()/dpiY() tell what
    // it took. The default keeps the device's own resolution.
    virtual void requestResolution(int dpi) { Q_UNUSED(dpi); }

private:
    QString m_documentName;
};

// One choice of a printer driver's resolution, as its description names it
// ("180dpi", "360x180dpi").
struct ResolutionChoice {
    QString name;
    int x = 0;
    int y = 0;
    bool operator==(const ResolutionChoice &o) const = default;
};
// "180dpi" → 180 × 180, "360x180dpi" → 360 × 180; x 0 when it is no resolution.
ResolutionChoice parseResolutionChoice(const QString &name);
// The choice nearest to dpi × dpi: the exact one, else the one whose
// coarser direction is finest while not below dpi, else the finest. Name ""
// when there is no choice.
ResolutionChoice nearestResolution(const QList<ResolutionChoice> &choices, int dpi);

// The line metrics and advances of a font on any paint device.
LineMetrics lineMetricsOn(const DeviceFont &font, const QPaintDevice *paintDevice);

// QFont for a device font (family mapped through QFont's substitutions).
QFont qFontFor(const DeviceFont &font);
// Half-width letter width of font drawn on paintDevice, in its dots.
int halfWidthCharWidth(const DeviceFont &font, const QPaintDevice *paintDevice);

// Shared part of the back ends that paint with QPainter on a paged device.
class PaintedPrinterDevice : public PrinterDevice {
public:
    ~PaintedPrinterDevice() override;

    void setOrientation(PaperOrientation orientation) override { m_orientation = orientation; }
    PaperOrientation orientation() const override { return m_orientation; }
    void setPaperSize(int widthTenthMm, int heightTenthMm, PaperOrientation orientation) override;
    QSize paperSizeTenthMm() const override { return m_paper; }
    void setCopyCount(int n) override { m_copies = n < 1 ? 1 : n; }
    int copyCount() const override { return m_copies; }

    void beginDocument() override;
    void newPage() override;
    void endDocument() override;
    void abort() override;
    bool isPrinting() const override { return m_painter.isActive(); }

    void setFont(const DeviceFont &font) override;
    DeviceFont font() const override { return m_font; }
    void textOut(int deviceX, int deviceY, const QString &text) override;
    void fillBars(const QList<QRect> &dots) override;

    int dpiX() const override;
    int dpiY() const override;
    int averageCharWidth() const override;
    double textAdvance(const DeviceFont &font, const QString &text) const override;
    LineMetrics lineMetrics(const DeviceFont &font) const override;
    int averageCharWidthFor(const DeviceFont &font) const override;

protected:
    // The page layout the device is to print on: the form size set by
    // setPaperSize in the feed direction, or fallback with the orientation
    // when no form size is set. margins in points.
    QPageLayout pageLayoutFor(const QPageSize &fallback, const QMarginsF &margins = {}) const;
    // Called by abort while the painter is still active, before it stops
    // (a system printer drops its job here instead of sending it).
    virtual void abortActiveDocument() {}
    // The device the painter draws on; valid for metrics also between documents.
    virtual QPagedPaintDevice *paintDevice() const = 0;
    // Called by beginDocument before the painter starts: apply orientation,
    // copies and paper to the device (may recreate it).
    virtual void prepareDocument() = 0;
    // Called by abort after the painter has stopped.
    virtual void discardDocument() {}
    // Called by endDocument after the painter has finished the document.
    virtual void finishDocument() {}
    // Called by newPage on the device; false when the device refused.
    virtual bool startNewPage();
    // Raises PrinterError for a device that refused a page or the end of the
    // document; a file device says why first (a full disk …).
    [[noreturn]] virtual void refused(const QString &reason);

private:
    void resetCanvasFont();
    // Metrics of one font on the current paint device, measured once.
    struct FontEntry {
        QFont qfont;
        int avgWidth = -1;
        qreal ascent = -1;
        bool hasLine = false;
        LineMetrics line;
    };
    FontEntry &entryFor(const DeviceFont &font) const;

    QPainter m_painter;
    DeviceFont m_font;
    mutable FontEntry *m_entry = nullptr; // of m_font
    // Fonts by family, size and style; cleared when the paint device may
    // change. A map keeps m_entry valid while entries are added.
    mutable std::map<std::tuple<QString, int, int>, FontEntry> m_fonts;
    mutable const QPaintDevice *m_fontsDevice = nullptr;
    bool m_painterFontSet = false; // the painter holds m_font already
    PaperOrientation m_orientation = PaperOrientation::Portrait;
    QSize m_paper; // 0.1 mm, empty: the printer's own
    int m_copies = 1;
};

// A PDF file at a chosen resolution, the paper's corner as origin (a PDF has
// no unprintable margin). Each document replaces the file. Copies are
// remembered but not repeated in the file.
//
// A document is written to a temporary file beside the target and renamed
// onto it only after a complete, flushed and synced write: a full disk, a
// killed program or a failed print leaves an existing file as it was and no
// new one. A target that is not a plain file (a device such as /dev/null) is
// written directly, with every write checked.
class PdfPrinterDevice : public PaintedPrinterDevice {
public:
    explicit PdfPrinterDevice(const QString &filePath, int dpi = 180,
                              const QPageSize &pageSize = QPageSize(QPageSize::A4));
    ~PdfPrinterDevice() override;

    QString name() const override { return m_filePath; }
    QString filePath() const { return m_filePath; }
    int physicalTopOffset() const override { return 0; }

    // With hold set, an ended document stays in its temporary file until
    // commit(), so that a caller can still drop it when something else of
    // the print went wrong; a held document not committed is discarded.
    void setHoldUntilCommit(bool hold) { m_hold = hold; }
    // Renames the held document onto the target. False (with lastError())
    // when that fails; true when nothing is held.
    bool commit();
    // Drops a held document.
    void discardHeld();

    // The last failure, with the file name and the system's reason.
    const QString &lastError() const { return m_lastError; }

    // Why a PDF cannot be written at filePath ("" when it can be tried): its
    // folder is missing or cannot be written, or the name is a folder.
    static QString targetProblem(const QString &filePath);

protected:
    QPagedPaintDevice *paintDevice() const override;
    void prepareDocument() override;
    void discardDocument() override;
    // Finishes the file; raises PrinterError (and leaves the target as it
    // was) when it cannot be written completely.
    void finishDocument() override;

    [[noreturn]] void refused(const QString &reason) override;

private:
    std::unique_ptr<QPdfWriter> makeWriter(QIODevice *out) const;
    [[noreturn]] void fail(const QString &what, const QString &reason);
    // "磁盘已满：写入PDF文件失败：<file>（reason）", the cause from the disk.
    QString failureText(const QString &what, const QString &reason) const;
    void closeOutput();
    void removeTemporary();

    QString m_filePath;
    int m_dpi;
    QPageSize m_pageSize;
    std::unique_ptr<QIODevice> m_metricsBuffer; // never written: for metrics between documents
    std::unique_ptr<QPdfWriter> m_metrics;
    std::unique_ptr<QFileDevice> m_out; // the temporary file, or the device written directly
    std::unique_ptr<QPdfWriter> m_writer; // of the open document
    QString m_tempPath;   // "" when writing directly or nothing is open
    QString m_heldPath;   // an ended document waiting for commit()
    bool m_hold = false;
    QString m_lastError;
};

// Logs every operation. Its metrics are fixed numbers (by default 180 dpi, no
// top margin, an average character width of 11 dots for every font) unless it
// forwards to another device, whose metrics it then reports and on which it
// also draws.
class RecordingDevice : public PrinterDevice {
public:
    struct TextOut {
        int page = 0;     // from 1 within its document
        int document = 0; // from 1
        int x = 0;
        int y = 0;
        QString text;
        DeviceFont font;
    };

    RecordingDevice() = default;
    explicit RecordingDevice(PrinterDevice *forwardTo) : m_forward(forwardTo) {}

    // Fixed metrics when not forwarding.
    int fixedDpiX = 180;
    int fixedDpiY = 180;
    int fixedTopOffset = 0;
    int fixedAverageCharWidth = 11;
    // When set, the average character width of a font (not forwarding).
    std::function<int(const DeviceFont &)> averageCharWidthOf;
    // When set (not forwarding), advances and line metrics are that
    // device's, so that values fit their boxes as they do on its paper.
    const PrinterDevice *measureWith = nullptr;
    // Operation names that raise PrinterError: "orientation", "copies",
    // "begin", "page", "end", "font", "text", "bars".
    QStringList failOn;
    QString printerName = QStringLiteral("Recorder");

    // What happened, in order: "orientation landscape", "paper 2300x800
    // portrait", "copies 3", "begin",
    // "page", "end", "abort", "font 宋体 12pt", "text 380 227 1,234.50",
    // "bars 42 at 100 200 300x80" (count and bounding box).
    QStringList log;
    QList<TextOut> texts;
    // Bars filled, each call one entry: its page, document and rectangles.
    struct Bars {
        int page = 0;
        int document = 0;
        QList<QRect> dots;
    };
    QList<Bars> bars;
    int documentsEnded = 0;
    int aborts = 0;
    int pagesInLastDocument = 0;
    // Copies and orientation in force when the last document began.
    int lastDocumentCopies = 0;
    PaperOrientation lastDocumentOrientation = PaperOrientation::Portrait;
    QString lastDocumentName;
    void setDocumentName(const QString &name) override
    {
        PrinterDevice::setDocumentName(name);
        if (m_forward)
            m_forward->setDocumentName(name);
    }

    // Texts written since the last call to clear() / construction.
    QStringList textStrings() const;
    void clear();

    QString name() const override;
    void setOrientation(PaperOrientation orientation) override;
    PaperOrientation orientation() const override { return m_orientation; }
    void setPaperSize(int widthTenthMm, int heightTenthMm, PaperOrientation orientation) override;
    QSize paperSizeTenthMm() const override { return m_paper; }
    void setCopyCount(int n) override;
    int copyCount() const override { return m_copies; }
    void beginDocument() override;
    void newPage() override;
    void endDocument() override;
    void abort() override;
    bool isPrinting() const override { return m_printing; }
    void setFont(const DeviceFont &font) override;
    DeviceFont font() const override { return m_font; }
    void textOut(int deviceX, int deviceY, const QString &text) override;
    void fillBars(const QList<QRect> &dots) override;
    int dpiX() const override;
    int dpiY() const override;
    int physicalTopOffset() const override;
    int averageCharWidth() const override;
    // Forwarded; not forwarding, a plain model of the CJK fonts: an ASCII
    // character half an em, any other a full em, ascent 1.151 em, descent
    // 0.286 em.
    double textAdvance(const DeviceFont &font, const QString &text) const override;
    LineMetrics lineMetrics(const DeviceFont &font) const override;
    int averageCharWidthFor(const DeviceFont &font) const override;
    void requestResolution(int dpi) override;
    int requestedResolution = 0; // the last one asked for

private:
    void failIfAsked(const QString &op) const;

    PrinterDevice *m_forward = nullptr;
    PaperOrientation m_orientation = PaperOrientation::Portrait;
    QSize m_paper;
    int m_copies = 1;
    bool m_printing = false;
    int m_page = 0;
    int m_document = 0;
    DeviceFont m_font;
};

// A recording device that lays a page out as the PDF print at dpi does: its
// dots, no top margin, every font measured on such a PDF page (never
// written). What the preview, the proof sheet and the checks before a print
// run the engine on, so that they see the page the paper gets.
class PdfLayoutRecorder : public RecordingDevice {
public:
    explicit PdfLayoutRecorder(int dpi);

private:
    PdfPrinterDevice m_metrics;
};
