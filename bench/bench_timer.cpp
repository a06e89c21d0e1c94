// Starting and stopping a timer through the application model, on the main
// thread, with 100,000 of the member's entries in the session's database.
// Each round: start a timer while none runs, start another (which stops the
// first in the same transaction), stop that one. Between operations the event
// loop runs untimed, so the observations re-query and sync requests are made
// as in the application (the server address is closed: rounds end offline).
// Figures: median and 99th percentile of each operation.
#include "BenchSession.h"
#include "BenchSupport.h"
#include "model/AppModel.h"
#include "store/EntryStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using bench::Clock;
using bench::timed;

constexpr int historySize = 100000;

using bench::percentile;

// Fifteen-minute entries every half hour, ending before now.
std::vector<TimeEntry> history(const QString &memberId, qint64 now, const Days &days)
{
    std::vector<TimeEntry> entries;
    entries.reserve(historySize);
    for (int i = 0; i < historySize; ++i) {
        TimeEntry e;
        e.id = uuidV7(1600000000000 + i);
        e.memberId = memberId;
        e.projectId = QStringLiteral("project-%1").arg(i % 40);
        e.description = QStringLiteral("Work item %1").arg(i % 300);
        e.startAt = now - qint64(historySize - i) * 1800 - 3600;
        e.endAt = e.startAt + 900;
        e.localDate = days.dayKey(e.startAt);
        e.billable = i % 2;
        e.rateCents = 9000;
        e.currency = QStringLiteral("EUR");
        e.tagIds = {QStringLiteral("tag-%1").arg(i % 9)};
        e.updatedAt = *e.endAt;
        e.rev = i + 1;
        entries.push_back(e);
    }
    return entries;
}

struct Figures {
    std::vector<double> start, startSwitch, stop;
};
Figures figures;

void BM_StartAndStopTimer(benchmark::State &state)
{
    QTemporaryDir dir;
    AppModel model(bench::environment(dir));
    model.activate(bench::credentials());
    if (!model.isSignedIn()) {
        state.SkipWithError("the session did not start");
        return;
    }
    const std::vector<TimeEntry> entries = history(model.memberId(), model.currentSecond(), model.days());
    model.db()->write([&](Db &db) { EntryStore::saveRows(db, entries); });
    QCoreApplication::processEvents();

    EntryDraft first;
    first.description = QStringLiteral("Deep work");
    first.projectId = QStringLiteral("project-3");
    EntryDraft second;
    second.description = QStringLiteral("Call");
    const auto settle = [] { QCoreApplication::processEvents(); };

    for (auto _ : state) {
        double total = 0;
        const double start = timed([&] { model.startTimer(first); });
        settle();
        const double startSwitch = timed([&] { model.startTimer(second); });
        settle();
        const double stop = timed([&] { model.stopTimer(); });
        settle();
        total = start + startSwitch + stop;
        figures.start.push_back(start);
        figures.startSwitch.push_back(startSwitch);
        figures.stop.push_back(stop);
        state.SetIterationTime(total);
    }
    state.counters["start_median_us"] = percentile(figures.start, 0.5) * 1e6;
    state.counters["switch_median_us"] = percentile(figures.startSwitch, 0.5) * 1e6;
    state.counters["stop_median_us"] = percentile(figures.stop, 0.5) * 1e6;
    model.teardown();
}
BENCHMARK(BM_StartAndStopTimer)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!bench::runBenchmarks(argc, argv))
        return 1;
    const auto line = [](const char *what, const std::vector<double> &samples) {
        if (!samples.empty())
            std::printf("%s: median %.0f us, 99th percentile %.0f us (%zu runs, %d entries)\n", what,
                percentile(samples, 0.5) * 1e6, percentile(samples, 0.99) * 1e6, samples.size(), historySize);
    };
    line("start a timer", figures.start);
    line("start another (stops the first)", figures.startSwitch);
    line("stop the timer", figures.stop);
    return 0;
}
