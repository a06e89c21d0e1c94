// Saving edited entries: the refusals, the task and day rules, re-rating
// only on a change of project or member, stored copies locked or deleted
// meanwhile, bulk edits that skip locked entries, and the project change.
#include "EditFixture.h"

#include <SQLiteCpp/Database.h>

// Each test stores entries through an EditSession, changes a copy and hands it to saveEntry or
// bulkEdit, then compares the stored row and the toast. A save checks two things, the copy it is
// given and the row stored under the same id, and several tests make these differ on purpose. A
// refused save must leave the row, and where checked the queue of pending changes, as it was.
class ModelSavingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void refusals_data()
    {
        QTest::addColumn<qint64>("length"); // end - start; a huge value: running
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("refusal"); // empty: saved

        // Stands for an entry without an end. The test body turns it into an empty end and never
        // adds it to a start, which would overflow.
        const qint64 running = std::numeric_limits<qint64>::max();
        // The limit is inclusive: 31 times 86400 is 2678400 seconds, and the next row, one second
        // longer, is refused.
        QTest::newRow("exactly 31 days") << qint64(2678400) << false << QString();
        QTest::newRow("a second longer") << qint64(2678401) << false << "Entries can be at most 31 days long.";
        // Breaks two rules at once to fix their order: the wrong end is reported before the lock.
        QTest::newRow("end before start, also locked") << qint64(-1) << true << "The end is before the start.";
        QTest::newRow("zero length") << qint64(0) << false << QString();
        QTest::newRow("locked") << qint64(600) << true << "This entry is invoiced or in a locked period.";
        QTest::newRow("running and locked") << running << true << "This entry is invoiced or in a locked period.";
    }

    void refusals()
    {
        QFETCH(qint64, length);
        QFETCH(bool, locked);
        QFETCH(QString, refusal);
        EditSession s;
        QVERIFY(s.start());
        const TimeEntry original = s.put(QStringLiteral("e1"), noon - 7200, noon - 3600);

        TimeEntry edited = original;
        // Moves the start back 62 days, so that even a 31-day entry ends well before now.
        edited.startAt = noon - 2678400 * 2;
        edited.endAt = length == std::numeric_limits<qint64>::max() ? std::nullopt
                                                                    : std::optional<qint64>(edited.startAt + length);
        // The mark is on the edited copy alone and the stored row is not locked. The copy's own
        // state is enough for the refusal.
        if (locked)
            edited.invoiceId = QStringLiteral("inv-1");
        const bool saved = s.model->saveEntry(edited);
        QCOMPARE(saved, refusal.isEmpty());
        if (refusal.isEmpty()) {
            QCOMPARE(s.stored(original.id)->endAt, edited.endAt);
            QVERIFY(!s.model->toast());
        } else {
            // The whole row is compared, so a refused save may not leave part of the edit behind,
            // such as the moved start.
            QCOMPARE(*s.stored(original.id), original);
            QCOMPARE(s.toastMessage(), refusal);
            // The last entry in the clock's record of toast waits belongs to the refusal just
            // shown.
            QCOMPARE(s.h.clock->durations(Wait::ToastDismissal).back(), qint64(4000));
        }
    }

    void theDayAndTaskFollowTheEdit()
    {
        EditSession s;
        QVERIFY(s.start());
        // Runs from 23:30 to 23:40 on 5 March. One hour more takes both ends past midnight.
        TimeEntry e = s.put(QStringLiteral("e1"), noon + 11 * 3600 + 1800, noon + 11 * 3600 + 2400);
        QCOMPARE(e.localDate, QStringLiteral("2024-03-05"));
        e.startAt += 3600; // 00:30 the next day
        e.endAt = *e.endAt + 3600;
        e.projectId = QStringLiteral("p-web");
        // This task does not belong to the project set above, so the save has to drop it.
        // t-design, used further down, does belong and is kept.
        e.taskId = QStringLiteral("t-ops");
        QVERIFY(s.model->saveEntry(e));
        const TimeEntry saved = *s.stored(e.id);
        // The copy still said 2024-03-05: the save works the day out again from the start and does
        // not take the field as given.
        QCOMPARE(saved.localDate, QStringLiteral("2024-03-06"));
        QVERIFY(!saved.taskId);
        // Saved as given otherwise: the description is not trimmed here.
        e.description = QStringLiteral("  spaced ");
        e.taskId = QStringLiteral("t-design");
        QVERIFY(s.model->saveEntry(e));
        QCOMPARE(s.stored(e.id)->description, QStringLiteral("  spaced "));
        QCOMPARE(s.stored(e.id)->taskId, std::optional<QString>(QStringLiteral("t-design")));
    }

    void reRatingOnlyWhenTheProjectOrMemberChanges()
    {
        EditSession s;
        QVERIFY(s.start());
        const QString id
            = s.model->addEntry(draftFor(QStringLiteral("Ops"), QStringLiteral("p-int")), noon - 3600, noon - 1800);
        TimeEntry e = *s.stored(id);
        // The rate of Internal, taken from the catalog when the entry was added.
        QCOMPARE(e.rateCents, std::optional<qint64>(6000));

        // A rate the entry carries stays through edits of anything else.
        e.rateCents = 1234;
        e.currency = QStringLiteral("GBP");
        QVERIFY(s.model->saveEntry(e));
        // Changes the text, the start, the billable flag and the tags together. None of them may
        // touch the rate or the currency.
        e.description = QStringLiteral("Ops, renamed");
        e.startAt -= 600;
        e.billable = true;
        e.tagIds = {QStringLiteral("tag-urgent")};
        QVERIFY(s.model->saveEntry(e));
        QCOMPARE(s.stored(id)->rateCents, std::optional<qint64>(1234));
        QCOMPARE(s.stored(id)->currency, QStringLiteral("GBP"));

        // Another project: the catalog's rate and currency for it.
        e.projectId = QStringLiteral("p-web");
        // The copy still carries 1234 and GBP. Both are replaced because its project differs from
        // the stored one.
        QVERIFY(s.model->saveEntry(e));
        QCOMPARE(s.stored(id)->rateCents, std::optional<qint64>(10000));
        QCOMPARE(s.stored(id)->currency, QStringLiteral("USD"));

        // No project: the organization's, without a rate.
        e = *s.stored(id);
        e.projectId.reset();
        QVERIFY(s.model->saveEntry(e));
        QVERIFY(!s.stored(id)->rateCents);
        QCOMPARE(s.stored(id)->currency, QStringLiteral("EUR"));

        // Another member: re-rated for that member.
        e = *s.stored(id);
        // Puts the entry back on a project with a rate, so that the change of member below has a
        // rate to lose.
        e.projectId = QStringLiteral("p-int");
        QVERIFY(s.model->saveEntry(e));
        QCOMPARE(s.stored(id)->rateCents, std::optional<qint64>(6000));
        e = *s.stored(id);
        e.memberId = QStringLiteral("member-somebody-else");
        QVERIFY(s.model->saveEntry(e));
        // The project is the same as before. The rate goes because the one of the former member
        // does not carry over to the new one.
        QVERIFY(!s.stored(id)->rateCents);
    }

    void anEditOfAnEntryThatIsNotStoredIsRefusedWhateverItsRev()
    {
        EditSession s;
        QVERIFY(s.start());
        // Added and deleted before the server saw it: no row is left, and a
        // copy a closing editor still holds has rev 0.
        const QString id = s.model->addEntry(draftFor(QStringLiteral("Fresh")), noon - 600, noon);
        const TimeEntry copy = *s.stored(id);
        QCOMPARE(copy.rev, qint64(0));
        s.model->deleteEntry(copy, nullptr);
        // The row is gone at once because the server had not seen the entry. One that the server
        // knows stays as a deleted row until the deletion is pushed.
        QVERIFY(!s.stored(id));

        TimeEntry halfTyped = copy;
        halfTyped.description = QStringLiteral("Half typed");
        // Never added at all: saveEntry is not a way to add one.
        const TimeEntry neverAdded = s.model->makeEntry(draftFor(QStringLiteral("New")), noon - 60, noon);
        for (const TimeEntry &stale : {halfTyped, neverAdded}) {
            QVERIFY(!s.model->saveEntry(stale));
            QCOMPARE(s.toastMessage(), QStringLiteral("That entry was deleted, so there's nothing to change."));
            QVERIFY(!s.stored(stale.id));
            // A queued change without a row would still be pushed by the next sync, so the queue
            // is checked as well as the row.
            QVERIFY(!s.model->db()->read([&](Db &db) { return EntryStore::pending(db, stale.id); }));
        }
        // A full round after the refusals shows that neither entry reaches the server by another
        // way.
        s.model->requestSync();
        QVERIFY(s.settle());
        QVERIFY(!s.h.server.entry(s.account.orgId, id));
        QVERIFY(!s.h.server.entry(s.account.orgId, neverAdded.id));
    }

    void aStaleCopyOfAnEntryLockedOrDeletedMeanwhileIsRefused()
    {
        EditSession s;
        QVERIFY(s.start());
        const TimeEntry locked = s.put(QStringLiteral("locked-later"), noon - 7200, noon - 3600);
        const TimeEntry deleted = s.put(QStringLiteral("deleted-later"), noon - 3600, noon - 1800);
        // Pushes both entries, so the server knows them. The copies taken above still date from
        // before this round.
        s.model->requestSync();
        QVERIFY(s.settle());
        QVERIFY(s.h.server.entry(s.account.orgId, locked.id));
        // The copy a view holds once the server has seen the entry.
        const TimeEntry seen = *s.stored(deleted.id);
        QVERIFY(seen.rev >= 1);

        s.h.server.lockEntry(s.account.orgId, locked.id);
        s.model->requestSync();
        // The lock is made on the server and reaches the stored row with the next sync.
        QTRY_VERIFY(s.stored(locked.id)->lockedAt);
        QVERIFY(s.settle());
        // This copy has no lock on it, so the refusal has to come from the stored row.
        TimeEntry stale = locked;
        stale.description = QStringLiteral("Changed");
        QVERIFY(!s.model->saveEntry(stale));
        QCOMPARE(s.toastMessage(), QStringLiteral("This entry is invoiced or in a locked period."));
        QCOMPARE(s.stored(locked.id)->description, locked.description);
        QVERIFY(s.stored(locked.id)->lockedAt);

        // Deleted from another view, then saved from a copy held before:
        // the entry stays deleted and its deletion stays queued.
        s.model->deleteEntry(deleted, nullptr);
        stale = deleted;
        stale.description = QStringLiteral("Changed");
        QVERIFY(!s.model->saveEntry(stale));
        QCOMPARE(s.toastMessage(), QStringLiteral("That entry was deleted, so there's nothing to change."));
        // The row stays, marked as deleted, because the server still has to be told.
        QVERIFY(s.stored(deleted.id)->isDeleted());
        const std::optional<PendingChange> pending
            = s.model->db()->read([&](Db &db) { return EntryStore::pending(db, deleted.id); });
        // Saving the stale copy must not turn the queued deletion into an ordinary change, which
        // would bring the entry back on the server.
        QCOMPARE(pending->op, PendingChange::Op::Delete);

        // Once the deletion has reached the server the row is gone too; a
        // copy the server had seen still cannot bring the entry back.
        QVERIFY(s.settle());
        // After the push the local row is removed, while the server keeps the entry with its
        // deletion time.
        QTRY_VERIFY(!s.stored(deleted.id));
        QVERIFY(s.h.server.entry(s.account.orgId, deleted.id)->deletedAt);
        // Uses the copy with a rev of at least 1. With no row left, the save must refuse it just
        // as it refuses one with rev 0.
        stale = seen;
        stale.description = QStringLiteral("Changed");
        QVERIFY(!s.model->saveEntry(stale));
        QCOMPARE(s.toastMessage(), QStringLiteral("That entry was deleted, so there's nothing to change."));
        QVERIFY(!s.stored(deleted.id));
        QVERIFY(!s.model->db()->read([&](Db &db) { return EntryStore::pending(db, deleted.id); }));
    }

    void aFileHeldByAnotherProcessFailsTheSaveSoon()
    {
        EditSession s;
        QVERIFY(s.start());
        TimeEntry e = s.put(QStringLiteral("e1"), noon - 3600, noon);
        // A second connection to the same file plays the part of the other process.
        SQLite::Database other(s.model->db()->path().toStdString(), SQLite::OPEN_READWRITE);
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without writing anything. Until the
        // rollback another connection can't write to the file.
        other.exec("BEGIN IMMEDIATE");
        e.description = QStringLiteral("Renamed");
        QVERIFY(!s.model->saveEntry(e));
        QCOMPARE(s.toastMessage(), QStringLiteral("Couldn't save: database is locked"));
        // A failed save leaves nothing to push, so no sync may be started for it.
        QVERIFY(!s.model->syncTaskActive());
        other.exec("ROLLBACK");
        QCOMPARE(s.stored(e.id)->description, QStringLiteral("Work on e1"));
        // The edited copy is still intact and can be saved unchanged once the lock is gone.
        QVERIFY(s.model->saveEntry(e));
    }

    void editsAfterTheDataFolderWasRemovedAreKept()
    {
        EditSession s;
        QVERIFY(s.start());
        TimeEntry e = s.put(QStringLiteral("e1"), noon - 3600, noon);
        // Kept from the start, to check that the database comes back in the same place.
        const QString path = s.model->db()->path();
        // A round that writes meanwhile may put a file back while the folder
        // goes: it is removed again until it is gone.
        QVERIFY(s.settle());
        QTRY_VERIFY(QDir(s.h.dataFolder()).removeRecursively());

        e.description = QStringLiteral("Renamed");
        QVERIFY(s.model->saveEntry(e));
        QVERIFY(!s.model->toast());
        // The save has put the file back, folder included, so its result of true is backed by
        // something on disk.
        QVERIFY(QFileInfo::exists(path));
        QTRY_COMPARE(s.stored(e.id)->description, QStringLiteral("Renamed"));
        // The model's observations have to go on after the file was replaced; otherwise the row
        // would be right and the list on screen old.
        QTRY_VERIFY(!s.model->recents().empty() && s.model->recents().front().description == QStringLiteral("Renamed"));
        QVERIFY(s.settle());

        // Where the file cannot come back, no write is reported as saved.
        QVERIFY(QDir(QFileInfo(path).absolutePath()).removeRecursively());
        // An ordinary file now has the name of the folder, so the folder can't be created again
        // and the database has no place to go.
        QFile blocker(QFileInfo(path).absolutePath());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        e.description = QStringLiteral("Lost");
        QVERIFY(!s.model->saveEntry(e));
        // Just the start of the message is compared, since the rest is the particular reason for
        // the failure.
        QVERIFY2(s.toastMessage().startsWith(QStringLiteral("Couldn't save: The local database ")),
            qPrintable(s.toastMessage()));

        // The session ends before the blocking file is removed. With the way free again the
        // database must not reappear.
        s.model->teardown();
        QVERIFY(QFile::remove(blocker.fileName()));
        QVERIFY(!QFileInfo::exists(path));
    }

    void bulkEditsSkipLockedEntries_data()
    {
        QTest::addColumn<QList<int>>("lockedOnes"); // indexes among three entries
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QString>("notice");
        QTest::newRow("none locked") << QList<int> {} << true << QString();
        // One skipped entry is worded in the singular, two in the plural. When all are locked the
        // notice gives no number and the result is false.
        QTest::newRow("one locked") << QList<int> {1} << true
                                    << "1 of these entries is invoiced or in a locked period, so it wasn't changed.";
        QTest::newRow("two locked") << QList<int> {
            0, 2} << true << "2 of these entries are invoiced or in a locked period, so they weren't changed.";
        QTest::newRow("all locked") << QList<int> {0, 1, 2} << false
                                    << "These entries are invoiced or in a locked period.";
    }

    void bulkEditsSkipLockedEntries()
    {
        QFETCH(QList<int>, lockedOnes);
        QFETCH(bool, expected);
        QFETCH(QString, notice);
        EditSession s;
        QVERIFY(s.start());
        std::vector<TimeEntry> entries;
        // The entries lie back to back: 10:00 to 11:00, then 9:00 to 10:00, then 8:00 to 9:00.
        for (int i = 0; i < 3; ++i)
            entries.push_back(s.put(QStringLiteral("e%1").arg(i), noon - 3600 * (i + 2), noon - 3600 * (i + 1)));
        // Already named so: left as it is, not written again.
        entries[2] = s.put(QStringLiteral("e2"), entries[2].startAt, *entries[2].endAt, QStringLiteral("Sprint"));
        // Marked on the copies after they were stored, so the skipping is decided by the entries
        // handed in.
        for (int i : lockedOnes)
            entries[size_t(i)].invoiceId = QStringLiteral("inv-7");
        // This counter grows by one for each entry written, which tells a row written again with
        // the same content from one left alone. Without a value yet it counts as 0.
        const qint64 editsBefore
            = s.model->db()->read([](Db &db) { return LocalDatabase::metaValue(db, MetaKey::edit); }).value_or(0);

        QCOMPARE(s.model->bulkSetDescription(entries, QStringLiteral("Sprint")), expected);
        QCOMPARE(s.toastMessage(), notice);
        qint64 written = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            const bool skipped = lockedOnes.contains(int(i));
            QCOMPARE(s.stored(entries[i].id)->description, skipped ? entries[i].description : QStringLiteral("Sprint"));
            // The last entry already has the name. That gives two writes with none locked, one
            // with the second locked, one with the first and third locked, and none with all
            // locked.
            written += (!skipped && i != 2) ? 1 : 0;
        }
        const qint64 editsAfter
            = s.model->db()->read([](Db &db) { return LocalDatabase::metaValue(db, MetaKey::edit); }).value_or(0);
        QCOMPARE(editsAfter - editsBefore, written);
    }

    void bulkEditEdgeCases()
    {
        EditSession s;
        QVERIFY(s.start());
        TimeEntry single = s.put(QStringLiteral("e1"), noon - 3600, noon - 1800);
        // A single locked entry gets the wording for one entry, not the one for a selection.
        single.lockedAt = noon;
        QVERIFY(!s.model->bulkEdit({single}, [](TimeEntry &e) { e.billable = true; }));
        QCOMPARE(s.toastMessage(), QStringLiteral("This entry is invoiced or in a locked period."));
        // An empty selection changes nothing and counts as a failure, with the same notice as one
        // that is locked throughout.
        QVERIFY(!s.model->bulkEdit({}, [](TimeEntry &e) { e.billable = true; }));
        QCOMPARE(s.toastMessage(), QStringLiteral("These entries are invoiced or in a locked period."));

        // One save refused: all are still tried, the result is false and the
        // refusal stays on screen instead of the skipped-entries notice.
        TimeEntry a = s.put(QStringLiteral("a"), noon - 7200, noon - 6600);
        TimeEntry b = s.put(QStringLiteral("b"), noon - 6000, noon - 5400);
        // Was not stored under this id. It is skipped for its invoice before a save could miss it.
        TimeEntry locked = a;
        locked.id = QStringLiteral("x");
        locked.invoiceId = QStringLiteral("inv");
        const bool ok = s.model->bulkEdit({a, b, locked}, [&](TimeEntry &e) {
            // The first entry gets an end one second before its start, so its save is refused
            // while the next one is still to come.
            if (e.id == a.id)
                e.endAt = e.startAt - 1;
            else
                e.description = QStringLiteral("Changed");
        });
        QVERIFY(!ok);
        QCOMPARE(s.toastMessage(), QStringLiteral("The end is before the start."));
        QCOMPARE(s.stored(b.id)->description, QStringLiteral("Changed"));
    }

    void applyingAProject_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to"); // "" for none
        QTest::addColumn<bool>("keepsTask");
        QTest::addColumn<bool>("billable");
        // Internal is not billable and Website is. The flag follows a project the catalog knows;
        // with no project or an unknown one the entry keeps what it had, as the last row shows
        // with true.
        QTest::newRow("same project keeps the task") << "p-int"
                                                     << "p-int" << true << false;
        QTest::newRow("another project takes its flag") << "p-int"
                                                        << "p-web" << false << true;
        QTest::newRow("no project keeps the flag") << "p-int"
                                                   << "" << false << false;
        QTest::newRow("an unknown project keeps the flag") << "p-int"
                                                           << "p-nope" << false << false;
        QTest::newRow("billable project to none") << "p-web"
                                                  << "" << false << true;
    }

    void applyingAProject()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, keepsTask);
        QFETCH(bool, billable);
        EditSession s;
        QVERIFY(s.start());
        TimeEntry e = s.model->makeEntry(draftFor(QStringLiteral("x"), from, QStringLiteral("t-task")), noon, noon);
        // Set directly, so that the entry has a task to keep or lose whatever makeEntry did with
        // the one in the draft.
        e.taskId = QStringLiteral("t-task");
        const std::optional<QString> target = to.isEmpty() ? std::nullopt : std::optional<QString>(to);
        s.model->applyProject(e, target);
        QCOMPARE(e.projectId, target);
        QCOMPARE(e.taskId.has_value(), keepsTask);
        QCOMPARE(e.billable, billable);
        // applyProject changes the entry it is given and stores nothing.
        QVERIFY(!s.stored(e.id));

        QCOMPARE(s.model->projectBillable(QStringLiteral("p-web")), std::optional<bool>(true));
        QCOMPARE(s.model->projectBillable(QStringLiteral("p-int")), std::optional<bool>(false));
        // An unknown project gives an empty optional, which is not the same as false: it lets a
        // caller leave the flag alone.
        QCOMPARE(s.model->projectBillable(QStringLiteral("p-nope")), std::optional<bool>());
    }
};

QTEST_GUILESS_MAIN(ModelSavingTest)
#include "tst_saving.moc"
