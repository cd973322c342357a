// Start-up to an idle frame, without the splash's half second. Run by
// scripts/bench-startup.sh; prints figures and checks nothing about them.

#include "FrameFixture.h"

#include "ui/app/ProgramStart.h"
#include "templates/DataBuilder.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {
void report(const char *what, QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-34s runs=%lld  min=%.1f ms  median=%.1f ms  max=%.1f ms\n", what, qlonglong(ms.size()), ms.first(),
                ms[ms.size() / 2], ms.last());
}
} // namespace

using StartupBench = FrameFixture;

TEST_F(StartupBench, DISABLED_IdleFrame)
{
    const int runs = qEnvironmentVariableIntValue("SLIP_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("SLIP_BENCH_RUNS") : 10;
    QList<double> firstStart, laterStart, freshData;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir dir;
        const QString runPath = dir.path() + u'/';
        QElapsedTimer data;
        data.start();
        DataBuilder::ensureDataFiles(runPath);
        freshData << data.nsecsElapsed() / 1e6;

        for (QList<double> *into : {&firstStart, &laterStart}) {
            StartOptions options;
            options.showSplash = false; // the real printers and screen
            QElapsedTimer t;
            t.start();
            frame = startProgram(runPath, options);
            ASSERT_NE(frame, nullptr);
            QEventLoop idle; // the frame is idle once the loop has nothing left to do
            QTimer::singleShot(0, &idle, &QEventLoop::quit);
            idle.exec();
            *into << t.nsecsElapsed() / 1e6;
            frame.reset();
        }
    }
    report("database built on first start", freshData);
    report("first start to idle frame", firstStart);
    report("later start to idle frame", laterStart);
}
