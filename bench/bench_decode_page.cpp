// Decoding one full pull page (5000 entries) from the bytes the server sends:
// the record coding over QJsonDocument (decodeJson) beside the fast reader
// over simdjson's On-Demand parser (decodeJsonFast), on the same bytes.
#include "BenchSupport.h"
#include "domain/JsonFast.h"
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

template <SyncPull (*decode)(const QByteArray &)> static void decodePage(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QByteArray bytes = makePage(count);
    if (int(decode(bytes).timeEntries.size()) != count)
        state.SkipWithError("the page did not decode");
    for (auto _ : state) {
        SyncPull page = decode(bytes);
        benchmark::DoNotOptimize(page);
    }
    state.counters["entries/s"] = benchmark::Counter(double(count) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["MB"] = double(bytes.size()) / 1e6;
}

static SyncPull withQJsonDocument(const QByteArray &bytes)
{
    return decodeJson<SyncPull>(bytes, KeyStyle::Wire);
}

static SyncPull withSimdjson(const QByteArray &bytes)
{
    return decodeJsonFast<SyncPull>(bytes, KeyStyle::Wire);
}

static void BM_DecodePullPage_QJsonDocument(benchmark::State &state)
{
    decodePage<&withQJsonDocument>(state);
}
static void BM_DecodePullPage_Fast(benchmark::State &state)
{
    decodePage<&withSimdjson>(state);
}
BENCHMARK(BM_DecodePullPage_QJsonDocument)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePullPage_Fast)->Arg(5000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
