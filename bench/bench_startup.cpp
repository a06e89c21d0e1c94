// Start-up of the application with 100,000 of the member's entries in the
// session's database: from the start of the process to the first paint of
// the main window showing the signed-in window (and to its very first
// paint), and the process's resident memory once the Week and Calendar
// sections have been opened once. Each run is a fresh process (this program
// started again with --child), timed from the moment its parent started it.
// Figures are printed; run it on a display (xvfb-run will do).

#include "BenchSession.h"
#include "BenchSupport.h"

#include "model/AppModel.h"
#include "shell/KestrelmoorApp.h"
#include "shell/MainWindow.h"
#include "shell/SignedInWindow.h"
#include "shell/SingleInstance.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

// Runs one program in two roles. The parent writes a history into a temporary folder, then starts
// itself once per run, one after another, passing the folder and the start time. The child brings
// up the application, notes its first paints through PaintWatch, opens Week and Calendar, and
// prints two durations and its memory, which the parent collects and reduces to medians and
// extremes.
constexpr int historySize = 100000;
constexpr int runs = 5;

// Processes on the machine share this clock and changes to the wall time don't move it, so the
// child can subtract a reading taken by its parent.
qint64 monotonicNs()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

AppModel::Environment environment(const QString &folder)
{
    return bench::environment(folder, true);
}


qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line such as "VmRSS: 204800 kB" loses its six-character label and the blanks around
        // the rest, and the first field left is 204800.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Waits in the event loop until `widget` has been painted.
class PaintWatch : public QObject {
public:
    qint64 firstPaint = 0;
    qint64 signedInPaint = 0;
    MainWindow *window = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sits on the application and sees events of all kinds of objects, so the type
        // is checked before the cast. While window is null nothing matches.
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == window) {
            const qint64 now = monotonicNs();
            if (!firstPaint)
                firstPaint = now;
            if (!signedInPaint && window->signedInWindow()
                && window->signedInWindow()->isAncestorOf(static_cast<QWidget *>(watched)))
                signedInPaint = now;
        }
        // Passing the event on lets the widget paint, so the times noted are from just before the
        // painting.
        return false;
    }
};

bool waitFor(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 30000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

int child(int argc, char **argv, const QString &folder, qint64 startedNs)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    PaintWatch watch;
    // The filter goes in before the application is built, and window is set before start(), so
    // that the first paint after start() is not missed.
    app.installEventFilter(&watch);
    SingleInstance instance(folder + QStringLiteral("/run"));
    instance.claim();
    KestrelmoorApp kestrelmoor(environment(folder), &instance);
    watch.window = &kestrelmoor.window();
    kestrelmoor.start({});
    if (!waitFor([&] { return watch.signedInPaint != 0; }))
        return 2;
    SignedInWindow *window = kestrelmoor.window().signedInWindow();
    for (MainSection section : {MainSection::Week, MainSection::Calendar}) {
        window->setSection(section);
        QWidget *screen = window->currentScreen();
        bool painted = false;
        // A timer sets this flag, not a paint: the event loop gets about 200 ms after the repaint
        // to finish pending work before memory is read. The captured local outlives the timer
        // because waitFor() allows 30 s.
        QTimer::singleShot(200, [&painted] { painted = true; });
        screen->repaint();
        waitFor([&] { return painted; });
    }
    std::printf("%lld %lld %lld\n", (long long)(watch.firstPaint - startedNs),
        (long long)(watch.signedInPaint - startedNs), (long long)residentKiB());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // This branch comes before the QCoreApplication below because the child makes its own
    // QApplication, and a process may hold only one. Passing 1 as argc keeps the child arguments
    // from Qt.
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0)
        return child(1, argv, QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong());

    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("run")));
    QFile::setPermissions(dir.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    bench::writeHistory(dir.path(), historySize, 3600);

    std::vector<double> first, signedIn, resident;
    for (int i = 0; i < runs; ++i) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const qint64 started = monotonicNs();
        process.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--child"), dir.path(), QString::number(started)});
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            std::fprintf(stderr, "run %d failed\n", i + 1);
            return 1;
        }
        // Fields are taken by position, so the child's standard output must hold nothing but its
        // three numbers.
        const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
        first.push_back(figures.value(0).toDouble() / 1e9);
        signedIn.push_back(figures.value(1).toDouble() / 1e9);
        resident.push_back(figures.value(2).toDouble() / 1024);
    }
    // A failed run has already ended the program, so each list holds one value per run and its
    // extremes can be dereferenced.
    std::printf("start to first paint of the main window: median %.3f s (best %.3f s)\n",
        bench::percentile(first, 0.5), *std::min_element(first.begin(), first.end()));
    std::printf("start to first paint of the signed-in window, %d entries: median %.3f s (best %.3f s, worst %.3f s)\n",
        historySize, bench::percentile(signedIn, 0.5), *std::min_element(signedIn.begin(), signedIn.end()),
        *std::max_element(signedIn.begin(), signedIn.end()));
    std::printf("resident memory with Week and Calendar opened once: median %.1f MB (%d runs)\n",
        bench::percentile(resident, 0.5), runs);
    return 0;
}
