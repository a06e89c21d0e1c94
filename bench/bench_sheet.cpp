// The week timesheet on screen with 60 rows and 2,000 entries in the shown
// week (one of them running), offscreen, against a real session database.
// Figures, median and 99th percentile of each:
// - build: a new grid for the loaded week: the sheet made from the entries,
//   every row and cell widget made, laid out and painted whole;
// - rebuild: the screen drawn again from a sheet made anew (rows and cells
//   updated in place, the visible part painted);
// - tick: one second of the clock (the sheet made anew, the running cell,
//   its row, the totals and the header updated and repainted).
#include "BenchSession.h"
#include "BenchSupport.h"
#include "BenchViews.h"
#include "controls/KeyViews.h"
#include "model/AppModel.h"
#include "store/EntryStore.h"
#include "timesheet/SheetGrid.h"
#include "timesheet/SheetLook.h"
#include "timesheet/WeekView.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using bench::Clock;
using bench::percentile;
using bench::timed;

constexpr int projectCount = 30; // each with a task: 60 rows
constexpr int entryCount = 2000;

std::vector<CatalogRow> catalog()
{
    std::vector<CatalogRow> rows;
    for (int c = 0; c < 6; ++c) {
        Client client;
        client.id = QStringLiteral("client-%1").arg(c);
        client.name = QStringLiteral("Client %1").arg(c);
        rows.push_back(CatalogRow::of(client));
    }
    for (int p = 0; p < projectCount; ++p) {
        Project project;
        project.id = QStringLiteral("project-%1").arg(p);
        project.name = QStringLiteral("Project number %1").arg(p);
        project.clientId = QStringLiteral("client-%1").arg(p % 6);
        project.color = QStringLiteral("#%1").arg(0x203040 + p * 0x050301, 6, 16, QLatin1Char('0'));
        project.billable = p % 3 != 0;
        project.rateCents = 9000 + p * 100;
        rows.push_back(CatalogRow::of(project));
        ProjectTask task;
        task.id = QStringLiteral("task-%1").arg(p);
        task.projectId = project.id;
        task.name = QStringLiteral("Task %1").arg(p);
        rows.push_back(CatalogRow::of(task));
    }
    return rows;
}

// Short entries through the week, spread over the rows; the last one runs.
std::vector<TimeEntry> week(const QString &memberId, const QString &weekStart, qint64 now, const Days &days)
{
    std::vector<TimeEntry> entries;
    for (int i = 0; i < entryCount; ++i) {
        const int row = i % (2 * projectCount);
        const QString day = days.addingDays(weekStart, (i / 7) % 7);
        TimeEntry e;
        e.id = uuidV7(1700000000000 + i);
        e.memberId = memberId;
        e.projectId = QStringLiteral("project-%1").arg(row / 2);
        if (row % 2)
            e.taskId = QStringLiteral("task-%1").arg(row / 2);
        e.description = QStringLiteral("Work item %1").arg(i % 97);
        e.startAt = days.epochSecond(day, 6 * 60 + (i % 280) * 3);
        e.endAt = e.startAt + 150;
        e.localDate = day;
        e.billable = (row / 2) % 3 != 0;
        e.rateCents = 9000;
        e.currency = QStringLiteral("EUR");
        e.rev = i + 1;
        entries.push_back(e);
    }
    TimeEntry &running = entries.back();
    running.startAt = now - 1800;
    running.localDate = days.dayKey(running.startAt);
    running.endAt.reset();
    return entries;
}

struct Figures {
    std::vector<double> build, rebuild, tick;
    size_t rows = 0;
    size_t entries = 0;
};
Figures figures;

void BM_Sheet(benchmark::State &state)
{
    QTemporaryDir dir;
    AppModel model(bench::environment(dir));
    Credentials credentials = bench::credentials();
    credentials.me.user.weekStart = 1;
    model.activate(credentials);
    if (!model.isSignedIn()) {
        state.SkipWithError("the session did not start");
        return;
    }
    model.setClockFrozen(true);
    qint64 now = model.currentSecond();
    model.setNow(now);
    const Days days = model.days();
    const QString weekStart = currentWeekStart(days.dayKey(now), model.weekStart(), days);
    const std::vector<TimeEntry> entries = week(model.memberId(), weekStart, now, days);
    model.db()->write([&](Db &db) {
        db.saveAll<CatalogRow>(catalog());
        EntryStore::saveRows(db, entries);
    });

    QString shownDay = days.dayKey(now);
    WeekViewController::Window window;
    window.focusDay = [&shownDay] { return shownDay; };
    window.pin = [&shownDay](const QString &day) { shownDay = day; };
    WeekView view(model, weekStart, window);
    view.resize(1200, 900);
    view.show();
    QElapsedTimer loading;
    loading.start();
    while (loading.elapsed() < 30000
           && (view.controller().entries().size() < entries.size() || model.catalog().projects.isEmpty()))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    figures.entries = view.controller().entries().size();
    figures.rows = view.controller().sheet().rows.size();
    if (figures.entries != entries.size()) {
        state.SkipWithError("the week did not load");
        return;
    }
    const auto settle = [] { QCoreApplication::processEvents(); };

    for (auto _ : state) {
        // A new grid for the week, made and painted whole.
        KeyHandle keys;
        const double build = timed([&] {
            SheetGrid grid(model, view.controller(), keys);
            grid.resize(1160, 600);
            grid.refresh(*view.controller().sharedSheet(), view.controller().sheetRevision(), shownDay);
            grid.resize(grid.minimumSize().expandedTo(QSize(1160, 0)));
            benchmark::DoNotOptimize(grid.grab());
        });
        settle();
        // The catalog changed (as after a sync): a new sheet, every row and
        // cell compared and updated, the focus moved, the screen repainted.
        const int row = int(figures.build.size() % figures.rows);
        const double rebuild = timed([&] {
            emit model.catalogChanged();
            view.controller().focusCell(row, row % 7);
            view.repaint();
        });
        settle();
        const double tick = timed([&] {
            model.setNow(++now);
            QCoreApplication::processEvents();
        });
        figures.build.push_back(build);
        figures.rebuild.push_back(rebuild);
        figures.tick.push_back(tick);
        state.SetIterationTime(build + rebuild + tick);
    }
    state.counters["build_median_ms"] = percentile(figures.build, 0.5) * 1e3;
    state.counters["rebuild_median_ms"] = percentile(figures.rebuild, 0.5) * 1e3;
    state.counters["tick_median_ms"] = percentile(figures.tick, 0.5) * 1e3;
}
BENCHMARK(BM_Sheet)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    bench::OffscreenApplication app(argc, argv);
    if (!bench::runBenchmarks(argc, argv))
        return 1;
    const auto line = [](const char *what, const std::vector<double> &samples, const char *goal) {
        if (!samples.empty())
            std::printf("%s: median %.2f ms, 99th percentile %.2f ms (goal %s; %zu runs, %zu rows, %zu entries)\n",
                what, percentile(samples, 0.5) * 1e3, percentile(samples, 0.99) * 1e3, goal, samples.size(),
                figures.rows, figures.entries);
    };
    line("build and paint a new grid", figures.build, "-");
    line("rebuild and repaint", figures.rebuild, "under 16 ms");
    line("clock tick", figures.tick, "under 2 ms");
    return 0;
}
