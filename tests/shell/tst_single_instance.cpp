// One instance per user: a second launch hands "activate" or a link to the
// first; what the socket refuses; and a first instance killed outright,
// whose lock and socket the next launch takes over.

#include "shell/SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QThread>

#include <atomic>
#include <csignal>

namespace {

// The child mode of this program: a first instance in the folder given,
// which says "ready" and then waits to be killed.
int runChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SingleInstance instance(qEnvironmentVariable("SINGLE_INSTANCE_CHILD"));
    if (instance.claim() != SingleInstance::Claim::First)
        return 1;
    QFile out;
    (void)out.open(stdout, QIODevice::WriteOnly);
    out.write("ready\n");
    out.flush();
    return app.exec();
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
