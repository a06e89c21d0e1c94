// Sleep and wake from a stand-in logind on a private bus: the delay lock is
// taken, held until the moment before sleep has been noted, let go, and
// taken again on waking. Without a bus nothing is watched.

#include "shell/SleepWatcher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QTest>

#include <poll.h>
#include <unistd.h>

class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    QStringList lastInhibit;
    int inhibits = 0;
    // The read ends of the pipes handed out: a read end hangs up once every
    // copy of its write end is closed, that is when the lock is let go.
    std::vector<int> readEnds;

    ~FakeLogind() override
    {
        for (int fd : readEnds)
            ::close(fd);
    }

    bool lockReleased(size_t i) const
    {
        pollfd p {readEnds.at(i), POLLIN, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLIN));
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why, const QString &mode)
    {
        ++inhibits;
        lastInhibit = {what, who, why, mode};
        int fds[2];
        if (::pipe(fds) != 0)
            return {};
        readEnds.push_back(fds[0]);
        QDBusUnixFileDescriptor lock(fds[1]);
        ::close(fds[1]);
        return lock;
    }

signals:
    void PrepareForSleep(bool start);
};

class SleepWatcherTest : public QObject {
    Q_OBJECT

private slots:
    void sleepAndWakeWithTheDelayLock()
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("logind"));
        if (!bus.isConnected())
            QSKIP("no session bus to stand in for the system bus");
        FakeLogind logind;
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.login1")));

        SleepWatcher watcher(QDBusConnection::sessionBus());
        QVERIFY(watcher.isWatching());
        QTRY_VERIFY(watcher.holdsLock());
        QCOMPARE(logind.inhibits, 1);
        QCOMPARE(logind.lastInhibit, (QStringList {"sleep", "Kestrelmoor", "Note when the computer sleeps", "delay"}));
        QVERIFY(!logind.lockReleased(0));

        // The moment is noted while the machine still waits for us.
        bool heldWhileNoting = false;
        connect(&watcher, &SleepWatcher::aboutToSleep, this, [&] { heldWhileNoting = !logind.lockReleased(0); });
        QSignalSpy sleeping(&watcher, &SleepWatcher::aboutToSleep);
        QSignalSpy woke(&watcher, &SleepWatcher::wokeUp);
        emit logind.PrepareForSleep(true);
        QTRY_COMPARE(sleeping.count(), 1);
        QVERIFY(heldWhileNoting);
        QTRY_VERIFY(logind.lockReleased(0));
        QVERIFY(!watcher.holdsLock());

        emit logind.PrepareForSleep(false);
        QTRY_COMPARE(woke.count(), 1);
        QTRY_VERIFY(watcher.holdsLock());
        QCOMPARE(logind.inhibits, 2);
        QVERIFY(!logind.lockReleased(1));

        bus.unregisterService(QStringLiteral("org.freedesktop.login1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
    }

    void withoutABusNothingIsWatched()
    {
        SleepWatcher watcher(QDBusConnection(QStringLiteral("not connected")));
        QVERIFY(!watcher.isWatching());
        QVERIFY(!watcher.holdsLock());
    }
};

QTEST_GUILESS_MAIN(SleepWatcherTest)
#include "tst_sleep_watcher.moc"
