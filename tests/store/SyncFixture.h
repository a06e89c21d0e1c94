#pragma once

// A local database, the fake team server and a sync engine between them,
// with one clock for both sides.

#include "StoreFixture.h"

#include "server/APIClient.h"
#include "store/SyncEngine.h"
#include "support/FakeSyncServer.h"
#include "support/ServerTesting.h"

#include <QTest>

#include <algorithm>
#include <memory>

struct SyncFixture {
    TempDatabase temp;
    LocalDatabase db;
    FakeSyncServer server;
    FakeSyncServer::Account account;
    std::shared_ptr<qint64> clock = std::make_shared<qint64>(1'700'000'000);
    std::shared_ptr<APIClient> api;
    std::unique_ptr<SyncEngine> engine;

    SyncFixture()
    {
        db = temp.open();
        server.setClock([c = clock] { return *c; });
        account = server.addAccount();
        api = std::make_shared<APIClient>(APIClient(server.url(), account.token.token, account.orgId)
                                              .withTimeouts({.request = std::chrono::milliseconds(4000)}));
        engine = std::make_unique<SyncEngine>(db, api, [c = clock] { return *c; });
    }

    qint64 now() const { return *clock; }
    void tick(qint64 seconds = 1) { *clock += seconds; }

    SyncEngine::RoundTally sync() { return awaitTask(engine->sync()); }
    // The round's APIError, or nothing when it went through.
    std::optional<APIError> syncError() { return apiErrorOf(engine->sync()); }

    // A stopped entry of the account's member, 10 minutes long, with the day
    // key the server would give it.
    TimeEntry newEntry(const QString &id, qint64 start = 1'700'000'000)
    {
        TimeEntry e;
        e.id = id;
        e.memberId = account.memberId;
        e.description = QStringLiteral("Work on ") + id;
        e.startAt = start;
        e.endAt = start + 600;
        e.localDate = server.dayKey(start);
        e.currency = QStringLiteral("EUR");
        return e;
    }

    // ---- local edits, as the application model makes them ----

    void save(const TimeEntry &entry)
    {
        db.write([&](Db &d) { EntryStore::save(d, entry, now()); });
    }
    void edit(const QString &id, const std::function<void(TimeEntry &)> &change)
    {
        db.write([&](Db &d) {
            TimeEntry e = d.fetch<TimeEntry>(id).value();
            change(e);
            EntryStore::save(d, e, now());
        });
    }
    void remove(const QString &id)
    {
        db.write([&](Db &d) { EntryStore::deleteEntry(d, id, now()); });
    }
    void revert(const QString &id)
    {
        db.write([&](Db &d) { EntryStore::revert(d, id); });
    }

    // ---- what is stored ----

    std::optional<TimeEntry> local(const QString &id) const
    {
        return db.read([&](Db &d) { return d.fetch<TimeEntry>(id); });
    }
    std::optional<PendingChange> pending(const QString &id) const
    {
        return db.read([&](Db &d) { return d.fetch<PendingChange>(id); });
    }
    // Entries that are not deleted, by id.
    std::vector<TimeEntry> localEntries() const
    {
        return db.read([](Db &d) { return d.fetchAll<TimeEntry>("WHERE deletedAt IS NULL ORDER BY id"); });
    }
    std::vector<PendingChange> pendingRows() const
    {
        return db.read([](Db &d) { return d.fetchAll<PendingChange>("ORDER BY queuedOrder"); });
    }
    qint64 since() const { return meta(db, MetaKey::since).value_or(0); }
    std::vector<TimeEntry> serverEntries() const { return server.liveEntries(account.orgId); }
};

// QTest prints entries it compares.
inline char *toString(const TimeEntry &entry)
{
    return qstrdup(encodeJsonBytes(entry).constData());
}
