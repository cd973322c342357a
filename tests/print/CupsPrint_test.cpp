// The system printer road end to end: a batch printed on the CUPS queue
// "PDF" (cups-pdf) must arrive as one job with a page per bill. Skipped where
// no such queue exists. To set one up (as root):
//   /usr/sbin/cupsd -f &
//   lpadmin -p PDF -v cups-pdf:/ -E -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd
// Jobs land in ~/PDF/.

#include "PrintFixture.h"

#include "app/PrinterChoice.h"
#include "bills/CurrentPrinter.h"
#include "bills/ui/SystemPrinter.h"

#include <QCoreApplication>
#include <QDir>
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
