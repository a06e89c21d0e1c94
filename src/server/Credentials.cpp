#include "server/Credentials.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QThread>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <atomic>

namespace {

// All keyring jobs run on one thread of their own. The secret service's
// library answers through callbacks on the loop of the thread that asked, in
// several round trips with the keyring: on the main thread, each waited for
// whatever the window was doing (loading fonts, building itself), which put
// the whole exchange on the way to the first frame. One thread for good:
// QtKeychain queues its jobs in one object that stays on the thread that ran
// the first of them.
class KeyringThread {
public:
    static QObject *context()
    {
        static KeyringThread *const keyring = new KeyringThread;
        return keyring->m_context;
    }

private:
    KeyringThread()
    {
        m_thread.setObjectName(QStringLiteral("keyring"));
        m_context->moveToThread(&m_thread);
        m_thread.start();
        s_running = this;
        // Stopped with the application, before Qt's own state goes; a job
        // still waiting then ends unanswered, as it would with the main loop.
        qAddPostRoutine([] {
            s_running->m_thread.quit();
            s_running->m_thread.wait();
        });
    }

    static inline KeyringThread *s_running = nullptr;
    QThread m_thread;
    QObject *m_context = new QObject;
};

// A job on the store's one item of `service`.
template <class Job> Job *itemJob(const QString &service)
{
    auto *job = new Job(service);
    job->setKey(QString::fromLatin1(KeychainCredentialStore::account));
    return job;
}

} // namespace

QCoro::Task<std::optional<KeyringAnswer>> runKeyringJob(
    std::function<QKeychain::Job *()> make, std::chrono::milliseconds timeout)
{
    // Told once, by the job's end or by the timeout, whichever comes first.
    struct Outcome {
        QPromise<void> told;
        std::atomic_flag once;
        std::optional<KeyringAnswer> answer;
        void tell(std::optional<KeyringAnswer> given)
        {
            if (once.test_and_set())
                return;
            answer = std::move(given);
            told.finish();
        }
    };
    auto outcome = std::make_shared<Outcome>();
    outcome->told.start();
    const QFuture<void> told = outcome->told.future();
    QMetaObject::invokeMethod(
        KeyringThread::context(),
        [make = std::move(make), outcome, timeout] {
            QKeychain::Job *job = make();
            job->setInsecureFallback(false); // never the plain settings file
            job->setAutoDelete(true);
            QObject::connect(job, &QKeychain::Job::finished, job, [outcome](QKeychain::Job *ended) {
                KeyringAnswer answer;
                answer.ok = ended->error() == QKeychain::NoError;
                if (const auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(ended))
                    answer.text = read->textData();
                outcome->tell(std::move(answer));
            });
            QTimer::singleShot(timeout, job, [outcome] { outcome->tell(std::nullopt); });
            job->start();
        },
        Qt::QueuedConnection);
    co_await told;
    co_return outcome->answer;
}

std::optional<Membership> Credentials::membership() const
{
    for (const Membership &m : me.orgs) {
        if (m.orgId == orgId)
            return m;
    }
    if (me.orgs.empty())
        return std::nullopt;
    return me.orgs.front();
}

QString appDisplayName()
{
    return QStringLiteral("Kestrelmoor");
}

KeychainCredentialStore::KeychainCredentialStore(QString service, std::chrono::milliseconds timeout)
    : m_service(std::move(service))
    , m_timeout(timeout)
{
}

QCoro::Task<std::optional<Credentials>> KeychainCredentialStore::load()
{
    // Each job is made in a statement of its own: GCC 12 frees a temporary
    // made inside a co_await expression twice.
    QCoro::Task<std::optional<KeyringAnswer>> reading = runKeyringJob(
        [service = m_service] { return itemJob<QKeychain::ReadPasswordJob>(service); }, m_timeout);
    const std::optional<KeyringAnswer> answer = co_await std::move(reading);
    // Not found and a store that cannot be used mean the same here: signed out.
    if (!answer || !answer->ok)
        co_return std::nullopt;
    try {
        co_return decodeJson<Credentials>(answer->text.toUtf8(), KeyStyle::Local);
    } catch (const DecodeError &) {
        // Left in place: the next save overwrites it, a sign-out deletes it.
        co_return std::nullopt;
    }
}

QCoro::Task<bool> KeychainCredentialStore::save(Credentials credentials)
{
    // Kept as text: the secret service keys an item by its kind too, and the
    // item must stay the one item of this service.
    QCoro::Task<std::optional<KeyringAnswer>> writing = runKeyringJob(
        [service = m_service, text = QString::fromUtf8(encodeJsonBytes(credentials, KeyStyle::Local))] {
            auto *job = itemJob<QKeychain::WritePasswordJob>(service);
            job->setTextData(text);
            return job;
        },
        m_timeout);
    const std::optional<KeyringAnswer> answer = co_await std::move(writing);
    co_return answer && answer->ok;
}

QCoro::Task<void> KeychainCredentialStore::remove()
{
    QCoro::Task<std::optional<KeyringAnswer>> removing = runKeyringJob(
        [service = m_service] { return itemJob<QKeychain::DeletePasswordJob>(service); }, m_timeout);
    co_await std::move(removing);
}
