#pragma once

// What the benchmarks share: a typical stopped entry and sample statistics.

#include "domain/TimeEntry.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Seconds that `operation` takes.
inline double timed(const std::function<void()> &operation)
{
    const auto begin = Clock::now();
    operation();
    return seconds(Clock::now() - begin);
}

// The sample at fraction `p` of the sorted samples (0.5: the median).
inline double percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const size_t index = std::min(samples.size() - 1, size_t(p * double(samples.size() - 1) + 0.5));
    return samples[index];
}

// The i-th of a series of half-hour entries an hour apart, as a server sends them.
inline TimeEntry entry(int i, const QString &memberId, const QString &idPrefix = QString())
{
    TimeEntry e;
    e.id = idPrefix + uuidV7(1700000000000 + i);
    e.memberId = memberId;
    e.projectId = QStringLiteral("project-%1").arg(i % 40);
    e.description = QStringLiteral("Work item number %1 with a description").arg(i);
    e.startAt = 1700000000 + qint64(i) * 3600;
    e.endAt = e.startAt + 1800;
    e.localDate = QStringLiteral("2023-11-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
    e.billable = i % 2;
    e.rateCents = 9000;
    e.currency = QStringLiteral("EUR");
    e.tagIds = {QStringLiteral("tag-a"), QStringLiteral("tag-b")};
    e.updatedAt = *e.endAt;
    e.rev = i + 1;
    return e;
}

// Runs the benchmarks the command line names; false when it holds an
// argument Google Benchmark does not understand.
inline bool runBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return true;
}

} // namespace bench
