// What long descriptions cost the application: 20 entries of this week, each
// with a description of 1 MB (a pasted log, as a server may send it), synced
// from the fake team server (in a process of its own) into the application
// as the executable makes it, then every section shown in turn, then the
// timer panel opened. Figures: the
// longest stall of the event loop in each stretch (a 5 ms timer's late
// arrival) and the resident memory at the end and at its peak. The same run
// with short descriptions, in a process of its own, gives the app's usual
// size. Goal: no stall over 100 ms, and resident memory within 3 times the
// text held (as UTF-16, the form the model keeps) above the usual size.
// Arguments: the size of one description in bytes (1048576 unless given),
// the number of entries (20). Needs a display (xvfb-run will do).

#include "BenchApp.h"
#include "BenchSession.h"
#include "support/FakeSyncServer.h"

#include "shell/KestrelmoorApp.h"
#include "shell/MainWindow.h"
#include "shell/ShellSettings.h"
#include "shell/SignedInWindow.h"
#include "shell/SingleInstance.h"
#include "shell/SystemServices.h"
#include "store/EntryStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const char *const runArgument = "--run";
const char *const serveArgument = "--serve";

// Kilobytes of the process's resident memory, now and at its peak.
struct Resident {
    qint64 now = 0;
    qint64 peak = 0;
};

Resident resident()
{
    QFile status(QStringLiteral("/proc/self/status"));
    Resident r;
    if (!status.open(QIODevice::ReadOnly))
        return r;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const auto value = [&] { return line.simplified().split(' ').value(1).toLongLong(); };
        if (line.startsWith("VmRSS:"))
            r.now = value();
        else if (line.startsWith("VmHWM:"))
            r.peak = value();
    }
    return r;
}

// The longest wait of a 5 ms timer over its lateness, while it runs.
class StallWatch : public QObject {
public:
    StallWatch()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 gap = m_since.restart();
            m_longest = std::max(m_longest, gap);
        });
    }
    void start()
    {
        m_longest = 0;
        m_since.start();
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        m_longest = std::max(m_longest, m_since.elapsed());
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// A pasted log of about `bytes` characters: lines of words.
QString pastedLog(qsizetype bytes, int seed)
{
    QString text;
    text.reserve(bytes + 100);
    for (int line = 0; text.size() < bytes; ++line)
        text += QStringLiteral("%1 line %2 of the build log: compiling module-%3 with flags -O2 -g1\n")
                    .arg(seed)
                    .arg(line)
                    .arg(line % 97);
    text.truncate(bytes);
    return text;
}

// The fake team server in a process of its own (its copies of the texts are
// no part of the app's memory): prints its address and the account, then
// serves until it is ended.
int serve(qsizetype bytes, int count)
{
    FakeSyncServer server;
    const FakeSyncServer::Account account = server.addAccount();
    const qint64 now = server.now();
    for (int i = 0; i < count; ++i) {
        TimeEntry e;
        e.id = uuidV7((now - 86400) * 1000 + i);
        e.memberId = account.memberId;
        e.description = pastedLog(bytes, i);
        e.startAt = now - qint64(i + 1) * 2100;
        e.endAt = e.startAt + 1800;
        e.localDate = server.dayKey(e.startAt);
        e.currency = QStringLiteral("EUR");
        e.updatedAt = now;
        server.putEntry(account.orgId, e);
    }
    const QStringList words {server.url().toString(), account.token.token, account.token.id, account.orgId,
        account.userId, account.memberId};
    std::printf("%s\n", qPrintable(words.join(u' ')));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// One run in this process; prints "stall <stretch> <ms>" and "rss <now> <peak>".
int runOnce(qsizetype bytes, int count)
{
    QTemporaryDir dir;
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QCoreApplication::applicationFilePath(),
        {QString::fromLatin1(serveArgument), QString::number(bytes), QString::number(count)});
    if (!QTest::qWaitFor([&] { return server.canReadLine() || server.state() == QProcess::NotRunning; }, 120000)
        || !server.canReadLine()) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    const QStringList words = QString::fromUtf8(server.readLine()).trimmed().split(u' ');
    if (words.size() != 6) {
        std::fprintf(stderr, "the server said no account\n");
        return 1;
    }
    Credentials credentials = bench::credentials();
    credentials.server = words[0];
    credentials.token = words[1];
    credentials.tokenId = words[2];
    credentials.orgId = words[3];
    credentials.me.user.id = words[4];
    credentials.me.orgs.front().orgId = words[3];
    credentials.me.orgs.front().memberId = words[5];
    SingleInstance instance(bench::runtimeFolder(dir));
    instance.claim();
    AppModel::Environment environment = bench::environment(dir.path(), credentials);
    environment.settings->setValue(ShellSettings::idleEnabled, false);
    StallWatch watch;
    const auto print = [](const char *stretch, qint64 ms) { std::printf("stall %s %lld\n", stretch, qlonglong(ms)); };

    // The window's own making is the same whatever the texts: the watch
    // starts once it is made, before the first answer of the server.
    KestrelmoorApp kestrelmoor(std::move(environment), &instance);
    kestrelmoor.start({});
    watch.start();
    AppModel &model = kestrelmoor.model();
    // Counted, not read: reading the texts here would stall the loop measured.
    const auto stored = [&] {
        if (!model.db())
            return qint64(0);
        return model.db()->read([](Db &db) {
            Query q = db.query("SELECT COUNT(*) FROM timeEntry WHERE deletedAt IS NULL");
            return q.next() ? q.get<qint64>(0) : qint64(0);
        });
    };
    const bool synced = QTest::qWaitFor(
        [&] { return kestrelmoor.window().signedInWindow() && model.liveConnected() && stored() >= count; }, 120000);
    if (!synced) {
        std::fprintf(stderr, "the app did not sync: window %d, live %d, %d entries, %s\n",
            int(kestrelmoor.window().signedInWindow() != nullptr), int(model.liveConnected()), int(stored()),
            qPrintable(model.syncStatus().text));
        return 1;
    }
    QTest::qWait(2000);
    print("sync", watch.stop());

    SignedInWindow *window = kestrelmoor.window().signedInWindow();
    for (const MainSection section : allMainSections) {
        watch.start();
        window->setSection(section);
        QTest::qWait(2000);
        print(qPrintable(rawValue(section)), watch.stop());
    }
    watch.start();
    kestrelmoor.services().toggleTimerPanel();
    QTest::qWait(2000);
    kestrelmoor.services().toggleTimerPanel();
    QTest::qWait(500);
    print("panel", watch.stop());

    const Resident r = resident();
    std::printf("rss %lld %lld\n", qlonglong(r.now), qlonglong(r.peak));
    std::fflush(stdout);
    model.teardown();
    server.kill();
    server.waitForFinished();
    return 0;
}

struct Figures {
    std::vector<std::pair<QString, qint64>> stalls;
    Resident rss;
    bool ok = false;
};

Figures runChild(const QString &program, qsizetype bytes, int count)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QString::fromLatin1(runArgument), QString::number(bytes), QString::number(count)});
    Figures f;
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return f;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 3 && words[0] == "stall")
            f.stalls.emplace_back(QString::fromLatin1(words[1]), words[2].toLongLong());
        else if (words.size() == 3 && words[0] == "rss")
            f.rss = {words[1].toLongLong(), words[2].toLongLong()};
    }
    f.ok = !f.stalls.empty() && f.rss.now > 0;
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    if (argc > 3 && std::strcmp(argv[1], runArgument) == 0)
        return runOnce(std::atoll(argv[2]), std::atoi(argv[3]));
    if (argc > 3 && std::strcmp(argv[1], serveArgument) == 0)
        return serve(std::atoll(argv[2]), std::atoi(argv[3]));

    const qsizetype bytes = argc > 1 ? std::max(1LL, std::atoll(argv[1])) : 1024 * 1024;
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const QString program = QApplication::applicationFilePath();
    const Figures usual = runChild(program, 60, count);
    const Figures large = runChild(program, bytes, count);
    if (!usual.ok || !large.ok) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    qint64 worst = 0;
    std::printf("%d entries of this week, descriptions of %lld characters:\n", count, qlonglong(bytes));
    for (size_t i = 0; i < large.stalls.size(); ++i) {
        const auto &[stretch, ms] = large.stalls[i];
        worst = std::max(worst, ms);
        std::printf("  longest stall, %s: %lld ms (short descriptions: %lld ms)\n", qPrintable(stretch), qlonglong(ms),
            qlonglong(i < usual.stalls.size() ? usual.stalls[i].second : -1));
    }
    const double textMb = double(bytes) * count * 2 / (1024.0 * 1024.0);
    const double aboveMb = double(large.rss.now - usual.rss.now) / 1024.0;
    const double peakAboveMb = double(large.rss.peak - usual.rss.peak) / 1024.0;
    std::printf("  resident: %.1f MB, peak %.1f MB (short descriptions: %.1f MB, peak %.1f MB)\n",
        double(large.rss.now) / 1024.0, double(large.rss.peak) / 1024.0, double(usual.rss.now) / 1024.0,
        double(usual.rss.peak) / 1024.0);
    std::printf("  above the usual size: %.1f MB, peak %.1f MB, for %.1f MB of text held (%.2fx, peak %.2fx)\n",
        aboveMb, peakAboveMb, textMb, aboveMb / textMb, peakAboveMb / textMb);
    std::printf("goal: no stall over 100 ms (worst %lld ms: %s); at most 3x the text above the usual size (%s)\n",
        qlonglong(worst), worst <= 100 ? "met" : "missed", aboveMb <= 3 * textMb ? "met" : "missed");
    return 0;
}
