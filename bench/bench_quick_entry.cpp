// Typing in the quick-entry line: ranking a large catalog's projects for a
// two-letter query, matching a project query, and parsing a typical line.
#include "BenchNames.h"
#include "domain/QuickEntry.h"
#include "domain/Typeahead.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

// Measures the work behind typing in the quick-entry line: ranking projects, finding the best
// match, parsing, and replacing the token at the cursor. candidates() draws names from a fixed
// seed, so repeated calls give the same list, and catalog() turns that list into projects, so
// ranking and matching work on the same names. Each benchmark builds its input before the timed
// loop and hands its result to DoNotOptimize, so the compiler can't drop the work.
std::vector<Typeahead::Candidate> candidates(int count)
{
    QRandomGenerator random(7);
    std::vector<Typeahead::Candidate> list;
    list.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        Typeahead::Candidate c;
        c.id = QStringLiteral("project-%1").arg(i);
        c.name = bench::word(random) + u' ' + bench::word(random);
        // On average two in three candidates get a context; for the others it stays unset, which
        // catalog() turns into a project without a client.
        if (random.bounded(3) != 0)
            c.context = bench::word(random) + QStringLiteral(" Inc.");
        c.archived = random.bounded(10) == 0;
        list.push_back(std::move(c));
    }
    return list;
}

Catalog catalog(int count)
{
    Catalog c;
    for (int i = 0; i < 200; ++i)
        c.clients.insert(QStringLiteral("client-%1").arg(i),
            Client {.id = QStringLiteral("client-%1").arg(i), .name = QStringLiteral("Client %1").arg(i)});
    for (const Typeahead::Candidate &candidate : candidates(count)) {
        Project p {.id = candidate.id, .name = candidate.name};
        // The hash picks one of the 200 clients made above, so the id exists in the catalog: a
        // hash of 1234 gives client-34. The divisor must not exceed the number of clients.
        if (candidate.context)
            p.clientId = QStringLiteral("client-%1").arg(qHash(candidate.id) % 200);
        if (candidate.archived)
            p.archivedAt = 1;
        c.projects.insert(p.id, p);
    }
    return c;
}

} // namespace

static void BM_RankProjects(benchmark::State &state)
{
    const auto list = candidates(int(state.range(0)));
    const QStringList recent {QStringLiteral("project-5"), QStringLiteral("project-99"), QStringLiteral("project-7")};
    size_t shown = 0;
    for (auto _ : state) {
        const auto ranked = Typeahead::rank(list, QStringLiteral("ka"), recent);
        shown = ranked.size();
        benchmark::DoNotOptimize(ranked.data());
    }
    state.counters["shown"] = double(shown);
}
BENCHMARK(BM_RankProjects)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_RankProjectsBlankQuery(benchmark::State &state)
{
    const auto list = candidates(int(state.range(0)));
    for (auto _ : state) {
        const auto ranked = Typeahead::rank(list, QString(), {});
        benchmark::DoNotOptimize(ranked.data());
    }
}
BENCHMARK(BM_RankProjectsBlankQuery)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_BestProjectMatch(benchmark::State &state)
{
    const Catalog c = catalog(int(state.range(0)));
    const QStringList recent {QStringLiteral("project-5"), QStringLiteral("project-99")};
    for (auto _ : state) {
        auto match = bestProjectMatch(QStringLiteral("ka"), c, recent);
        benchmark::DoNotOptimize(match);
    }
}
BENCHMARK(BM_BestProjectMatch)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_ParseLine(benchmark::State &state)
{
    const QString line = QStringLiteral("fix webhook retries for the café API @acme-website #ops #Backend $ 1h30");
    for (auto _ : state) {
        QuickEntry entry = QuickEntry::parse(line);
        benchmark::DoNotOptimize(entry);
    }
}
BENCHMARK(BM_ParseLine)->Unit(benchmark::kMicrosecond);

static void BM_ParseManyTags(benchmark::State &state)
{
    // Half the tags repeat an earlier one in capitals.
    QString line = QStringLiteral("tagging");
    // Dividing by 2 gives each number to two neighbours: 0 and 1 make #tag0 and #Tag0, 2 and 3
    // make #tag1 and #Tag1. An argument of 10000 thus holds 5000 different numbers.
    for (int i = 0; i < state.range(0); ++i)
        line += (i % 2 ? QStringLiteral(" #Tag%1") : QStringLiteral(" #tag%1")).arg(i / 2);
    for (auto _ : state) {
        QuickEntry entry = QuickEntry::parse(line);
        benchmark::DoNotOptimize(entry);
    }
    // Reports tags per second, which stays about level from 10000 to 100000 tags if parsing time
    // grows linearly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseManyTags)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_ActiveTokenAndApply(benchmark::State &state)
{
    const QString line = QStringLiteral("fix webhook retries for the café API @acme-web #ops 1h30");
    for (auto _ : state) {
        // Position 45 lies inside @acme-web, which spans 37 up to 46. The result is dereferenced
        // directly, so a changed line needs a position that still falls in a token.
        const auto token = Typeahead::activeToken(line, 45);
        auto done = Typeahead::apply(line, token->start, token->end, QStringLiteral("@acme-website"));
        benchmark::DoNotOptimize(done);
    }
}
BENCHMARK(BM_ActiveTokenAndApply)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
