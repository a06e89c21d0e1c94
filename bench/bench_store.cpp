// The local store's writes on a real file (WAL, every commit synced):
//  - one edit: an entry saved with its pending row in its own transaction,
//    median and 99th percentile;
//  - one pulled page of 5000 entries written through EntryStore::saveRows,
//    against a bare loop of prepared inserts of the same rows in one
//    transaction (the floor), with their ratio.
#include "BenchSupport.h"
#include "store/EntryStore.h"
#include "store/LocalDatabase.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using bench::Clock;
using bench::percentile;
using bench::seconds;

std::vector<TimeEntry> makePage(int count, const QString &prefix)
{
    std::vector<TimeEntry> page;
    page.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        page.push_back(bench::entry(i, QStringLiteral("member-%1").arg(i % 7), prefix));
    return page;
}

struct Figures {
    double editMedian = 0;
    double editP99 = 0;
    double page = 0;
    double floor = 0;
};
Figures figures;

void BM_SaveOneEdit(benchmark::State &state)
{
    QTemporaryDir dir;
    const LocalDatabase db = LocalDatabase::open(dir.filePath("edit.sqlite"));
    // A member's history the server sent; each edit is the first local change
    // of one of them, so it captures a base and queues a pending row.
    const std::vector<TimeEntry> history = makePage(20000, QString());
    db.write([&](Db &d) { EntryStore::saveRows(d, history); });

    std::vector<double> samples;
    size_t next = 0;
    for (auto _ : state) {
        TimeEntry edited = history[next++ % history.size()];
        edited.description += QStringLiteral(" (edited)");
        const auto start = Clock::now();
        db.write([&](Db &d) { EntryStore::save(d, edited, 1800000000); });
        const double elapsed = seconds(Clock::now() - start);
        state.SetIterationTime(elapsed);
        samples.push_back(elapsed);
    }
    figures.editMedian = percentile(samples, 0.5);
    figures.editP99 = percentile(samples, 0.99);
    state.counters["median_us"] = figures.editMedian * 1e6;
    state.counters["p99_us"] = figures.editP99 * 1e6;
}
BENCHMARK(BM_SaveOneEdit)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_WritePulledPage(benchmark::State &state)
{
    QTemporaryDir dir;
    const LocalDatabase db = LocalDatabase::open(dir.filePath("page.sqlite"));
    const std::vector<TimeEntry> page = makePage(5000, QString());
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        db.write([&](Db &d) { EntryStore::saveRows(d, page); });
        const double elapsed = seconds(Clock::now() - start);
        state.SetIterationTime(elapsed);
        samples.push_back(elapsed);
        db.write([](Db &d) { d.execute("DELETE FROM timeEntry"); });
    }
    figures.page = percentile(samples, 0.5);
    state.counters["median_ms"] = figures.page * 1e3;
    state.counters["entries/s"] = 5000 / figures.page;
}
BENCHMARK(BM_WritePulledPage)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// The same rows through bare SQLite calls, in one transaction.
void BM_WritePageFloor(benchmark::State &state)
{
    QTemporaryDir dir;
    bench::BareInserts floor(dir.filePath("floor.sqlite"));
    const std::vector<TimeEntry> page = makePage(5000, QString());
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        floor.writePage(page);
        const double elapsed = seconds(Clock::now() - start);
        state.SetIterationTime(elapsed);
        samples.push_back(elapsed);
        floor.clear();
    }
    figures.floor = percentile(samples, 0.5);
    state.counters["median_ms"] = figures.floor * 1e3;
    state.counters["entries/s"] = 5000 / figures.floor;
}
BENCHMARK(BM_WritePageFloor)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!bench::runBenchmarks(argc, argv))
        return 1;
    if (figures.editMedian > 0)
        std::printf(
            "one edit: median %.0f us, 99th percentile %.0f us\n", figures.editMedian * 1e6, figures.editP99 * 1e6);
    if (figures.page > 0 && figures.floor > 0)
        std::printf("page of 5000 entries: %.1f ms, bare inserts %.1f ms, ratio %.2f\n", figures.page * 1e3,
            figures.floor * 1e3, figures.page / figures.floor);
    return 0;
}
