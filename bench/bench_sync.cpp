// A first sync of 100,000 entries from the fake team server on loopback, in
// 20 pages of 5000, end to end: requests, transfer, decoding and one write
// transaction per page. The server runs on a thread of its own and serves
// pages it encoded beforehand, so the figure is the client's work and the
// transfer; a second figure has the server encode each page as it is asked.
//
// Against it the floor: the same rows written by bare SQLite calls (one
// prepared INSERT, a transaction per 5000 rows) on a file with the store's
// schema and settings, with the ratio of the two times.
//
// While the sync runs, a 1 ms timer on the main thread measures the longest
// stall of its event loop. A second run makes an edit every 100 ms on the
// main thread, as the application commits a person's edit, and reports the
// longest one: it may wait for the page transaction in progress.
#include "BenchServer.h"
#include "BenchSupport.h"
#include "server/APIClient.h"
#include "store/EntryStore.h"
#include "store/LocalDatabase.h"
#include "store/SyncEngine.h"
#include "support/AwaitTask.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

constexpr int entryCount = 100'000;
constexpr int pageSize = 5000;

using bench::Clock;
using bench::seconds;

using bench::ServerThread;

struct Org {
    FakeSyncServer::Account account;
    std::vector<TimeEntry> stored; // as the server holds them (with revisions)
};

struct World {
    ServerThread server;
    QUrl url;
    Org frozen; // pages encoded beforehand
    Org live; // pages encoded when asked

    World()
    {
        url = server.run([this] { return server.server().url(); });
        frozen = server.run([this] { return makeOrg(QStringLiteral("Frozen")); });
        live = server.run([this] { return makeOrg(QStringLiteral("Live")); });
        server.run([this] { server.server().freezePulls(frozen.account.orgId, pageSize); });
    }

    // With the organization and its member, 100,000 entries fill 20 pages and
    // leave 2 objects for a last small one.
    Org makeOrg(const QString &name)
    {
        Org org;
        FakeSyncServer &s = server.server();
        org.account = s.addAccount(QStringLiteral("Ada"), name);
        org.stored.reserve(entryCount);
        for (int i = 0; i < entryCount; ++i)
            org.stored.push_back(s.putEntry(org.account.orgId, bench::entry(i, org.account.memberId)));
        return org;
    }
};

// Made on first use, after the application object, and gone before it.
std::unique_ptr<World> theWorld;

World &world()
{
    if (!theWorld)
        theWorld = std::make_unique<World>();
    return *theWorld;
}

double threadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The longest time the main thread's event loop went without turning, while
// it lives, and how much of it the main thread spent running (the rest it
// waited for a core).
class StallWatch {
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        restart();
        m_timer.start();
    }
    // Time the loop spent on purpose elsewhere (an edit) is no stall.
    void restart()
    {
        m_last = Clock::now();
        m_lastCpu = threadSeconds();
    }
    double longest() const { return m_longest; }
    double longestRunning() const { return m_longestRunning; }

private:
    void tick()
    {
        const Clock::time_point now = Clock::now();
        const double cpu = threadSeconds();
        const double stall = seconds(now - m_last) - 0.001;
        if (stall > m_longest) {
            m_longest = stall;
            m_longestRunning = cpu - m_lastCpu;
        }
        m_last = now;
        m_lastCpu = cpu;
    }
    QTimer m_timer;
    Clock::time_point m_last;
    double m_lastCpu = 0;
    double m_longest = 0;
    double m_longestRunning = 0;
};

struct Figures {
    std::vector<double> times;
    double longestStall = 0;
    double longestStallRunning = 0; // of it, the main thread's own CPU time
    double longestEdit = 0;
    int edits = 0;
};
Figures frozenSync, liveSync, editingSync, floorWrites;

// One first sync into a new database; edits every 100 ms when asked.
void firstSync(benchmark::State &state, const Org &org, Figures &figures, bool editing)
{
    auto api = std::make_shared<APIClient>(world().url, org.account.token.token, org.account.orgId);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        LocalDatabase db = LocalDatabase::open(dir.filePath(QStringLiteral("bench.sqlite")));
        SyncEngine engine(db, api);
        engine.setPageSize(pageSize);
        QTimer editTimer;
        int edits = 0;
        state.ResumeTiming();

        StallWatch stalls;
        QObject::connect(&editTimer, &QTimer::timeout, [&] {
            TimeEntry entry = bench::entry(edits++, org.account.memberId, QStringLiteral("local-"));
            const Clock::time_point start = Clock::now();
            db.write([&](Db &d) { EntryStore::save(d, entry, 1800000000); });
            figures.longestEdit = std::max(figures.longestEdit, seconds(Clock::now() - start));
            stalls.restart();
        });
        if (editing)
            editTimer.start(100);
        const Clock::time_point start = Clock::now();
        const SyncEngine::RoundTally tally = awaitTask(engine.sync(), 600'000);
        figures.times.push_back(seconds(Clock::now() - start));
        editTimer.stop();
        if (stalls.longest() > figures.longestStall) {
            figures.longestStall = stalls.longest();
            figures.longestStallRunning = stalls.longestRunning();
        }
        figures.edits += edits;

        state.PauseTiming();
        if (tally.pulled != entryCount)
            state.SkipWithError("not every entry arrived");
        db.close();
        state.ResumeTiming();
    }
    state.counters["entries/s"]
        = benchmark::Counter(double(entryCount) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["stall_ms"] = figures.longestStall * 1e3;
}

void BM_FirstSync(benchmark::State &state)
{
    firstSync(state, world().frozen, frozenSync, false);
}

void BM_FirstSyncWhileEditing(benchmark::State &state)
{
    firstSync(state, world().frozen, editingSync, true);
    state.counters["edit_ms"] = editingSync.longestEdit * 1e3;
}

void BM_FirstSyncServerEncoding(benchmark::State &state)
{
    firstSync(state, world().live, liveSync, false);
}

void BM_StoreFloor(benchmark::State &state)
{
    const std::vector<TimeEntry> &rows = world().frozen.stored;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto floor = std::make_unique<bench::BareInserts>(dir.filePath(QStringLiteral("floor.sqlite")));
        state.ResumeTiming();

        const Clock::time_point start = Clock::now();
        for (size_t at = 0; at < rows.size(); at += pageSize) {
            const auto end = rows.begin() + qsizetype(std::min(rows.size(), at + pageSize));
            floor->writePage(std::ranges::subrange(rows.begin() + qsizetype(at), end));
        }
        floorWrites.times.push_back(seconds(Clock::now() - start));

        state.PauseTiming();
        floor.reset();
        state.ResumeTiming();
    }
    state.counters["entries/s"]
        = benchmark::Counter(double(entryCount) * state.iterations(), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_FirstSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FirstSyncWhileEditing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FirstSyncServerEncoding)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_StoreFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!bench::runBenchmarks(argc, argv))
        return 1;
    theWorld.reset();
    const double sync = bench::percentile(frozenSync.times, 0.5);
    const double floor = bench::percentile(floorWrites.times, 0.5);
    if (sync > 0 && floor > 0) {
        std::printf("first sync of %d entries (medians): %.0f entries/s end to end; store floor %.0f entries/s; "
                    "ratio %.2f; longest main-thread stall %.1f ms (%.1f ms of it running on the main thread)\n",
            entryCount, entryCount / sync, entryCount / floor, sync / floor, frozenSync.longestStall * 1e3,
            frozenSync.longestStallRunning * 1e3);
    }
    if (!editingSync.times.empty()) {
        std::printf("while editing every 100 ms: %.0f entries/s; longest edit %.1f ms of %d; longest stall besides "
                    "edits %.1f ms\n",
            entryCount / bench::percentile(editingSync.times, 0.5), editingSync.longestEdit * 1e3, editingSync.edits,
            editingSync.longestStall * 1e3);
    }
    if (!liveSync.times.empty())
        std::printf("server encoding each page as asked: %.0f entries/s end to end\n",
            entryCount / bench::percentile(liveSync.times, 0.5));
    return 0;
}
