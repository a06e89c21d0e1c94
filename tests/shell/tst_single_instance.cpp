// One instance per user: a second launch hands "activate" or a link to the
// first; what the socket refuses; and a first instance killed outright,
// whose lock and socket the next launch takes over.

#include "shell/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <vector>

#include <sys/resource.h>

namespace {

// The child mode of this program: a first instance in the folder given,
// which says "ready" and then waits to be killed.
// With SINGLE_INSTANCE_SPARE_FILES set, it may open only that many more
// files once it listens.
int runChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SingleInstance instance(qEnvironmentVariable("SINGLE_INSTANCE_CHILD"));
    if (instance.claim() != SingleInstance::Claim::First)
        return 1;
    if (qEnvironmentVariableIsSet("SINGLE_INSTANCE_SPARE_FILES")) {
        // New files take the lowest free numbers, below the limit: the
        // limit leaves exactly that many free.
        QSet<int> open;
        for (const QString &fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
            open.insert(fd.toInt());
        int spare = qEnvironmentVariableIntValue("SINGLE_INSTANCE_SPARE_FILES");
        rlim_t limit = 0;
        for (; spare > 0; ++limit) {
            if (!open.contains(int(limit)))
                --spare;
        }
        rlimit files {};
        getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = std::min(limit, files.rlim_max);
        if (setrlimit(RLIMIT_NOFILE, &files) != 0)
            return 2;
    }
    QFile out;
    (void)out.open(stdout, QIODevice::WriteOnly);
    out.write("ready\n");
    out.flush();
    return app.exec();
}

// Files the process `pid` has open.
int openFiles(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::Files | QDir::System).size());
}

// Sends raw bytes and reports whether the receipt came back.
bool sendRaw(const QString &socketPath, const QByteArray &bytes)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(bytes);
    socket.flush();
    QByteArray answer;
    while (socket.state() == QLocalSocket::ConnectedState && answer.size() < 3) {
        if (!socket.waitForReadyRead(2000))
            break;
        answer += socket.readAll();
    }
    answer += socket.readAll();
    return answer == "ok\n";
}

// Runs `send` on a thread of its own while this thread's event loop turns:
// a sender waits for the receipt, which the first instance sends from its
// event loop. False when it did not finish or did not succeed.
bool aside(const std::function<bool()> &send)
{
    std::atomic<bool> done = false;
    bool result = false;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        result = send();
        done = true;
    }));
    thread->start();
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, 10000);
    thread->wait();
    return finished && result;
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void aSecondLaunchHandsOverItsMessage()
    {
        const QString folder = m_dir.filePath(QStringLiteral("hand-over"));
        SingleInstance first(folder);
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        QVERIFY(first.isFirst());
        // Only the user may connect.
        QCOMPARE(QFileInfo(first.socketPath()).permissions()
                & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
            QFile::Permissions());

        SingleInstance second(folder);
        QCOMPARE(second.claim(), SingleInstance::Claim::Running);
        QVERIFY(!second.isFirst());

        QSignalSpy activate(&first, &SingleInstance::activateRequested);
        QSignalSpy links(&first, &SingleInstance::linkReceived);
        const auto sendFromAside = [&](const QString &message) {
            return aside([&] { return SingleInstance::send(folder, message, 5000); });
        };

        QVERIFY(sendFromAside(SingleInstance::messageFor({})));
        QTRY_COMPARE(activate.count(), 1);

        const QString callback = QStringLiteral("kestrelmoor://auth?state=AB-12&code=x%20y");
        QCOMPARE(SingleInstance::messageFor({QStringLiteral("--verbose"), callback}), callback);
        QVERIFY(sendFromAside(SingleInstance::messageFor({callback})));
        QTRY_COMPARE(links.count(), 1);
        QCOMPARE(links.first().first().toString(), callback);
        QCOMPARE(activate.count(), 1);

        // The socket survived the second instance's claim: it never removes it.
        QVERIFY(QFile::exists(first.socketPath()));
        // A too long link is not sent at all.
        QVERIFY(
            !SingleInstance::send(folder, QStringLiteral("kestrelmoor://connect?server=") + QString(9000, u'a'), 500));
    }

    void whatTheSocketRefuses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("another scheme") << QByteArray("https://example.com/\n");
        QTest::newRow("a command") << QByteArray("quit\n");
        QTest::newRow("a line too long") << QByteArray("kestrelmoor://connect?server=") + QByteArray(9000, 'a') + '\n';
        QTest::newRow("no end of line") << QByteArray(20000, 'x');
        QTest::newRow("an empty line") << QByteArray("\n");
    }
    void whatTheSocketRefuses()
    {
        QFETCH(QByteArray, bytes);
        SingleInstance first(m_dir.filePath(QStringLiteral("refuses")));
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        QSignalSpy activate(&first, &SingleInstance::activateRequested);
        QSignalSpy links(&first, &SingleInstance::linkReceived);

        QVERIFY(!aside([&] { return sendRaw(first.socketPath(), bytes); }));
        QVERIFY(activate.isEmpty());
        QVERIFY(links.isEmpty());

        // And the next good message still gets through.
        QVERIFY(aside([&] { return sendRaw(first.socketPath(), "activate\n"); }));
        QTRY_COMPARE(activate.count(), 1);
    }

    void aKilledFirstInstanceIsReplaced()
    {
        const QString folder = m_dir.filePath(QStringLiteral("killed"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SINGLE_INSTANCE_CHILD"), folder);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT(
            (said += child.readAllStandardOutput()).contains("ready") || child.state() != QProcess::Running, 20000);
        QVERIFY2(child.state() == QProcess::Running, child.readAllStandardError().constData());

        SingleInstance next(folder);
        QCOMPARE(next.claim(), SingleInstance::Claim::Running);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        // It left its lock and its socket behind.
        QVERIFY(QFile::exists(next.lockPath()));
        QVERIFY(QFile::exists(next.socketPath()));
        QVERIFY(!SingleInstance::send(folder, SingleInstance::activateMessage, 300));

        QCOMPARE(next.claim(), SingleInstance::Claim::First);
        QSignalSpy activate(&next, &SingleInstance::activateRequested);
        QVERIFY(aside([&] { return SingleInstance::send(folder, SingleInstance::activateMessage, 5000); }));
        QTRY_COMPARE(activate.count(), 1);
    }

    // A flood of connections that say nothing: a few are read, the rest are
    // closed as they come, and once the flood is gone a launch is heard.
    void aFloodIsReadAFewAtATime()
    {
        const QString folder = m_dir.filePath(QStringLiteral("flood"));
        SingleInstance first(folder);
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        constexpr int flood = 100;
        std::vector<std::unique_ptr<QLocalSocket>> clients;
        for (int i = 0; i < flood; ++i) {
            clients.push_back(std::make_unique<QLocalSocket>());
            clients.back()->connectToServer(first.socketPath());
        }
        const auto closed = [&] {
            return int(std::count_if(clients.begin(), clients.end(),
                [](const auto &c) { return c->state() == QLocalSocket::UnconnectedState; }));
        };
        // Closed at once, while the few being read are held (for seconds).
        QTRY_VERIFY_WITH_TIMEOUT(closed() >= flood - SingleInstance::maxOpenConnections, 10000);
        QCOMPARE(first.openConnections(), SingleInstance::maxOpenConnections);
        QCOMPARE(closed(), flood - SingleInstance::maxOpenConnections);
        // A launch meanwhile is refused at once rather than kept waiting.
        QVERIFY(!aside([&] { return sendRaw(first.socketPath(), "activate\n"); }));

        QSignalSpy activate(&first, &SingleInstance::activateRequested);
        clients.clear();
        QTRY_COMPARE(first.openConnections(), 0);
        QVERIFY(first.isFirst());
        QVERIFY(aside([&] { return SingleInstance::send(folder, SingleInstance::activateMessage, 5000); }));
        QTRY_COMPARE(activate.count(), 1);
    }

    // An instance out of files keeps its socket: the connections wait, and
    // are taken once files are free again.
    void noFileLeftKeepsTheSocket()
    {
        const QString folder = m_dir.filePath(QStringLiteral("no-file-left"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SINGLE_INSTANCE_CHILD"), folder);
        env.insert(QStringLiteral("SINGLE_INSTANCE_SPARE_FILES"), QStringLiteral("2"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT(
            (said += child.readAllStandardOutput()).contains("ready") || child.state() != QProcess::Running, 20000);
        QVERIFY2(child.state() == QProcess::Running, child.readAllStandardError().constData());
        const QString socketPath = folder + QStringLiteral("/kestrelmoor.socket");
        const int before = openFiles(child.processId());

        std::vector<std::unique_ptr<QLocalSocket>> clients;
        for (int i = 0; i < 20; ++i) {
            clients.push_back(std::make_unique<QLocalSocket>());
            clients.back()->connectToServer(socketPath);
        }
        // It takes what it can, then runs out of files.
        QTRY_VERIFY(openFiles(child.processId()) >= before + 2);
        QTest::qWaitFor([&] { return !QFile::exists(socketPath); }, 1000);
        QVERIFY(QFile::exists(socketPath));
        QCOMPARE(child.state(), QProcess::Running);

        clients.clear();
        QVERIFY(aside([&] { return SingleInstance::send(folder, SingleInstance::activateMessage, 10000); }));
        child.kill();
        QVERIFY(child.waitForFinished());
    }

    // A socket file removed while the instance runs is made again.
    void aRemovedSocketFileIsMadeAgain()
    {
        const QString folder = m_dir.filePath(QStringLiteral("removed"));
        SingleInstance first(folder);
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        QSignalSpy activate(&first, &SingleInstance::activateRequested);
        QVERIFY(QFile::remove(first.socketPath()));
        QTRY_VERIFY(QFile::exists(first.socketPath()));
        QVERIFY(aside([&] { return SingleInstance::send(folder, SingleInstance::activateMessage, 5000); }));
        QTRY_COMPARE(activate.count(), 1);
        // Still the user's alone; and no staging folder is left behind.
        QCOMPARE(QFileInfo(first.socketPath()).permissions()
                & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
            QFile::Permissions());
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList({QStringLiteral("kestrelmoor.lock"), QStringLiteral("kestrelmoor.socket")}));
    }

    void linksAreReadStrictly_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("isLink");
        QTest::newRow("callback") << "kestrelmoor://auth?state=s&code=c" << true;
        QTest::newRow("connect, upper-case scheme") << "KESTRELMOOR://connect?server=https://t.example.com" << true;
        QTest::newRow("another scheme") << "http://auth?state=s" << false;
        QTest::newRow("not a URL") << "kestrelmoor://exa mple" << false;
        QTest::newRow("activate") << "activate" << false;
    }
    void linksAreReadStrictly()
    {
        QFETCH(QString, message);
        QFETCH(bool, isLink);
        QCOMPARE(SingleInstance::linkOf(message).has_value(), isLink);
        QCOMPARE(SingleInstance::messageFor({message}) != SingleInstance::activateMessage, isLink);
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("SINGLE_INSTANCE_CHILD"))
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    SingleInstanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_single_instance.moc"
