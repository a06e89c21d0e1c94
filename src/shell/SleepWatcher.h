#pragma once

// The computer going to sleep and waking, from logind on the system bus.
// logind freezes a process that has not answered yet, so the moment before
// sleep would be lost to a plain listener: a "delay" inhibitor makes logind
// wait until we have noted it (and let go of the lock), up to its own limit.
// Without a system bus (containers, CI) nothing is watched and nothing fails.

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

class SleepWatcher : public QObject {
    Q_OBJECT

public:
    explicit SleepWatcher(QDBusConnection bus = QDBusConnection::systemBus(), QObject *parent = nullptr);
    ~SleepWatcher() override;

    // Listening to logind's sleep signal.
    bool isWatching() const { return m_watching; }
    // The delay lock is held: the next sleep waits for us.
    bool holdsLock() const { return m_lock.isValid(); }
    // logind has shown that it is there: it granted the lock or sent its
    // signal. A bus accepts a match rule for a service it does not have, so
    // watching alone says nothing.
    bool isAnswering() const { return m_answering; }

signals:
    // Emitted before the lock is let go: whoever notes the moment has done
    // so when the machine actually sleeps.
    void aboutToSleep();
    void wokeUp();
    // isAnswering() became true (once).
    void answering();

private slots:
    void prepareForSleep(bool start);

private:
    void takeLock();
    void noteAnswer();

    QDBusConnection m_bus;
    bool m_watching = false;
    bool m_answering = false;
    bool m_asking = false;
    QDBusUnixFileDescriptor m_lock;
};
