#include "support/TestServer.h"

#include <QApplication>
#include <cstdio>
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
    // The whole program again on the server: skipped (77) without a cluster.
    if (defaultTestEngine() == TestEngine::Server && testServerUri().isEmpty()
        && !::testing::GTEST_FLAG(list_tests)) {
        std::puts("no PostgreSQL test cluster (make test starts one)");
        return 77;
    }
    return RUN_ALL_TESTS();
}
