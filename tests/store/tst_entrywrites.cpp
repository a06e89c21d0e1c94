// Local writes of entries: each puts the entry and its pending change in one
// transaction, with the "order" and "edit" counters.
#include "StoreFixture.h"

#include <QTimeZone>

#include <limits>

namespace {

// Empty when the row is gone. A soft-deleted entry still comes back, with deletedAt set, so the
// tests can tell the two kinds of delete apart.
std::optional<TimeEntry> entryOf(const LocalDatabase &db, const QString &id)
{
    return db.read([&](Db &d) { return EntryStore::entry(d, id); });
}

// Empty when nothing is queued for the entry.
std::optional<PendingChange> pendingOf(const LocalDatabase &db, const QString &id)
{
    return db.read([&](Db &d) { return EntryStore::pending(d, id); });
}

// The "now" passed in ends up as the entry's updatedAt and the change's editedAt, so tests choose
// small, distinct values for it.
void save(const LocalDatabase &db, const TimeEntry &entry, qint64 now)
{
    db.write([&](Db &d) { EntryStore::save(d, entry, now); });
}

void remove(const LocalDatabase &db, const QString &id, qint64 now)
{
    db.write([&](Db &d) { EntryStore::deleteEntry(d, id, now); });
}

// Entries the server sent, stored as they are (no pending change).
void pulled(const LocalDatabase &db, const std::vector<TimeEntry> &entries)
{
    db.write([&](Db &d) { EntryStore::saveRows(d, entries); });
}

// Has the exact type of the std::optional<qint64> test columns, which a bare std::nullopt does
// not.
const std::optional<qint64> absent;

} // namespace

// The tests follow two counters. "order" advances when an entry gets a pending change and fixes
// its place in the queue; "edit" advances with every queued edit, also of an entry already in the
// queue. So after two saves of one entry "order" is 1 and "edit" is 2.
class EntryWritesTest : public QObject {
    Q_OBJECT

private slots:
    // One save must leave the entry, its pending change and both counters in step.
    void savingANewEntry()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        const TimeEntry entry = makeEntry("e1");
        save(db, entry, 500);

        // updatedAt is the one field the save sets itself; the rest is stored as given.
        TimeEntry stored = entry;
        stored.updatedAt = 500;
        QCOMPARE(entryOf(db, "e1"), std::optional<TimeEntry>(stored));
        // base stays unset, as there was no server copy to capture.
        const PendingChange expected {.entryId = "e1", .queuedOrder = 1, .editSeq = 1, .editedAt = 500};
        QCOMPARE(pendingOf(db, "e1"), std::optional<PendingChange>(expected));
        QCOMPARE(meta(db, MetaKey::order), std::optional<qint64>(1));
        QCOMPARE(meta(db, MetaKey::edit), std::optional<qint64>(1));
    }

    // base is the entry as it stood before the first local edit. Later edits must not replace it,
    // or the server's values would be lost to a revert.
    void theFirstEditCapturesTheServersCopy()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        const TimeEntry server = fromServer(makeEntry("e1"), 7);
        // "other" is stored but not edited, to show at the end that a save queues nothing for its
        // neighbours.
        pulled(db, {makeEntry("other"), server});

        TimeEntry edited = server;
        edited.description = "Renamed";
        save(db, edited, 50);
        PendingChange change = *pendingOf(db, "e1");
        QCOMPARE(change.base, std::optional<TimeEntry>(server));
        QCOMPARE(change.queuedOrder, 1);
        QCOMPARE(change.editSeq, 1);

        edited.description = "Renamed again";
        save(db, edited, 60);
        change = *pendingOf(db, "e1");
        QCOMPARE(change.base, std::optional<TimeEntry>(server)); // kept from the first edit
        // The second save reuses the pending row: the place in the queue stays 1 while editSeq
        // moves to 2.
        QCOMPARE(change.queuedOrder, 1);
        QCOMPARE(change.editSeq, 2);
        QCOMPARE(change.editedAt, 60);
        QCOMPARE(entryOf(db, "e1")->description, QStringLiteral("Renamed again"));
        QCOMPARE(meta(db, MetaKey::order), std::optional<qint64>(1));
        QCOMPARE(meta(db, MetaKey::edit), std::optional<qint64>(2));
        QCOMPARE(pendingOf(db, "other"), std::nullopt);
    }

    void tagIdsAreMadeDistinctAndSortedByCodePoint()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        TimeEntry entry = makeEntry("e1");
        // U+FF21 sorts before U+1F426 by code point, though not by UTF-16 unit;
        // e + U+0301 sorts as the composed U+00E9, after f.
        entry.tagIds = {"b", QStringLiteral("\U0001F426"), "a", QStringLiteral("\uFF21"), "b",
            QStringLiteral("e\u0301"), "f"};
        save(db, entry, 5);
        // Seven ids become six, as the second "b" is dropped. By UTF-16 unit the bird (0xD83D
        // first) would come before U+FF21; by code point 0x1F426 comes after it. The accented
        // letter sorts as 0xE9 but is stored in its two-character form.
        const QStringList stored = entryOf(db, "e1")->tagIds;
        QCOMPARE(stored,
            QStringList({"a", "b", "f", QStringLiteral("e\u0301"), QStringLiteral("\uFF21"),
                QStringLiteral("\U0001F426")}));
        // Stored in the order a push sends them.
        QCOMPARE(EntryWrite(*entryOf(db, "e1")).tagIds, stored);
    }

    // Saving a running entry ends the same member's other running entries in the same transaction,
    // and each of those gets a pending change of its own.
    void startingATimerStopsTheMembersOtherTimers()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        const qint64 now = 1000;
        // Still running by its end time, but deleted, so the save must pass it over.
        TimeEntry deleted = running(makeEntry("deleted", "m1", 50));
        deleted.deletedAt = 60;
        const TimeEntry early = fromServer(running(makeEntry("early", "m1", 100)), 4);
        TimeEntry future = running(makeEntry("future", "m1", 5000));
        // This day and the unsorted tags below show that stopping a timer leaves the other fields
        // alone.
        future.localDate = "2024-03-06";
        future.tagIds = {"z", "y"};
        const TimeEntry theirs = running(makeEntry("theirs", "m2", 100));
        pulled(db, {deleted, early, future, theirs});

        save(db, running(makeEntry("new", "m1", 990)), now);

        const TimeEntry stoppedEarly = *entryOf(db, "early");
        // The end is 1000, the time of the save, not 990, the start of the new timer.
        QCOMPARE(stoppedEarly.endAt, std::optional<qint64>(now));
        QCOMPARE(stoppedEarly.updatedAt, now);
        // The base is the copy that was still running, so a revert can bring that state back.
        QCOMPARE(pendingOf(db, "early")->base, std::optional<TimeEntry>(early));
        const TimeEntry stoppedFuture = *entryOf(db, "future");
        // The end is the later of now (1000) and the start (5000), which leaves an entry of zero
        // length.
        QCOMPARE(stoppedFuture.endAt, std::optional<qint64>(5000)); // never before its start
        QCOMPARE(stoppedFuture.localDate, QStringLiteral("2024-03-06"));
        // A normal save would have sorted these to y, z. The stop keeps the list as it was stored.
        QCOMPARE(stoppedFuture.tagIds, QStringList({"z", "y"}));
        QCOMPARE(entryOf(db, "theirs"), std::optional<TimeEntry>(theirs));
        QCOMPARE(entryOf(db, "deleted"), std::optional<TimeEntry>(deleted));
        QCOMPARE(pendingOf(db, "theirs"), std::nullopt);
        QCOMPARE(pendingOf(db, "deleted"), std::nullopt);

        // Two "edit" values for the stopped ones, then the new entry's.
        const std::set<qint64> stoppedSeqs {pendingOf(db, "early")->editSeq, pendingOf(db, "future")->editSeq};
        // Compared as a set because the order in which the two timers are stopped is left open.
        QCOMPARE(stoppedSeqs, (std::set<qint64> {1, 2}));
        QCOMPARE(pendingOf(db, "new")->editSeq, 3);
        // Three entries joined the queue: early, future and new.
        QCOMPARE(meta(db, MetaKey::order), std::optional<qint64>(3));
        QCOMPARE(db.read([](Db &d) { return EntryStore::runningEntry(d, "m1"); })->id, QStringLiteral("new"));

        // Saving the running entry again, or a stopped one, stops nothing.
        save(db, *entryOf(db, "new"), now + 5);
        // An entry that already has an end is no new timer, so "new" keeps running.
        save(db, makeEntry("done", "m1", 10), now + 6);
        QCOMPARE(db.read([](Db &d) { return EntryStore::runningEntry(d, "m1"); })->id, QStringLiteral("new"));
        QCOMPARE(entryOf(db, "theirs")->endAt, absent);
    }

    // The save would stop "old", add "new", queue two changes and advance both counters. All of it
    // has to go together.
    void aFailedSaveLeavesEverythingAsItWas()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        pulled(db, {fromServer(running(makeEntry("old", "m1", 100)), 2)});
        // The exception comes after the save has done its work, so it is the rollback that is
        // tested, and the exception must also reach the caller.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, db.write([](Db &d) {
            EntryStore::save(d, running(makeEntry("new", "m1", 500)), 1000);
            throw std::runtime_error("disk full");
        }));
        QCOMPARE(entryOf(db, "old")->endAt, absent);
        QCOMPARE(count(db, "pending"), 0);
        QCOMPARE(count(db, "timeEntry"), 1);
        // Absent, not zero: pulled rows do not touch the counters, and the values written by the
        // save were rolled back.
        QCOMPARE(meta(db, MetaKey::edit), absent);
        QCOMPARE(meta(db, MetaKey::order), absent);
    }

    // With no server copy there is nothing to tell the server, so the row and its queued change
    // both disappear.
    void deletingAnEntryTheServerNeverSaw()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        save(db, makeEntry("e1"), 10);
        remove(db, "e1", 20);
        QCOMPARE(entryOf(db, "e1"), std::nullopt);
        QCOMPARE(pendingOf(db, "e1"), std::nullopt);
        // Still 1, from the save: this kind of delete takes no "edit" value.
        QCOMPARE(meta(db, MetaKey::edit), std::optional<qint64>(1));
        // Deleting an entry that is already gone, or one that never existed, does nothing and does
        // not throw.
        remove(db, "e1", 30);
        remove(db, "never", 30);
        QCOMPARE(meta(db, MetaKey::edit), std::optional<qint64>(1));
        QCOMPARE(meta(db, MetaKey::order), std::optional<qint64>(1));
    }

    // The row has to stay until the server hears of the delete, so it is marked instead of
    // removed.
    void deletingAnEntryTheServerHas()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        const TimeEntry server = fromServer(makeEntry("e1"), 3);
        pulled(db, {server});
        remove(db, "e1", 70);

        TimeEntry softDeleted = server;
        // Just deletedAt changes; updatedAt keeps the server's value, unlike after a save.
        softDeleted.deletedAt = 70;
        QCOMPARE(entryOf(db, "e1"), std::optional<TimeEntry>(softDeleted));
        const PendingChange expected {.entryId = "e1",
            .op = PendingChange::Op::Delete,
            .base = server,
            .queuedOrder = 1,
            .editSeq = 1,
            .editedAt = 70};
        QCOMPARE(pendingOf(db, "e1"), std::optional<PendingChange>(expected));
        // The row is still in the table, yet the reads leave it out from now on.
        QVERIFY(db.read([](Db &d) { return EntryStore::recentEntries(d, "m1", 10); }).empty());

        // Saving it again queues an upsert under the same base and place.
        TimeEntry back = softDeleted;
        // Without this the saved entry would still carry its deletion time.
        back.deletedAt.reset();
        save(db, back, 80);
        const PendingChange change = *pendingOf(db, "e1");
        QCOMPARE(change.op, PendingChange::Op::Upsert);
        QCOMPARE(change.base, std::optional<TimeEntry>(server));
        QCOMPARE(change.queuedOrder, 1);
        QCOMPARE(change.editSeq, 2);
    }

    // A refused change still holds its place and its base, and the delete takes over both.
    void deletingARefusedChangeQueuesTheDeleteInItsPlace()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        const TimeEntry server = fromServer(makeEntry("e1"), 3);
        pulled(db, {server});
        // Takes place 1, so that e1 gets place 2 and a kept place can be told from a newly counted
        // one.
        save(db, makeEntry("first"), 5);
        TimeEntry edited = server;
        edited.description = "Edited";
        save(db, edited, 10);
        db.write([](Db &d) {
            PendingChange refused = *EntryStore::pending(d, "e1");
            refused.error = "Locked period.";
            d.save(refused);
        });

        remove(db, "e1", 20);
        const PendingChange change = *pendingOf(db, "e1");
        QCOMPARE(change.op, PendingChange::Op::Delete);
        // The error belonged to the refused upsert and must not stick to the delete.
        QCOMPARE(change.error, std::nullopt);
        QCOMPARE(change.queuedOrder, 2);
        QCOMPARE(change.base, std::optional<TimeEntry>(server));
        // Edit 1 was "first", 2 the edit of e1 and 3 the delete.
        QCOMPARE(change.editSeq, 3);
        QCOMPARE(change.editedAt, 20);
    }

    // The cursor ends at the smaller of its old value and baseRev - 1. With base 8, a cursor of 10
    // or 8 becomes 7, which puts revision 8 after the cursor again, while 5 stays 5.
    void revert_data()
    {
        QTest::addColumn<qint64>("baseRev");
        QTest::addColumn<std::optional<qint64>>("since");
        QTest::addColumn<std::optional<qint64>>("after");
        QTest::newRow("cursor past the base goes back")
            << qint64(8) << std::optional<qint64>(10) << std::optional<qint64>(7);
        QTest::newRow("cursor at the base goes back")
            << qint64(8) << std::optional<qint64>(8) << std::optional<qint64>(7);
        // Base 1 is the edge: 1 - 1 = 0 is the lowest cursor expected.
        QTest::newRow("never below zero") << qint64(1) << std::optional<qint64>(10) << std::optional<qint64>(0);
        QTest::newRow("cursor before the base stays")
            << qint64(8) << std::optional<qint64>(5) << std::optional<qint64>(5);
        QTest::newRow("no cursor stays none") << qint64(8) << absent << absent;
    }

    void revert()
    {
        QFETCH(qint64, baseRev);
        QFETCH(std::optional<qint64>, since);
        QFETCH(std::optional<qint64>, after);
        TempDatabase t;
        const LocalDatabase db = t.open();
        const TimeEntry server = fromServer(makeEntry("e1"), baseRev);
        pulled(db, {server});
        // Without a cursor in the data row the key stays unwritten, and the revert must not create
        // it.
        if (since)
            db.write([&](Db &d) { LocalDatabase::setMeta(d, MetaKey::since, *since); });
        TimeEntry edited = server;
        edited.description = "Mine";
        // Changes a list as well as a text, so the revert has to restore both.
        edited.tagIds = {"t"};
        save(db, edited, 40);

        db.write([](Db &d) { EntryStore::revert(d, "e1"); });
        // Compares the whole entry, so updatedAt, which the save set to 40, must be back at the
        // server's value too.
        QCOMPARE(entryOf(db, "e1"), std::optional<TimeEntry>(server));
        QCOMPARE(pendingOf(db, "e1"), std::nullopt);
        QCOMPARE(meta(db, MetaKey::since), after);
        // The save took the one "edit" value; a revert takes none.
        QCOMPARE(meta(db, MetaKey::edit), std::optional<qint64>(1));
    }

    // Without a base there is nothing to go back to, so the entry is removed along with its
    // change. The cursor stays at 9, as there is no base revision to put it before.
    void revertingAnEntryTheServerNeverSawRemovesIt()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        save(db, makeEntry("e1"), 10);
        db.write([](Db &d) { LocalDatabase::setMeta(d, MetaKey::since, 9); });
        db.write([](Db &d) {
            EntryStore::revert(d, "e1");
            EntryStore::revert(d, "e1"); // no pending row: nothing
            EntryStore::revert(d, "never");
        });
        QCOMPARE(entryOf(db, "e1"), std::nullopt);
        QCOMPARE(count(db, "pending"), 0);
        QCOMPARE(meta(db, MetaKey::since), std::optional<qint64>(9));
    }

    // The move keeps the local clock time, to the second, and the length. An empty result means
    // there is no move to make.
    void movedToDay()
    {
        const Days days(QTimeZone("Europe/Berlin"));
        // 9 * 60 + 15 = 555 is the minute of the day. The extra 42 seconds would be lost if the
        // move worked in whole minutes.
        const qint64 start = days.epochSecond("2024-03-05", 9 * 60 + 15) + 42;
        TimeEntry entry = makeEntry("e1", "m1", start, start + 90 * 60);

        const auto moved = EntryStore::movedToDay(entry, "2024-03-08", days);
        QVERIFY(moved);
        QCOMPARE(moved->first, days.epochSecond("2024-03-08", 9 * 60 + 15) + 42);
        QCOMPARE(moved->second - moved->first, 90 * 60);
        // Across the change to summer time the clock time stays.
        const auto later = EntryStore::movedToDay(entry, "2024-04-02", days);
        QCOMPARE(later->first, days.epochSecond("2024-04-02", 9 * 60 + 15) + 42);
        // The days are 25 apart, but Berlin's clocks go forward on 31 March 2024, so the distance
        // is one hour short: 2160000 - 3600 = 2156400 seconds.
        QCOMPARE(later->first - moved->first, 25 * 86400 - 3600);

        // The entry is on that day already, so there is no change to save.
        QCOMPARE(EntryStore::movedToDay(entry, "2024-03-05", days), std::nullopt);
        // A running entry has no end to move.
        QCOMPARE(EntryStore::movedToDay(running(entry), "2024-03-08", days), std::nullopt);
        TimeEntry locked = entry;
        // A lock time, like an invoice id below, keeps an entry where it is.
        locked.lockedAt = 1;
        QCOMPARE(EntryStore::movedToDay(locked, "2024-03-08", days), std::nullopt);
        TimeEntry invoiced = entry;
        invoiced.invoiceId = "inv";
        QCOMPARE(EntryStore::movedToDay(invoiced, "2024-03-08", days), std::nullopt);

        // Seconds are floored before 1970 too.
        const Days utc(QTimeZone::utc());
        // -61 is 23:58:59 on 31 December 1969. Flooring gives minute -2 and second 59; rounding
        // toward zero would give second -1. The same clock time a day later is 86339, and the
        // length of 61 seconds puts the end at 86400.
        const TimeEntry old = makeEntry("old", "m1", -61, 0);
        QCOMPARE(
            EntryStore::movedToDay(old, "1970-01-01", utc), std::optional(std::pair<qint64, qint64>(86339, 86400)));

        // Times a server sent near the ends of the range: a move that would
        // overflow is not made.
        const qint64 max = std::numeric_limits<qint64>::max();
        // Three days later the end would pass the largest qint64. One day earlier it fits, and the
        // length stays max - start.
        const TimeEntry endless = makeEntry("endless", "m1", start, max);
        QCOMPARE(EntryStore::movedToDay(endless, "2024-03-08", days), std::nullopt);
        const auto earlier = EntryStore::movedToDay(endless, "2024-03-04", days);
        QVERIFY(earlier);
        QCOMPARE(earlier->second - earlier->first, max - start);
    }
};

QTEST_GUILESS_MAIN(EntryWritesTest)
#include "tst_entrywrites.moc"
