#pragma once

// What the benchmarks share: a typical stopped entry, sample statistics, and
// a signed-in application model that never reaches a server.

#include "domain/TimeEntry.h"
#include "model/AppModel.h"
#include "support/MemoryCredentialStore.h"

#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The sample at fraction `p` of the sorted samples (0.5: the median).
inline double percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const size_t index = std::min(samples.size() - 1, size_t(p * double(samples.size() - 1) + 0.5));
    return samples[index];
}

// The i-th of a series of half-hour entries an hour apart, as a server sends them.
inline TimeEntry entry(int i, const QString &memberId, const QString &idPrefix = QString())
{
    TimeEntry e;
    e.id = idPrefix + uuidV7(1700000000000 + i);
    e.memberId = memberId;
    e.projectId = QStringLiteral("project-%1").arg(i % 40);
    e.description = QStringLiteral("Work item number %1 with a description").arg(i);
    e.startAt = 1700000000 + qint64(i) * 3600;
    e.endAt = e.startAt + 1800;
    e.localDate = QStringLiteral("2023-11-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
    e.billable = i % 2;
    e.rateCents = 9000;
    e.currency = QStringLiteral("EUR");
    e.tagIds = {QStringLiteral("tag-a"), QStringLiteral("tag-b")};
    e.updatedAt = *e.endAt;
    e.rev = i + 1;
    return e;
}

// An account of one organization in `currency`, its member "member-1" in UTC,
// on a closed local port.
inline Credentials credentials(const QString &currency)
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

// The model's outside pieces, its data and settings in `dir`.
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

// Runs the benchmarks the command line names; false when it holds an
// argument Google Benchmark does not understand.
inline bool runBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return true;
}

} // namespace bench
