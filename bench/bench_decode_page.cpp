// Decoding one full pull page (5000 entries) from the bytes the server sends.
#include "domain/Messages.h"

#include <benchmark/benchmark.h>

static QByteArray makePage(int count)
{
    SyncPull page;
    page.rev = 99999;
    page.hasMore = true;
    for (int i = 0; i < count; ++i) {
        TimeEntry e;
        e.id = uuidV7(1700000000000 + i);
        e.memberId = QStringLiteral("member-1");
        e.projectId = QStringLiteral("project-%1").arg(i % 40);
        e.description = QStringLiteral("Work item number %1 with a description").arg(i);
        e.startAt = 1700000000 + i * 3600;
        e.endAt = e.startAt + 1800;
        e.localDate = QStringLiteral("2023-11-14");
        e.billable = i % 2;
        e.rateCents = 9000;
        e.currency = QStringLiteral("EUR");
        e.tagIds = {QStringLiteral("tag-a"), QStringLiteral("tag-b")};
        e.updatedAt = e.endAt.value();
        e.rev = i + 1;
        page.timeEntries.push_back(e);
    }
    return encodeJsonBytes(page, KeyStyle::Wire);
}

static void BM_DecodePullPage(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QByteArray bytes = makePage(count);
    for (auto _ : state) {
        SyncPull page = decodeJson<SyncPull>(bytes, KeyStyle::Wire);
        benchmark::DoNotOptimize(page);
    }
    state.counters["entries/s"] = benchmark::Counter(double(count) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_DecodePullPage)->Arg(5000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
