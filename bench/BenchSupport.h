#pragma once

// What the benchmarks share: a typical stopped entry, sample statistics, and
// the store's floor (the same rows written by bare SQLite calls).

#include "domain/TimeEntry.h"
#include "store/LocalDatabase.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Seconds that `operation` takes.
inline double timed(const std::function<void()> &operation)
{
    const auto begin = Clock::now();
    operation();
    return seconds(Clock::now() - begin);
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

// The floor of the store's writes: rows written through SQLite's C API with
// one prepared INSERT, bound and stepped per row, each page in one
// transaction, on a file with the store's schema, indexes and settings (WAL,
// every commit synced).
class BareInserts {
public:
    explicit BareInserts(const QString &path)
    {
        LocalDatabase::open(path).close(); // the schema
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(m_db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(m_db,
            "INSERT INTO timeEntry (id, memberId, projectId, taskId, description, startAt, endAt, "
            "localDate, billable, rateCents, currency, tagIds, invoiceId, lockedAt, updatedAt, rev, "
            "deletedAt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            -1, &m_insert, nullptr);
    }
    ~BareInserts()
    {
        sqlite3_finalize(m_insert);
        sqlite3_close(m_db);
    }
    BareInserts(const BareInserts &) = delete;
    BareInserts &operator=(const BareInserts &) = delete;

    template <class Range> void writePage(const Range &page)
    {
        auto text = [&](int index, const QString &value) {
            const QByteArray utf8 = value.toUtf8();
            sqlite3_bind_text(m_insert, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        };
        sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const TimeEntry &e : page) {
            text(1, e.id);
            text(2, e.memberId);
            e.projectId ? text(3, *e.projectId) : void(sqlite3_bind_null(m_insert, 3));
            e.taskId ? text(4, *e.taskId) : void(sqlite3_bind_null(m_insert, 4));
            text(5, e.description);
            sqlite3_bind_int64(m_insert, 6, e.startAt);
            e.endAt ? void(sqlite3_bind_int64(m_insert, 7, *e.endAt)) : void(sqlite3_bind_null(m_insert, 7));
            text(8, e.localDate);
            sqlite3_bind_int(m_insert, 9, e.billable ? 1 : 0);
            e.rateCents ? void(sqlite3_bind_int64(m_insert, 10, *e.rateCents)) : void(sqlite3_bind_null(m_insert, 10));
            text(11, e.currency);
            text(12,
                QStringLiteral("[\"") + e.tagIds.join(QStringLiteral("\",\""))
                    + QStringLiteral("\"]")); // plain ids need no escaping
            sqlite3_bind_null(m_insert, 13);
            sqlite3_bind_null(m_insert, 14);
            sqlite3_bind_int64(m_insert, 15, e.updatedAt);
            sqlite3_bind_int64(m_insert, 16, e.rev);
            sqlite3_bind_null(m_insert, 17);
            sqlite3_step(m_insert);
            sqlite3_reset(m_insert);
        }
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }

    void clear() { sqlite3_exec(m_db, "DELETE FROM timeEntry", nullptr, nullptr, nullptr); }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
};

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
