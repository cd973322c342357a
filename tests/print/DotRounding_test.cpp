// Converting 0.1 mm to printer dots rounds three times, halves to even. The
// engine rounds in binary; these tests hold it to the exact rational result
// over the whole range of positions at the usual resolutions, and to the
// earlier rounding through decimal text, which it replaced.

#include "print/PrintEngine.h"
#include "base/Functions.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// n / d rounded to the nearest integer, halves to even (d > 0).
int64_t divRoundHalfEven(int64_t n, int64_t d)
{
    int64_t q = n / d;
    int64_t r = n % d;
    if (r < 0) {
        r += d;
        --q;
    }
    if (2 * r > d || (2 * r == d && (q & 1)))
        ++q;
    return q;
}

// R(R(R(dpi × v × 1000 / 25.4) / 1000) / 10) for v = halfTenths / 2, exactly.
int exactDots(int64_t halfTenths, int dpi)
{
    const int64_t micro = divRoundHalfEven(int64_t(dpi) * halfTenths * 5000, 254);
    const int64_t milli = divRoundHalfEven(micro, 1000);
    return int(divRoundHalfEven(milli, 10));
}

// How positions were rounded before: through decimal text at each step.
int decimalTextDots(double tenthMm, int dpi)
{
    const double micro = roundHalfToEven(double(dpi) * tenthMm * 1000.0 / 25.4);
    const double milli = roundHalfToEven(micro / 1000.0);
    return int(roundHalfToEven(milli / 10.0));
}

const int kResolutions[] = {60, 72, 90, 96, 100, 120, 125, 136, 144, 150, 160, 180, 200,
                            203, 240, 300, 360, 400, 600, 720, 1200};

TEST(DotRounding, EqualsTheExactRoundingOverEveryPosition)
{
    // Every whole and half tenth from -300 mm to +300 mm: offsets, paper up
    // to 3000 tenths and pitches on top; 21 resolutions, 25 million positions.
    int64_t checked = 0;
    for (const int dpi : kResolutions) {
        int mismatches = 0;
        for (int64_t h = -600000; h <= 600000; ++h) {
            const int got = tenthMmToDots(double(h) / 2.0, dpi);
            const int want = exactDots(h, dpi);
            if (got != want && ++mismatches <= 3)
                ADD_FAILURE() << dpi << " dpi, " << double(h) / 2 << " tenths: " << got << " dots, exactly " << want;
            ++checked;
        }
    }
    EXPECT_GE(checked, 25'000'000);
}

TEST(DotRounding, EqualsTheDecimalTextRoundingItReplaced)
{
    for (const int dpi : kResolutions) {
        int mismatches = 0;
        for (int v = -30000; v <= 30000; ++v) {
            const int got = tenthMmToDots(v, dpi);
            const int before = decimalTextDots(v, dpi);
            if (got != before && ++mismatches <= 3)
                ADD_FAILURE() << dpi << " dpi, " << v << " tenths: " << got << " dots, before " << before;
        }
    }
}

TEST(DotRounding, KeepsTheThreeRoundingsOfTheWorkedExamples)
{
    EXPECT_EQ(tenthMmToDots(12, 180), 8); // one rounding would give 9
    EXPECT_EQ(tenthMmToDots(505, 180), 358);
    EXPECT_EQ(tenthMmToDots(320, 180), 227);
    EXPECT_EQ(tenthMmToDots(370, 180), 262);
}

} // namespace
