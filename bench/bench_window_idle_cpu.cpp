// What the application costs while its window stays open and nobody touches
// it: the application as the executable makes it, signed in with a few weeks
// of history and a timer running, connected to the fake team server (on a
// thread of this process, idle but for the open event stream and its
// keep-alive every 30 seconds, as a server is while nobody edits), the idle
// question turned off (nobody touches the display), its main window shown on
// each section in turn (Day, Week, Calendar). Beside it, in the same run, the
// floor: a bare Qt label in a window of its own, set to the elapsed h:mm:ss
// once a second, run as a separate process of this program. Each figure is
// the process's CPU time over a stretch of wall time (20 s unless the first
// argument says otherwise) as a share of one core. The floor and the
// sections are measured in rounds (3 unless the third argument says
// otherwise); each figure is the median of its rounds, and each section's
// ratio is over the floor's. A second argument ("day", "week", "calendar" or
// "all") measures that section alone.
// Goal: at most 1.5 times the floor on every section. Needs a display
// (xvfb-run will do). With KESTREL_BENCH_PAINTS set it also lists, per
// widget class, the paints of each section while it is measured.

#include "BenchApp.h"
#include "BenchSections.h"
#include "BenchServer.h"
#include "BenchSession.h"
#include "BenchSupport.h"
#include "IdleCpu.h"
#include "TickingLabel.h"

#include "shell/KestrelmoorApp.h"
#include "shell/MainWindow.h"
#include "shell/ShellSettings.h"
#include "shell/SignedInWindow.h"
#include "shell/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMap>
#include <QPaintEvent>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace {

constexpr int historySize = 2000;
const char *const floorArgument = "--label-floor";

// The floor's own process: a label showing the time since it started, set
// each second as a clock does; prints its share of a core.
int runLabelFloor(int seconds)
{
    const bench::TickingLabel label;
    QTest::qWait(2000);
    const bench::IdleCpu idle = bench::measureIdleCpu(seconds);
    std::printf("%.6f\n", idle.percentOfCore());
    return 0;
}

// The floor measured in a child process; a negative share when it failed.
double labelFloor(const QString &program, int seconds)
{
    QProcess child;
    child.start(program, {QString::fromLatin1(floorArgument), QString::number(seconds)});
    if (!child.waitForFinished((seconds + 30) * 1000) || child.exitCode() != 0)
        return -1;
    bool ok = false;
    const double share = child.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? share : -1;
}

// With KESTREL_BENCH_PAINTS set: which widgets paint while a section is
// measured, and how many pixels, and which lay out again, to find what the
// tick does to the widgets.
class PaintCount : public QObject {
public:
    struct Tally {
        int events = 0;
        qint64 pixels = 0;
        QRect last;
    };
    QMap<QString, Tally> tallies;

    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && object->isWidgetType()) {
            const QRect rect = static_cast<QPaintEvent *>(event)->rect();
            Tally &tally = tallies[QString::fromLatin1(object->metaObject()->className())];
            ++tally.events;
            tally.pixels += qint64(rect.width()) * rect.height();
            tally.last = rect;
        } else if (event->type() == QEvent::LayoutRequest && object->isWidgetType()) {
            // Layouts done again: the widget and the classes it sits in.
            QString path = QStringLiteral("layout of ");
            for (QObject *o = object; o && path.size() < 160; o = o->parent())
                path += QString::fromLatin1(o->metaObject()->className()) + QStringLiteral(" < ");
            ++tallies[path].events;
        }
        return false;
    }
    void print(const char *section, double seconds) const
    {
        for (auto it = tallies.cbegin(); it != tallies.cend(); ++it)
            std::fprintf(stderr, "  %s: %s %.1f paints/s, %.0f pixels/s, the last %d,%d %dx%d\n", section,
                qPrintable(it.key()), it->events / seconds, double(it->pixels) / seconds, it->last.x(), it->last.y(),
                it->last.width(), it->last.height());
    }
};

using bench::sectionName;

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && std::strcmp(argv[1], floorArgument) == 0) {
        QApplication app(argc, argv);
        return runLabelFloor(std::max(1, std::atoi(argv[2])));
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Times read as people read them here: the C locale's short time has
    // seconds, which would put a ticking label into the calendar.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const QString program = QApplication::applicationFilePath();

    std::vector<double> floors;
    std::map<MainSection, std::vector<double>> shares;
    {
        QTemporaryDir dir;
        bench::ServerThread server;
        const Credentials credentials = server.signIn(bench::credentials());
        bench::writeHistory(dir.path(), historySize, 3 * 3600, credentials);
        SingleInstance instance(bench::runtimeFolder(dir));
        instance.claim();
        AppModel::Environment environment = bench::environment(dir.path(), credentials);
        // Nobody touches the display for minutes: the idle question would
        // come up partway and be measured with the section shown.
        environment.settings->setValue(ShellSettings::idleEnabled, false);
        KestrelmoorApp kestrelmoor(std::move(environment), &instance);
        if (!bench::startWithTimer(kestrelmoor))
            return 1;
        SignedInWindow *window = kestrelmoor.window().signedInWindow();
        // Let the first sync and the push of the timer settle, with the live
        // stream open.
        AppModel &model = kestrelmoor.model();
        if (!QTest::qWaitFor([&] { return model.liveConnected() && model.pendingIds().isEmpty(); }, 30000)) {
            std::fprintf(stderr, "the app did not sync with the server: live %d, %d pending, %s\n",
                int(model.liveConnected()), int(model.pendingIds().size()), qPrintable(model.syncStatus().text));
            return 1;
        }
        QTest::qWait(1000);
        std::vector<MainSection> sections(allMainSections.begin(), allMainSections.end());
        if (argc > 2 && std::strcmp(argv[2], "all") != 0) {
            const std::optional<MainSection> only = mainSectionFrom(QString::fromLocal8Bit(argv[2]));
            if (!only) {
                std::fprintf(stderr, "no such section: %s\n", argv[2]);
                return 1;
            }
            sections = {*only};
        }
        // Rounds of the floor and every section, side by side: a share of a
        // core this small moves with whatever else the machine does, so each
        // figure is the median of its rounds.
        for (int round = 0; round < rounds; ++round) {
            const double floor = labelFloor(program, seconds);
            if (floor < 0) {
                std::fprintf(stderr, "the floor's process failed\n");
                return 1;
            }
            floors.push_back(floor);
            for (const MainSection section : sections) {
                window->setSection(section);
                QTest::qWait(2000);
                if (!kestrelmoor.window().isVisible()) {
                    std::fprintf(stderr, "the window is not shown\n");
                    return 1;
                }
                std::unique_ptr<PaintCount> paints;
                if (qEnvironmentVariableIsSet("KESTREL_BENCH_PAINTS")) {
                    paints = std::make_unique<PaintCount>();
                    app.installEventFilter(paints.get());
                }
                // For a profiler to attach to the stretch it wants.
                std::fprintf(stderr, "measuring %s, round %d\n", sectionName(section), round + 1);
                const bench::IdleCpu idle = bench::measureIdleCpu(seconds);
                shares[section].push_back(idle.percentOfCore());
                if (paints) {
                    app.removeEventFilter(paints.get());
                    paints->print(sectionName(section), idle.elapsed);
                }
            }
        }
    }

    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    };
    const auto list = [](const std::vector<double> &values) {
        QStringList texts;
        for (const double v : values)
            texts << QString::number(v, 'f', 3);
        return texts.join(QStringLiteral(", "));
    };
    const double floor = median(floors);
    std::printf("bare Qt label ticking h:mm:ss: %.3f %% of a core (rounds: %s; %d s each)\n", floor,
        qPrintable(list(floors)), seconds);
    for (const auto &[section, values] : shares) {
        const double share = median(values);
        std::printf("window on %s, timer running: %.3f %% of a core (rounds: %s); %.2fx the floor (goal at most "
                    "1.5x)\n",
            sectionName(section), share, qPrintable(list(values)), share / floor);
    }
    return 0;
}
