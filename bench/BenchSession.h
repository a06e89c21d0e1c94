#pragma once

// A signed-in application model for the benchmarks: a session in a
// temporary folder whose server address is closed, so rounds end offline.

#include "BenchSupport.h"

#include "model/AppModel.h"
#include "store/EntryStore.h"
#include "support/MemoryCredentialStore.h"

#include <QSettings>
#include <QTemporaryDir>

namespace bench {

// Member "member-1" of "Acme", in UTC, paid in `currency`.
inline Credentials credentials(const QString &currency = QStringLiteral("EUR"))
{
    Credentials c;
    c.server = QStringLiteral("http://127.0.0.1:1");
    c.token = QStringLiteral("bench-token");
    c.tokenId = QStringLiteral("token-1");
    c.orgId = QStringLiteral("org-1");
    c.me.user.id = QStringLiteral("user-1");
    c.me.user.name = QStringLiteral("Ada");
    c.me.user.timezone = QStringLiteral("UTC");
    Membership m;
    m.orgId = c.orgId;
    m.orgName = QStringLiteral("Acme");
    m.memberId = QStringLiteral("member-1");
    m.role = QStringLiteral("owner");
    m.currency = currency;
    c.me.orgs.push_back(m);
    return c;
}

// Everything the model needs, its files in `folder`; with `storedSession`
// the credential store holds the bench's session, as after a sign-in.
inline AppModel::Environment environment(const QString &folder, const std::optional<Credentials> &stored)
{
    AppModel::Environment env;
    auto store = std::make_shared<MemoryCredentialStore>();
    store->stored = stored;
    env.credentialStore = store;
    env.reachability = std::make_shared<Reachability>();
    env.openBrowser = [](const QUrl &) { return false; };
    env.computerName = [] { return QStringLiteral("Bench"); };
    env.dataFolder = folder + QStringLiteral("/data");
    env.settings = std::make_shared<QSettings>(folder + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    return env;
}

inline AppModel::Environment environment(const QString &folder, bool storedSession = false)
{
    return environment(folder, storedSession ? std::optional(credentials()) : std::nullopt);
}

inline AppModel::Environment environment(const QTemporaryDir &dir, bool storedSession = false)
{
    return environment(dir.path(), storedSession);
}

// Writes `count` half-hour entries of the member, one every `every`
// seconds up to now, into the session's database in `folder`, as history
// the application finds when it starts.
inline void writeHistory(const QString &folder, int count, qint64 every, const Credentials &session = credentials())
{
    AppModel model(environment(folder, session));
    model.activate(session);
    const qint64 now = model.currentSecond();
    const Days days = model.days();
    std::vector<TimeEntry> entries;
    entries.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        TimeEntry e = entry(i, model.memberId());
        e.startAt = now - qint64(count - i) * every;
        e.endAt = e.startAt + 1800;
        e.localDate = days.dayKey(e.startAt);
        entries.push_back(e);
    }
    model.db()->write([&](Db &db) { EntryStore::saveRows(db, entries); });
    model.teardown();
}

} // namespace bench
