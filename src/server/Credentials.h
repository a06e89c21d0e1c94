#pragma once

#include "domain/Records.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace QKeychain {
class Job;
}

// The signed-in identity that survives a restart. It lives only in the secret
// store, as one JSON document that keeps the field names as keys.
struct Credentials {
    QString server; // the normalised server address
    QString token;  // the API token: a secret, never logged or shown
    QString tokenId;
    QString orgId;
    Me me;

    // The membership of orgId, else the first one; none without memberships.
    std::optional<Membership> membership() const;

    static constexpr auto fields()
    {
        using R = Credentials;
        return std::tuple{json::field("server", &R::server), json::field("token", &R::token),
                          json::field("tokenId", &R::tokenId), json::field("orgId", &R::orgId),
                          json::field("me", &R::me)};
    }
    KESTREL_RECORD(Credentials)
};

// The application's name where the person sees it: the secret item's label
// and the folder of the local databases.
QString appDisplayName();

// Where the credentials are kept. Every failure is silent: a missing,
// unreadable or undecodable item loads as no credentials; a failed save
// reports false; a delete reports nothing.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    virtual QCoro::Task<std::optional<Credentials>> load() = 0;
    virtual QCoro::Task<bool> save(Credentials credentials) = 0;
    virtual QCoro::Task<void> remove() = 0;
};

// What a keyring job came back with: whether it succeeded, and a read's text.
struct KeyringAnswer {
    bool ok = false;
    QString text;
};

// Runs the job `make` makes on the process's keyring thread and answers on
// the caller's thread; nothing when it did not end within `timeout` (the job
// then deletes itself whenever it does end). Every keyring job of the process
// goes through here.
QCoro::Task<std::optional<KeyringAnswer>> runKeyringJob(
    std::function<QKeychain::Job *()> make, std::chrono::milliseconds timeout);

// The production store: one item of the desktop's secret service (the Secret
// Service on Linux) through QtKeychain, never a plain file. Jobs that hang (a
// keyring that never answers) give up after `timeout`.
class KeychainCredentialStore : public CredentialStore {
public:
    static constexpr const char *defaultService = "Kestrelmoor";
    static constexpr const char *account = "account";

    explicit KeychainCredentialStore(QString service = QString::fromLatin1(defaultService),
                                     std::chrono::milliseconds timeout = std::chrono::seconds(30));

    QCoro::Task<std::optional<Credentials>> load() override;
    QCoro::Task<bool> save(Credentials credentials) override;
    QCoro::Task<void> remove() override;

private:
    QString m_service;
    std::chrono::milliseconds m_timeout;
};
