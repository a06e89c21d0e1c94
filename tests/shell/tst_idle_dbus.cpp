// Idle time from the desktop's own monitors on the session bus, as a Wayland
// session gives it: GNOME's Mutter first, else the freedesktop screen saver.

#include "shell/IdleSource.h"

#include <QDBusConnection>
#include <QTest>
#include <QThread>

// Answers under Mutter's interface name, which the class info sets in place of one derived from
// the C++ class. The slot's return type fixes the D-Bus type of the reply, here an unsigned 64-bit
// number.
class FakeMutter : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.IdleMonitor")

public:
    qulonglong idleMs = 0;

public slots:
    qulonglong GetIdletime() { return idleMs; }
};

// The same for the screen saver, whose reply is an unsigned 32-bit number. The test reads it as
// milliseconds: 4500 becomes 4.5 seconds.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    uint idleMs = 0;

public slots:
    uint GetSessionIdleTime() { return idleMs; }
};

class IdleDBusTest : public QObject {
    Q_OBJECT

    static QDBusConnection serve(const QString &name, const QString &service, const QString &path, QObject *object)
    {
        // Each name opens a connection of its own, apart from the shared session one. The object
        // is registered before the service name, so whoever sees the name finds the object there.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        bus.registerObject(path, object, QDBusConnection::ExportAllSlots);
        bus.registerService(service);
        return bus;
    }

private slots:
    void initTestCase()
    {
        // A skip here skips the test functions as well.
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
    }

    void theDesktopsMonitorsAnswer()
    {
        DBusIdleSource source;
        QCOMPARE(source.idleSeconds(), std::nullopt); // nobody answers yet

        // The source waits for its answer: the monitors answer from a thread of their own.
        QThread desktop;
        desktop.start();
        FakeScreenSaver saver;
        FakeMutter mutter;
        saver.moveToThread(&desktop);
        mutter.moveToThread(&desktop);
        // Set before the object is on the bus, so no call can read it from the other thread
        // meanwhile.
        saver.idleMs = 4500;
        serve(QStringLiteral("saver"), QStringLiteral("org.freedesktop.ScreenSaver"),
            QStringLiteral("/org/freedesktop/ScreenSaver"), &saver);
        QCOMPARE(source.idleSeconds(), std::optional<double>(4.5));

        mutter.idleMs = 123456;
        serve(QStringLiteral("mutter"), QStringLiteral("org.gnome.Mutter.IdleMonitor"),
            QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), &mutter);
        // The screen saver still answers 4.5, so this shows Mutter going first, and the same
        // source noticing a monitor that appeared later.
        QCOMPARE(source.idleSeconds(), std::optional<double>(123.456));

        // Off the bus first, so no new call arrives; then the thread must have ended before
        // `desktop` is destroyed, as destroying a running QThread aborts the program.
        QDBusConnection::disconnectFromBus(QStringLiteral("mutter"));
        QDBusConnection::disconnectFromBus(QStringLiteral("saver"));
        desktop.quit();
        desktop.wait();
    }
};

QTEST_GUILESS_MAIN(IdleDBusTest)
#include "tst_idle_dbus.moc"
