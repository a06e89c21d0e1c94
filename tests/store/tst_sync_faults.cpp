// Rounds that break part way: answers lost after the server took a push,
// every database transaction of a round failing in turn, and a seeded random
// run of edits on both sides, rounds and faults. Afterwards a clean round
// must bring both sides to the same entries without losing a change.

#include "SyncFixture.h"

#include <QRandomGenerator>

#include <map>

using Route = FakeSyncServer::Route;

namespace {

// What a round's failure was, or nothing when it went through.
std::optional<QString> roundFailure(SyncFixture &f)
{
    // The handlers are tried in order, so an APIError gives its own text and any other
    // std::exception its what(). The optional is set even if that text is empty, so callers must
    // test whether it has a value and not look at the words. The tally of a round that went
    // through is dropped.
    try {
        f.sync();
    } catch (const APIError &e) {
        return e.text();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

// The entries as their editable content, by id: what must survive whatever
// failed on the way.
std::map<QString, EntryWrite> contents(const std::vector<TimeEntry> &entries)
{
    // Keyed by id, so two lists in different order compare equal.
    std::map<QString, EntryWrite> map;
    for (const TimeEntry &e : entries)
        map.emplace(e.id, EntryWrite(e));
    return map;
}

// Holds after any round, failed or not.
void checkInvariants(SyncFixture &f)
{
    // The cursor may trail the server after a broken pull, which only means asking again. A cursor
    // ahead of the server's revision would make later pulls pass over changes that were never
    // stored here. By default a failing QVERIFY returns from this helper alone, so the test is
    // marked as failed but its loop runs on.
    QVERIFY(f.since() <= f.server.revision(f.account.orgId));
    // Rows and queue are read in one callback, so that the two lists can be held against each
    // other.
    const auto rows = f.db.read([](Db &d) { return std::pair {d.fetchAll<TimeEntry>(), d.fetchAll<PendingChange>()}; });
    QSet<QString> pendingIds;
    for (const PendingChange &p : rows.second)
        pendingIds.insert(p.entryId);
    for (const TimeEntry &e : rows.first) {
        // An entry the server never acknowledged still waits to be pushed.
        if (e.rev == 0 && !e.deletedAt)
            QVERIFY2(pendingIds.contains(e.id), qPrintable(e.id));
    }
    // The other direction: a queued upsert is sent from the entry's row, and without that row it
    // would wait in the queue round after round. Deletes need no row, and refused changes are not
    // sent, so neither is checked.
    for (const PendingChange &p : rows.second) {
        if (p.op == PendingChange::Op::Upsert && !p.error) {
            const bool hasRow = std::any_of(
                rows.first.begin(), rows.first.end(), [&](const TimeEntry &e) { return e.id == p.entryId; });
            QVERIFY2(hasRow, qPrintable(p.entryId));
        }
    }
}

} // namespace

// Only the private slots are run as tests; scenario() is a plain helper. Each test builds its own
// SyncFixture, so rows, queue and armed faults do not carry over.
class SyncFaultTest : public QObject {
    Q_OBJECT

    // Both sides with history and a change of each kind waiting, in pages of 4
    // and batches of 3 so that a round has many transactions.
    static void scenario(SyncFixture &f)
    {
        // Five changes end up waiting here (new1, new2, s0, s1, s2), more than one batch of 3. The
        // server has eight of its own (s1, s3, s4 and five new ones), which is two pages of 4
        // before the pushed entries are counted.
        f.engine->setPageSize(4);
        f.engine->setPushBatch(3);
        // Each of the six has a part: s0 is edited here, s1 on both sides, s2 deleted here, s3
        // edited there, s4 deleted there, and s5 is left alone.
        for (int i = 0; i < 6; ++i)
            f.save(f.newEntry(QStringLiteral("s%1").arg(i), 1'700'000'000 + i * 3600));
        // This round gives both sides the same six entries. Without it the server would have no
        // s1, s3 or s4 to change, and the local edits would only alter creations not yet sent.
        f.sync();
        f.tick(30);
        f.save(f.newEntry(QStringLiteral("new1")));
        f.save(f.newEntry(QStringLiteral("new2")));
        f.edit(QStringLiteral("s0"), [](TimeEntry &e) { e.description = QStringLiteral("local s0"); });
        f.edit(QStringLiteral("s1"), [](TimeEntry &e) { e.tagIds = {QStringLiteral("t1")}; });
        f.remove(QStringLiteral("s2"));
        // The server's writes come 30 seconds after the local ones. On s1 that decides nothing:
        // tags changed here and project there are separate merge groups, so both must survive.
        f.tick(30);
        f.server.changeEntry(
            f.account.orgId, QStringLiteral("s1"), [](TimeEntry &e) { e.projectId = QStringLiteral("p-remote"); });
        f.server.changeEntry(
            f.account.orgId, QStringLiteral("s3"), [](TimeEntry &e) { e.description = QStringLiteral("remote s3"); });
        f.server.deleteEntry(f.account.orgId, QStringLiteral("s4"));
        for (int i = 0; i < 5; ++i)
            f.server.putEntry(f.account.orgId, f.newEntry(QStringLiteral("far%1").arg(i)));
    }

private slots:
    void lostAnswerIsPushedAgain()
    {
        SyncFixture f;
        f.save(f.newEntry(QStringLiteral("old")));
        f.save(f.newEntry(QStringLiteral("gone")));
        f.sync();
        f.tick();
        f.save(f.newEntry(QStringLiteral("new")));
        f.edit(QStringLiteral("old"), [](TimeEntry &e) { e.description = QStringLiteral("edited"); });
        f.remove(QStringLiteral("gone"));
        // A round without an answer cannot know what the server took, so it has to leave these
        // rows exactly as they are.
        const std::vector<PendingChange> queued = f.pendingRows();

        // The server takes the push, and the answer never arrives (nor the resend's).
        f.server.applyThenDropNext(Route::Push, 2);
        QVERIFY(roundFailure(f));
        QCOMPARE(f.pendingRows(), queued);
        // The server already holds the edit while the queue still lists it as unsent. The next
        // round has to resolve this state.
        QCOMPARE(f.server.entry(f.account.orgId, QStringLiteral("old"))->description, QStringLiteral("edited"));
        checkInvariants(f);

        // Written again before the next round: that edit must win too.
        f.tick();
        f.edit(QStringLiteral("new"), [](TimeEntry &e) { e.description = QStringLiteral("second thought"); });
        // All three changes go out a second time to a server that has them. The repeated creation
        // must not be refused, and the repeated delete must not be reported as somebody else's.
        const SyncEngine::RoundTally tally = f.sync();
        QVERIFY(tally.refused.isEmpty());
        QVERIFY(tally.notices.isEmpty());
        QCOMPARE(f.serverEntries().size(), size_t(2)); // no duplicate, the delete kept
        QCOMPARE(f.server.entry(f.account.orgId, QStringLiteral("new"))->description, QStringLiteral("second thought"));
        QCOMPARE(f.server.entry(f.account.orgId, QStringLiteral("old"))->description, QStringLiteral("edited"));
        QCOMPARE(f.localEntries(), f.serverEntries());
        QVERIFY(f.pendingRows().empty());
    }

    void everyTransactionFailingInTurn()
    {
        // The clean run: how many transactions a round takes, and where both sides end.
        std::map<QString, EntryWrite> expected;
        quint64 transactions = 0;
        {
            SyncFixture f;
            scenario(f);
            // Counted from after scenario(), whose saves and first round use transactions too. The
            // difference is taken before localEntries() reads the database again.
            const quint64 before = f.db.transactionCount();
            f.sync();
            transactions = f.db.transactionCount() - before;
            QCOMPARE(f.localEntries(), f.serverEntries());
            expected = contents(f.serverEntries());
        }
        // Fewer transactions would mean that pages and batches no longer split the round, and the
        // loop below would cover little.
        QVERIFY(transactions >= 10);
        // The result of the undisturbed run is the yardstick for all the others, so it is checked
        // by itself first: s0 kept, s2 gone, s1 with the changes of both sides.
        QVERIFY(expected.count(QStringLiteral("s0")) && !expected.count(QStringLiteral("s2")));
        QCOMPARE(expected.at(QStringLiteral("s1")).projectId, std::optional<QString>(QStringLiteral("p-remote")));
        QCOMPARE(expected.at(QStringLiteral("s1")).tagIds, QStringList {QStringLiteral("t1")});

        // Each pass starts from a new fixture in the same state, so transaction i is the same step
        // as in the undisturbed run. Counting starts at 1, the round's first transaction.
        for (quint64 i = 1; i <= transactions; ++i) {
            SyncFixture f;
            scenario(f);
            f.db.failTransaction(int(i));
            const std::optional<QString> failure = roundFailure(f);
            // A round that reports nothing has either swallowed the failure or never reached
            // transaction i.
            QVERIFY2(failure, qPrintable(QStringLiteral("transaction %1 did not fail").arg(i)));
            checkInvariants(f);
            // Nothing is disarmed before this round: the failure was for one transaction, and that
            // one is past.
            f.sync();
            QVERIFY2(f.pendingRows().empty(), qPrintable(QStringLiteral("transaction %1").arg(i)));
            QCOMPARE(f.localEntries(), f.serverEntries());
            // Only the content is compared with the first run, since revisions may be numbered
            // differently after a retry.
            QVERIFY2(contents(f.serverEntries()) == expected, qPrintable(QStringLiteral("transaction %1").arg(i)));
        }
    }

    void seededRandomRun_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::newRow("seed 1") << quint32(1);
        QTest::newRow("seed 20240305") << quint32(20240305);
        QTest::newRow("seed 777") << quint32(777);
    }

    void seededRandomRun()
    {
        QFETCH(quint32, seed);
        // The seed fixes the sequence of draws, so a failing row can be run again. One more or one
        // fewer call to random shifts all the steps after it, for every seed.
        QRandomGenerator random(seed);
        SyncFixture f;
        f.engine->setPushBatch(4);
        f.engine->setPageSize(6);
        const QString org = f.account.orgId;
        const QString otherMember = f.server.addMember(org, std::nullopt, QStringLiteral("Bea"));
        int made = 0;
        // Returns a copy, so changing it leaves the list alone. An empty list gives nothing and
        // draws no number, and the step then does nothing.
        auto pick = [&](const std::vector<TimeEntry> &from) -> std::optional<TimeEntry> {
            if (from.empty())
                return std::nullopt;
            return from[random.bounded(int(from.size()))];
        };
        // Each case stays within one merge group, or within the two times. The same function
        // serves local and server edits, so both sides can hit the same group.
        auto change = [&](TimeEntry &e) {
            switch (random.bounded(5)) {
            case 0:
                e.description = QStringLiteral("text %1").arg(random.bounded(1000));
                break;
            case 1:
                // Two draws in three set a project, one clears it. The task is dropped either way,
                // because the two are merged as a pair.
                e.projectId = random.bounded(3) ? std::optional<QString>(QStringLiteral("p%1").arg(random.bounded(3)))
                                                : std::nullopt;
                e.taskId.reset();
                break;
            case 2:
                // The upper bounds are exclusive: the start moves by -300 to 299 seconds, and the
                // end is set 0 to 7199 seconds after the new start, so it cannot fall before it.
                e.startAt += random.bounded(-300, 300);
                e.endAt = e.startAt + random.bounded(0, 7200);
                break;
            case 3:
                e.tagIds
                    = random.bounded(2) ? QStringList {QStringLiteral("t%1").arg(random.bounded(4))} : QStringList {};
                break;
            default:
                e.billable = !e.billable;
                break;
            }
        };
        // Read anew at each call. Entries locked or owned by the other member are not edited here,
        // but a lock can still reach the server while a local edit waits, which is how refusals
        // come about.
        auto editable = [&] {
            std::vector<TimeEntry> list;
            for (const TimeEntry &e : f.localEntries()) {
                if (!e.isLocked() && e.memberId == f.account.memberId)
                    list.push_back(e);
            }
            return list;
        };
        auto serverEditable = [&] {
            std::vector<TimeEntry> list;
            for (const TimeEntry &e : f.serverEntries()) {
                if (!e.isLocked())
                    list.push_back(e);
            }
            return list;
        };

        for (int step = 0; step < 300; ++step) {
            f.tick(random.bounded(0, 3)); // 0: both sides write in the same second
            // Shares out of 100: 18 local creations, 18 local edits, 6 local deletes, 8 server
            // creations, 8 server edits, 4 server deletes, 2 locks, 3 reverts, 18 plain rounds, 5
            // edits during a push, 10 rounds with a fault.
            const int action = random.bounded(100);
            if (action < 18) {
                f.save(f.newEntry(QStringLiteral("l%1").arg(++made), 1'700'000'000 + random.bounded(100000)));
            } else if (action < 36) {
                if (auto e = pick(editable())) {
                    change(*e);
                    f.save(*e);
                }
            } else if (action < 42) {
                if (auto e = pick(editable()))
                    f.remove(e->id);
            } else if (action < 50) {
                TimeEntry e = f.newEntry(QStringLiteral("r%1").arg(++made), 1'700'000'000 + random.bounded(100000));
                if (random.bounded(3) == 0)
                    e.memberId = otherMember;
                f.server.putEntry(org, e);
            } else if (action < 58) {
                if (auto e = pick(serverEditable()))
                    f.server.changeEntry(org, e->id, change);
            } else if (action < 62) {
                if (auto e = pick(serverEditable()))
                    f.server.deleteEntry(org, e->id);
            } else if (action < 64) {
                // A lock arrives elsewhere (not for an entry whose creation is
                // still unacknowledged here: see the report on reverts).
                if (auto e = pick(serverEditable())) {
                    const auto p = f.pending(e->id);
                    if (!p || p->base)
                        f.server.lockEntry(org, e->id);
                }
            } else if (action < 67) {
                for (const PendingChange &p : f.pendingRows()) {
                    if (p.error) {
                        f.revert(p.entryId);
                        break;
                    }
                }
            } else if (action < 85) {
                roundFailure(f);
                checkInvariants(f);
            } else if (action < 90) {
                // An edit made while the push is on its way, of an entry both
                // sides agree on: the server must end with that edit.
                std::vector<TimeEntry> settled;
                // With nothing queued and equal copies there is no older conflict to merge, so the
                // server's final content can be predicted from the last edit alone.
                for (const TimeEntry &e : editable()) {
                    if (!f.pending(e.id) && f.server.entry(org, e.id) == e)
                        settled.push_back(e);
                }
                if (auto e = pick(settled)) {
                    change(*e);
                    f.save(*e); // so that there is a push to hold
                    f.server.stallNext(Route::Push);
                    QCoro::Task<SyncEngine::RoundTally> round = f.engine->sync();
                    // The second edit must wait until the server holds the request, or it could
                    // still go out with the first.
                    QVERIFY(f.server.waitForStalled(1, 2000));
                    f.tick(random.bounded(0, 2));
                    change(*e);
                    f.save(*e);
                    f.server.releaseStalled();
                    awaitTask(std::move(round));
                    QCOMPARE(EntryWrite(*f.server.entry(org, e->id)), EntryWrite(*e));
                    checkInvariants(f);
                }
            } else {
                switch (random.bounded(7)) {
                case 0:
                    f.server.failNext(500, Route::Push);
                    break;
                case 1:
                    // The last argument is how many pages are served right first, so the fault
                    // hits the first or the second page.
                    f.server.failNext(503, Route::Pull, QString(), random.bounded(2));
                    break;
                case 2:
                    f.server.answerNextWith(200, "{\"results\": [", Route::Push);
                    break;
                case 3:
                    f.server.answerNextWith(200, "{\"rev\": 1}", Route::Pull, random.bounded(2));
                    break;
                case 4:
                    f.server.applyThenDropNext(Route::Push, 2);
                    break;
                case 5:
                    f.server.dropNext(Route::Pull, 2, random.bounded(2));
                    break;
                default:
                    f.db.failTransaction(1 + random.bounded(8));
                    break;
                }
                // The fault may never be met: there may be nothing to push, only one page, or
                // fewer transactions than the number drawn. So the outcome is not checked, and
                // what is still armed is cleared before it can hit a later step or the closing
                // round.
                roundFailure(f);
                f.server.clearFaults();
                f.db.failTransaction(0);
                checkInvariants(f);
            }
        }

        // A clean round settles everything but refusals.
        f.tick();
        f.sync();
        for (const PendingChange &p : f.pendingRows())
            QVERIFY2(p.error.has_value(), qPrintable(p.entryId));
        // Taking the refused changes back brings the server's copies.
        for (const PendingChange &p : f.pendingRows())
            f.revert(p.entryId);
        f.sync();
        QVERIFY(f.pendingRows().empty());
        QCOMPARE(f.localEntries(), f.serverEntries());
        // About 26 steps in 100 create an entry and at most 10 delete one, which leaves roughly 48
        // after 300 steps. With 20 or fewer the run would have shown little.
        QVERIFY(f.serverEntries().size() > 20);
    }
};

QTEST_GUILESS_MAIN(SyncFaultTest)
#include "tst_sync_faults.moc"
