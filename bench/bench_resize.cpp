// Dragging the main window's edge: the whole application as the executable
// makes it (signed in with 2,000 entries of history and a timer running),
// its window on each section, resized a step at a time around the default
// size (1360x860) and around 1920x1200, as a drag does: each step a new
// size, its layout done again and the whole window painted and handed to
// the display. Prints each step's wall-clock time, median, 95th percentile
// and longest, per section and size. Goal: at most one frame (16 ms) a step.
// Before that, the first opening of Week and of Calendar, painted. Needs a
// display of 1920x1200 or more: xvfb-run -a -s "-screen 0 1920x1200x24"
// build/bench/bench_resize.

#include "BenchApp.h"
#include "BenchSections.h"
#include "BenchSession.h"
#include "BenchSupport.h"

#include "shell/KestrelmoorApp.h"
#include "shell/MainWindow.h"
#include "shell/SignedInWindow.h"
#include "shell/SingleInstance.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QTest>

#include <cstdio>

namespace {

constexpr int steps = 60;

using bench::sectionName;

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    QTemporaryDir dir;
    bench::writeHistory(dir.path(), 2000, 3 * 3600);
    SingleInstance instance(bench::runtimeFolder(dir));
    instance.claim();
    KestrelmoorApp kestrelmoor(bench::environment(dir.path(), true), &instance);
    if (!bench::startWithTimer(kestrelmoor))
        return 1;
    MainWindow &window = kestrelmoor.window();
    SignedInWindow *signedIn = window.signedInWindow();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    // Nothing put off at start may slow the first interaction: a section
    // opened for the first time shows within 100 ms.
    for (const MainSection section : {MainSection::Week, MainSection::Calendar}) {
        QElapsedTimer timer;
        timer.start();
        signedIn->setSection(section);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window.repaint();
        std::printf("%s opened for the first time and painted: %.1f ms (goal at most 100 ms)\n", sectionName(section),
            double(timer.nsecsElapsed()) / 1e6);
    }
    signedIn->setSection(MainSection::Day);
    QTest::qWait(300);

    std::printf("a resize step of the main window, from the new size to the painted window handed to the display "
                "(goal at most 16 ms)\n");
    for (const MainSection section : allMainSections) {
        signedIn->setSection(section);
        for (const QSize base : {MainWindow::defaultSize, QSize(1920, 1200)}) {
            window.resize(base);
            QTest::qWait(300);
            std::vector<double> times;
            for (int i = 0; i < steps; ++i) {
                // Inward and back out, 7 pixels a step, as a slow drag goes.
                const int d = 7 * (i % 10 < 5 ? i % 10 : 10 - i % 10);
                const QSize size(base.width() - d, base.height() - d);
                QElapsedTimer timer;
                timer.start();
                window.resize(size);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                window.repaint();
                times.push_back(double(timer.nsecsElapsed()) / 1e6);
                // The rest of the frame: what the drag's next event waits for.
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            std::printf(
                "%-8s around %4dx%-4d: median %5.1f ms, 95th percentile %5.1f ms, longest %5.1f ms (%d steps)\n",
                sectionName(section), base.width(), base.height(), bench::percentile(times, 0.5),
                bench::percentile(times, 0.95), *std::max_element(times.begin(), times.end()), steps);
            std::fflush(stdout);
        }
    }
    return 0;
}
