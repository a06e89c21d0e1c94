// Observations: a query re-run after each commit that touched its tables,
// delivered on the main thread in commit order, only when its value changed.
#include "StoreFixture.h"

#include <QCoro/QCoroTask>

#include <atomic>

namespace {

// A count yields one row even for an empty table, so the result of next() needs no check.
qint64 entryCount(Db &d)
{
    Query q = d.query("SELECT count(*) FROM timeEntry WHERE memberId = 'm1'");
    q.next();
    return q.get<qint64>(0);
}

// Goes through EntryStore::save, so one commit touches timeEntry and pending together.
void add(const LocalDatabase &db, const QString &id, const QString &member = QStringLiteral("m1"))
{
    db.write([&](Db &d) { EntryStore::save(d, makeEntry(id, member), 10); });
}

} // namespace

// Fetches run on the observation worker, while values arrive through the event loop of the main
// thread. Tests therefore wait with QTRY macros, count fetches in atomics and keep delivered
// values in plain variables.
class ObservationTest : public QObject {
    Q_OBJECT

    // The observation worker runs jobs in order: once a new observation has
    // its first value, every job scheduled before it has run and posted.
    void drain(const LocalDatabase &db)
    {
        bool arrived = false;
        // Its query reads no table, so it adds nothing but its place in the worker's queue.
        Observation barrier = db.observe([](Db &) { return 0; }, this, [&](int) { arrived = true; });
        QTRY_VERIFY(arrived);
    }

private slots:
    // Three commits show the three outcomes: no fetch, a fetch without delivery, and a delivery.
    void deliversTheFirstValueThenEachRealChange()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        std::atomic<int> fetches {0};
        QList<std::vector<TimeEntry>> seen;
        const Observation observation = db.observe(
            [&](Db &d) {
                ++fetches;
                return EntryStore::recentEntries(d, "m1", 10);
            },
            this, [&](const std::vector<TimeEntry> &entries) { seen.append(entries); });
        QTRY_COMPARE(seen.size(), 1);
        // The first value is delivered even when it is empty.
        QVERIFY(seen[0].empty());

        // A table the query does not read: not even fetched again.
        db.write([](Db &d) { LocalDatabase::setMeta(d, MetaKey::since, 3); });
        // Without the wait, a count of 1 could just mean that the worker had not got round to a
        // second fetch.
        drain(db);
        QCOMPARE(fetches.load(), 1);

        // Its table, but nothing it returns: fetched, not delivered.
        add(db, "other", "m2");
        drain(db);
        // The entry of m2 changes timeEntry, so the query runs again, but its result for m1 is
        // still empty and equals the last one delivered.
        QCOMPARE(fetches.load(), 2);
        QCOMPARE(seen.size(), 1);

        add(db, "e1");
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(seen[1].size(), size_t(1));
        QCOMPARE(seen[1][0].id, QStringLiteral("e1"));
        drain(db);
        QCOMPARE(seen.size(), 2);
    }

    // Writes come from the main thread and in the background at once, and the values must still
    // arrive in the order of the commits.
    void deliversInCommitOrderFromBothThreads()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        QList<qint64> seen;
        const Observation observation = db.observe(&entryCount, this, [&](qint64 n) { seen.append(n); });
        // Waiting for the first value makes sure the observation is in place before the writes
        // begin.
        QTRY_COMPARE(seen, QList<qint64>({0}));
        constexpr int perThread = 30;
        std::vector<QCoro::Task<void>> background;
        for (int i = 0; i < perThread; ++i) {
            background.push_back(
                db.asyncWrite([i](Db &d) { EntryStore::save(d, makeEntry(QStringLiteral("w%1").arg(i)), 10); }));
        }
        for (int i = 0; i < perThread; ++i)
            add(db, QStringLiteral("m%1").arg(i));
        for (auto &task : background)
            QCoro::waitFor(task);

        // Requires the final count of 60 and, below, strictly rising values. It does not require a
        // delivery for every one of the 60 commits.
        QTRY_COMPARE(seen.last(), 2 * perThread);
        for (qsizetype i = 1; i < seen.size(); ++i)
            QVERIFY2(seen[i] > seen[i - 1], "a value was delivered twice or out of order");
    }

    // count(*) names no column, so the table itself has to be recognised as read for later commits
    // to trigger the query.
    void followsATableReadWithoutNamingAColumn()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        QList<qint64> seen;
        const Observation observation = db.observe(
            [](Db &d) {
                Query q = d.query("SELECT count(*) FROM pending");
                q.next();
                return q.get<qint64>(0);
            },
            this, [&](qint64 n) { seen.append(n); });
        QTRY_COMPARE(seen.size(), 1);
        add(db, "e1");
        add(db, "e2");
        QTRY_COMPARE(seen.last(), 2);
        // Emptying a whole table is seen too (SQLite would skip the update
        // hook for it unless asked not to).
        db.write([](Db &d) { d.execute("DELETE FROM pending"); });
        QTRY_COMPARE(seen.last(), 0);
        QCOMPARE(count(db, "pending"), 0);
    }

    // Covers both ways to end deliveries: stopping the observation and deleting its receiver.
    void deliversNothingAfterStop()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        int delivered = 0;
        Observation observation = db.observe(&entryCount, this, [&](qint64) { ++delivered; });
        QTRY_COMPARE(delivered, 1);

        add(db, "e1"); // its delivery may already be on its way
        // Must also cancel a value that is already posted, not just prevent later fetches.
        observation.stop();
        QVERIFY(!observation.isActive());
        // Runs the event loop, so a value left over from "e1" would show up here.
        drain(db);
        QCOMPARE(delivered, 1);
        add(db, "e2");
        drain(db);
        QCOMPARE(delivered, 1);

        // Nor to a receiver that is gone.
        auto *receiver = new QObject;
        int toReceiver = 0;
        const Observation orphan = db.observe(&entryCount, receiver, [&](qint64) { ++toReceiver; });
        QTRY_COMPARE(toReceiver, 1);
        add(db, "e3");
        // The observation itself is still held; the missing receiver alone must keep the value for
        // "e3" from being delivered.
        delete receiver;
        drain(db);
        QCOMPARE(toReceiver, 1);
    }

    // Tries two failures: an exception thrown inside the write, and a transaction made to fail.
    void aRolledBackWriteTriggersNothing()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        std::atomic<int> fetches {0};
        int delivered = 0;
        const Observation observation = db.observe(
            [&](Db &d) {
                ++fetches;
                return entryCount(d);
            },
            this, [&](qint64) { ++delivered; });
        QTRY_COMPARE(delivered, 1);

        QVERIFY_THROWS_EXCEPTION(std::runtime_error, db.write([](Db &d) {
            EntryStore::save(d, makeEntry("e1"), 10);
            throw std::runtime_error("changed my mind");
        }));
        // Makes the write of "e2" fail with a DatabaseError although its own code throws nothing.
        db.failTransaction(1);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, add(db, "e2"));
        drain(db);
        // Still the first fetch: neither failed write made the worker run the query again.
        QCOMPARE(fetches.load(), 1);
        QCOMPARE(delivered, 1);
    }

    void aFailingFetchReportsOnceAndEnds()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        std::atomic<int> fetches {0};
        QList<qint64> values;
        QStringList errors;
        const Observation observation = db.observe(
            [&](Db &d) {
                ++fetches;
                const qint64 n = entryCount(d);
                // The first fetch sees 0 rows and succeeds; the one after "e1" sees 1 and throws.
                if (n > 0)
                    throw DecodeError(QStringLiteral("Column \"tagIds\" is not a JSON list."));
                return n;
            },
            this, [&](qint64 n) { values.append(n); }, [&](const QString &message) { errors.append(message); });
        QTRY_COMPARE(values.size(), 1);

        add(db, "e1");
        QTRY_COMPARE(errors.size(), 1);
        QCOMPARE(errors[0], QStringLiteral("Column \"tagIds\" is not a JSON list."));
        // The error has ended the observation, with no call to stop().
        QVERIFY(!observation.isActive());
        add(db, "e2");
        drain(db);
        // One good fetch and one failed one. The write of "e2" causes no third.
        QCOMPARE(fetches.load(), 2);
        QCOMPARE(values.size(), 1);
        QCOMPARE(errors.size(), 1);
    }

    void closingEndsObservations()
    {
        TempDatabase t;
        LocalDatabase db = t.open();
        int delivered = 0;
        const Observation observation = db.observe(&entryCount, this, [&](qint64) { ++delivered; });
        QTRY_COMPARE(delivered, 1);
        add(db, "e1");
        // Closes right after a commit, when a new value may be on its way; it must not arrive.
        db.close();
        QVERIFY(!observation.isActive());
        // Lets posted deliveries run. drain() cannot be used here, as observe() throws once the
        // database is closed.
        QCoreApplication::processEvents();
        QCOMPARE(delivered, 1);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db.observe(&entryCount, this, [](qint64) {}));
    }
};

QTEST_GUILESS_MAIN(ObservationTest)
#include "tst_observation.moc"
