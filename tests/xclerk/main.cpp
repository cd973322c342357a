// The clerk's-day tests need an X server, a window manager and xdotool. Where
// they cannot run, the program ends with 77, which CTest counts as skipped.

#include "XSession.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <iostream>

namespace {
class SkipCounter : public ::testing::EmptyTestEventListener {
public:
    int skipped = 0;
    int ran = 0;
    void OnTestEnd(const ::testing::TestInfo &info) override
    {
        ++ran;
        if (info.result()->Skipped())
            ++skipped;
    }
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    const QStringList missing = XSession::missingTools();
    if (!missing.isEmpty()) {
        std::cout << "SKIP: not installed: " << missing.join(u' ').toStdString() << '\n';
        return 77;
    }
    auto *counter = new SkipCounter;
    ::testing::UnitTest::GetInstance()->listeners().Append(counter);
    const int rc = RUN_ALL_TESTS();
    if (rc == 0 && counter->ran > 0 && counter->skipped == counter->ran)
        return 77;
    return rc;
}
