// A barcode item on the device: the symbol in its box in whole dots, the
// quiet zone kept, the human-readable line under a Code 128, the font before
// left in force, and a box too small or data that cannot be encoded refused.

#include "print/PrintEngine.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

ItemLayout box(int x, int y, int w, int h)
{
    ItemLayout l;
    l.ctlXTenthMm = x;
    l.ctlYTenthMm = y;
    l.ctlWTenthMm = w;
    l.ctlHTenthMm = h;
    return l;
}

QRect bounds(const QList<QRect> &rects)
{
    QRect r;
    for (const QRect &q : rects)
        r |= q;
    return r;
}

TEST(BarcodeItem, Code128FillsItsBoxInWholeModulesWithItsQuietZoneAndLine)
{
    for (const int dpi : {180, 203, 300}) {
        SCOPED_TRACE(dpi);
        RecordingDevice device;
        device.fixedDpiX = device.fixedDpiY = dpi;
        device.beginDocument();
        const DeviceFont before{QStringLiteral("黑体"), 14, true};
        device.setFont(before);
        ItemLayout l = box(40, 30, 900, 190);
        l.barHrt = true;
        l.ctlFontSizePt = 9;
        ASSERT_EQ(printBarcode(device, l, BarcodeKind::Code128, QStringLiteral("880012345678"), 10, 0), QString());
        ASSERT_EQ(device.bars.size(), 1);
        const QList<QRect> bars = device.bars.first().dots;
        const BarcodeSymbol symbol = encodeBarcode(BarcodeKind::Code128, QStringLiteral("880012345678"));
        ASSERT_EQ(bars.size(), symbol.dark.size());

        // Every bar a whole number of modules of the same dot width.
        const int module = bars.first().width() / symbol.dark.first().width();
        EXPECT_GE(module, 2);
        for (int i = 0; i < bars.size(); ++i)
            EXPECT_EQ(bars.at(i).width(), symbol.dark.at(i).width() * module);
        // Inside the box (offset included) with ten modules of quiet zone each side.
        const QRect all = bounds(bars);
        const int left = tenthMmToDots(50, dpi);
        const int right = left + tenthMmToDots(900, dpi);
        EXPECT_GE(all.left() - left, 10 * module);
        EXPECT_GE(right - all.right() - 1, 10 * module);
        EXPECT_LE(std::abs((all.left() - left) - (right - all.right() - 1)), 1); // centred
        EXPECT_EQ(all.top(), tenthMmToDots(30, dpi));
        // The line under the bars, inside the box, and the font before restored.
        ASSERT_EQ(device.texts.size(), 1);
        EXPECT_EQ(device.texts.first().text, "880012345678");
        EXPECT_EQ(device.texts.first().y, all.bottom() + 1);
        EXPECT_LE(all.bottom(), tenthMmToDots(30 + 190, dpi));
        EXPECT_EQ(device.font(), before);
    }
}

TEST(BarcodeItem, QrIsSquareModulesCentredAndAFixedQuietZoneIsInDots)
{
    RecordingDevice device;
    device.fixedDpiX = device.fixedDpiY = 203;
    device.beginDocument();
    ItemLayout l = box(0, 0, 300, 300);
    l.barQuietTenthMm = 10; // 1 mm = 8 dots at 203 dpi
    ASSERT_EQ(printBarcode(device, l, BarcodeKind::QrCode, QStringLiteral("SF1000000001")), QString());
    const BarcodeSymbol symbol = encodeBarcode(BarcodeKind::QrCode, QStringLiteral("SF1000000001"));
    const QRect all = bounds(device.bars.first().dots);
    EXPECT_EQ(all.width(), all.height());
    EXPECT_EQ(all.width() % symbol.modules.width(), 0);
    const int module = all.width() / symbol.modules.width();
    // The largest module that fits 300 × 300 (240 dots) less 2 × 8 dots.
    EXPECT_EQ(module, (tenthMmToDots(300, 203) - 16) / symbol.modules.width());
    EXPECT_GE(all.left(), 8);
    EXPECT_TRUE(device.texts.isEmpty());
}

TEST(BarcodeItem, TooSmallOrUnencodableDrawsNothingAndSaysWhy)
{
    RecordingDevice device;
    device.fixedDpiX = device.fixedDpiY = 203;
    device.beginDocument();
    const struct {
        BarcodeKind kind;
        int w, h;
        QString data;
    } cases[] = {
        {BarcodeKind::Code128, 80, 100, QStringLiteral("880012345678")}, // 8 mm for ~120 modules
        {BarcodeKind::QrCode, 30, 30, QStringLiteral("880012345678")},
        {BarcodeKind::Code128, 900, 190, QStringLiteral("中文单号")},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(printBarcode(device, box(0, 0, c.w, c.h), c.kind, c.data).isEmpty()) << c.data.toStdString();
    }
    EXPECT_TRUE(device.bars.isEmpty());
}

} // namespace
