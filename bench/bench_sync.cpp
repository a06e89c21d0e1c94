// A first sync of 100,000 entries from the fake team server on loopback, in
// 20 pages of 5000: requests, page encoding on the server, decoding on the
// database worker and one write transaction per page, end to end. Against it
// the floor: the same rows written by the store alone (EntryStore::saveRows,
// one transaction per 5000), with the ratio of the two.
#include "BenchSupport.h"
#include "server/APIClient.h"
#include "store/EntryStore.h"
#include "store/LocalDatabase.h"
#include "store/SyncEngine.h"
#include "support/AwaitTask.h"
#include "support/FakeSyncServer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr int entryCount = 100'000;
constexpr int pageSize = 5000;

using bench::Clock;

struct Org {
    FakeSyncServer server;
    FakeSyncServer::Account account;
    std::vector<TimeEntry> stored; // as the server holds them (with revisions)

    Org()
    {
        account = server.addAccount();
        // With the organization and its member, 100,000 entries fill 20 pages
        // and leave 2 objects for a last small one.
        stored.reserve(entryCount);
        for (int i = 0; i < entryCount; ++i)
            stored.push_back(server.putEntry(account.orgId, bench::entry(i, account.memberId)));
    }
};

// Made on first use, after the application object, and gone before it.
std::unique_ptr<Org> theOrg;

Org &org()
{
    if (!theOrg)
        theOrg = std::make_unique<Org>();
    return *theOrg;
}

double lastEndToEnd = 0;
double lastFloor = 0;

void BM_FirstSync(benchmark::State &state)
{
    Org &o = org();
    auto api = std::make_shared<APIClient>(o.server.url(), o.account.token.token, o.account.orgId);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        LocalDatabase db = LocalDatabase::open(dir.filePath(QStringLiteral("bench.sqlite")));
        SyncEngine engine(db, api);
        engine.setPageSize(pageSize);
        state.ResumeTiming();

        const Clock::time_point start = Clock::now();
        const SyncEngine::RoundTally tally = awaitTask(engine.sync(), 600'000);
        lastEndToEnd = std::chrono::duration<double>(Clock::now() - start).count();

        state.PauseTiming();
        if (tally.pulled != entryCount)
            state.SkipWithError("not every entry arrived");
        db.close();
        state.ResumeTiming();
    }
    state.counters["entries/s"]
        = benchmark::Counter(double(entryCount) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["pages"] = double(o.server.requestCount(FakeSyncServer::Route::Pull)) / double(state.iterations());
}

void BM_StoreFloor(benchmark::State &state)
{
    const std::vector<TimeEntry> &rows = org().stored;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        LocalDatabase db = LocalDatabase::open(dir.filePath(QStringLiteral("bench.sqlite")));
        std::vector<std::vector<TimeEntry>> pages;
        for (size_t at = 0; at < rows.size(); at += pageSize)
            pages.emplace_back(
                rows.begin() + qsizetype(at), rows.begin() + qsizetype(std::min(rows.size(), at + pageSize)));
        state.ResumeTiming();

        const Clock::time_point start = Clock::now();
        for (const std::vector<TimeEntry> &page : pages)
            db.write([&](Db &d) { EntryStore::saveRows(d, page); });
        lastFloor = std::chrono::duration<double>(Clock::now() - start).count();

        state.PauseTiming();
        db.close();
        state.ResumeTiming();
    }
    state.counters["entries/s"]
        = benchmark::Counter(double(entryCount) * state.iterations(), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_FirstSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_StoreFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!bench::runBenchmarks(argc, argv))
        return 1;
    theOrg.reset();
    if (lastEndToEnd > 0 && lastFloor > 0) {
        std::printf("first sync of %d entries: %.0f entries/s end to end; store floor %.0f entries/s; ratio %.2f\n",
            entryCount, entryCount / lastEndToEnd, entryCount / lastFloor, lastEndToEnd / lastFloor);
    }
    return 0;
}
