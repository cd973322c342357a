#include <QApplication>
#include <gtest/gtest.h>

// A test program may give its windows a screen of their own: a file of the
// offscreen platform's screens (tests/windows: the small screen).
const char *testScreenConfig() __attribute__((weak));

int main(int argc, char **argv)
{
    // Test discovery runs the binary at build time too: never ask for a display.
    QByteArray platform("offscreen");
    if (testScreenConfig)
        platform += QByteArray(":configfile=") + testScreenConfig();
    qputenv("QT_QPA_PLATFORM", platform);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
