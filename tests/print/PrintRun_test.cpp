/*
 * Drives PrintRun over the fixture's engine and recording or PDF devices. It checks that a list of
 * bills, or a batch of pages made on demand, goes out as one document. It also checks the name
 * given to the print job, that failures at each device step land in the report as messages rather
 * than prompts, and that a batch can be stopped. The last test fills a small disk mid-PDF and
 * expects a disk-full message while the earlier file stays unchanged.
 */
#include "PrintFixture.h"

#include "bills/BillDocument.h"
#include "bills/PrintRun.h"
#include "base/PrinterDevice.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>

#include <memory>
#include <vector>

namespace {

class PrintRunFixture : public PrintFixture {
protected:
    // Builds a cheque bill on template 7 with only the payee set.
    std::unique_ptr<BillDocument> cheque(const QString &payee)
    {
        auto doc = std::make_unique<BillDocument>(chequeKind());
        TemplateSettings t;
        t.templateId = TemplateId; // no layout read: every item shows
        doc->applyTemplate(t);
        doc->setValue("zdInComp", payee);
        return doc;
    }
};

TEST_F(PrintRunFixture, BillsPrintAsOneDocumentAndTheReportSaysSo)
{
    addItem({"zdInComp", 100, 100});
    const auto a = cheque("甲公司"), b = cheque("乙公司"), c = cheque("丙公司");
    RecordingDevice device;
    // Three bills give three pages in a single document, so documentsEnded is 1, not 3.
    const PrintReport report = PrintRun(engine, device).print({a.get(), b.get(), c.get()}, request());
    EXPECT_TRUE(report.printed);
    EXPECT_TRUE(report.clean());
    EXPECT_EQ(report.pages, 3);
    EXPECT_EQ(device.documentsEnded, 1);
    EXPECT_EQ(device.pagesInLastDocument, 3);
    EXPECT_EQ(device.textStrings(), QStringList({"甲公司", "乙公司", "丙公司"}));
    EXPECT_TRUE(prompts.shown.isEmpty());
    // The print queue names the job by kind and 流水号.
    EXPECT_EQ(device.lastDocumentName, "支票 新单");
    // With no ids the job is named "新单". Once a has id 3 and c has id 20, the name shows the range
    // 3-20 even though b still has none. A single bill with id 3 gives just "3".
    a->setBillId(3);
    c->setBillId(20);
    PrintRun(engine, device).print({a.get(), b.get(), c.get()}, request());
    EXPECT_EQ(device.lastDocumentName, "支票 3-20");
    PrintRun(engine, device).print({a.get()}, request());
    EXPECT_EQ(device.lastDocumentName, "支票 3");
}

TEST_F(PrintRunFixture, FailuresAtEveryStepReachTheReport)
{
    addItem({"zdInComp", 100, 100});
    const auto bill = cheque("甲公司");
    // failOn names the device steps that refuse. printersInstalled false gives the no-printer
    // message before any step runs.
    struct Case {
        const char *what;
        QStringList failOn;
        bool printersInstalled;
        QStringList messages;
    };
    const QString failed = QStringLiteral("打印出错，请检查打印机是否可用！");
    const std::vector<Case> cases = {
        {"no printer", {}, false, {"你需要安装打印机才能打印！"}},
        {"begin refused", {"begin"}, true, {failed}},
        {"text refused", {"text"}, true, {"打印ZDINCOMP出现错误！"}},
        // The end of the document is where a spooler reports a full disk.
        {"end refused", {"end"}, true, {failed}},
    };
    for (const Case &c : cases) {
        // A fresh device for each case, so no failOn setting carries over.
        RecordingDevice device;
        device.failOn = c.failOn;
        PrintPrepareRequest r = request();
        r.printersInstalled = c.printersInstalled;
        const PrintReport report = PrintRun(engine, device).print({bill.get()}, r);
        EXPECT_EQ(report.texts(), c.messages) << c.what;
        EXPECT_FALSE(report.clean()) << c.what;
        // For the text case only the message and the unclean report are checked, not the printed
        // flag.
        if (c.failOn != QStringList{"text"}) {
            EXPECT_FALSE(report.printed) << c.what;
        }
    }
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(PrintRunFixture, ABatchMakesEachPageWhenDueFromOneDocumentAndCanStop)
{
    addItem({"zdInComp", 100, 100});
    const auto base = cheque("");
    BillDocument page(chequeKind());
    const QStringList payees = {"甲公司", "乙公司", "丙公司", "丁公司"};
    QList<int> asked;
    // One page object is reused: each call copies the base bill over it and then sets that page's
    // payee.
    const auto pageAt = [&](int i) -> const BillDocument & {
        page.assign(*base); // every page starts from the window's bill
        page.setValue("zdInComp", payees.at(i));
        return page;
    };
    RecordingDevice device;
    // The callback receives the page count after each page and returns whether to go on. Here it
    // always does, so asked is 1,2,3,4.
    PrintReport report = PrintRun(engine, device).printPages(int(payees.size()), pageAt, request(),
                                                           [&](int done) { asked << done; return true; },
                                                           "支票 批量");
    EXPECT_TRUE(report.clean());
    EXPECT_EQ(report.pages, 4);
    EXPECT_FALSE(report.stopped);
    EXPECT_EQ(device.documentsEnded, 1);
    EXPECT_EQ(device.pagesInLastDocument, 4);
    EXPECT_EQ(device.textStrings(), payees);
    EXPECT_EQ(device.lastDocumentName, "支票 批量");
    EXPECT_EQ(asked, QList<int>({1, 2, 3, 4}));
    EXPECT_EQ(base->value("zdInComp"), ""); // the window's bill is left as it was

    // A stop after the second page ends the document with what went out.
    RecordingDevice stopped;
    // done<2 is true after page 1 and false after page 2, so two pages go out and the run reports
    // stopped but printed.
    report = PrintRun(engine, stopped).printPages(int(payees.size()), pageAt, request(),
                                                  [](int done) { return done < 2; });
    EXPECT_TRUE(report.printed);
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(report.pages, 2);
    EXPECT_EQ(stopped.documentsEnded, 1);
    EXPECT_EQ(stopped.textStrings(), payees.mid(0, 2));
    // With no name given, the job falls back to the "新单" name, as for a bill without an id.
    EXPECT_EQ(stopped.lastDocumentName, "支票 新单");
}

// A 300-page PDF that does not fit on the disk: the clerk reads that the
// disk is full (not that the printer failed), and the file written before
// stays as it was, with no temporary beside it.
TEST_F(PrintRunFixture, AFullDiskDuringALongPdfIsNamedAndTheOldFileStays)
{
    SmallDisk disk;
    // SmallDisk may be unusable, in which case the test is skipped rather than failed.
    if (!disk.valid())
        GTEST_SKIP() << "needs root to mount a small file system";
    addItem({"zdInComp", 100, 100});
    const QString path = disk.path() + "批量.pdf";
    const QByteArray before = "%PDF-1.4 the print of yesterday\n";
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(before);
    }
    // Fills the disk so little room is left for 300 long pages at 180 dpi.
    disk.fill(48 * 1024);
    const auto base = cheque("");
    BillDocument page(chequeKind());
    const auto pageAt = [&](int i) -> const BillDocument & {
        page.assign(*base);
        page.setValue("zdInComp", QStringLiteral("第%1号收款单位 广州市天河区体育西路%1号").arg(i));
        return page;
    };
    PdfPrinterDevice pdf(path, 180);
    // An empty callback means no stop check.
    const PrintReport report = PrintRun(engine, pdf).printPages(300, pageAt, request(), {}, "支票 批量");
    EXPECT_FALSE(report.printed);
    ASSERT_FALSE(report.texts().isEmpty());
    EXPECT_TRUE(report.texts().first().startsWith(QStringLiteral("磁盘已满")))
        << report.texts().join('|').toStdString() << " / " << pdf.lastError().toStdString();
    EXPECT_TRUE(report.texts().first().contains(QDir::toNativeSeparators(path))) << report.texts().first().toStdString();
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), before);
    // Only the filler file and the old PDF remain in the directory, so no partial or temporary
    // file is left behind.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"fill", "批量.pdf"}));
}

} // namespace
