// Writing the server's answers into the database: push results case by case,
// and pulled pages.

#include "StoreFixture.h"

#include "store/SyncEngine.h"

#include <QTest>

using Status = MutationResult::Status;
using Op = PendingChange::Op;

namespace {

// The defaults stand for an answer without a copy and without a reason. Several tests leave them
// out on purpose, because the apply step takes a different path when the server sends only a
// status.
MutationResult result(const QString &id, Status status, std::optional<TimeEntry> entry = std::nullopt,
    std::optional<QString> error = std::nullopt)
{
    return MutationResult {id, status, std::move(entry), std::move(error)};
}

// The server's copy of `e` after it took a change: a new revision and its own fields.
TimeEntry serverCopy(TimeEntry e, qint64 rev)
{
    // The times start above 5000 so that they can't be mistaken for the local edit times of 100 to
    // 500: revision 12 gives updatedAt 5012. A test can then tell whose time a row ended up with.
    e.rev = rev;
    e.updatedAt = 5000 + rev;
    e.rateCents = 8000;
    e.currency = QStringLiteral("USD");
    return e;
}

} // namespace

// Each test queues local changes through EntryStore, takes the sent map with readBatch, may change
// the data again as if the push were on its way, and then hands hand-written answers to apply. No
// server is involved. What counts is the state of the entry row and of its queue row afterwards,
// together with the counters in the outcome.
class PushApplyTest : public QObject {
    Q_OBJECT

    TempDatabase *temp = nullptr;
    LocalDatabase db;

    // The batch as the push pass reads it, with its sent map.
    SyncEngine::SentMap readBatch()
    {
        // The map is filled as an out parameter and the mutations themselves are dropped. It
        // describes the queue at this moment, so a test has to call this before it makes the edits
        // that are meant to come after sending.
        SyncEngine::SentMap sent;
        db.read([&](Db &d) { SyncEngine::mutations(SyncEngine::pendingBatch(d, 500), sent); });
        return sent;
    }

    // `now` is the time given to changes that the apply step queues itself. The default of 9000 is
    // later than the local edits in these tests.
    SyncEngine::PushOutcome apply(
        std::vector<MutationResult> results, const SyncEngine::SentMap &sent, qint64 now = 9000)
    {
        // Everything for one answer runs in a single write transaction, which is what
        // failedApplyLeavesNothing relies on.
        return db.write([&](Db &d) { return SyncEngine::applyPushResults(SyncPushResult {results}, sent, now, d); });
    }

    // Goes through EntryStore, so it writes the row and also queues a change for the next push.
    void save(const TimeEntry &e, qint64 now = 100)
    {
        db.write([&](Db &d) { EntryStore::save(d, e, now); });
    }
    // Writes the row alone and queues nothing, which is how a test sets up an entry that is
    // already in step with the server.
    void store(const TimeEntry &e)
    {
        db.write([&](Db &d) { d.save(e); });
    }
    // Gives an empty optional when there is no such row. Tests that dereference it directly do so
    // only where the row has to exist.
    std::optional<TimeEntry> entry(const QString &id)
    {
        return db.read([&](Db &d) { return d.fetch<TimeEntry>(id); });
    }
    // The queue is looked up by entry id, so an entry has one pending change at most and later
    // edits fold into it.
    std::optional<PendingChange> pending(const QString &id)
    {
        return db.read([&](Db &d) { return d.fetch<PendingChange>(id); });
    }

private slots:
    // Qt Test calls this before each test function and cleanup after it, so no rows, counters or
    // cursor carry over from one test to the next.
    void init()
    {
        temp = new TempDatabase;
        db = temp->open();
    }
    void cleanup()
    {
        // The handle is closed and replaced by an empty one before the temporary database goes
        // away, so nothing still refers to it when it is deleted.
        db.close();
        db = LocalDatabase();
        delete temp;
    }

    void batchAndMutations()
    {
        // Queue order, refused rows left out, an upsert without its row not sent.
        TimeEntry seen = fromServer(makeEntry(QStringLiteral("seen")), 7);
        // The row has to be there at revision 7 before the edit is saved, because the queued
        // change takes its base from it. That is where the baseRev of 7 further down comes from.
        store(seen);
        save(makeEntry(QStringLiteral("new")));
        seen.description = QStringLiteral("edited");
        save(seen);
        save(makeEntry(QStringLiteral("orphan")));
        save(makeEntry(QStringLiteral("refused")));
        db.write([&](Db &d) {
            // Removing the row directly, and not through EntryStore, leaves its queued upsert
            // behind with nothing to send.
            d.remove<TimeEntry>(QStringLiteral("orphan"));
            // A set error is what marks a change as refused, so writing it by hand saves a round
            // through applyPushResults.
            d.execute("UPDATE pending SET error = 'no' WHERE entryId = 'refused'");
            // The entry already has a queued edit. The delete takes its place, so the batch holds
            // one mutation for it and not an edit followed by a delete.
            EntryStore::deleteEntry(d, QStringLiteral("seen"), 200);
        });
        SyncEngine::SentMap sent;
        const std::vector<Mutation> list
            = db.read([&](Db &d) { return SyncEngine::mutations(SyncEngine::pendingBatch(d, 500), sent); });
        QCOMPARE(list.size(), size_t(2));
        QCOMPARE(list[0].id, QStringLiteral("new"));
        QCOMPARE(list[0].op, Mutation::Op::Upsert);
        // No base revision tells the server that this client knows of no earlier copy.
        QCOMPARE(list[0].baseRev, std::nullopt);
        QCOMPARE(list[0].entry->description, QStringLiteral("Work on new"));
        QCOMPARE(list[1].id, QStringLiteral("seen"));
        QCOMPARE(list[1].op, Mutation::Op::Delete);
        QCOMPARE(list[1].baseRev, std::optional<qint64>(7));
        QVERIFY(!list[1].entry.has_value());
        QCOMPARE(sent.size(), 2);
        // The map carries the edit number of the change as it was sent. Here that is the number
        // after the delete.
        QCOMPARE(sent[QStringLiteral("seen")].editSeq, pending(QStringLiteral("seen"))->editSeq);
        QVERIFY(!sent.contains(QStringLiteral("orphan")));
        // The limit cuts the batch itself: more than one change is waiting, but only one is read.
        QCOMPARE(db.read([](Db &d) { return SyncEngine::pendingBatch(d, 1).size(); }), size_t(1));
    }

    // Four accepted changes with different endings: "a" is simply taken over, "b" was edited
    // during the push, "c" comes back without a copy and "d" was a delete.
    void applied()
    {
        const TimeEntry a = makeEntry(QStringLiteral("a"));
        TimeEntry b = makeEntry(QStringLiteral("b"));
        const TimeEntry c = fromServer(makeEntry(QStringLiteral("c")), 3);
        const TimeEntry d = fromServer(makeEntry(QStringLiteral("d")), 4);
        save(a);
        save(b);
        store(c);
        // The handle is called x here because d already names an entry.
        db.write([&](Db &x) { EntryStore::save(x, c, 100); });
        store(d);
        db.write([&](Db &x) { EntryStore::deleteEntry(x, d.id, 100); });
        const SyncEngine::SentMap sent = readBatch();
        // "b" is written again while the push is on its way.
        b.description = QStringLiteral("typed meanwhile");
        b.projectId = QStringLiteral("p9");
        save(b, 150);

        TimeEntry deletedD = serverCopy(d, 14);
        deletedD.deletedAt = 120;
        // Built from the entry as it was sent, without the later text, since that is what the
        // server can know of. The invoice is a field only the server's side has set.
        TimeEntry bOnServer = serverCopy(makeEntry(QStringLiteral("b")), 12);
        bOnServer.invoiceId = QStringLiteral("inv-1");
        const auto outcome = apply(
            {result(QStringLiteral("a"), Status::Applied, serverCopy(a, 11)),
                result(QStringLiteral("b"), Status::Applied, bOnServer), result(QStringLiteral("c"), Status::Applied),
                result(QStringLiteral("d"), Status::Applied, deletedD)},
            sent);
        // "b" counts twice, once as pushed because the server took what was sent, and once as
        // requeued because the newer edit still has to go out.
        QCOMPARE(outcome.pushed, 4);
        QCOMPARE(outcome.requeued, 1);
        QCOMPARE(outcome.merged, 0);

        QCOMPARE(*entry(QStringLiteral("a")), serverCopy(a, 11));
        QVERIFY(!pending(QStringLiteral("a")));
        // The edit made meanwhile stays and goes out again against the server's copy.
        const TimeEntry keptB = *entry(QStringLiteral("b"));
        QCOMPARE(keptB.description, QStringLiteral("typed meanwhile"));
        QCOMPARE(keptB.projectId, std::optional<QString>(QStringLiteral("p9")));
        // The local edit's time stays, not the 5012 of the server's copy, while the revision below
        // does come from that copy.
        QCOMPARE(keptB.updatedAt, 150);
        QCOMPARE(keptB.rev, 12);
        QCOMPARE(keptB.rateCents, std::optional<qint64>(8000));
        QCOMPARE(keptB.currency, QStringLiteral("USD"));
        QCOMPARE(keptB.invoiceId, std::optional<QString>(QStringLiteral("inv-1")));
        // The base is the server's copy and not the merged row, so the next push names revision 12
        // and the local words still count as a change against it.
        QCOMPARE(pending(QStringLiteral("b"))->base, std::optional<TimeEntry>(bOnServer));
        QCOMPARE(pending(QStringLiteral("b"))->error, std::nullopt);
        // Without a copy only the queue entry goes.
        QVERIFY(!pending(QStringLiteral("c")));
        // The row keeps revision 3, as the answer held no newer one. An entry still at revision 0
        // is treated differently, see acknowledgedWithoutCopy.
        QCOMPARE(entry(QStringLiteral("c"))->rev, 3);
        // A copy that carries a deletion time removes the row altogether and leaves no marked row
        // behind.
        QVERIFY(!entry(QStringLiteral("d")));
        QVERIFY(!pending(QStringLiteral("d")));
    }

    void appliedAfterTheChangeWasDropped()
    {
        // Created, sent, then removed here before the answer: the server
        // has it now, so its removal is queued.
        save(makeEntry(QStringLiteral("gone")));
        save(makeEntry(QStringLiteral("gone2")));
        const SyncEngine::SentMap sent = readBatch();
        // Neither entry has a server revision yet, so deleting it drops both the row and its queue
        // entry. The answer then finds nothing here, and only the sent map still knows of the
        // change.
        db.write([&](Db &d) {
            EntryStore::deleteEntry(d, QStringLiteral("gone"), 150);
            EntryStore::deleteEntry(d, QStringLiteral("gone2"), 150);
        });
        // Read after the deletes, so that the steps of one checked below belong to the apply call
        // alone. "gone" is first in the answers and therefore gets the next number of each
        // counter.
        const qint64 order = *meta(db, MetaKey::order);
        const qint64 edit = *meta(db, MetaKey::edit);
        const TimeEntry copy = serverCopy(makeEntry(QStringLiteral("gone")), 21);
        const auto outcome = apply(
            {result(QStringLiteral("gone"), Status::Applied, copy), result(QStringLiteral("gone2"), Status::Applied)},
            sent, 9100);
        QCOMPARE(outcome.requeued, 2);
        // The accepted creates don't count as pushed here, only as requeued, because each leaves a
        // delete to send.
        QCOMPARE(outcome.pushed, 0);
        const PendingChange queued = *pending(QStringLiteral("gone"));
        QCOMPARE(queued.op, Op::Delete);
        QCOMPARE(queued.base, std::optional<TimeEntry>(copy));
        QCOMPARE(queued.queuedOrder, order + 1);
        QCOMPARE(queued.editSeq, edit + 1);
        QCOMPARE(queued.editedAt, 9100);
        QVERIFY(!entry(QStringLiteral("gone")));
        // Without the server's copy the delete goes out without a base revision.
        QCOMPARE(pending(QStringLiteral("gone2"))->op, Op::Delete);
        QCOMPARE(pending(QStringLiteral("gone2"))->base, std::nullopt);

        // A reverted change whose entry is here takes the server's copy.
        TimeEntry r = fromServer(makeEntry(QStringLiteral("r")), 2);
        store(r);
        r.description = QStringLiteral("changed");
        save(r);
        const SyncEngine::SentMap sent2 = readBatch();
        // The revert drops the queue entry but puts the row back. With the row present, the
        // answer's copy is saved; a delete is queued only when the row is gone as well.
        db.write([&](Db &d) { EntryStore::revert(d, QStringLiteral("r")); });
        apply({result(QStringLiteral("r"), Status::Applied, serverCopy(r, 30))}, sent2);
        QCOMPARE(*entry(QStringLiteral("r")), serverCopy(r, 30));
        QVERIFY(!pending(QStringLiteral("r")));
    }

    void acknowledgedWithoutCopy()
    {
        // The server took a new entry but sent no copy: the entry is no longer
        // one the server has never seen, so deleting it later must reach the
        // server instead of only removing it here.
        save(makeEntry(QStringLiteral("n")));
        apply({result(QStringLiteral("n"), Status::Applied)}, readBatch());
        QVERIFY(!pending(QStringLiteral("n")));
        // The entry gets a revision one past the pull cursor. Nothing has been pulled here, so
        // that is 0 + 1 = 1; with a cursor of 40 the next test gets 41. Any value above 0 marks
        // the entry as known to the server.
        QCOMPARE(entry(QStringLiteral("n"))->rev, 1);
        TimeEntry n = *entry(QStringLiteral("n"));
        n.description = QStringLiteral("later");
        save(n, 300);
        db.write([&](Db &d) { EntryStore::deleteEntry(d, QStringLiteral("n"), 400); });
        QCOMPARE(pending(QStringLiteral("n"))->op, Op::Delete);
        QCOMPARE(pending(QStringLiteral("n"))->base->rev, 1);
        // The row stays, marked as deleted, while the delete waits in the queue.
        QVERIFY(entry(QStringLiteral("n"))->deletedAt.has_value());

        // Written again meanwhile: the new edit stays queued, based on what was sent.
        TimeEntry m = makeEntry(QStringLiteral("m"));
        save(m);
        const SyncEngine::SentMap sent = readBatch();
        // Has to be read before the second save overwrites the row, since the base is compared
        // with the text that was sent.
        const TimeEntry sentRow = *entry(QStringLiteral("m"));
        m.description = QStringLiteral("meanwhile");
        save(m, 500);
        const auto outcome = apply({result(QStringLiteral("m"), Status::Applied)}, sent);
        QCOMPARE(outcome.pushed, 1);
        QCOMPARE(outcome.requeued, 1);
        const PendingChange queued = *pending(QStringLiteral("m"));
        // With no copy to use, the sent row together with the made-up revision serves as the base.
        // The newer words then still differ from it and go out.
        QCOMPARE(queued.base->rev, 1);
        QCOMPARE(queued.base->description, sentRow.description);
        QCOMPARE(entry(QStringLiteral("m"))->description, QStringLiteral("meanwhile"));
    }

    void aRevertAfterAnAcknowledgementKeepsTheCursor()
    {
        // The server took the entry after everything pulled so far: taking
        // its refused edit back must not pull the whole history again.
        db.write([](Db &d) { LocalDatabase::setMeta(d, MetaKey::since, 40); });
        save(makeEntry(QStringLiteral("n")));
        apply({result(QStringLiteral("n"), Status::Applied)}, readBatch());
        // The cursor plus one: 40 + 1 = 41.
        QCOMPARE(entry(QStringLiteral("n"))->rev, 41);
        TimeEntry n = *entry(QStringLiteral("n"));
        n.description = QStringLiteral("later");
        save(n, 300);
        QCOMPARE(pending(QStringLiteral("n"))->base->rev, 41);
        apply({result(QStringLiteral("n"), Status::Rejected, std::nullopt, QStringLiteral("Locked."))}, readBatch());
        db.write([](Db &d) { EntryStore::revert(d, QStringLiteral("n")); });
        // The revision of 41 lies above the cursor, so a pull from 40 can still bring the server's
        // own copy and the cursor has no need to move back.
        QCOMPARE(meta(db, MetaKey::since), std::optional<qint64>(40));
        // The revert goes back to the base, which is the text the server acknowledged.
        QCOMPARE(entry(QStringLiteral("n"))->description, QStringLiteral("Work on n"));
        QVERIFY(!pending(QStringLiteral("n")));
    }

    // Six entries share one answer and all start from revision 2. noCopy gets no copy, gone and
    // blank were deleted on the server, delLocal was deleted here, agree holds the same words on
    // both sides, and differ was changed in a different field on each side.
    void conflicts()
    {
        TimeEntry noCopy = fromServer(makeEntry(QStringLiteral("noCopy")), 2);
        TimeEntry gone = fromServer(makeEntry(QStringLiteral("gone")), 2);
        TimeEntry blank = fromServer(makeEntry(QStringLiteral("blank")), 2);
        TimeEntry delLocal = fromServer(makeEntry(QStringLiteral("delLocal")), 2);
        TimeEntry agree = fromServer(makeEntry(QStringLiteral("agree")), 2);
        TimeEntry differ = fromServer(makeEntry(QStringLiteral("differ")), 2);
        for (TimeEntry *e : {&noCopy, &gone, &blank, &delLocal, &agree, &differ})
            store(*e);
        noCopy.description = QStringLiteral("n2");
        gone.description = QStringLiteral("Gone “quoted”");
        // An entry without a description has nothing to quote in a notice, so its removal is
        // silent: the outcome below holds a notice for "gone" only.
        blank.description.clear();
        agree.description = QStringLiteral("same on both");
        differ.description = QStringLiteral("local words");
        for (TimeEntry *e : {&noCopy, &gone, &blank, &agree, &differ})
            save(*e, 100);
        db.write([&](Db &d) { EntryStore::deleteEntry(d, delLocal.id, 100); });
        const SyncEngine::SentMap sent = readBatch();

        auto deletedCopy = [](TimeEntry e) {
            e = serverCopy(e, 40);
            e.deletedAt = 4000;
            return e;
        };
        // Starts again from the original entry, so that whatever differs from the shared base is a
        // change the server made, not one carried over from the local edit.
        TimeEntry agreeRemote = serverCopy(fromServer(makeEntry(QStringLiteral("agree")), 0), 41);
        agreeRemote.description = QStringLiteral("same on both");
        TimeEntry differRemote = serverCopy(fromServer(makeEntry(QStringLiteral("differ")), 0), 42);
        differRemote.projectId = QStringLiteral("server-project");
        const TimeEntry delRemote = serverCopy(fromServer(makeEntry(QStringLiteral("delLocal")), 0), 43);

        const auto outcome = apply(
            {result(noCopy.id, Status::Conflict), result(gone.id, Status::Conflict, deletedCopy(gone)),
                result(blank.id, Status::Conflict, deletedCopy(blank)),
                result(delLocal.id, Status::Conflict, delRemote), result(agree.id, Status::Conflict, agreeRemote),
                result(differ.id, Status::Conflict, differRemote)},
            sent);
        QCOMPARE(outcome.refused, QStringList {QStringLiteral("noCopy")});
        QCOMPARE(outcome.notices, QStringList {QStringLiteral("“Gone “quoted”” was deleted on another device.")});
        // Both "agree" and "differ" count as merged, even though only "differ" leaves something to
        // send.
        QCOMPARE(outcome.merged, 2);
        QCOMPARE(outcome.requeued, 2); // the local delete and the merge that differs
        QCOMPARE(outcome.pushed, 0);

        QCOMPARE(pending(noCopy.id)->error,
            std::optional<QString>(QStringLiteral("The server reported a conflict without its copy.")));
        // The local words survive. Only the error on the queue entry shows that the change is
        // stuck.
        QCOMPARE(entry(noCopy.id)->description, QStringLiteral("n2"));
        // A deletion on the server wins over a local edit: the row and the queued change both go,
        // and the notice is what remains of it.
        QVERIFY(!entry(gone.id) && !pending(gone.id));
        QVERIFY(!entry(blank.id) && !pending(blank.id));
        QCOMPARE(pending(delLocal.id)->op, Op::Delete);
        // A local delete wins over a change on the server. It is queued again on top of revision
        // 43, so the next attempt names the copy the server now holds.
        QCOMPARE(pending(delLocal.id)->base, std::optional<TimeEntry>(delRemote));
        // The merged entry equals the server's copy in full, so nothing is left to send and the
        // queue entry goes.
        QCOMPARE(*entry(agree.id), agreeRemote);
        QVERIFY(!pending(agree.id));
        const TimeEntry merged = *entry(differ.id);
        // The merge works field by field against the base. The description changed only here and
        // keeps the local words; the project changed only on the server and takes the server's
        // value.
        QCOMPARE(merged.description, QStringLiteral("local words"));
        QCOMPARE(merged.projectId, std::optional<QString>(QStringLiteral("server-project")));
        QCOMPARE(merged.rev, 42);
        QCOMPARE(merged.updatedAt, 100); // the local edit's time, not the server's
        QCOMPARE(pending(differ.id)->base, std::optional<TimeEntry>(differRemote));

        // The conflict of a local delete with a deleted copy gives no notice.
        TimeEntry both = fromServer(makeEntry(QStringLiteral("both")), 2);
        store(both);
        db.write([&](Db &d) { EntryStore::deleteEntry(d, both.id, 100); });
        const auto second = apply({result(both.id, Status::Conflict, deletedCopy(both))}, readBatch());
        QVERIFY(second.notices.isEmpty());
        QVERIFY(!entry(both.id) && !pending(both.id));
    }

    // A refusal changes the queue entry alone: it gets the server's reason, or a general sentence
    // when none came.
    void rejected()
    {
        save(makeEntry(QStringLiteral("a")));
        save(makeEntry(QStringLiteral("b")));
        const auto outcome
            = apply({result(QStringLiteral("a"), Status::Rejected, std::nullopt, QStringLiteral("Locked  period.")),
                        result(QStringLiteral("b"), Status::Rejected)},
                readBatch());
        QCOMPARE(outcome.refused, (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
        // The two spaces show that the server's text is kept as it came, without tidying.
        QCOMPARE(pending(QStringLiteral("a"))->error, std::optional<QString>(QStringLiteral("Locked  period.")));
        QCOMPARE(pending(QStringLiteral("b"))->error,
            std::optional<QString>(QStringLiteral("The server refused this change.")));
        QCOMPARE(entry(QStringLiteral("a"))->description, QStringLiteral("Work on a"));
        // Refused rows are not read again.
        QCOMPARE(db.read([](Db &d) { return SyncEngine::pendingBatch(d, 500).size(); }), size_t(0));
    }

    void failedApplyLeavesNothing()
    {
        save(makeEntry(QStringLiteral("a")));
        save(makeEntry(QStringLiteral("b")));
        const SyncEngine::SentMap sent = readBatch();
        const auto before = db.read([](Db &d) { return d.fetchAll<PendingChange>("ORDER BY entryId"); });
        // Set up last, after the saves and reads above, so that the failure hits the apply
        // transaction and not the preparation.
        db.failTransaction(1);
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
            apply({result(QStringLiteral("a"), Status::Applied, serverCopy(makeEntry(QStringLiteral("a")), 5)),
                      result(QStringLiteral("b"), Status::Rejected)},
                sent));
        // The answer for "b" would have set an error and the one for "a" would have emptied its
        // queue row. The whole queue is compared to show that neither did.
        QCOMPARE(db.read([](Db &d) { return d.fetchAll<PendingChange>("ORDER BY entryId"); }), before);
        QCOMPARE(entry(QStringLiteral("a"))->rev, 0);
    }
};

// Applies hand-made pages directly and checks the rows, the rates and the pull cursor. All of a
// page goes in with one write transaction, so the cursor can't move ahead of the rows it stands
// for.
class PageApplyTest : public QObject {
    Q_OBJECT

    TempDatabase *temp = nullptr;
    LocalDatabase db;

    void applyPage(const SyncPull &page)
    {
        db.write([&](Db &d) { SyncEngine::applyPulledPage(page, d); });
    }
    // Sorted, so that a test can pick a rate by its index.
    std::vector<ProjectRate> rates()
    {
        return db.read([](Db &d) { return d.fetchAll<ProjectRate>("ORDER BY projectId, memberId"); });
    }

private slots:
    void init()
    {
        temp = new TempDatabase;
        db = temp->open();
    }
    void cleanup()
    {
        db.close();
        db = LocalDatabase();
        delete temp;
    }

    void catalogAndRates()
    {
        SyncPull page;
        page.rev = 10;
        page.organization = Organization {QStringLiteral("o1"), QStringLiteral("Acme"), QStringLiteral("EUR")};
        page.members = {Member {QStringLiteral("m1"), std::nullopt, QStringLiteral("Ada")}};
        page.projects = {Project {QStringLiteral("p1"), std::nullopt, QStringLiteral("Web")}};
        page.tags = {Tag {QStringLiteral("t1"), QStringLiteral("old"), 3, 99}};
        page.projectRates = std::vector<ProjectRate> {{QStringLiteral("p1"), QStringLiteral("m1"), 5000, 4},
            {QStringLiteral("p2"), QStringLiteral("m1"), 6000, 5}};
        applyPage(page);
        // The organization, member, project and tag share one table, which makes four rows. The
        // rates are not among them.
        QCOMPARE(count(db, "catalog"), 4);
        QCOMPARE(rates().size(), size_t(2));
        // A deleted tag is kept with its deletion: the catalog decides what is live.
        const Catalog catalog = db.read([](Db &d) { return LocalDatabase::loadCatalog(d); });
        QVERIFY(catalog.tags.contains(QStringLiteral("t1")));
        QCOMPARE(catalog.organization->name, QStringLiteral("Acme"));

        // No organization and no rate information: both stay as they are.
        SyncPull quiet;
        quiet.rev = 11;
        applyPage(quiet);
        // An empty list acts like no list at all. It doesn't mean that every rate is gone, so a
        // page without news can't wipe them.
        quiet.projectRates = std::vector<ProjectRate> {};
        applyPage(quiet);
        QCOMPARE(rates().size(), size_t(2));
        QCOMPARE(count(db, "catalog"), 4);

        // A rate without cents removes that pair only.
        quiet.projectRates = std::vector<ProjectRate> {{QStringLiteral("p1"), QStringLiteral("m1"), std::nullopt, 6},
            {QStringLiteral("p9"), QStringLiteral("m9"), std::nullopt, 7}};
        applyPage(quiet);
        QCOMPARE(rates().size(), size_t(1));
        QCOMPARE(rates()[0].projectId, QStringLiteral("p2"));
    }

    void entriesAndCursor()
    {
        const TimeEntry mine = makeEntry(QStringLiteral("mine"));
        // Saved through EntryStore, so this one has a pending change. "old" below is written as a
        // plain row and has none, which is why the page may overwrite or remove it.
        db.write([&](Db &d) { EntryStore::save(d, mine, 100); });
        db.write([&](Db &d) { d.save(fromServer(makeEntry(QStringLiteral("old")), 2)); });

        SyncPull page;
        page.rev = 30;
        TimeEntry theirs = fromServer(makeEntry(QStringLiteral("mine")), 20);
        theirs.description = QStringLiteral("server words");
        TimeEntry oldDeleted = fromServer(makeEntry(QStringLiteral("old")), 21);
        oldDeleted.deletedAt = 500;
        TimeEntry neverHere = fromServer(makeEntry(QStringLiteral("never")), 22);
        neverHere.deletedAt = 500;
        const TimeEntry fresh = fromServer(makeEntry(QStringLiteral("fresh")), 23);
        page.timeEntries = {theirs, oldDeleted, neverHere, fresh};
        applyPage(page);

        // The entry with a local change keeps it; its queue row is untouched.
        QCOMPARE(
            db.read([](Db &d) { return d.fetch<TimeEntry>(QStringLiteral("mine")); })->description, mine.description);
        QVERIFY(db.read([](Db &d) { return d.fetch<PendingChange>(QStringLiteral("mine")); }).has_value());
        QVERIFY(!db.read([](Db &d) { return d.fetch<TimeEntry>(QStringLiteral("old")); }));
        QVERIFY(!db.read([](Db &d) { return d.fetch<TimeEntry>(QStringLiteral("never")); }));
        QCOMPARE(*db.read([](Db &d) { return d.fetch<TimeEntry>(QStringLiteral("fresh")); }), fresh);
        // The cursor takes the page's own revision of 30, not the 23 of its newest entry.
        QCOMPARE(meta(db, MetaKey::since), std::optional<qint64>(30));

        // A page that goes back still sets the cursor.
        SyncPull back;
        back.rev = 12;
        applyPage(back);
        // The cursor is set to what the page says and not to the higher of the two values: 30
        // becomes 12.
        QCOMPARE(meta(db, MetaKey::since), std::optional<qint64>(12));

        // The same id deleted after being saved in one page ends deleted.
        SyncPull twice;
        twice.rev = 40;
        TimeEntry again = fresh;
        again.deletedAt = 900;
        // Entries are applied in the order of the list, so the deletion at the end decides.
        twice.timeEntries = {fresh, again};
        applyPage(twice);
        QVERIFY(!db.read([](Db &d) { return d.fetch<TimeEntry>(QStringLiteral("fresh")); }));
    }

    void failedPageLeavesNothing()
    {
        SyncPull page;
        page.rev = 30;
        page.timeEntries = {fromServer(makeEntry(QStringLiteral("a")), 1)};
        db.failTransaction(1);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, applyPage(page));
        QCOMPARE(count(db, "timeEntry"), 0);
        // The cursor is still unset, so the next pull asks for the same page again and the entry
        // isn't skipped.
        QCOMPARE(meta(db, MetaKey::since), std::nullopt);
    }
};

// Two test classes share this program, so it needs its own main instead of one of Qt's macros.
// Each object lives in its own block and is gone before the next one is made.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        PushApplyTest test;
        // qExec returns zero only when all went well. Joining the values with OR keeps a failure
        // of the first class when the second passes: 1 | 0 is 1.
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        PageApplyTest test;
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_sync_apply.moc"
