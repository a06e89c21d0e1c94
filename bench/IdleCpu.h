#pragma once

// The process's CPU time over a stretch of wall time spent in a plain event
// loop (QTest::qWait would wake every 10 ms itself).

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>

namespace bench {

inline double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct IdleCpu {
    double cpu = 0; // seconds
    double elapsed = 0; // seconds
    double percentOfCore() const { return elapsed > 0 ? 100 * cpu / elapsed : 0; }
};

inline IdleCpu measureIdleCpu(int seconds)
{
    const double before = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(std::chrono::seconds(seconds), &loop, &QEventLoop::quit);
    loop.exec();
    return {cpuSeconds() - before, double(wall.elapsed()) / 1000};
}

} // namespace bench
