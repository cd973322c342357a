// The system printer road end to end: a batch printed on the CUPS queue
// "PDF" (cups-pdf) must arrive as one job with a page per bill. Skipped where
// no such queue exists. To set one up (as root):
//   /usr/sbin/cupsd -f &
//   lpadmin -p PDF -v cups-pdf:/ -E -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd
// Jobs land in ~/PDF/.

#include "PrintFixture.h"

#include "base/PrinterChoice.h"
#include "print/CurrentPrinter.h"
#include "ui/bills/SystemPrinter.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QThread>
#include <QUuid>

namespace {

// Pages of a PDF as pdfinfo reports them, -1 when it cannot tell.
int pdfPages(const QString &path)
{
    QProcess p;
    p.start("pdfinfo", {path});
    if (!p.waitForFinished(60000))
        return -1;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// The first output file of cups-pdf whose name holds docName, once complete.
QString awaitJob(const QString &docName)
{
    const QDir outDir(QDir::homePath() + "/PDF");
    for (int i = 0; i < 600; ++i) {
        for (const QString &f : outDir.entryList({"*.pdf"}, QDir::Files))
            if (f.contains(docName) && pdfPages(outDir.filePath(f)) > 0)
                return outDir.filePath(f);
        QThread::msleep(100);
    }
    return QString();
}

// "Page size: 651.969 x 226.772 pts" of pdfinfo, in mm.
QSizeF pdfPageSizeMm(const QString &path)
{
    QProcess p;
    p.start("pdfinfo", {path});
    if (!p.waitForFinished(60000))
        return {};
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (line.startsWith("Page size:")) {
            const QStringList parts = line.mid(10).simplified().split(' ');
            if (parts.size() >= 3)
                return QSizeF(parts.at(0).toDouble() * 25.4 / 72, parts.at(2).toDouble() * 25.4 / 72);
        }
    return {};
}

TEST_F(PrintFixture, CupsQueuePrintsACustomChequeOnItsOwnPaperSize)
{
    if (!QPrinterInfo::availablePrinterNames().contains("PDF"))
        GTEST_SKIP() << "no CUPS queue named PDF";
    // A 230 x 80 mm cheque whose 元角分 cells lie beyond an A4 page's 210 mm
    // (the printer's own left margin comes on top of their positions).
    db.exec("update CKTypeTable set PWidth=2300, PHeight=800, XMove=0, YMove=0");
    const char *cells[] = {"zdWY", "zdQY", "zdBY", "zdSY", "zdY", "zdJ", "zdF"};
    const char *digits[] = {"￥", "1", "2", "3", "4", "5", "7"};
    FakeBill bill;
    for (int i = 0; i < 7; ++i) {
        addItem({cells[i], 1850 + i * 50, 300});
        bill.text(cells[i], QString::fromUtf8(digits[i]));
    }

    CurrentPrinter::setPrinterSystem(&SystemPrinters::instance());
    ASSERT_TRUE(CurrentPrinter::selectPrinter(QStringLiteral("pdf")));
    auto *device = dynamic_cast<SystemPrinterDevice *>(&CurrentPrinter::device());
    ASSERT_NE(device, nullptr);
    const QString docName = "slipdeck-" + QUuid::createUuid().toString(QUuid::Id128);
    device->printer().setDocName(docName);
    ASSERT_TRUE(engine.PrintPrepare(*device, request()));
    engine.PrinterTransBegin(*device, 1);
    engine.SendCheckToPrinter(*device, job(), bill);
    engine.PrinterTransEnd(*device);
    EXPECT_TRUE(prompts.shown.isEmpty());
    CurrentPrinter::setPrinterSystem(nullptr);
    PrinterChoice::setCurrentPrinter(QString());

    const QString found = awaitJob(docName);
    ASSERT_FALSE(found.isEmpty()) << "no job output for " << docName.toStdString();
    const QSizeF size = pdfPageSizeMm(found);
    EXPECT_NEAR(size.width(), 230, 0.5);
    EXPECT_NEAR(size.height(), 80, 0.5);
    // Every digit cell arrived on the page, none cut at its edge. The queue
    // re-renders the text without a text layer, so the page is looked at:
    // the row of cells holds seven separate marks.
    QTemporaryDir pics;
    QProcess render;
    render.start("pdftoppm", {"-r", "100", "-png", "-singlefile", found, pics.filePath("page")});
    ASSERT_TRUE(render.waitForFinished(60000));
    const QImage page(pics.filePath("page.png"));
    ASSERT_FALSE(page.isNull());
    const double pxPerMm = page.width() / size.width();
    QList<bool> inked;
    for (int x = 0; x < page.width(); ++x) {
        bool dark = false;
        for (int y = int(25 * pxPerMm); y < int(40 * pxPerMm) && y < page.height() && !dark; ++y)
            dark = qGray(page.pixel(x, y)) < 128;
        inked << dark;
    }
    int marks = 0;
    for (int x = 0; x < inked.size(); ++x)
        if (inked.at(x) && (x == 0 || !inked.at(x - 1)))
            ++marks;
    EXPECT_EQ(marks, 7);
    EXPECT_FALSE(inked.last()) << "a mark runs off the page's right edge";
    QFile::remove(found);
}

TEST_F(PrintFixture, CupsQueueReceivesTheBatchAsOneJob)
{
    if (!QPrinterInfo::availablePrinterNames().contains("PDF"))
        GTEST_SKIP() << "no CUPS queue named PDF";
    const QDir outDir(QDir::homePath() + "/PDF");

    addItem({"zdInComp", 300, 300});
    addItem({"zdJEXX", 1200, 300});

    CurrentPrinter::setPrinterSystem(&SystemPrinters::instance());
    ASSERT_TRUE(CurrentPrinter::selectPrinter(QStringLiteral("pdf")));
    auto *device = dynamic_cast<SystemPrinterDevice *>(&CurrentPrinter::device());
    ASSERT_NE(device, nullptr);
    const QString docName = "slipdeck-" + QUuid::createUuid().toString(QUuid::Id128);
    device->printer().setDocName(docName);

    PrintPrepareRequest r = request();
    r.printersInstalled = !CurrentPrinter::listPrinters().isEmpty();
    ASSERT_TRUE(engine.PrintPrepare(*device, r));
    engine.PrinterTransBegin(*device, 0);
    for (int i = 0; i < 2; ++i) {
        if (i)
            engine.NewCheckPage(*device);
        FakeBill bill;
        bill.text("zdInComp", QStringLiteral("收款单位%1").arg(i + 1));
        bill.text("zdJEXX", "1,234.50");
        engine.SendCheckToPrinter(*device, job(), bill);
    }
    engine.PrinterTransEnd(*device);
    EXPECT_TRUE(prompts.shown.isEmpty());
    CurrentPrinter::setPrinterSystem(nullptr);
    PrinterChoice::setCurrentPrinter(QString());

    // cups-pdf names the file after the job title; wait for it to be complete.
    QString found;
    for (int i = 0; i < 600 && found.isEmpty(); ++i) {
        for (const QString &f : outDir.entryList({"*.pdf"}, QDir::Files))
            if (f.contains(docName) && pdfPages(outDir.filePath(f)) > 0)
                found = outDir.filePath(f);
        if (found.isEmpty())
            QThread::msleep(100);
    }
    ASSERT_FALSE(found.isEmpty()) << "no job output for " << docName.toStdString();
    EXPECT_EQ(pdfPages(found), 2);
    QFile::remove(found);
}

} // namespace
