// Barcodes laid out in whole device dots read back with a barcode reader
// (zbarimg) from the picture a 203 dpi label printer would print.

#include "base/Barcode.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int kLabelDpi = 203;

// The symbol drawn black on white at 203 dpi, as a label printer's head would.
QImage printed(const BarcodeSymbol &symbol, int moduleDots, int barHeightDots, int quietModules)
{
    const QSize size = barcodeSizeDots(symbol, moduleDots, barHeightDots, quietModules);
    QImage image(size + QSize(40, 40), QImage::Format_Grayscale8);
    image.fill(Qt::white);
    image.setDotsPerMeterX(int(kLabelDpi / 0.0254));
    image.setDotsPerMeterY(int(kLabelDpi / 0.0254));
    QPainter p(&image);
    for (const QRect &r : barcodeDots(symbol, QPoint(20, 20), moduleDots, barHeightDots, quietModules))
        p.fillRect(r, Qt::black);
    return image;
}

// What zbarimg reads from a picture ("" when nothing, or when it is missing).
QString readBack(const QImage &image, const QString &dir)
{
    const QString file = dir + QStringLiteral("/symbol.png");
    if (!image.save(file))
        return QStringLiteral("<not saved>");
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    if (!zbar.waitForFinished(30000))
        return QStringLiteral("<no answer>");
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

TEST(Barcode, SymbolsPrintedInWholeDotsReadBack)
{
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct Case {
        BarcodeKind kind;
        QString data;
        int moduleDots;
    } cases[] = {
        {BarcodeKind::Code128, QStringLiteral("SF1234567890123"), 2}, // 0.25 mm bars at 203 dpi
        {BarcodeKind::Code128, QStringLiteral("YT9876543210"), 3},
        {BarcodeKind::Code128, QStringLiteral("JD0001234567-1-1-"), 2},
        {BarcodeKind::QrCode, QStringLiteral("SF1234567890123"), 4},
        {BarcodeKind::QrCode, QStringLiteral("运单号:SF1234567890123 收件人:张三 13800138000"), 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data.toStdString());
        const BarcodeSymbol symbol = encodeBarcode(c.kind, c.data);
        ASSERT_TRUE(symbol.isValid()) << symbol.error.toStdString();
        // Every bar and module is a whole number of modules wide.
        for (const QRect &r : barcodeDots(symbol, QPoint(), c.moduleDots, 120, 10))
            ASSERT_EQ(r.width() % c.moduleDots, 0);
        EXPECT_EQ(readBack(printed(symbol, c.moduleDots, 120, 10), dir.path()), c.data);
    }
}

TEST(Barcode, FitsItsBoxAndRefusesWhatCannotBeEncoded)
{
    const BarcodeSymbol code = encodeBarcode(BarcodeKind::Code128, QStringLiteral("SF1234567890123"));
    ASSERT_TRUE(code.isValid());
    EXPECT_EQ(code.modules.height(), 1);
    EXPECT_EQ(code.text, QStringLiteral("SF1234567890123"));
    const int across = code.modules.width() + 20;
    // The largest whole module that fits, quiet zones included; none below one dot.
    EXPECT_EQ(barcodeModuleDotsToFit(code, across * 3 + 2, 10, 10), 3);
    EXPECT_EQ(barcodeModuleDotsToFit(code, across - 1, 1000, 10), 0);
    EXPECT_EQ(barcodeSizeDots(code, 3, 100, 10), QSize(across * 3, 100));

    const BarcodeSymbol qr = encodeBarcode(BarcodeKind::QrCode, QStringLiteral("SF1234567890123"));
    ASSERT_TRUE(qr.isValid());
    EXPECT_EQ(qr.modules.width(), qr.modules.height());
    // A square symbol fits by its shorter side.
    const int side = qr.modules.width() + 8;
    EXPECT_EQ(barcodeModuleDotsToFit(qr, side * 10, side * 4, 4), 4);

    const BarcodeSymbol pdf = encodeBarcode(BarcodeKind::Pdf417, QStringLiteral("SF1234567890123"));
    ASSERT_TRUE(pdf.isValid()) << pdf.error.toStdString();
    EXPECT_EQ(pdf.modules.height() % 3, 0); // rows three modules high

    EXPECT_FALSE(encodeBarcode(BarcodeKind::Code128, QString()).isValid());
    EXPECT_FALSE(encodeBarcode(BarcodeKind::Code128, QStringLiteral("单号")).isValid()); // not Latin-1
    BarcodeKind kind;
    EXPECT_TRUE(barcodeKindOf(QStringLiteral("qrcode"), &kind));
    EXPECT_EQ(kind, BarcodeKind::QrCode);
    EXPECT_FALSE(barcodeKindOf(QStringLiteral("TEXT"), &kind));
}

} // namespace
