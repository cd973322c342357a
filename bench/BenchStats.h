#pragma once

// What every benchmark prints beside its wall time: the CPU time and the
// memory of the process so far.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/resource.h>
#include <time.h>

// Peak resident memory in KiB.
inline long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// User plus system CPU seconds so far: on a busy machine the wall clock says
// more about the neighbours than about the work.
inline double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of the calling thread alone (a window's own work, without the
// threads it starts).
inline double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// A line of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); -1 when unknown.
inline long procKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
    return -1;
}
