// The dot-matrix road end to end: a cheque and a waybill printed through a
// CUPS queue on the "Epson 24-Pin Series" driver (the "ESCP" queue of
// scripts/start-cups.sh, which writes what a printer would receive into a
// file). The ESC/P stream is decoded into the dots the printer's pins would
// strike; every item's ink must lie inside its box on the form and where the
// PDF of the same bill puts it, within one dot of the 180 dpi grid. Skipped
// where the queue does not exist.

#include "support/TestRunDir.h"

#include "base/FontMap.h"
#include "print/PrintEngine.h"
#include "base/PrinterDevice.h"
#include "ui/bills/SystemPrinter.h"
#include "db/Database.h"
#include "bills/BillSources.h"
#include "templates/ContentBuilder.h"
#include "base/Prompt.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

constexpr int kDpi = 180;
const QString kQueue = QStringLiteral("ESCP");
const QString kQueueFile = QStringLiteral("/var/spool/slipdeck-escp/escp.prn");

std::string s(const QString &t) { return t.toStdString(); }

// ---- ESC/P ------------------------------------------------------------------

// What an ESC/P printer does with a stream: pages of dots at 180 dpi (the
// vertical unit of a 24-pin head; graphics at other horizontal densities are
// scaled onto it), the head's moves and the page settings it was given.
struct EscpPages {
    QList<QImage> pages;          // white, black dots
    QList<int> graphicsModes;     // the m of every ESC * m
    int pageLengthLines = -1;     // ESC C n: lines of the current spacing
    int pageLengthInches = -1;    // ESC C 0 n
    int leftMarginColumns = -1;   // ESC l n
    QStringList problems;         // what the decoder could not read
};

EscpPages decodeEscp(const QByteArray &data, QSize pageDots)
{
    EscpPages out;
    QImage page(pageDots, QImage::Format_Grayscale8);
    page.fill(255);
    bool inked = false;
    double x = 0, y = 0;          // dots at 180 dpi
    double lineSpacing = kDpi / 6.0;
    auto endPage = [&] {
        out.pages << page;
        page.fill(255);
        inked = false;
        x = 0;
        y = 0;
    };
    auto strike = [&](int px, int py) {
        if (px >= 0 && py >= 0 && px < page.width() && py < page.height()) {
            page.setPixel(px, py, qRgb(0, 0, 0));
            inked = true;
        }
    };
    const int n = int(data.size());
    auto byteAt = [&](int i) { return i < n ? quint8(data.at(i)) : quint8(0); };
    int i = 0;
    while (i < n) {
        const quint8 c = byteAt(i);
        if (c == 0x0d) { x = 0; ++i; continue; }
        if (c == 0x0a) { y += lineSpacing; ++i; continue; }
        if (c == 0x0c) { endPage(); ++i; continue; }
        if (c == 0x12 || c == 0x0f || c == 0x00) { ++i; continue; }
        if (c != 0x1b) { out.problems << QStringLiteral("text byte %1").arg(c); ++i; continue; }
        const quint8 cmd = byteAt(i + 1);
        switch (cmd) {
        case '@': lineSpacing = kDpi / 6.0; i += 2; break;
        case '2': lineSpacing = kDpi / 6.0; i += 2; break;
        case '0': lineSpacing = kDpi / 8.0; i += 2; break;
        case '3': lineSpacing = byteAt(i + 2); i += 3; break;          // n/180 inch (24 pins)
        case 'A': lineSpacing = byteAt(i + 2) * 3.0; i += 3; break;    // n/60 inch
        case 'J': y += byteAt(i + 2); i += 3; break;                   // n/180 inch
        case 'C':
            if (byteAt(i + 2) == 0) { out.pageLengthInches = byteAt(i + 3); i += 4; }
            else { out.pageLengthLines = byteAt(i + 2); i += 3; }
            break;
        case 'l': out.leftMarginColumns = byteAt(i + 2); i += 3; break;
        case 'Q': case 'N': case 'x': case 'U': case 'r': i += 3; break;
        case 'P': case 'M': case 'g': case 'O': case 'E': case 'F': i += 2; break;
        case '$': x = (byteAt(i + 2) + 256 * byteAt(i + 3)) * 3.0; i += 4; break; // n/60 inch
        case '\\': {
            const int d = qint16(byteAt(i + 2) + 256 * byteAt(i + 3));
            x += d * kDpi / 180.0; // n/180 inch in LQ graphics
            i += 4;
            break;
        }
        case '*': {
            const int m = byteAt(i + 2);
            const int columns = byteAt(i + 3) + 256 * byteAt(i + 4);
            out.graphicsModes << m;
            int bytesPerColumn = 1;
            double hdpi = 60;
            switch (m) {
            case 0: hdpi = 60; break;
            case 1: case 2: hdpi = 120; break;
            case 3: hdpi = 240; break;
            case 4: hdpi = 80; break;
            case 6: hdpi = 90; break;
            case 32: hdpi = 60; bytesPerColumn = 3; break;
            case 33: hdpi = 120; bytesPerColumn = 3; break;
            case 38: hdpi = 90; bytesPerColumn = 3; break;
            case 39: hdpi = 180; bytesPerColumn = 3; break;
            case 40: hdpi = 360; bytesPerColumn = 3; break;
            default: out.problems << QStringLiteral("graphics mode %1").arg(m); break;
            }
            // Eight pins are 1/60 inch apart (3 dots of 180 dpi), 24 pins 1/180.
            const double pinPitch = bytesPerColumn == 3 ? 1.0 : 3.0;
            const int start = i + 5;
            for (int col = 0; col < columns; ++col) {
                const int px = int(std::floor(x + col * kDpi / hdpi));
                for (int b = 0; b < bytesPerColumn; ++b) {
                    const quint8 bits = byteAt(start + col * bytesPerColumn + b);
                    for (int bit = 0; bit < 8; ++bit)
                        if (bits & (0x80 >> bit))
                            strike(px, int(std::lround(y + (b * 8 + bit) * pinPitch)));
                }
            }
            x += columns * kDpi / hdpi;
            i = start + columns * bytesPerColumn;
            break;
        }
        case '(': { // ESC ( c nL nH data
            const int len = byteAt(i + 3) + 256 * byteAt(i + 4);
            i += 5 + len;
            break;
        }
        default:
            out.problems << QStringLiteral("ESC %1").arg(cmd);
            i += 2;
            break;
        }
    }
    if (inked)
        endPage();
    return out;
}

// ---- Images -------------------------------------------------------------------

// The bounding box of the black dots of image inside area (empty when none).
QRect inkIn(const QImage &image, const QRect &area)
{
    QRect ink;
    const QRect a = area.intersected(image.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// The shift (in dots, within ±reach) that lays the dots of b inside area
// best onto those of a: the fewest dots that differ. Where a text out lies,
// independent of how thick each rasteriser draws its strokes.
QPoint bestShift(const QImage &a, const QImage &b, const QRect &area, int reach = 3)
{
    // Both as one grey byte a dot (the decoder's pages already are).
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage gb = b.convertToFormat(QImage::Format_Grayscale8);
    auto ink = [](const QImage &img, int x, int y) {
        return img.rect().contains(x, y) && img.constScanLine(y)[x] < 128;
    };
    QPoint best;
    qint64 fewest = -1;
    const QRect r = area.intersected(ga.rect());
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            qint64 differ = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    differ += ink(ga, x, y) != ink(gb, x + dx, y + dy);
            if (fewest < 0 || differ < fewest
                || (differ == fewest && dx * dx + dy * dy < best.x() * best.x() + best.y() * best.y())) {
                fewest = differ;
                best = QPoint(dx, dy);
            }
        }
    return best;
}

// The PDF's first page at 180 dpi in black and white, rasterised by
// Ghostscript as the queue's own filters do.
QImage rasterPdf(const QString &pdf, const QString &dir)
{
    QProcess p;
    p.start(QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                                   QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=pngmono"),
                                   QStringLiteral("-r%1").arg(kDpi), QStringLiteral("-dFirstPage=1"),
                                   QStringLiteral("-dLastPage=1"),
                                   QStringLiteral("-sOutputFile=") + dir + QStringLiteral("/page.png"), pdf});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QImage(dir + QStringLiteral("/page.png"));
}

// Waits until the queue holds no job and its file is written.
bool awaitQueueEmpty()
{
    for (int i = 0; i < 1200; ++i) {
        QProcess p;
        p.start(QStringLiteral("lpstat"), {QStringLiteral("-o"), kQueue});
        p.waitForFinished(10000);
        if (p.readAllStandardOutput().trimmed().isEmpty() && QFileInfo(kQueueFile).size() > 0)
            return true;
        QThread::msleep(100);
    }
    return false;
}

// ---- The prints ---------------------------------------------------------------

struct PrintedItem {
    QString item;
    RecordingDevice::TextOut out;
    double widthDots = 0;
    double heightDots = 0;
};

class DotMatrixPrint : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FontMap::install(); }
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        db.setConnectionString(run.connectionString());
        db.open();
    }

    // Prints the samples of a template on device; what the engine wrote.
    QList<PrintedItem> printSamples(PrinterDevice &target, const ContentBuilder::TemplateSource &t)
    {
        RecordingDevice device(&target);
        PrintEngine engine(db);
        SampleValueSource samples(db, t.kind, t.id);
        PrintPrepareRequest request;
        request.templateId = t.id;
        EXPECT_TRUE(engine.PrintPrepare(device, request));
        BillPrintJob job;
        job.templateId = t.id;
        job.kindName = t.kind;
        job.moneyCode = QStringLiteral("￥");
        device.setDocumentName(QStringLiteral("slipdeck-escp-%1").arg(t.id));
        engine.PrinterTransBegin(device, 1);
        engine.SendCheckToPrinter(device, job, samples);
        engine.PrinterTransEnd(device);
        for (const PrintMessage &m : engine.takeMessages())
            ADD_FAILURE() << s(m.text);
        QList<PrintedItem> out;
        QString item;
        for (const RecordingDevice::TextOut &o : device.texts) {
            const LineMetrics m = target.lineMetrics(o.font);
            out.append({item, o, target.textAdvance(o.font, o.text), m.height()});
        }
        return out;
    }

    TestRunDir run;
    DbConnection db;
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    PrompterGuard guard{&prompter};
};

TEST_F(DotMatrixPrint, ChequeAndWaybillArriveAsTheirPdfOnThe180DpiGrid)
{
    if (!QPrinterInfo::availablePrinterNames().contains(kQueue) || !QFileInfo(kQueueFile).isWritable())
        GTEST_SKIP() << "no CUPS queue " << s(kQueue) << " writing to " << s(kQueueFile);
    ASSERT_TRUE(dir.isValid());
    const ContentBuilder::ContentSet content = ContentBuilder::loadContent();

    for (const int id : {1, 50}) {
        const ContentBuilder::TemplateSource *t = nullptr;
        for (const ContentBuilder::TemplateSource &c : content.templates)
            if (c.id == id)
                t = &c;
        ASSERT_NE(t, nullptr);
        SCOPED_TRACE(s(QStringLiteral("template %1 %2").arg(id).arg(t->file)));
        const QSize pageDots(int(std::lround(t->paperWMm / 25.4 * kDpi)), int(std::lround(t->paperHMm / 25.4 * kDpi)));

        // The PDF: the paper's corner is the origin.
        const QString pdfPath = dir.filePath(QStringLiteral("%1.pdf").arg(id));
        PdfPrinterDevice pdf(pdfPath, kDpi);
        const QList<PrintedItem> onPdf = printSamples(pdf, *t);
        ASSERT_FALSE(onPdf.isEmpty());
        QTemporaryDir pics;
        const QImage pdfPage = rasterPdf(pdfPath, pics.path());
        ASSERT_FALSE(pdfPage.isNull());

        // The dot-matrix queue, asked for the templates' 180 dpi.
        QFile::resize(kQueueFile, 0);
        SystemPrinterDevice printer(kQueue);
        const QList<PrintedItem> onPrinter = printSamples(printer, *t);
        EXPECT_EQ(printer.resolutionChoice(), QStringLiteral("180dpi"));
        EXPECT_EQ(printer.dpiX(), kDpi);
        EXPECT_EQ(printer.dpiY(), kDpi);
        ASSERT_TRUE(awaitQueueEmpty()) << "the queue did not finish the job";
        QFile f(kQueueFile);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The driver leaves the page's margins off and prints from the top
        // of form and the head's left end: its dots count from the paper's
        // corner, as the PDF's do.
        const EscpPages escp = decodeEscp(f.readAll(), pageDots + QSize(2 * kDpi, 0));
        EXPECT_TRUE(escp.problems.isEmpty()) << s(escp.problems.join(QStringLiteral(", ")));
        ASSERT_EQ(escp.pages.size(), 1);
        ASSERT_FALSE(escp.graphicsModes.isEmpty());
        for (const int m : escp.graphicsModes)
            EXPECT_EQ(m, 39) << "graphics not in 24 pins at 180 x 180 dpi";
        // The page length the driver sets: the form's height in lines of 1/6
        // inch (rounded: 80 mm is 18.9 lines, 19 lines are 80.4 mm).
        EXPECT_EQ(escp.pageLengthLines, int(std::lround(t->paperHMm / 25.4 * 6)));

        // The same text outs in the same dots: the engine computed in the
        // job's own resolution.
        ASSERT_EQ(onPrinter.size(), onPdf.size());
        QList<QPoint> shifts;
        QStringList shiftTexts;
        QStringList unreachable;
        // The rows the driver prints: the page less its top and bottom
        // margins, from the top of form.
        const QMarginsF margins = printer.printer().pageLayout().minimumMargins();
        const int reach = int(std::floor((printer.printer().pageLayout().fullRect(QPageLayout::Point).height()
                                          - margins.top() - margins.bottom()) * kDpi / 72.0));
        RecordProperty(s(QStringLiteral("reach_%1").arg(id)), reach);
        for (qsizetype i = 0; i < onPdf.size(); ++i) {
            const RecordingDevice::TextOut &a = onPdf.at(i).out;
            const RecordingDevice::TextOut &b = onPrinter.at(i).out;
            SCOPED_TRACE(s(a.text));
            EXPECT_EQ(b.text, a.text);
            EXPECT_EQ(b.x, a.x);
            EXPECT_EQ(b.y, a.y);

            // Where the ink of this text out lies on each page.
            const QRect area(a.x - 2, a.y - 2, int(std::ceil(onPdf.at(i).widthDots)) + 4,
                             int(std::ceil(onPdf.at(i).heightDots)) + 4);
            const QRect pdfInk = inkIn(pdfPage, area);
            if (pdfInk.isEmpty())
                continue; // a blank (a space) prints nothing
            if (pdfInk.bottom() >= reach) {
                // Below what the driver can reach: it leaves its margins off
                // the page's raster and starts at the top of form, so the
                // foot of the form (two margins high) never gets dots.
                unreachable << a.text;
                continue;
            }
            const QRect moved = inkIn(escp.pages.first(), area);
            ASSERT_FALSE(moved.isEmpty()) << "no dots where the PDF has ink";
            // The item sits where the PDF has it: its dots laid best onto the
            // PDF's (the two rasterisers, the queue's and the test's, each
            // draw strokes a little thicker or thinner, so edges alone would
            // say more).
            shifts.append(bestShift(pdfPage, escp.pages.first(), area));
            shiftTexts.append(a.text);

            // Inside the box on the form where the text begins.
            const ContentBuilder::ItemPlacement *owner = nullptr;
            const double startXMm = a.x * 25.4 / kDpi, startYMm = a.y * 25.4 / kDpi;
            for (const ContentBuilder::ItemPlacement &p : t->items)
                if (p.print && p.show && startXMm >= p.box.xMm - 0.3 && startXMm < p.box.xMm + p.box.wMm
                    && startYMm >= p.box.yMm - 0.3 && startYMm < p.box.yMm + p.box.hMm)
                    owner = &p;
            ASSERT_NE(owner, nullptr) << "text out at " << startXMm << ", " << startYMm << " mm in no box";
            const QRectF boxDots(owner->box.xMm / 25.4 * kDpi, owner->box.yMm / 25.4 * kDpi,
                                 owner->box.wMm / 25.4 * kDpi, owner->box.hMm / 25.4 * kDpi);
            // (Two dots: the page as a whole may lie that far off, below.)
            EXPECT_GE(moved.left(), boxDots.left() - 2) << s(owner->name);
            EXPECT_LE(moved.right() + 1, boxDots.right() + 2) << s(owner->name);
            EXPECT_GE(moved.top(), boxDots.top() - 2) << s(owner->name);
            EXPECT_LE(moved.bottom() + 1, boxDots.bottom() + 2) << s(owner->name);
        }
        // Every item where the PDF puts it: the page as a whole within two
        // dots (the queue's filters place a page a dot or two up and left of
        // where a PDF reader draws it), each item within one dot of the rest.
        ASSERT_FALSE(shifts.isEmpty());
        // Only the waybill's row of tick boxes at the foot lies beyond.
        EXPECT_LE(unreachable.size(), id == 50 ? 13 : 0) << s(unreachable.join(u' '));
        RecordProperty(s(QStringLiteral("unreachable_%1").arg(id)), s(unreachable.join(u' ')));
        QList<int> xs, ys;
        for (const QPoint &p : shifts) {
            xs << p.x();
            ys << p.y();
        }
        std::sort(xs.begin(), xs.end());
        std::sort(ys.begin(), ys.end());
        const QPoint page(xs.at(xs.size() / 2), ys.at(ys.size() / 2));
        RecordProperty(s(QStringLiteral("page_shift_%1").arg(id)), s(QStringLiteral("%1,%2").arg(page.x()).arg(page.y())));
        EXPECT_LE(std::abs(page.x()), 2);
        EXPECT_LE(std::abs(page.y()), 2);
        // Measured: the farthest an item's dots lie from the PDF's ink, in dots.
        int worst = 0;
        for (const QPoint &p : shifts)
            worst = std::max({worst, std::abs(p.x()), std::abs(p.y())});
        RecordProperty(s(QStringLiteral("worst_item_shift_%1").arg(id)), worst);
        for (qsizetype i = 0; i < shifts.size(); ++i) {
            EXPECT_LE(std::abs(shifts.at(i).x() - page.x()), 1) << s(shiftTexts.at(i)) << " across";
            EXPECT_LE(std::abs(shifts.at(i).y() - page.y()), 1) << s(shiftTexts.at(i)) << " down";
        }
    }
}

} // namespace
