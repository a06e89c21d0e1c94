// Painting the week calendar offscreen, with 300 of the member's entries in
// the shown week (overlapping in lanes, one of them running) and 100,000 in
// the session's database. Figures, median and 99th percentile:
// - a full paint of the calendar (header, day headers, the visible grid)
//   into a QImage, first with every block drawn afresh (a new week, a new
//   width), then as the calendar repaints itself most of the time (a drag,
//   a scroll, a hover), with the blocks' images kept;
// - one clock tick: the model's second moves on, the calendar works out what
//   changed (the current time, the running block, the totals) and paints
//   only that into its window's offscreen backing store.
// Each with the main thread's own CPU time beside the wall-clock time. Goals:
// a full paint under 8 ms, a tick under 1 ms.
#include "BenchSession.h"
#include "BenchSupport.h"
#include "BenchViews.h"
#include "calendar/BlockPainter.h"
#include "calendar/WeekCalendarView.h"
#include "model/AppModel.h"
#include "model/UndoManager.h"
#include "store/EntryStore.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

namespace {

using bench::Clock;
using bench::percentile;

constexpr int historySize = 100000;
constexpr int weekSize = 300;
// Wednesday 2024-05-15 14:05 UTC; the week starts on Monday the 13th.
constexpr qint64 now = 1715781900;
const QString weekStart = QStringLiteral("2024-05-13");

TimeEntry make(int i, const QString &memberId, qint64 start, qint64 end, const Days &days)
{
    TimeEntry e;
    e.id = uuidV7(1600000000000 + i);
    e.memberId = memberId;
    e.projectId = QStringLiteral("project-%1").arg(i % 40);
    e.description = QStringLiteral("Work item %1 with a longer description").arg(i % 300);
    e.startAt = start;
    e.endAt = end;
    e.localDate = days.dayKey(start);
    e.billable = i % 2;
    e.rateCents = 9000;
    e.currency = QStringLiteral("USD");
    e.updatedAt = end;
    e.rev = i + 1;
    return e;
}

// 300 entries in the week, 43 a day from 6:00, 20 to 50 minutes long every
// 20 minutes, so that they overlap in two or three lanes. Before the week, 100,000 half-hour entries.
std::vector<TimeEntry> entries(const QString &memberId, const Days &days)
{
    std::vector<TimeEntry> out;
    out.reserve(historySize + weekSize);
    const qint64 monday = days.startOfDay(weekStart);
    for (int i = 0; i < historySize; ++i) {
        const qint64 start = monday - qint64(historySize - i) * 5400;
        out.push_back(make(i, memberId, start, start + 1800, days));
    }
    // The week's entries; the last one to start before now on today runs.
    std::optional<size_t> running;
    for (int i = 0; i < weekSize; ++i) {
        const int day = i / 43;
        const int slot = i % 43;
        const qint64 start = monday + day * 86400 + 6 * 3600 + slot * 1200;
        const qint64 end = start + (20 + (slot * 7) % 31) * 60;
        if (start <= now && days.dayKey(start) == days.dayKey(now))
            running = out.size();
        out.push_back(make(historySize + i, memberId, start, end, days));
    }
    if (running)
        out[*running].endAt.reset();
    return out;
}

// Wall-clock time, and the main thread's own CPU time: on a busy machine
// the second tells what the paint costs, the first what it waited besides.
struct Samples {
    std::vector<double> wall, cpu;
};
struct Figures {
    Samples firstPaint, fullPaint, tick;
};

double threadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Times `work`, keeping both figures; returns the wall-clock time.
template <class Work> double measure(Samples &samples, Work &&work)
{
    const double cpu = threadSeconds();
    const auto begin = Clock::now();
    work();
    const double elapsed = bench::seconds(Clock::now() - begin);
    samples.wall.push_back(elapsed);
    samples.cpu.push_back(threadSeconds() - cpu);
    return elapsed;
}
Figures figures;

struct Scene {
    QTemporaryDir dir;
    std::unique_ptr<AppModel> model;
    UndoManager undo;
    std::unique_ptr<WeekCalendarView> view;
    size_t weekEntries = 0;
    bool ready = false;

    Scene()
    {
        model = std::make_unique<AppModel>(bench::environment(dir));
        model->setClockFrozen(true);
        model->setNow(now);
        model->activate(bench::credentials(QStringLiteral("USD")));
        if (!model->isSignedIn())
            return;
        const std::vector<TimeEntry> rows = entries(model->memberId(), model->days());
        model->db()->write([&](Db &db) { EntryStore::saveRows(db, rows); });

        view = std::make_unique<WeekCalendarView>(*model, &undo);
        view->resize(1280, 900);
        view->setWeekStart(weekStart);
        view->show();
        QDeadlineTimer deadline(20000);
        while (!(view->loaded() && view->entries().size() >= size_t(weekSize)) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        weekEntries = view->entries().size();
        ready = view->loaded();
    }
};

Scene &scene()
{
    static Scene s;
    return s;
}

// Full paints of the calendar into a QImage; `afresh`: every block drawn again.
void paintWeek(benchmark::State &state, bool afresh, Samples &samples)
{
    Scene &s = scene();
    if (!s.ready) {
        state.SkipWithError("the week did not load");
        return;
    }
    QImage image(s.view->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        if (afresh)
            BlockPainter::forgetBlockImages();
        state.SetIterationTime(measure(samples, [&] { s.view->render(&image); }));
    }
}

void BM_WeekFirstPaint(benchmark::State &state)
{
    paintWeek(state, true, figures.firstPaint);
}
BENCHMARK(BM_WeekFirstPaint)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_WeekFullPaint(benchmark::State &state)
{
    paintWeek(state, false, figures.fullPaint);
}
BENCHMARK(BM_WeekFullPaint)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_WeekTick(benchmark::State &state)
{
    Scene &s = scene();
    if (!s.ready) {
        state.SkipWithError("the week did not load");
        return;
    }
    qint64 second = s.model->now();
    for (auto _ : state) {
        QCoreApplication::processEvents();
        state.SetIterationTime(measure(figures.tick, [&] {
            s.model->setNow(++second);
            // The repaint of what the tick marked, into the window's backing store.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            QCoreApplication::processEvents();
        }));
    }
}
BENCHMARK(BM_WeekTick)->UseManualTime()->Iterations(600)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    bench::OffscreenApplication app(argc, argv);
    if (!bench::runBenchmarks(argc, argv))
        return 1;
    const auto line = [](const char *what, const Samples &samples, double goal) {
        if (!samples.wall.empty())
            std::printf("%s: median %.3f ms, 99th percentile %.3f ms; the main thread's CPU: median %.3f ms (goal "
                        "under %.0f ms; %zu runs)\n",
                what, percentile(samples.wall, 0.5) * 1e3, percentile(samples.wall, 0.99) * 1e3,
                percentile(samples.cpu, 0.5) * 1e3, goal, samples.wall.size());
    };
    std::printf(
        "week of %zu entries, %d in the database\n", scene().weekEntries, historySize + int(scene().weekEntries));
    line("full paint of the week, blocks drawn afresh", figures.firstPaint, 8);
    line("full paint of the week, blocks kept", figures.fullPaint, 8);
    line("clock tick", figures.tick, 1);
    scene().view.reset();
    return 0;
}
