/*
 * Prints bills through the engine onto the PDF device or Qt's own PDF printer, then reads the file
 * back with the external pdftotext tool. A RecordingDevice built over the real device logs every
 * text out with its page and dot position. readPdf turns pdftotext's -bbox output into words and
 * pages, and expectWordsWhereRecorded converts each logged position from dots at 180 dpi to points
 * and looks for the same text there. The fixture moves the whole layout by -15, 20
 * tenth-millimetres and lays out five items with varied size, colour, pitch and line breaks.
 */
#include "PrintFixture.h"

#include "ui/bills/SystemPrinter.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// page is the number of page tags seen before the word, so the first page counts as 1.
struct PdfWord {
    int page = 0; // from 1
    double xMin = 0;
    double yMin = 0;
    QString text;
};

struct PdfPage {
    double width = 0;
    double height = 0;
};

// pdftotext may answer Kangxi radicals for some ideographs (角 as U+2F93 or U+2EC6).
QString normalised(const QString &s)
{
    // NFKC folds the Kangxi radical block onto ideographs, but U+2EC6 has no such folding, so it
    // is replaced with 角 by hand.
    QString out = s.normalized(QString::NormalizationForm_KC);
    out.replace(QChar(0x2EC6), QChar(0x89D2));
    return out;
}

QString unescaped(QString s)
{
    s.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'");
    // &amp; is replaced last, so an escaped "&amp;lt;" becomes the literal "&lt;" rather than "<".
    return s.replace("&amp;", "&");
}

// Words and pages of a PDF in points, as pdftotext -bbox reports them.
bool readPdf(const QString &path, QList<PdfWord> &words, QList<PdfPage> &pages)
{
    QProcess p;
    p.start("pdftotext", {"-bbox", path, "-"});
    // A run longer than 60 s, a tool that cannot start, or a non-zero exit all give false, with
    // both lists left as they were.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return false;
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // One pattern alternates page tags and word tags, so matches arrive in document order; capture
    // 1 is filled only for a page tag.
    static const QRegularExpression tag(
        R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re");
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.hasCaptured(1) && !m.captured(1).isEmpty()) {
            pages.append({m.captured(1).toDouble(), m.captured(2).toDouble()});
        } else {
            // A word takes the page count at the moment it is matched, so a word before any page
            // tag would get page 0.
            words.append({int(pages.size()), m.captured(3).toDouble(), m.captured(4).toDouble(),
                          normalised(unescaped(m.captured(5)))});
        }
    }
    return true;
}

class PdfFixture : public PrintFixture {
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        // The family 宋体 is mapped onto Noto Serif CJK SC so that Chinese text has glyphs where the
        // named family is not installed.
        QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("Noto Serif CJK SC")});
        ASSERT_TRUE(out.isValid());
        // Every item is shifted, so the item placed at 520, 300 ends up at 505, 320, the worked
        // example.
        db.exec("update CKTypeTable set XMove=-15, YMove=20");
        addItem({"zdJEXX", 520, 300});
        addItem({.name = "zdInComp", .ctlX = 300, .ctlY = 500, .fontSize = 14});
        addItem({.name = "zdPostCode", .ctlX = 1000, .ctlY = 800, .fitParam = "80"}); // wide enough to keep the digits apart as words
        // "255" is red, because colours are numbers with blue in the high byte and red in the low
        // byte.
        addItem({.name = "zdJEDX", .ctlX = 300, .ctlY = 1000, .fontColor = "255"});
        addItem({.name = "zdRemark", .ctlX = 300, .ctlY = 1200, .fontSize = 10});
        bill.text("zdJEXX", "1,234.50");
        bill.text("zdInComp", "某某贸易有限公司");
        bill.text("zdPostCode", "518000");
        bill.text("zdJEDX", "壹仟贰佰叁拾肆元伍角");
        bill.text("zdRemark", "第一行备注\n第二行备注");
    }

    // Every recorded text out has a word of the same text at its device
    // position (dots at 180 dpi → points), shifted by the paper margin.
    void expectWordsWhereRecorded(const RecordingDevice &rec, const QList<PdfWord> &words,
                                  double leftMarginDots, double topMarginDots)
    {
        ASSERT_FALSE(rec.texts.isEmpty());
        for (const RecordingDevice::TextOut &t : rec.texts) {
            // There are 180 dots and 72 points to the inch, so with no margin a y of 227 dots
            // becomes 227 × 72 / 180 = 90.8 pt.
            const double x = (t.x + leftMarginDots) * 72.0 / 180.0;
            const double y = (t.y + topMarginDots) * 72.0 / 180.0;
            bool found = false;
            for (const PdfWord &w : words)
                if (w.page == t.page && w.text == normalised(t.text) && std::abs(w.xMin - x) <= 0.3
                    && std::abs(w.yMin - y) <= 0.3)
                    found = true;
            QString near; // what pdftotext saw on that line, for the failure message
            // A looser 3 pt vertical band collects nearby words, so a failure shows what was
            // printed instead.
            for (const PdfWord &w : words)
                if (w.page == t.page && std::abs(w.yMin - y) <= 3)
                    near += QStringLiteral(" [%1 @%2,%3]").arg(w.text).arg(w.xMin).arg(w.yMin);
            EXPECT_TRUE(found) << t.text.toStdString() << " expected at " << x << ", " << y
                               << "; seen:" << near.toStdString();
        }
    }

    QTemporaryDir out;
    FakeBill bill;
};

TEST_F(PdfFixture, PdfPutsEachWordWhereTheDeviceSaid)
{
    const QString path = out.filePath("bill.pdf");
    PdfPrinterDevice pdf(path, 180);
    RecordingDevice rec(&pdf);
    printOne(rec, bill);

    QList<PdfWord> words;
    QList<PdfPage> pages;
    ASSERT_TRUE(readPdf(path, words, pages));
    ASSERT_EQ(pages.size(), 1);
    // The margins are zero because the PDF device's dots count from the paper's corner.
    expectWordsWhereRecorded(rec, words, 0, 0);

    // The amount took the worked example's road: dots of 505 and 320 plus two
    // half-width letters of the canvas font.
    const RecordingDevice::TextOut &amount = rec.texts.first();
    ASSERT_EQ(amount.text, "1,234.50");
    // 320 tenth-millimetres at 180 dpi round to 227 dots.
    EXPECT_EQ(amount.y, 227);
    PdfPrinterDevice probe(out.filePath("probe.pdf"), 180);
    // 358 is the dot value of 505. The probe is a fresh device, so its average width is that of
    // the default font, as the canvas font was for the amount.
    EXPECT_EQ(amount.x, 358 + 2 * probe.averageCharWidth());
}

TEST_F(PdfFixture, AverageCharWidthIsTheHalfWidthLetterNotAFullEm)
{
    PdfPrinterDevice pdf(out.filePath("metrics.pdf"), 180);
    DeviceFont twelve;
    twelve.pointSize = 12;
    pdf.setFont(twelve);
    // 12 pt is a sixth of an inch, which is 30 dots at 180 dpi; the integer bound is 30 × 3 / 4 =
    // 22.
    const int em = 30; // 12 pt at 180 dpi
    EXPECT_GT(pdf.averageCharWidth(), 0);
    EXPECT_LT(pdf.averageCharWidth(), em * 3 / 4);
}

TEST_F(PdfFixture, SystemPrinterKeepsItsMarginsAndCountsYFromThePaperEdge)
{
    const QString path = out.filePath("printer.pdf");
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setResolution(180);
    QPrinter *raw = printer.get();
    // The device takes ownership of the printer; raw keeps access so the layout can still be read
    // after the move.
    SystemPrinterDevice device(std::move(printer));
    const QPageLayout layout = raw->pageLayout();
    // The paint rectangle's left edge in 180-dpi pixels is the left margin in dots.
    const int leftMargin = layout.paintRectPixels(180).left();
    ASSERT_GT(device.physicalTopOffset(), 0) << "Qt's own PDF printer keeps a margin";

    RecordingDevice rec(&device);
    printOne(rec, bill);

    QList<PdfWord> words;
    QList<PdfPage> pages;
    ASSERT_TRUE(readPdf(path, words, pages));
    ASSERT_EQ(pages.size(), 1);
    expectWordsWhereRecorded(rec, words, leftMargin, device.physicalTopOffset());
    // So the amount sits 32 mm below the paper's top edge whatever the margin.
    const RecordingDevice::TextOut &amount = rec.texts.first();
    // Device y counts from the printable area, so adding the top offset gives 227 dots from the
    // paper edge, about 32 mm at 180 dpi.
    EXPECT_EQ(amount.y + device.physicalTopOffset(), 227);
}

TEST_F(PdfFixture, BatchMakesOnePagePerBillAndLandscapeTurnsThePaper)
{
    // HVPrint of 1 makes every page landscape.
    db.exec("update CKTypeTable set HVPrint=1");
    const QString path = out.filePath("batch.pdf");
    PdfPrinterDevice pdf(path, 180);
    ASSERT_TRUE(engine.PrintPrepare(pdf, request()));
    engine.PrinterTransBegin(pdf, 0);
    for (int i = 0; i < 3; ++i) {
        // NewCheckPage runs between bills and not before the first one, so three bills make
        // exactly three pages.
        if (i)
            engine.NewCheckPage(pdf);
        engine.SendCheckToPrinter(pdf, job(), bill);
    }
    engine.PrinterTransEnd(pdf);

    QList<PdfWord> words;
    QList<PdfPage> pages;
    ASSERT_TRUE(readPdf(path, words, pages));
    ASSERT_EQ(pages.size(), 3);
    for (const PdfPage &p : pages)
        EXPECT_GT(p.width, p.height);
    for (int page = 1; page <= 3; ++page)
        EXPECT_TRUE(std::any_of(words.begin(), words.end(), [page](const PdfWord &w) {
            return w.page == page && w.text == "1,234.50";
        })) << page;
}

TEST_F(PdfFixture, AbortedDocumentLeavesNoFile)
{
    const QString path = out.filePath("aborted.pdf");
    PdfPrinterDevice pdf(path, 180);
    ASSERT_TRUE(engine.PrintPrepare(pdf, request()));
    engine.PrinterTransBegin(pdf, 1);
    engine.SendCheckToPrinter(pdf, job(), bill);
    // No file existed before, so aborting after a bill has been drawn must leave no file at the
    // path at all.
    engine.AbortPrint(pdf);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(pdf.isPrinting());
}

} // namespace
