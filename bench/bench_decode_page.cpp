// Decoding one full pull page (5000 entries) from the bytes the server sends.
#include "BenchSupport.h"
#include "domain/Messages.h"

#include <benchmark/benchmark.h>

static QByteArray makePage(int count)
{
    SyncPull page;
    page.rev = 99999;
    page.hasMore = true;
    for (int i = 0; i < count; ++i)
        page.timeEntries.push_back(bench::entry(i, QStringLiteral("member-1")));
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
