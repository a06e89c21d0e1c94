#include "server/Credentials.h"

#include <QCoroSignal>
#include <QScopeGuard>
#include <qt6keychain/keychain.h>

namespace {

// Runs a job until it ends or `timeout` passes; true when it ended, with or
// without an error. A job given up on deletes itself whenever it does end.
QCoro::Task<bool> run(QKeychain::Job *job, std::chrono::milliseconds timeout)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false); // never the plain settings file
    auto ended = qCoro(job, &QKeychain::Job::finished, timeout);
    job->start();
    const auto result = co_await std::move(ended);
    if (!result) {
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        co_return false;
    }
    co_return true;
}

} // namespace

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
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(QString::fromLatin1(account));
    if (!co_await run(job, m_timeout))
        co_return std::nullopt;
    const auto release = qScopeGuard([job] { job->deleteLater(); });
    // Not found and a store that cannot be used mean the same here: signed out.
    if (job->error() != QKeychain::NoError)
        co_return std::nullopt;
    try {
        co_return decodeJson<Credentials>(job->textData().toUtf8(), KeyStyle::Local);
    } catch (const DecodeError &) {
        // Left in place: the next save overwrites it, a sign-out deletes it.
        co_return std::nullopt;
    }
}

QCoro::Task<bool> KeychainCredentialStore::save(Credentials credentials)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(QString::fromLatin1(account));
    // Kept as text: the secret service keys an item by its kind too, and the
    // item must stay the one item of this service.
    job->setTextData(QString::fromUtf8(encodeJsonBytes(credentials, KeyStyle::Local)));
    if (!co_await run(job, m_timeout))
        co_return false;
    const auto release = qScopeGuard([job] { job->deleteLater(); });
    co_return job->error() == QKeychain::NoError;
}

QCoro::Task<void> KeychainCredentialStore::remove()
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(QString::fromLatin1(account));
    if (co_await run(job, m_timeout))
        job->deleteLater();
}
