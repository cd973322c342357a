// The PDF back end replaces a file only with a complete document: an
// aborted, held-back or failed document leaves the old file as it was and no
// new or temporary file beside it.

#include "base/PrinterDevice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test starts with a fresh temporary folder holding bill.pdf filled with oldBytes. A test can
// then prove the file is unchanged byte for byte and that nothing new appeared beside it.
class PdfFileSafety : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        target = dir.filePath("bill.pdf");
        // The QFile closes when SetUp returns, so oldBytes are on disk before the test body runs.
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(oldBytes);
    }

    QByteArray targetBytes() const
    {
        QFile f(target);
        // A missing or unreadable target gives an empty array, which never equals oldBytes, so a
        // deleted file fails the comparison too.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QStringList otherFiles() const
    {
        // Hidden files are listed as well, so a dot-named temporary would also be caught; once
        // bill.pdf is removed, any name left is a stray file.
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll("bill.pdf");
        return names;
    }

    static void drawOnePage(PdfPrinterDevice &device)
    {
        // Opens a document and draws one text but does not end it; each caller chooses whether to
        // end, abort or destroy the device.
        device.beginDocument();
        device.textOut(100, 100, QStringLiteral("收款人"));
    }

    QTemporaryDir dir;
    QString target;
    const QByteArray oldBytes = "%PDF-1.4 the older print\n";
};

TEST_F(PdfFileSafety, ADocumentThatDoesNotEndLeavesTheOldFile)
{
    {
        PdfPrinterDevice device(target);
        drawOnePage(device);
        device.abort();
        EXPECT_EQ(targetBytes(), oldBytes);
        EXPECT_TRUE(otherFiles().isEmpty()) << otherFiles().join(' ').toStdString();

        drawOnePage(device); // left open: the device is destroyed mid-document
    }
    // The device was destroyed with a document still open, so these checks show that destruction,
    // like abort, leaves only the old file.
    EXPECT_EQ(targetBytes(), oldBytes);
    EXPECT_TRUE(otherFiles().isEmpty()) << otherFiles().join(' ').toStdString();
}

TEST_F(PdfFileSafety, AHeldDocumentReplacesTheFileOnlyWhenCommitted)
{
    PdfPrinterDevice device(target);
    // With hold on, endDocument finishes the PDF without touching the target; only commit replaces
    // it, and discardHeld drops it.
    device.setHoldUntilCommit(true);

    drawOnePage(device);
    device.endDocument();
    EXPECT_EQ(targetBytes(), oldBytes);
    device.discardHeld();
    EXPECT_EQ(targetBytes(), oldBytes);
    EXPECT_TRUE(otherFiles().isEmpty()) << otherFiles().join(' ').toStdString();

    // The same device draws again after a discard, and the target still holds the old bytes until
    // commit returns true.
    drawOnePage(device);
    device.endDocument();
    EXPECT_EQ(targetBytes(), oldBytes);
    ASSERT_TRUE(device.commit()) << device.lastError().toStdString();
    const QByteArray pdf = targetBytes();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // The text is trimmed because the file may end with whitespace after %%EOF.
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    EXPECT_TRUE(otherFiles().isEmpty()) << otherFiles().join(' ').toStdString();
}

TEST_F(PdfFileSafety, AFailedWriteIsReportedWithTheFileAndTheReason)
{
    // Writes to /dev/full fail for lack of space, so the failure surfaces when endDocument writes
    // the document.
    PdfPrinterDevice device(QStringLiteral("/dev/full"));
    drawOnePage(device);
    try {
        device.endDocument();
        FAIL() << "a write onto a full device must fail";
    } catch (const PrinterError &e) {
        EXPECT_TRUE(e.message().contains("/dev/full")) << e.message().toStdString();
        EXPECT_EQ(device.lastError(), e.message());
    }
    // After a failed end the device no longer reports that it is printing.
    EXPECT_FALSE(device.isPrinting());

    const struct {
        QString path;
        QString reason;
    } bad[] = {
        {dir.filePath("missing/bill.pdf"), "文件夹不存在"},
        {dir.path(), "是一个文件夹"},
        {QString(), "没有给出文件名"},
    };
    // Each bad path is checked twice: targetProblem must name the reason, and beginDocument must
    // throw.
    for (const auto &b : bad) {
        EXPECT_TRUE(PdfPrinterDevice::targetProblem(b.path).contains(b.reason)) << b.path.toStdString();
        PdfPrinterDevice d(b.path);
        EXPECT_THROW(d.beginDocument(), PrinterError) << b.path.toStdString();
    }
    // /dev/null counts as a usable target even though it is not a regular file.
    EXPECT_TRUE(PdfPrinterDevice::targetProblem(target).isEmpty());
    EXPECT_TRUE(PdfPrinterDevice::targetProblem(QStringLiteral("/dev/null")).isEmpty());
    // Judging a path inside a missing folder must not create that folder.
    EXPECT_FALSE(QDir(dir.filePath("missing")).exists());
}

} // namespace
