// Typing into the quick-entry field over a catalog of 10,000 projects (200
// clients, 300 tags): for each keystroke, the word at the caret, the ranked
// options and the suggestion list's new content, as the field does them.
// The keystrokes type "fix @webdesign" and back, so that the lists range
// from every live project (the "@" alone) to a handful. Also: preparing the
// catalog (once per catalog change) and the project picker's groups per
// keystroke. Goal: under 2 ms per keystroke.
#include "BenchNames.h"
#include "BenchSupport.h"
#include "BenchViews.h"
#include "controls/ProjectPickerRules.h"
#include "controls/QuickEntryRules.h"
#include "controls/SuggestionPanel.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

constexpr int clientCount = 200;
constexpr int tagCount = 300;

// Projects named like "Webde Sign", two in three with a client, one in ten archived.
Catalog catalog(int projects)
{
    QRandomGenerator random(7);
    Catalog c;
    for (int i = 0; i < clientCount; ++i) {
        const QString id = QStringLiteral("client-%1").arg(i);
        c.clients.insert(id, Client {.id = id, .name = bench::word(random) + QStringLiteral(" Inc.")});
    }
    for (int i = 0; i < projects; ++i) {
        Project p {.id = QStringLiteral("project-%1").arg(i), .name = bench::word(random) + u' ' + bench::word(random)};
        if (random.bounded(3) != 0)
            p.clientId = QStringLiteral("client-%1").arg(random.bounded(clientCount));
        if (random.bounded(10) == 0)
            p.archivedAt = 1;
        p.color = QStringLiteral("#1f6feb");
        p.billable = random.bounded(2) == 0;
        c.projects.insert(p.id, p);
    }
    for (int i = 0; i < tagCount; ++i) {
        const QString id = QStringLiteral("tag-%1").arg(i);
        c.tags.insert(id, Tag {.id = id, .name = bench::word(random)});
    }
    return c;
}

Typeahead::Recents recentUse()
{
    Typeahead::Recents r;
    for (int i = 0; i < 60; ++i)
        r.projectIds << QStringLiteral("project-%1").arg(i * 97);
    for (int i = 0; i < 20; ++i)
        r.tagIds << QStringLiteral("tag-%1").arg(i * 7);
    return r;
}

// The line after each keystroke: typed up to "fix @webdesign", then erased back to "fix ".
QStringList keystrokes()
{
    const QString full = QStringLiteral("fix @webdesign");
    QStringList lines;
    for (qsizetype n = 5; n <= full.size(); ++n)
        lines << full.left(n);
    for (qsizetype n = full.size() - 1; n >= 5; --n)
        lines << full.left(n);
    return lines;
}

} // namespace

static void BM_SuggestionsPerKeystroke(benchmark::State &state)
{
    const QuickEntrySuggestions suggestions(catalog(int(state.range(0))));
    const Typeahead::Recents recent = recentUse();
    const QStringList lines = keystrokes();
    SuggestionList list;
    QuickEntryState field;
    size_t shown = 0;
    qsizetype at = 0;
    for (auto _ : state) {
        const QString &line = lines[at++ % lines.size()];
        field.setToken(Typeahead::activeToken(line, graphemeOffset(line, line.size())));
        std::vector<QuickEntryOption> options;
        if (field.showing())
            options = suggestions.options(field.token(), recent, true);
        shown += options.size();
        list.setContent({std::move(options), Typeahead::Trigger::Project, field.highlight(), true, false});
        benchmark::DoNotOptimize(list.content().options.data());
    }
    state.counters["options"] = benchmark::Counter(double(shown) / double(state.iterations()));
}
BENCHMARK(BM_SuggestionsPerKeystroke)->Arg(10000)->Unit(benchmark::kMillisecond);

// The longest list: "@" alone offers every live project.
static void BM_SuggestionsForTheTriggerAlone(benchmark::State &state)
{
    const QuickEntrySuggestions suggestions(catalog(int(state.range(0))));
    const Typeahead::Recents recent = recentUse();
    const QString line = QStringLiteral("fix @");
    SuggestionList list;
    for (auto _ : state) {
        const auto token = Typeahead::activeToken(line, graphemeOffset(line, line.size()));
        list.setContent({suggestions.options(token, recent, true), Typeahead::Trigger::Project, 0, true, false});
        benchmark::DoNotOptimize(list.content().options.data());
    }
}
BENCHMARK(BM_SuggestionsForTheTriggerAlone)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_TagSuggestionsPerKeystroke(benchmark::State &state)
{
    const QuickEntrySuggestions suggestions(catalog(int(state.range(0))));
    const Typeahead::Recents recent = recentUse();
    const QStringList lines {"fix #", "fix #k", "fix #ka", "fix #kar", "fix #ka", "fix #k"};
    qsizetype at = 0;
    for (auto _ : state) {
        const QString &line = lines[at++ % lines.size()];
        auto options = suggestions.options(Typeahead::activeToken(line, line.size()), recent, true);
        benchmark::DoNotOptimize(options.data());
    }
}
BENCHMARK(BM_TagSuggestionsPerKeystroke)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Once per catalog change, not per keystroke.
static void BM_PrepareCatalog(benchmark::State &state)
{
    const Catalog c = catalog(int(state.range(0)));
    for (auto _ : state) {
        QuickEntrySuggestions suggestions(c);
        benchmark::DoNotOptimize(&suggestions);
    }
}
BENCHMARK(BM_PrepareCatalog)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_PickerGroupsPerKeystroke(benchmark::State &state)
{
    const ProjectPickerIndex index(catalog(int(state.range(0))));
    const QStringList recent {"project-0", "project-97", "project-194"};
    const QStringList queries {"", "w", "we", "web", "webd", "webde", "webd", "web", "we", "w"};
    qsizetype at = 0;
    for (auto _ : state) {
        auto groups = index.groups(recent, std::nullopt, queries[at++ % queries.size()]);
        benchmark::DoNotOptimize(groups.data());
    }
}
BENCHMARK(BM_PickerGroupsPerKeystroke)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_PickerIndex(benchmark::State &state)
{
    const Catalog c = catalog(int(state.range(0)));
    for (auto _ : state) {
        ProjectPickerIndex index(c);
        benchmark::DoNotOptimize(&index);
    }
}
BENCHMARK(BM_PickerIndex)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    bench::OffscreenApplication app(argc, argv);
    if (!bench::runBenchmarks(argc, argv))
        return 1;
    return 0;
}
