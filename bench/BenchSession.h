#pragma once

// A signed-in application model for the benchmarks: a session in a
// temporary folder whose server address is closed, so rounds end offline.

#include "model/AppModel.h"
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

// Everything the model needs, its files in `dir`.
inline AppModel::Environment environment(const QTemporaryDir &dir)
{
    AppModel::Environment env;
    env.credentialStore = std::make_shared<MemoryCredentialStore>();
    env.reachability = std::make_shared<Reachability>();
    env.openBrowser = [](const QUrl &) { return false; };
    env.computerName = [] { return QStringLiteral("Bench"); };
    env.dataFolder = dir.filePath(QStringLiteral("data"));
    env.settings = std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    return env;
}

} // namespace bench
