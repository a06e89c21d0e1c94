// Whole sync rounds against the fake team server: pushing and pulling new,
// edited and deleted entries, conflicts, refusals, edits made during a push,
// paging, and rounds that fail part way.

#include "SyncFixture.h"

using Route = FakeSyncServer::Route;

namespace {

// Entries "e00", "e01", ... made on the server as another device would.
void putServerEntries(SyncFixture &f, int count)
{
    // The number is padded to two digits, so the ids sort in the order they were made. Nothing is
    // saved locally: the entries reach this side only by a pull. Each one raises the server's
    // revision by one, which the paging tests count on.
    for (int i = 0; i < count; ++i)
        f.server.putEntry(f.account.orgId, f.newEntry(QStringLiteral("e%1").arg(i, 2, 10, QLatin1Char('0'))));
}

} // namespace

// Each test looks at both ends after a round: the server's copies, the local rows and the queue.
// Request counts and tallies then show how the round got there.
class SyncRoundTest : public QObject {
    Q_OBJECT

private slots:
    void pushThenPull()
    {
        SyncFixture f;
        f.save(f.newEntry(QStringLiteral("a")));
        f.save(f.newEntry(QStringLiteral("b")));
        SyncEngine::RoundTally tally = f.sync();
        QCOMPARE(tally.pushed, 2);
        QCOMPARE(tally.pulled, 2); // the pull brings the pushed entries back too
        QCOMPARE(f.localEntries(), f.serverEntries());
        QVERIFY(f.pendingRows().empty());
        // The cursor has reached the server's latest revision, so the next round asks only for
        // what is newer.
        QCOMPARE(f.since(), f.server.revision(f.account.orgId));
        QCOMPARE(f.server.requestCount(Route::Push), 1);

        // Edited here, deleted here, made elsewhere, changed elsewhere, deleted elsewhere.
        f.tick();
        f.edit(QStringLiteral("a"), [](TimeEntry &e) { e.description = QStringLiteral("renamed"); });
        f.remove(QStringLiteral("b"));
        f.server.putEntry(f.account.orgId, f.newEntry(QStringLiteral("c")));
        f.server.putEntry(f.account.orgId, f.newEntry(QStringLiteral("d")));
        // Sends the edit and the delete, and brings c and d here. Only then can the next round
        // show a change and a delete arriving for rows that already exist locally.
        f.sync();
        f.server.changeEntry(f.account.orgId, QStringLiteral("c"), [](TimeEntry &e) { e.billable = true; });
        f.server.deleteEntry(f.account.orgId, QStringLiteral("d"));
        tally = f.sync();
        QCOMPARE(tally.pushed, 0);
        // The change of c and the delete of d, since a pulled delete counts too. The entries a and
        // b are not repeated, because the round before moved the cursor past them.
        QCOMPARE(tally.pulled, 2);
        QCOMPARE(f.server.entry(f.account.orgId, QStringLiteral("a"))->description, QStringLiteral("renamed"));
        // The server keeps a deleted entry, marked with its time, so that other devices can learn
        // of it. Here the row is no longer found.
        QVERIFY(f.server.entry(f.account.orgId, QStringLiteral("b"))->deletedAt.has_value());
        QVERIFY(!f.local(QStringLiteral("b")));
        QVERIFY(!f.local(QStringLiteral("d")));
        QVERIFY(f.local(QStringLiteral("c"))->billable);
        QCOMPARE(f.localEntries(), f.serverEntries());
        QVERIFY(f.pendingRows().empty());
    }

    void catalogArrives()
    {
        SyncFixture f;
        Project project;
        project.id = QStringLiteral("p1");
        project.name = QStringLiteral("Website");
        f.server.putProject(f.account.orgId, project);
        f.server.putRate(f.account.orgId, {QStringLiteral("p1"), f.account.memberId, 12000});
        f.server.putTag(f.account.orgId, {QStringLiteral("t1"), QStringLiteral("ops")});
        f.sync();
        Catalog catalog = f.db.read([](Db &d) { return LocalDatabase::loadCatalog(d); });
        QCOMPARE(catalog.projects.value(QStringLiteral("p1")).name, QStringLiteral("Website"));
        QCOMPARE(catalog.rate(f.account.memberId, QStringLiteral("p1")), std::optional<qint64>(12000));
        QCOMPARE(catalog.tags.size(), 1);
        // The organization comes with the pull as well, without being put on the server by this
        // test.
        QCOMPARE(catalog.organization->name, QStringLiteral("Acme"));
        // A rate without an amount takes the earlier one back. The local copy must forget the
        // 12000.
        f.server.putRate(f.account.orgId, {QStringLiteral("p1"), f.account.memberId, std::nullopt});
        f.sync();
        catalog = f.db.read([](Db &d) { return LocalDatabase::loadCatalog(d); });
        // value() gives an empty default for a missing key, so this holds whether the project's
        // whole list of rates is gone or merely empty.
        QCOMPARE(catalog.projectRates.value(QStringLiteral("p1")).size(), 0);
    }

    void conflictsMergedAndQueuedAgain()
    {
        SyncFixture f;
        f.save(f.newEntry(QStringLiteral("a")));
        f.save(f.newEntry(QStringLiteral("b")));
        f.sync();
        f.tick(10);
        // Both sides change "a" in different groups; "b" the same way on both.
        f.server.changeEntry(
            f.account.orgId, QStringLiteral("a"), [](TimeEntry &e) { e.projectId = QStringLiteral("p-server"); });
        // The later local edit writes the very same text, so this conflict leaves nothing to send.
        f.server.changeEntry(
            f.account.orgId, QStringLiteral("b"), [](TimeEntry &e) { e.description = QStringLiteral("same"); });
        f.tick(10);
        f.edit(QStringLiteral("a"), [](TimeEntry &e) { e.description = QStringLiteral("local words"); });
        f.edit(QStringLiteral("b"), [](TimeEntry &e) { e.description = QStringLiteral("same"); });
        // Forgets the first round's requests, so that the count below covers this round only.
        f.server.clearRequests();
        const SyncEngine::RoundTally tally = f.sync();
        // Both entries were sent against an outdated revision and came back as conflicts. The
        // merged b equals the server's copy and is done; the merged a still carries the local
        // words and has to go out again.
        QCOMPARE(tally.merged, 2);
        QCOMPARE(tally.pushed, 1); // the merged "a" went out again and was taken
        // The merged entry was sent in a second batch, against the server's new revision.
        QCOMPARE(f.server.requestCount(Route::Push), 2);
        const TimeEntry a = *f.server.entry(f.account.orgId, QStringLiteral("a"));
        QCOMPARE(a.description, QStringLiteral("local words"));
        QCOMPARE(a.projectId, std::optional<QString>(QStringLiteral("p-server")));
        QCOMPARE(f.localEntries(), f.serverEntries());
        QVERIFY(f.pendingRows().empty());
    }

    void deletesAgainstChanges()
    {
        SyncFixture f;
        // All three must be known to both sides first, so that each delete meets an entry with a
        // common history.
        for (const char *id : {"delHere", "delThere", "both"})
            f.save(f.newEntry(QString::fromLatin1(id)));
        f.sync();
        f.tick();
        // Deleted here while changed there: the delete is sent again and wins.
        f.server.changeEntry(f.account.orgId, QStringLiteral("delHere"), [](TimeEntry &e) { e.billable = true; });
        f.remove(QStringLiteral("delHere"));
        // Changed here while deleted there: gone, with a notice.
        f.server.deleteEntry(f.account.orgId, QStringLiteral("delThere"));
        // The notice has to quote this local text, because it tells the user which of their edits
        // was lost.
        f.edit(QStringLiteral("delThere"), [](TimeEntry &e) { e.description = QStringLiteral("Budget review"); });
        // Deleted on both sides: gone, no notice.
        f.server.deleteEntry(f.account.orgId, QStringLiteral("both"));
        f.remove(QStringLiteral("both"));
        const SyncEngine::RoundTally tally = f.sync();
        // Exactly one notice: a delete that wins here and a delete made on both sides take no edit
        // away from this user.
        QCOMPARE(tally.notices, QStringList {QStringLiteral("“Budget review” was deleted on another device.")});
        QVERIFY(f.serverEntries().empty());
        QVERIFY(f.localEntries().empty());
        QVERIFY(f.pendingRows().empty());
        // Reads the table itself, so that a row left behind and only marked as deleted would be
        // found too.
        QCOMPARE(f.db.read([](Db &d) { return d.fetchAll<TimeEntry>(); }).size(), size_t(0));
    }

    void refusalsStayOutOfLaterPushes()
    {
        SyncFixture f;
        f.save(f.newEntry(QStringLiteral("a")));
        f.save(f.newEntry(QStringLiteral("b")));
        f.sync();
        // The lock is made on the server only. This side learns of it when its edit is refused.
        f.server.lockEntry(f.account.orgId, QStringLiteral("a"));
        f.server.refuseChangesOf(QStringLiteral("b"), QStringLiteral("Not in this period."));
        f.edit(QStringLiteral("a"), [](TimeEntry &e) { e.description = QStringLiteral("too late"); });
        f.edit(QStringLiteral("b"), [](TimeEntry &e) { e.description = QStringLiteral("also late"); });
        SyncEngine::RoundTally tally = f.sync();
        QCOMPARE(tally.refused, (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
        // The server's reason is stored with the queued change. A stored error is what keeps the
        // change out of later pushes until it is edited again or reverted.
        QCOMPARE(
            f.pending(QStringLiteral("a"))->error, std::optional<QString>(QStringLiteral("This entry is locked.")));
        QCOMPARE(f.pending(QStringLiteral("b"))->error, std::optional<QString>(QStringLiteral("Not in this period.")));
        // The local text stays, and the server's lock did not come down over it.
        QCOMPARE(f.local(QStringLiteral("a"))->description, QStringLiteral("too late"));

        f.server.clearRequests();
        tally = f.sync();
        // The tally names refusals of its own round only, so it is empty although both changes are
        // still queued.
        QVERIFY(tally.refused.isEmpty());
        // With nothing but refused changes in the queue, no push is requested, not even an empty
        // one.
        QCOMPARE(f.server.requestCount(Route::Push), 0);

        // A new edit clears the refusal and is sent; a revert brings the server's copy back.
        f.server.allowChangesOf(QStringLiteral("b"));
        f.edit(QStringLiteral("b"), [](TimeEntry &e) { e.description = QStringLiteral("fixed"); });
        f.revert(QStringLiteral("a"));
        tally = f.sync();
        // Only b: the reverted a has no change left to send.
        QCOMPARE(tally.pushed, 1);
        QCOMPARE(f.server.entry(f.account.orgId, QStringLiteral("b"))->description, QStringLiteral("fixed"));
        // Comparing the whole entry shows that revision and lock came back as well, not just the
        // description.
        QCOMPARE(f.local(QStringLiteral("a")), f.server.entry(f.account.orgId, QStringLiteral("a")));
        QVERIFY(f.local(QStringLiteral("a"))->lockedAt.has_value());
        QCOMPARE(f.localEntries(), f.serverEntries());
        QVERIFY(f.pendingRows().empty());
    }

    void editDuringPushIsKept()
    {
        SyncFixture f;
        f.save(f.newEntry(QStringLiteral("a")));
        f.server.stallNext(Route::Push);
        // The round runs up to its first wait inside this call and then goes on in the event loop.
        // The task is kept so that it can be awaited after the edit.
        QCoro::Task<SyncEngine::RoundTally> round = f.engine->sync();
        // Once the server holds the request, its content is fixed and the edit below cannot slip
        // into it.
        QVERIFY(f.server.waitForStalled(1));
        QVERIFY(f.engine->running());
        f.tick(5);
        f.edit(QStringLiteral("a"), [](TimeEntry &e) { e.description = QStringLiteral("typed while sending"); });
        f.server.releaseStalled();
        // The answer speaks of the first version, while the queue by now holds a newer one.
        // Removing the queued change on that answer would lose the edit, so it has to stay and be
        // sent in the same round.
        const SyncEngine::RoundTally tally = awaitTask(std::move(round));
        QVERIFY(!f.engine->running());
        QCOMPARE(tally.pushed, 2); // the first version, then the edit
        QCOMPARE(
            f.server.entry(f.account.orgId, QStringLiteral("a"))->description, QStringLiteral("typed while sending"));
        QCOMPARE(f.localEntries(), f.serverEntries());
        QVERIFY(f.pendingRows().empty());
    }

    void callsDuringARound()
    {
        SyncFixture f;
        f.save(f.newEntry(QStringLiteral("a")));
        f.server.stallNext(Route::Push);
        QCoro::Task<SyncEngine::RoundTally> round = f.engine->sync();
        QVERIFY(f.server.waitForStalled(1));
        // Three calls while the round runs: each returns at once, empty.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(f.sync(), SyncEngine::RoundTally {});
        // The calls leave a single flag and not a count, so three of them lead to one further
        // pass.
        QVERIFY(f.engine->again());
        // Saved after the calls, and still taken: the further pass reads the queue when it starts,
        // not when it was asked for.
        f.save(f.newEntry(QStringLiteral("b")));
        f.server.releaseStalled();
        const SyncEngine::RoundTally tally = awaitTask(std::move(round));
        // One more push and pull, which took "b".
        QCOMPARE(f.server.requestCount(Route::Push), 2);
        QCOMPARE(f.server.requestCount(Route::Pull), 2);
        // The tally adds up both passes, one entry each. It goes to the caller who started the
        // round; the three others got an empty one.
        QCOMPARE(tally.pushed, 2);
        // The flag must be down again, or the next round would run twice for no reason.
        QVERIFY(!f.engine->again());
        QCOMPARE(f.localEntries().size(), size_t(2));
    }

    void pagesAndTheirCursor()
    {
        SyncFixture f;
        f.engine->setPageSize(5);
        putServerEntries(f, 23);
        // 2 catalog objects and 23 entries: pages of 5.
        QCOMPARE(f.sync().pulled, 23);
        // 25 revisions in pages of 5 make five requests. The last page is full too, so the end has
        // to be told from the answer's has_more and not from a short page; otherwise there would
        // be a sixth, empty one.
        QCOMPARE(f.server.requestCount(Route::Pull), 5);
        QStringList queries;
        for (const auto &r : f.server.requests())
            queries.append(QString::fromLatin1(r.http.query()));
        // Each request starts where the page before ended. Nothing is queued here, so the list of
        // requests holds pulls only.
        QCOMPARE(queries,
            (QStringList {QStringLiteral("since=0&limit=5"), QStringLiteral("since=5&limit=5"),
                QStringLiteral("since=10&limit=5"), QStringLiteral("since=15&limit=5"),
                QStringLiteral("since=20&limit=5")}));
        QCOMPARE(f.localEntries(), f.serverEntries());
        QCOMPARE(f.since(), 25);
    }

    void aFailedPageKeepsThePagesBefore_data()
    {
        QTest::addColumn<int>("status"); // 0: an answer that does not decode
        QTest::addColumn<int>("kind");
        QTest::newRow("500") << 500 << int(APIError::Kind::Server);
        // A 503 counts as the server being out of reach, like a dropped connection, while a 500 is
        // an error of the server itself.
        QTest::newRow("503") << 503 << int(APIError::Kind::Offline);
        QTest::newRow("garbage") << 0 << int(APIError::Kind::BadResponse);
        // As a status, -1 stands for a connection closed without an answer.
        QTest::newRow("dropped") << -1 << int(APIError::Kind::Offline);
        QTest::newRow("401") << 401 << int(APIError::Kind::Unauthorized);
    }

    void aFailedPageKeepsThePagesBefore()
    {
        QFETCH(int, status);
        QFETCH(int, kind);
        SyncFixture f;
        f.engine->setPageSize(5);
        putServerEntries(f, 12);
        // In each branch the final 1 lets the first page through, so it is the second that fails.
        // The drop is set for two requests, because a lost request is sent once more before the
        // round gives up.
        if (status == 0)
            f.server.answerNextWith(200, R"({"rev": 10, "has_more": true, "members": [)", Route::Pull, 1);
        else if (status < 0)
            f.server.dropNext(Route::Pull, 2, 1);
        else
            f.server.failNext(status, Route::Pull, QString(), 1);
        const std::optional<APIError> error = f.syncError();
        QVERIFY(error);
        QCOMPARE(int(error->kind()), kind);
        QVERIFY(!f.engine->running());
        // Five revisions were stored and the cursor moved with them, so the failure costs only the
        // second page.
        QCOMPARE(f.since(), 5);
        QCOMPARE(f.localEntries().size(), size_t(3)); // the first page: 2 catalog objects, 3 entries
        // The next round goes on from there.
        f.server.clearRequests();
        // The 12 entries less the 3 of the first page: none is fetched twice.
        QCOMPARE(f.sync().pulled, 9);
        QCOMPARE(f.server.requests().front().http.query(), QByteArray("since=5&limit=5"));
        QCOMPARE(f.localEntries(), f.serverEntries());
    }

    // A server that keeps saying more follow without moving past the cursor
    // ends the round, instead of being asked for the same page forever.
    void aPageThatDoesNotAdvanceEndsTheRound_data()
    {
        QTest::addColumn<int>("skip"); // pages served right first
        QTest::addColumn<qint64>("rev");
        QTest::addColumn<qint64>("since"); // where the cursor stays
        QTest::newRow("first page at 0") << 0 << qint64(0) << qint64(0);
        QTest::newRow("second page at the cursor") << 1 << qint64(5) << qint64(5);
        // The answer claims revision 2 while the cursor is at 5. The cursor must not go back, or
        // the same pages would be read again.
        QTest::newRow("second page behind the cursor") << 1 << qint64(2) << qint64(5);
    }

    void aPageThatDoesNotAdvanceEndsTheRound()
    {
        QFETCH(int, skip);
        QFETCH(qint64, rev);
        QFETCH(qint64, since);
        SyncFixture f;
        f.engine->setPageSize(5);
        putServerEntries(f, 12);
        // The answer is well formed and has all its lists, so decoding succeeds. What ends the
        // round is that more is promised while the revision does not move.
        const QByteArray stuck = QByteArrayLiteral(R"({"rev":)") + QByteArray::number(rev)
            + R"(,"has_more":true,"members":[],"clients":[],"projects":[],"tasks":[],"tags":[],"time_entries":[]})";
        // Far more repeats than needed, so an engine that kept asking would be given the same page
        // again and be caught by the request count.
        f.server.inject({.kind = FakeSyncServer::Fault::Kind::RawBody,
            .route = Route::Pull,
            .status = 200,
            .body = stuck,
            .skip = skip,
            .times = 1000});
        const std::optional<APIError> error = f.syncError();
        QVERIFY(error);
        QCOMPARE(error->text(), QStringLiteral("The server sent something unexpected."));
        // The pages served right plus the stuck one, which is not asked for a second time.
        QCOMPARE(f.server.requestCount(Route::Pull), skip + 1);
        QVERIFY(!f.engine->running());
        QCOMPARE(f.since(), since);
        // A server that mends its ways brings the rest.
        f.server.clearFaults();
        f.sync();
        QCOMPARE(f.localEntries(), f.serverEntries());
    }

    // The next page is fetched while the page before is stored: when both
    // fail, the round reports the store's failure, the one of the earlier page.
    void aFailedStoreComesBeforeTheNextPagesFailure()
    {
        SyncFixture f;
        f.engine->setPageSize(5);
        putServerEntries(f, 12);
        // The round's transactions: the push reads its batch, the pull reads
        // the cursor, then the first page is stored.
        f.db.failTransaction(3);
        // Skipping one page makes the second request fail, the one under way while the first page
        // is being stored.
        f.server.failNext(500, Route::Pull, QString(), 1);
        // The type tells the two failures apart: the failed page would have raised an APIError.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, f.sync());
        // The second page was already requested when the store failed.
        QCOMPARE(f.server.requestCount(Route::Pull), 2);
        // A page and its cursor are stored together or not at all. A cursor moved without its rows
        // would lose them for good.
        QCOMPARE(f.since(), 0);
        QVERIFY(f.localEntries().empty());
        // Both faults were used up by the failed round, so this one starts again from 0 and brings
        // all 12.
        QCOMPARE(f.sync().pulled, 12);
        QCOMPARE(f.localEntries(), f.serverEntries());
    }

    void aFailedPushRequestsNoPage_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("500") << 500;
        QTest::newRow("garbage") << 0;
        QTest::newRow("timeout") << -1;
    }

    void aFailedPushRequestsNoPage()
    {
        QFETCH(int, status);
        SyncFixture f;
        // The push is held for good in this case, so a short limit keeps the test from waiting out
        // the normal one.
        if (status == -1)
            f.api = std::make_shared<APIClient>(f.api->withTimeouts({.request = std::chrono::milliseconds(300)}));
        // The engine was built with the earlier client, so it has to be made anew to use the one
        // with the short limit. The clock is read at each call, so later ticks still reach it.
        f.engine = std::make_unique<SyncEngine>(f.db, f.api, [c = f.clock] { return *c; });
        f.save(f.newEntry(QStringLiteral("a")));
        const std::vector<PendingChange> before = f.pendingRows();
        // The answer names the right entry and sounds like success, but it does not decode, so it
        // must not count as one and the change stays queued.
        if (status == 0)
            f.server.answerNextWith(200, R"({"results": [{"id": "a", "status": "Applied"}]})", Route::Push);
        else if (status < 0)
            f.server.stallNext(Route::Push);
        else
            f.server.failNext(status, Route::Push);
        QVERIFY(f.syncError());
        // The pull comes after the push and is not tried once the push has failed.
        QCOMPARE(f.server.requestCount(Route::Pull), 0);
        QCOMPARE(f.pendingRows(), before);
        // Not zero but absent: no pull has ever stored a cursor.
        QCOMPARE(meta(f.db, MetaKey::since), std::nullopt);
        f.server.releaseStalled(); // a slow server takes it after all
        f.sync();
        QCOMPARE(f.localEntries(), f.serverEntries());
        // After the timeout the server may hold the entry from the first push and is then sent it
        // again. The same id must not make a second entry.
        QCOMPARE(f.serverEntries().size(), size_t(1));
        QVERIFY(f.pendingRows().empty());
    }

    // Results are matched to what was sent by id: an answer naming another
    // entry is refused whole, so nothing is dropped from the queue and no
    // other entry is overwritten.
    void aPushAnswerNamingAnotherEntryIsNotApplied_data()
    {
        QTest::addColumn<bool>("unsentId");
        QTest::newRow("a result for an entry not sent") << true;
        QTest::newRow("a result carrying another entry") << false;
    }

    void aPushAnswerNamingAnotherEntryIsNotApplied()
    {
        QFETCH(bool, unsentId);
        SyncFixture f;
        // This entry is settled on both sides and has nothing queued, so any change to it could
        // only come from the forged answer.
        f.server.putEntry(f.account.orgId, f.newEntry(QStringLiteral("other")));
        f.sync();
        f.save(f.newEntry(QStringLiteral("a")));
        f.save(f.newEntry(QStringLiteral("b")));
        const std::vector<PendingChange> pendingBefore = f.pendingRows();
        const std::vector<TimeEntry> localBefore = f.localEntries();

        TimeEntry hijacked = *f.local(QStringLiteral("other"));
        hijacked.description = QStringLiteral("overwritten");
        // Higher than any revision the server has given out here, so being outdated is no reason
        // to ignore the entry.
        hijacked.rev = 99;
        TimeEntry a = *f.local(QStringLiteral("a"));
        a.rev = 98;
        using Status = MutationResult::Status;
        SyncPushResult answer;
        // In both variants one result is in order: that for a in the first, that for b in the
        // second. Neither may be applied, since the answer is refused as a whole.
        if (unsentId)
            answer.results = {{QStringLiteral("a"), Status::Applied, a, std::nullopt},
                {QStringLiteral("other"), Status::Applied, hijacked, std::nullopt}};
        else
            answer.results = {{QStringLiteral("a"), Status::Applied, hijacked, std::nullopt},
                {QStringLiteral("b"), Status::Applied, std::nullopt, std::nullopt}};
        // Encoded with the wire's key style, so the answer decodes and is turned down for its ids
        // alone.
        f.server.answerNextWith(200, encodeJsonBytes(answer, KeyStyle::Wire), Route::Push);
        f.server.clearRequests();

        const std::optional<APIError> error = f.syncError();
        QVERIFY(error);
        QCOMPARE(error->kind(), APIError::Kind::BadResponse);
        QCOMPARE(error->text(), QStringLiteral("The server sent something unexpected."));
        // The queue is compared whole, so that an error noted on a change would show up as well as
        // a missing one.
        QCOMPARE(f.pendingRows(), pendingBefore);
        QCOMPARE(f.localEntries(), localBefore);
        QCOMPARE(f.server.requestCount(Route::Pull), 0);

        // A server that answers as it should gets both changes.
        f.sync();
        // The prepared answer was for one push only, so this round's push was answered by the
        // server itself.
        QVERIFY(f.pendingRows().empty());
        QCOMPARE(f.localEntries(), f.serverEntries());
        QCOMPARE(f.serverEntries().size(), size_t(3));
    }

    void batches()
    {
        SyncFixture f;
        f.engine->setPushBatch(5);
        for (int i = 0; i < 12; ++i)
            f.save(f.newEntry(QStringLiteral("e%1").arg(i, 2, 10, QLatin1Char('0'))));
        QCOMPARE(f.sync().pushed, 12);
        std::vector<int> sizes;
        // The sizes are read from the bodies sent, since the tally gives only their sum.
        for (const auto &r : f.server.requests()) {
            if (r.route == Route::Push)
                sizes.push_back(int(decodeJson<SyncPush>(r.http.body, KeyStyle::Wire).mutations.size()));
        }
        QCOMPARE(sizes, (std::vector<int> {5, 5, 2}));
        QVERIFY(f.pendingRows().empty());

        // A queue longer than 10 full batches is finished by the next round.
        for (int i = 0; i < 53; ++i)
            f.save(f.newEntry(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'))));
        f.server.clearRequests();
        // A round sends at most ten batches, here 10 times 5. The other 3 of the 53 stay queued as
        // they are, without an error. The 12 entries above needed three batches and did not reach
        // that limit.
        QCOMPARE(f.sync().pushed, 50);
        QCOMPARE(f.server.requestCount(Route::Push), 10);
        QCOMPARE(f.pendingRows().size(), size_t(3));
        QCOMPARE(f.sync().pushed, 3);
        QCOMPARE(f.localEntries(), f.serverEntries());
    }

    void upsertWithoutItsRowWaits()
    {
        SyncFixture f;
        f.save(f.newEntry(QStringLiteral("a")));
        // Takes the row away directly in the database, so the queued change stays behind with
        // nothing to send.
        f.db.write([](Db &d) { d.remove<TimeEntry>(QStringLiteral("a")); });
        f.sync();
        QCOMPARE(f.server.requestCount(Route::Push), 0);
        // The change that cannot be sent does not hold up the round: the pull still runs.
        QCOMPARE(f.server.requestCount(Route::Pull), 1);
        // It is kept and not dropped, so it can still go out should the row return.
        QCOMPARE(f.pendingRows().size(), size_t(1));
    }

    void engineDroppedDuringARound()
    {
        // The session is torn down while a round waits for the server.
        SyncFixture f;
        f.save(f.newEntry(QStringLiteral("a")));
        f.server.stallNext(Route::Push);
        QCoro::Task<SyncEngine::RoundTally> round = f.engine->sync();
        QVERIFY(f.server.waitForStalled(1));
        // From here on the waiting round must manage without the engine object and finish with
        // what it holds itself.
        f.engine.reset();
        f.server.releaseStalled();
        // The round is still awaited, because dropping the engine does not cancel it.
        awaitTask(std::move(round));
        // Both the push and the pull were carried through to the end: the local row has the
        // server's copy, revision included.
        QCOMPARE(f.localEntries(), f.serverEntries());
    }
};

// Provides an event loop without a display, which the rounds and the fake server need to make
// progress.
QTEST_GUILESS_MAIN(SyncRoundTest)
#include "tst_sync_round.moc"
