// One instance per user: a second launch hands "activate" or a link to the
// first; what the socket refuses; a first instance killed outright, whose
// lock and socket the next launch takes over; and what may happen to the
// runtime folder meanwhile: files removed, a lock left unreadable, a path
// at the limit of a socket address, a folder another user made.

#include "shell/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Files the child of noFileLeftKeepsTheSocket may still open once it listens.
constexpr int spareFiles = 2;

// The child mode of this program: a first instance in the folder given
// ("default": the one a launch finds), which says "ready <folder>", then
// "activate" for each time it is asked to, until its input closes. A launch
// that is not the first says "running" (and hands "activate" over) or
// "unreachable", and ends.
// With SINGLE_INSTANCE_SPARE_FILES set, it may open only that many more
// files once it listens.
int runChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = qEnvironmentVariable("SINGLE_INSTANCE_CHILD");
    SingleInstance instance(folder == QStringLiteral("default") ? SingleInstance::defaultFolder() : folder);
    QFile out;
    (void)out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
    switch (instance.claim()) {
    case SingleInstance::Claim::First:
        break;
    case SingleInstance::Claim::Running:
        out.write("running\n");
        return SingleInstance::send(instance.folder(), SingleInstance::activateMessage) ? 1 : 2;
    case SingleInstance::Claim::Unreachable:
        out.write("unreachable\n");
        return 3;
    }
    QObject::connect(&instance, &SingleInstance::activateRequested, &app, [&out] { out.write("activate\n"); });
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
            return 4;
    }
    // It ends as an application does when its input closes.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] {
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) <= 0)
            app.quit();
    });
    out.write("ready " + QFile::encodeName(instance.folder()) + '\n');
    return app.exec();
}

// A child of this program, started with `extra` in its environment.
struct Child {
    QProcess process;
    QByteArray said;

    explicit Child(const QMap<QString, QString> &extra, const QStringList &unset = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = extra.begin(); it != extra.end(); ++it)
            env.insert(it.key(), it.value());
        for (const QString &name : unset)
            env.remove(name);
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationFilePath(), {});
    }
    ~Child()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    // Waits until it has said `line` (true) or has ended without it.
    bool says(const QByteArray &line, int timeoutMs = 20000)
    {
        return QTest::qWaitFor(
                   [&] {
                       said += process.readAllStandardOutput();
                       return said.contains(line) || process.state() == QProcess::NotRunning;
                   },
                   timeoutMs)
            && (said += process.readAllStandardOutput()).contains(line);
    }
    bool ended()
    {
        const bool done = process.state() == QProcess::NotRunning || process.waitForFinished(20000);
        said += process.readAllStandardOutput();
        return done;
    }
    pid_t pid() const { return pid_t(process.processId()); }
};

// A folder that belongs to another user: made and given away when this
// test runs as root, else one of the system's.
QString foreignFolder(const QString &path)
{
    if (::geteuid() != 0)
        return QStringLiteral("/");
    QDir().mkpath(path);
    if (::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0)
        return {};
    return path;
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
        Child child({{QStringLiteral("SINGLE_INSTANCE_CHILD"), folder}});
        QVERIFY2(child.says("ready"), child.process.readAllStandardError().constData());

        SingleInstance next(folder);
        QCOMPARE(next.claim(), SingleInstance::Claim::Running);
        ::kill(child.pid(), SIGKILL);
        QVERIFY(child.process.waitForFinished());
        // It left its lock and its socket behind.
        QVERIFY(QFile::exists(next.lockPath()));
        QVERIFY(QFile::exists(next.socketPath()));
        QVERIFY(!SingleInstance::send(folder, SingleInstance::activateMessage, 300));

        QCOMPARE(next.claim(), SingleInstance::Claim::First);
        QSignalSpy activate(&next, &SingleInstance::activateRequested);
        QVERIFY(aside([&] { return SingleInstance::send(folder, SingleInstance::activateMessage, 5000); }));
        QTRY_COMPARE(activate.count(), 1);
    }

    // A flood of connections that say nothing: a few are held, each new one
    // in place of the oldest; a launch with a link is heard while they are
    // held, and once the flood is gone as well.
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
        // Closed at once, while the last few are held (for seconds).
        QTRY_VERIFY_WITH_TIMEOUT(closed() >= flood - SingleInstance::maxOpenConnections, 10000);
        QCOMPARE(first.openConnections(), SingleInstance::maxOpenConnections);
        QCOMPARE(closed(), flood - SingleInstance::maxOpenConnections);
        QVERIFY(std::all_of(clients.end() - SingleInstance::maxOpenConnections, clients.end(),
            [](const auto &c) { return c->state() == QLocalSocket::ConnectedState; }));

        // A launch meanwhile hands its link over, and the idle ones never
        // grow past the few.
        QSignalSpy links(&first, &SingleInstance::linkReceived);
        const QString callback = QStringLiteral("kestrelmoor://auth?state=s&code=c");
        QVERIFY(aside([&] { return SingleInstance::send(folder, callback, 2000); }));
        QTRY_COMPARE(links.count(), 1);
        QCOMPARE(links.first().first().toString(), callback);
        QVERIFY(first.openConnections() <= SingleInstance::maxOpenConnections);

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
#ifdef KESTRELMOOR_SANITIZED
        // UndefinedBehaviorSanitizer checks the type behind a member call
        // through a pipe of its own the first time it meets the type there;
        // with no file left it cannot make one, calls the object invalid and
        // stops the program. The sanitizer's limit, not the product's.
        QSKIP("no file left for UndefinedBehaviorSanitizer's own checks");
#endif
        const QString folder = m_dir.filePath(QStringLiteral("no-file-left"));
        Child child({{QStringLiteral("SINGLE_INSTANCE_CHILD"), folder},
            {QStringLiteral("SINGLE_INSTANCE_SPARE_FILES"), QString::number(spareFiles)}});
        QVERIFY2(child.says("ready"), child.process.readAllStandardError().constData());
        const QString socketPath = folder + QStringLiteral("/kestrelmoor.socket");
        const int before = openFiles(child.process.processId());

        std::vector<std::unique_ptr<QLocalSocket>> clients;
        for (int i = 0; i < 20; ++i) {
            clients.push_back(std::make_unique<QLocalSocket>());
            clients.back()->connectToServer(socketPath);
        }
        // It takes what it can, then runs out of files.
        QTRY_VERIFY(openFiles(child.process.processId()) >= before + spareFiles);
        QTest::qWaitFor([&] { return !QFile::exists(socketPath); }, 1000);
        QVERIFY(QFile::exists(socketPath));
        QVERIFY2(child.process.state() == QProcess::Running, child.process.readAllStandardError().constData());

        clients.clear();
        QVERIFY(aside([&] { return SingleInstance::send(folder, SingleInstance::activateMessage, 10000); }));
        QVERIFY(child.says("activate"));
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

    // A lock file left empty or damaged (a crash between making it and
    // writing it) has no living owner: the next launch takes it. One that a
    // living process holds while it has not written it yet is left alone.
    void aLockWithoutALivingOwnerIsStale_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("held");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("random bytes") << QByteArray("\x8f\x00\x13\nq\xff\xfe\n\x01", 9) << false;
        QTest::newRow("a process that is gone") << QByteArray("2147483646\nkestrelmoor\n\n") << false;
        QTest::newRow("held, not written yet") << QByteArray() << true;
    }
    void aLockWithoutALivingOwnerIsStale()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, held);
        const QString folder = m_dir.filePath(QStringLiteral("stale-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        const QByteArray lock = QFile::encodeName(folder + QStringLiteral("/kestrelmoor.lock"));
        const int fd = ::open(lock.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        const auto closeLock = qScopeGuard([fd] { ::close(fd); });
        QCOMPARE(::write(fd, contents.constData(), size_t(contents.size())), ssize_t(contents.size()));
        if (held)
            QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);

        Child child({{QStringLiteral("SINGLE_INSTANCE_CHILD"), folder}});
        if (held) {
            QVERIFY(child.ended());
            QVERIFY(QFile::exists(QFile::decodeName(lock)));
            QVERIFY2(child.said.contains("running"), child.said.constData());
            return;
        }
        QVERIFY2(child.says("ready"), child.process.readAllStandardError().constData());
        SingleInstance next(folder);
        QCOMPARE(next.claim(), SingleInstance::Claim::Running);
        QVERIFY(aside([&] { return SingleInstance::send(folder, SingleInstance::activateMessage, 5000); }));
        QVERIFY(child.says("activate"));
    }

    // A cleaner that removes both files of a running instance: it makes
    // them again, and the next launch hands over to it rather than running
    // as a second instance.
    void removedFilesAreTakenAgain()
    {
        const QString folder = m_dir.filePath(QStringLiteral("cleaned"));
        Child child({{QStringLiteral("SINGLE_INSTANCE_CHILD"), folder}});
        QVERIFY2(child.says("ready"), child.process.readAllStandardError().constData());
        const QString lock = folder + QStringLiteral("/kestrelmoor.lock");
        const QString socket = folder + QStringLiteral("/kestrelmoor.socket");

        // Both go while it cannot answer, as at once.
        QCOMPARE(::kill(child.pid(), SIGSTOP), 0);
        QVERIFY(QFile::remove(lock));
        QVERIFY(QFile::remove(socket));
        QCOMPARE(::kill(child.pid(), SIGCONT), 0);
        QTRY_VERIFY(QFile::exists(lock) && QFile::exists(socket));

        SingleInstance next(folder);
        QCOMPARE(next.claim(), SingleInstance::Claim::Running);
        QVERIFY(aside([&] { return SingleInstance::send(folder, SingleInstance::activateMessage, 5000); }));
        QVERIFY(child.says("activate"));
        QCOMPARE(child.process.state(), QProcess::Running);
    }

    // When another launch took the lock before the instance saw its files
    // gone, the instance leaves the folder to it, says so, and never touches
    // the new instance's files.
    void aLockTakenMeanwhileIsLeftToItsTaker()
    {
        const QString folder = m_dir.filePath(QStringLiteral("taken"));
        Child child({{QStringLiteral("SINGLE_INSTANCE_CHILD"), folder}});
        QVERIFY2(child.says("ready"), child.process.readAllStandardError().constData());

        QCOMPARE(::kill(child.pid(), SIGSTOP), 0);
        SingleInstance next(folder);
        QVERIFY(QFile::remove(next.lockPath()));
        QVERIFY(QFile::remove(next.socketPath()));
        QCOMPARE(next.claim(), SingleInstance::Claim::First);
        QCOMPARE(::kill(child.pid(), SIGCONT), 0);
        QByteArray log;
        QTRY_VERIFY2((log += child.process.readAllStandardError()).contains("no longer listens"), log.constData());

        QSignalSpy activate(&next, &SingleInstance::activateRequested);
        QVERIFY(aside([&] { return SingleInstance::send(folder, SingleInstance::activateMessage, 5000); }));
        QTRY_COMPARE(activate.count(), 1);
        QVERIFY(QFile::exists(next.lockPath()));
        QVERIFY(QFile::exists(next.socketPath()));
        child.process.closeWriteChannel();
        QVERIFY(child.ended());
        QCOMPARE(child.process.exitCode(), 0);
        // Its end left the files of the one that runs now.
        QVERIFY(QFile::exists(next.lockPath()));
        QVERIFY(QFile::exists(next.socketPath()));
    }

    // Folders at the limit of a socket address (107 bytes of path): the
    // socket is made wherever its path fits; past that, the instance runs
    // without one.
    void socketPathsAtTheLimit_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("fits");
        for (int length : {85, 86, 87, 88})
            QTest::addRow("%d bytes", length) << length << true;
        QTest::newRow("89 bytes") << 89 << false;
    }
    void socketPathsAtTheLimit()
    {
        QFETCH(int, length);
        QFETCH(bool, fits);
        QString folder = m_dir.filePath(QStringLiteral("limit-%1-").arg(length));
        QVERIFY(folder.size() < length);
        folder += QString(length - folder.size(), u'x');
        QCOMPARE(QFile::encodeName(folder).size(), length);
        SingleInstance first(folder);
        if (!fits) {
            QCOMPARE(first.claim(), SingleInstance::Claim::Unreachable);
            return;
        }
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        QSignalSpy activate(&first, &SingleInstance::activateRequested);
        QVERIFY(aside([&] { return SingleInstance::send(folder, SingleInstance::activateMessage, 5000); }));
        QTRY_COMPARE(activate.count(), 1);
        // Made again there as well.
        QVERIFY(QFile::remove(first.socketPath()));
        QTRY_VERIFY(QFile::exists(first.socketPath()));
    }

    // The runtime folder Qt gives, unless it is missing or another user's:
    // then a folder of the app's own, the user's alone.
    void aPrivateFolderWhenTheRuntimeFolderWillNotDo_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<QString>("made"); // what is at the fallback's place first
        QTest::addColumn<bool>("fallback"); // else the runtime folder itself
        QTest::addColumn<bool>("usable");
        QTest::newRow("the user's runtime folder") << "own"
                                                   << "" << false << true;
        QTest::newRow("none") << ""
                              << "" << true << true;
        QTest::newRow("another user's") << "foreign"
                                        << "" << true << true;
        QTest::newRow("ours, open to others") << ""
                                              << "open" << true << true;
        QTest::newRow("a link to a folder of ours") << ""
                                                    << "link" << true << false;
        QTest::newRow("another user's fallback") << ""
                                                 << "foreign" << true << false;
    }
    void aPrivateFolderWhenTheRuntimeFolderWillNotDo()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, made);
        QFETCH(bool, fallback);
        QFETCH(bool, usable);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString temp = dir.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(temp));
        const QString own = temp + QStringLiteral("/kestrelmoor-%1").arg(::geteuid());
        if (runtime == QStringLiteral("own")) {
            runtime = dir.filePath(QStringLiteral("run"));
            QVERIFY(QDir().mkdir(runtime));
        } else if (runtime == QStringLiteral("foreign")) {
            runtime = foreignFolder(dir.filePath(QStringLiteral("theirs")));
            QVERIFY(!runtime.isEmpty());
        }
        if (made == QStringLiteral("open")) {
            QVERIFY(QDir().mkdir(own));
            QVERIFY(QFile::setPermissions(own, QFile::Permissions(0x7755)));
        } else if (made == QStringLiteral("link")) {
            QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("elsewhere"))));
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), own));
        } else if (made == QStringLiteral("foreign")) {
            if (::geteuid() != 0)
                QSKIP("only root can make a folder of another user's");
            QCOMPARE(foreignFolder(own), own);
        }

        const QString folder = SingleInstance::privateFolder(runtime, temp);
        if (!usable) {
            QCOMPARE(folder, QString());
            QCOMPARE(SingleInstance(folder).claim(), SingleInstance::Claim::Unreachable);
            return;
        }
        QCOMPARE(folder, fallback ? own : runtime);
        if (fallback) {
            struct stat info { };
            QCOMPARE(::lstat(QFile::encodeName(own).constData(), &info), 0);
            QVERIFY(S_ISDIR(info.st_mode));
            QCOMPARE(info.st_mode & 07777, mode_t(0700));
            QCOMPARE(info.st_uid, ::geteuid());
        }
    }

    // Without XDG_RUNTIME_DIR, when Qt's fallback folder is not the user's:
    // every launch finds the same private folder, and hands over there.
    void launchesMeetInThePrivateFolder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const passwd *user = ::getpwuid(::geteuid());
        QVERIFY(user);
        const QString qtFallback = dir.filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(user->pw_name));
        if (::geteuid() == 0) {
            QCOMPARE(foreignFolder(qtFallback), qtFallback);
        } else {
            // What a user cannot make for another: a file where Qt would make
            // its folder. Qt gives no folder either way.
            QFile file(qtFallback);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QMap<QString, QString> env {{QStringLiteral("SINGLE_INSTANCE_CHILD"), QStringLiteral("default")},
            {QStringLiteral("TMPDIR"), dir.path()}};
        const QStringList unset {QStringLiteral("XDG_RUNTIME_DIR")};
        Child first(env, unset);
        QVERIFY2(first.says("ready"), first.process.readAllStandardError().constData());
        const QString own = dir.filePath(QStringLiteral("kestrelmoor-%1").arg(::geteuid()));
        QVERIFY2(first.said.contains("ready " + QFile::encodeName(own) + '\n'), first.said.constData());

        Child second(env, unset);
        QVERIFY(second.ended());
        QVERIFY2(second.said.contains("running"), second.process.readAllStandardError().constData());
        QCOMPARE(second.process.exitCode(), 1);
        QVERIFY(first.says("activate"));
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
