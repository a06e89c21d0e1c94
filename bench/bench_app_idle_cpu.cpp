// What the whole application costs while nobody looks at it: the application
// as the executable makes it (model, main window, tray item, timer panel, hot
// key, idle monitor), signed in with a few weeks of history and a timer
// running, after the window was shown and closed and the panel opened and
// closed. Prints the process's CPU time over a stretch of wall time (60 s
// unless the first argument says otherwise) as a share of one core.
// Goal: under 0.5 %. Run it on a display (xvfb-run will do).

#include "BenchSession.h"
#include "BenchSupport.h"
#include "BenchApp.h"
#include "IdleCpu.h"

#include "shell/KestrelmoorApp.h"
#include "shell/MainWindow.h"
#include "shell/SignedInWindow.h"
#include "shell/SingleInstance.h"
#include "shell/StatusItemController.h"
#include "shell/SystemServices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdio>

namespace {

constexpr int historySize = 2000;

AppModel::Environment environment(const QTemporaryDir &dir)
{
    return bench::environment(dir, true);
}


} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;

    QTemporaryDir dir;
    bench::writeHistory(dir.path(), historySize, 3 * 3600);
    SingleInstance instance(bench::runtimeFolder(dir));
    instance.claim();
    KestrelmoorApp kestrelmoor(environment(dir), &instance);
    if (!bench::startWithTimer(kestrelmoor))
        return 1;
    // Each section shown once, then the window closed, as after a first use.
    SignedInWindow *window = kestrelmoor.window().signedInWindow();
    for (MainSection section : {MainSection::Week, MainSection::Calendar, MainSection::Day}) {
        window->setSection(section);
        QTest::qWait(300);
    }
    kestrelmoor.window().close();
    kestrelmoor.services().toggleTimerPanel();
    QTest::qWait(500);
    kestrelmoor.services().toggleTimerPanel();
    // Let the first sync attempts against the closed server settle.
    QTest::qWait(3000);
    if (kestrelmoor.window().isVisible()) {
        std::fprintf(stderr, "the window is still open\n");
        return 1;
    }

    const bench::IdleCpu idle = bench::measureIdleCpu(seconds);
    std::printf("whole application idle, timer running, window and panel closed: %.3f s CPU in %.1f s = %.3f %% of "
                "a core (goal under 0.5 %%; tray title %s)\n",
        idle.cpu, idle.elapsed, idle.percentOfCore(), qPrintable(kestrelmoor.services().statusItem()->title()));
    return 0;
}
