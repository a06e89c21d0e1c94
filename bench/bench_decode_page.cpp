// Decoding one full pull page (5000 entries) from the bytes the server sends:
// the record coding over QJsonDocument (decodeJson) beside the fast reader
// over simdjson's On-Demand parser (decodeJsonFast), on the same bytes.
//
// Against the fast reader its floor: a bare simdjson walk of the same bytes
// (copied into a padded buffer, as the reader does) that reads every value
// and makes a QString of every string, and the same walk making no texts.
// The reader and its floor are timed in turns within one benchmark, so that
// a machine whose load changes meanwhile weighs on both alike; the closing
// line gives their medians and ratio, in wall-clock time and in the thread's
// CPU time (which a busy machine's preemptions leave out). Only the decoding is timed: freeing
// the page decoded (and the floor's texts) is left out of every figure.
#include "BenchSupport.h"
#include "domain/JsonFast.h"
#include "domain/Messages.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

namespace {

namespace od = simdjson::ondemand;
using bench::Clock;
using bench::seconds;

constexpr int pageEntries = 5000;

QByteArray makePage(int count)
{
    SyncPull page;
    page.rev = 99999;
    page.hasMore = true;
    for (int i = 0; i < count; ++i)
        page.timeEntries.push_back(bench::entry(i, QStringLiteral("member-1")));
    return encodeJsonBytes(page, KeyStyle::Wire);
}

// The bare walk; false when simdjson refuses the document.
class Floor {
public:
    explicit Floor(bool makeTexts)
        : m_makeTexts(makeTexts)
    {
    }

    bool walk(const QByteArray &bytes)
    {
        const size_t size = size_t(bytes.size());
        if (m_padded.size() < size + simdjson::SIMDJSON_PADDING)
            m_padded.resize(size + simdjson::SIMDJSON_PADDING);
        std::memcpy(m_padded.data(), bytes.constData(), size);
        std::memset(m_padded.data() + size, 0, simdjson::SIMDJSON_PADDING);
        od::document document;
        if (m_parser.iterate(simdjson::padded_string_view(m_padded.data(), size, m_padded.size())).get(document))
            return false;
        od::value root;
        return !document.get_value().get(root) && value(root);
    }

    // The texts made by the walks so far; freeing them is not timed.
    void clear() { m_texts.clear(); }
    size_t texts() const { return m_texts.size(); }

private:
    bool value(od::value &v)
    {
        od::json_type type {};
        if (v.type().get(type))
            return false;
        switch (type) {
        case od::json_type::object: {
            od::object object;
            if (v.get_object().get(object))
                return false;
            for (auto item : object) {
                if (item.error())
                    return false;
                od::field &field = item.value_unsafe();
                std::string_view key;
                if (field.unescaped_key().get(key) || !value(field.value()))
                    return false;
            }
            return true;
        }
        case od::json_type::array: {
            od::array array;
            if (v.get_array().get(array))
                return false;
            for (auto item : array) {
                if (item.error() || !value(item.value_unsafe()))
                    return false;
            }
            return true;
        }
        case od::json_type::string: {
            std::string_view text;
            if (v.get_string().get(text))
                return false;
            if (m_makeTexts)
                m_texts.push_back(QString::fromUtf8(text.data(), qsizetype(text.size())));
            else
                benchmark::DoNotOptimize(text);
            return true;
        }
        case od::json_type::number: {
            int64_t integer = 0;
            if (!v.get_int64().get(integer)) {
                benchmark::DoNotOptimize(integer);
                return true;
            }
            double number = 0;
            return !v.get_double().get(number);
        }
        case od::json_type::boolean: {
            bool flag = false;
            return !v.get_bool().get(flag);
        }
        case od::json_type::null: {
            bool isNull = false;
            return !v.is_null().get(isNull) && isNull;
        }
        }
        return false;
    }

    bool m_makeTexts;
    od::parser m_parser;
    std::string m_padded;
    std::vector<QString> m_texts;
};

SyncPull withQJsonDocument(const QByteArray &bytes)
{
    return decodeJson<SyncPull>(bytes, KeyStyle::Wire);
}

SyncPull withSimdjson(const QByteArray &bytes)
{
    return decodeJsonFast<SyncPull>(bytes, KeyStyle::Wire);
}

double threadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// One stretch of work timed both ways.
struct Turn {
    double wall = 0;
    double cpu = 0;
};

template <class F> Turn timedTurn(F work)
{
    const double cpu = threadSeconds();
    const Clock::time_point start = Clock::now();
    work();
    return {seconds(Clock::now() - start), threadSeconds() - cpu};
}

// The turns of the reader, the walk with texts and the walk without.
std::vector<Turn> readerTurns, floorTurns, bareTurns;

double median(const std::vector<Turn> &turns, double Turn::*figure)
{
    std::vector<double> samples;
    for (const Turn &turn : turns)
        samples.push_back(turn.*figure);
    return bench::percentile(samples, 0.5);
}

template <SyncPull (*decode)(const QByteArray &)> void decodePage(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QByteArray bytes = makePage(count);
    if (int(decode(bytes).timeEntries.size()) != count)
        state.SkipWithError("the page did not decode");
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        SyncPull page = decode(bytes);
        state.SetIterationTime(seconds(Clock::now() - start));
        benchmark::DoNotOptimize(page);
    }
    state.counters["entries/s"] = benchmark::Counter(double(count) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["MB"] = double(bytes.size()) / 1e6;
}

void BM_DecodePullPage_QJsonDocument(benchmark::State &state)
{
    decodePage<&withQJsonDocument>(state);
}

void BM_DecodePullPage_Fast(benchmark::State &state)
{
    decodePage<&withSimdjson>(state);
}

// The reader, the walk with texts and the walk without, in turns.
void BM_DecodePullPage_FastBesideFloor(benchmark::State &state)
{
    const QByteArray bytes = makePage(int(state.range(0)));
    Floor texts(true), bare(false);
    if (!texts.walk(bytes) || !bare.walk(bytes))
        state.SkipWithError("simdjson refused the page");
    texts.clear();
    for (auto _ : state) {
        std::optional<SyncPull> page;
        readerTurns.push_back(timedTurn([&] { page = withSimdjson(bytes); }));
        benchmark::DoNotOptimize(page);
        page.reset();
        floorTurns.push_back(timedTurn([&] { texts.walk(bytes); }));
        texts.clear();
        bareTurns.push_back(timedTurn([&] { bare.walk(bytes); }));
        state.SetIterationTime(readerTurns.back().wall);
    }
    const double floor = median(floorTurns, &Turn::wall);
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["ratio"] = floor > 0 ? median(readerTurns, &Turn::wall) / floor : 0;
}

} // namespace

BENCHMARK(BM_DecodePullPage_QJsonDocument)->Arg(pageEntries)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_DecodePullPage_Fast)->Arg(pageEntries)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_DecodePullPage_FastBesideFloor)->Arg(pageEntries)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char **argv)
{
    if (!bench::runBenchmarks(argc, argv))
        return 1;
    if (!readerTurns.empty()) {
        for (const auto &[name, figure] : {std::pair("wall-clock", &Turn::wall), std::pair("thread CPU", &Turn::cpu)}) {
            const double reader = median(readerTurns, figure);
            const double floor = median(floorTurns, figure);
            std::printf("a page of %d entries, %s medians of %zu turns: fast reader %.2f ms; bare simdjson walk "
                        "making a QString of every string %.2f ms; ratio %.2f (goal at most 1.5); the walk without "
                        "texts %.2f ms\n",
                pageEntries, name, readerTurns.size(), reader * 1e3, floor * 1e3, floor > 0 ? reader / floor : 0,
                median(bareTurns, figure) * 1e3);
        }
    }
    return 0;
}
