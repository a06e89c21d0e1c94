// What the application costs while nobody looks at it: a signed-in model with
// a timer running, the tray item following the clock, the hot key held and
// the idle monitor polling, the main window and the panel closed. Prints the
// process's CPU time over a stretch of wall time (60 s unless the first
// argument says otherwise) as a share of one core. Goal: under 0.5 %.

#include "BenchSession.h"
#include "IdleCpu.h"

#include "shell/StatusItemController.h"
#include "shell/SystemServices.h"

#include <QApplication>
#include <QTest>

#include <cstdio>


int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;

    QTemporaryDir dir;
    AppModel model(bench::environment(dir));
    model.activate(bench::credentials());
    if (!model.isSignedIn()) {
        std::fprintf(stderr, "no session\n");
        return 1;
    }
    EntryDraft draft;
    draft.description = QStringLiteral("Benchmark");
    model.startTimer(draft);
    if (!QTest::qWaitFor([&] { return model.running().has_value(); }, 5000)) {
        std::fprintf(stderr, "the timer did not start\n");
        return 1;
    }

    SystemServices::Options options;
    options.idleQuestion = [](const IdleAlert &, std::function<void(IdleAnswer)>) {};
    SystemServices services(&model, std::move(options));
    // Opened once and closed, as after a first use.
    services.toggleTimerPanel();
    QTest::qWait(500);
    services.toggleTimerPanel();
    // Let the first sync attempts against the closed server settle.
    QTest::qWait(3000);

    const bench::IdleCpu idle = bench::measureIdleCpu(seconds);
    std::printf("services idle, timer running, window and panel closed: %.3f s CPU in %.1f s = %.3f %% of a core "
                "(tray title %s)\n",
        idle.cpu, idle.elapsed, idle.percentOfCore(), qPrintable(services.statusItem()->title()));
    return 0;
}
