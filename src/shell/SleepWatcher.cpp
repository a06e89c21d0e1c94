#include "shell/SleepWatcher.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString path = QStringLiteral("/org/freedesktop/login1");
const QString manager = QStringLiteral("org.freedesktop.login1.Manager");

} // namespace

SleepWatcher::SleepWatcher(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    m_watching
        = m_bus.connect(service, path, manager, QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    if (m_watching)
        takeLock();
}

SleepWatcher::~SleepWatcher()
{
    if (m_watching)
        m_bus.disconnect(service, path, manager, QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
}

void SleepWatcher::takeLock()
{
    if (m_lock.isValid() || m_asking)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, manager, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Kestrelmoor") << QStringLiteral("Note when the computer sleeps")
         << QStringLiteral("delay");
    // Asked without waiting: start-up and waking must not hang on a slow logind.
    m_asking = true;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        m_asking = false;
        {
            const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
            // Refused (no logind, not allowed): sleep is still seen, only later.
            if (reply.isValid())
                m_lock = reply.value();
        }
        finished->deleteLater();
        if (m_lock.isValid())
            noteAnswer();
    });
}

void SleepWatcher::noteAnswer()
{
    if (m_answering)
        return;
    m_answering = true;
    emit answering();
}

void SleepWatcher::prepareForSleep(bool start)
{
    // Whoever listens hears of this sleep or wake before learning that
    // logind speaks: a sleep that something else noticed already (logind
    // without our lock may only be heard after the wake) is not lost.
    if (start) {
        emit aboutToSleep();
        // Closing our descriptor lets logind go on. The reply that carried it
        // has been released, so this is the last copy.
        m_lock = QDBusUnixFileDescriptor();
        noteAnswer();
        return;
    }
    emit wokeUp();
    noteAnswer();
    takeLock();
}
