// The fake team server that the sync and model tests run against, spoken to
// through the real client: paging, push rules, accounts, tags, the live
// stream and the fault hooks.

#include "server/APIClient.h"
#include "support/FakeSyncServer.h"
#include "support/ServerTesting.h"

#include <QTest>

using Route = FakeSyncServer::Route;

namespace {

// Every entry lasts 600 seconds, so a start of 1000 ends at 1600. The local date is fixed and
// doesn't follow the start; it fits the 1700000000 used in pushRules.
TimeEntry entryOf(const QString &id, const QString &memberId, qint64 start)
{
    TimeEntry e;
    e.id = id;
    e.memberId = memberId;
    e.description = QStringLiteral("Work ") + id;
    e.startAt = start;
    e.endAt = start + 600;
    e.localDate = QStringLiteral("2023-11-14");
    e.currency = QStringLiteral("EUR");
    e.updatedAt = start;
    return e;
}

// The base revision is passed apart from the entry, so a test can claim an older one than the
// entry carries, or none.
Mutation upsert(const TimeEntry &e, std::optional<qint64> baseRev)
{
    return Mutation {e.id, Mutation::Op::Upsert, baseRev, EntryWrite(e)};
}

Mutation remove(const QString &id, std::optional<qint64> baseRev)
{
    return Mutation {id, Mutation::Op::Delete, baseRev, std::nullopt};
}

// Filled by consume while the stream is still open, so that a test can look at it between events.
// It has to outlive the task that writes to it.
struct EventOutcome {
    std::vector<qint64> revisions;
    std::optional<APIError> error;
    bool ended = false;
};

// The generator is taken by value, so the coroutine itself keeps it alive while it waits. The
// outcome is only pointed to and stays with the caller.
QCoro::Task<void> consume(QCoro::AsyncGenerator<qint64> revisions, EventOutcome *outcome)
{
    try {
        auto it = co_await revisions.begin();
        // begin() waits for the first revision and ++ for each further one; the loop ends when the
        // server closes the stream.
        while (it != revisions.end()) {
            outcome->revisions.push_back(*it);
            co_await ++it;
        }
    } catch (const APIError &error) {
        outcome->error = error;
    }
    // Reached after a normal end and after an APIError alike, so the error field is what tells the
    // two apart.
    outcome->ended = true;
}

} // namespace

// Each test starts a server of its own and needs no shared setup. The changes made directly on the
// server play the other devices, and the client's calls go through real requests, so both ends of
// the protocol are covered together.
class FakeServerTest : public QObject {
    Q_OBJECT

private:
    APIClient clientOf(const FakeSyncServer &server, const FakeSyncServer::Account &account) const
    {
        return APIClient(server.url(), account.token.token, account.orgId);
    }

private slots:
    void pagesFollowRevisions()
    {
        FakeSyncServer server;
        const auto account = server.addAccount();
        Project project;
        project.id = QStringLiteral("p1");
        project.name = QStringLiteral("Website");
        server.putProject(account.orgId, project);
        // The numbers are padded to two digits, which gives e00 to e11.
        for (int i = 0; i < 12; ++i)
            server.putEntry(account.orgId,
                entryOf(QStringLiteral("e%1").arg(i, 2, 10, QLatin1Char('0')), account.memberId, 1000 + i));
        APIClient client = clientOf(server, account);

        // Organization, owner member, project, 12 entries: 15 objects.
        QCOMPARE(server.revision(account.orgId), 15);
        std::vector<SyncPull> pages;
        qint64 since = 0;
        do {
            // Each page continues from the revision the last one ended on. With 15 objects and a
            // limit of 4, the pages end at 4, 8, 12 and 15.
            pages.push_back(awaitTask(client.pull(since, 4)));
            since = pages.back().rev;
        } while (pages.back().hasMore);
        QCOMPARE(pages.size(), size_t(4));
        QCOMPARE(pages[0].rev, 4);
        QVERIFY(pages[0].organization.has_value());
        QCOMPARE(pages[0].members.size(), size_t(1));
        QCOMPARE(pages[0].projects.size(), size_t(1));
        // The limit counts objects of every kind: the organization, the member and the project
        // leave room for one entry on the first page.
        QCOMPARE(pages[0].timeEntries.size(), size_t(1));
        QCOMPARE(pages[3].rev, 15);
        QVERIFY(!pages[3].hasMore);
        QVERIFY(pages[3].projectRates.has_value());
        size_t entries = 0;
        for (const SyncPull &p : pages)
            entries += p.timeEntries.size();
        QCOMPARE(entries, size_t(12));

        // A changed entry moves to the end; nothing new means an empty last page.
        server.changeEntry(
            account.orgId, QStringLiteral("e00"), [](TimeEntry &e) { e.description = QStringLiteral("x"); });
        SyncPull after = awaitTask(client.pull(15, 4));
        QCOMPARE(after.timeEntries.size(), size_t(1));
        // The change gives e00 the next revision, 15 + 1 = 16, and so a client that has read up to
        // 15 sees it again.
        QCOMPARE(after.timeEntries[0].rev, 16);
        QCOMPARE(after.rev, 16);
        SyncPull none = awaitTask(client.pull(16, 4));
        QVERIFY(none.timeEntries.empty());
        // An empty page repeats the revision asked for, so a client can store it as its cursor
        // without falling back to 0.
        QCOMPARE(none.rev, 16);
        QVERIFY(!none.hasMore);
        QCOMPARE(server.requests().back().http.query(), QByteArray("since=16&limit=4"));
    }

    // The demo server's restart: the same port, token and data, so a client
    // with changes still to push goes on where it stopped.
    void aSavedStateServesOnAfterARestart()
    {
        // These outlive the inner block, which ends the first server and frees its port. Only the
        // saved bytes, the port number and what a client would hold pass over to the second one.
        QByteArray state;
        quint16 port = 0;
        FakeSyncServer::Account account;
        TimeEntry pushed;
        {
            FakeSyncServer server;
            account = server.addAccount();
            Project project;
            project.id = QStringLiteral("p1");
            project.name = QStringLiteral("Website");
            server.putProject(account.orgId, project);
            Tag tag;
            tag.id = QStringLiteral("t1");
            tag.name = QStringLiteral("ops");
            server.putTag(account.orgId, tag);
            server.putEntry(account.orgId, entryOf(QStringLiteral("e1"), account.memberId, 1000));
            server.approveConnectPage(account.userId);
            APIClient client = clientOf(server, account);
            SyncPush push;
            push.mutations = {upsert(entryOf(QStringLiteral("e2"), account.memberId, 2000), std::nullopt)};
            // The server's answer and not the entry that was sent, because the revision in it is
            // needed as the base of the later edit.
            pushed = *awaitTask(client.push(push)).results.at(0).entry;
            state = server.saveState();
            port = server.port();
        }

        FakeSyncServer again;
        // Bytes that can't be read are refused with false, and the same server still takes a good
        // state afterwards.
        QVERIFY(!again.restoreState("not a state"));
        QVERIFY(again.restoreState(state));
        QVERIFY(again.listenOn(port));
        QCOMPARE(again.url().port(), int(port));
        APIClient client = clientOf(again, account);
        // The push was the last change before the restart, so the counter has to stand exactly at
        // its revision.
        QCOMPARE(again.revision(account.orgId), pushed.rev);
        QCOMPARE(again.liveEntries(account.orgId).size(), size_t(2));
        QCOMPARE(*again.entry(account.orgId, QStringLiteral("e2")), pushed);
        QCOMPARE(again.tags(account.orgId).size(), size_t(1));
        const SyncPull all = awaitTask(client.pull(0, 100));
        QCOMPARE(all.rev, pushed.rev);
        QCOMPARE(all.timeEntries.size(), size_t(2));
        QCOMPARE(all.projects.size(), size_t(1));
        // An edit based on the revision the client holds applies, and new
        // ids go on from where they were.
        TimeEntry edited = pushed;
        edited.description = QStringLiteral("Edited after the restart");
        SyncPush push;
        // The base matches the revision the restored server holds, so the edit applies. Had the
        // revisions started over, it would come back as a conflict.
        push.mutations = {upsert(edited, pushed.rev)};
        QCOMPARE(awaitTask(client.push(push)).results.at(0).status, MutationResult::Status::Applied);
        // (user-1, org-2, member-3 and token-4 were made before.)
        QCOMPARE(again.addUser(QStringLiteral("Grace")), QStringLiteral("user-5"));
        // The token the client holds still answers.
        QCOMPARE(awaitTask(client.me()).user.id, account.userId);
    }

    // One push holds nine mutations, and each is judged by itself: a conflict or a refusal doesn't
    // stop the ones after it. The answers come in the order of the mutations, so they are checked
    // by index.
    void pushRules()
    {
        FakeSyncServer server;
        // A fixed clock makes the times the server sets predictable: updatedAt and deletedAt both
        // become 5000.
        server.setClock([] { return 5000; });
        const auto account = server.addAccount();
        Project project;
        project.id = QStringLiteral("p1");
        project.rateCents = 9000;
        server.putProject(account.orgId, project);
        const TimeEntry kept = server.putEntry(account.orgId, entryOf(QStringLiteral("kept"), account.memberId, 100));
        const TimeEntry gone = server.putEntry(account.orgId, entryOf(QStringLiteral("gone"), account.memberId, 200));
        server.putEntry(account.orgId, entryOf(QStringLiteral("locked"), account.memberId, 300));
        server.lockEntry(account.orgId, QStringLiteral("locked"));
        server.refuseChangesOf(QStringLiteral("held"), QStringLiteral("Not today."));
        APIClient client = clientOf(server, account);

        TimeEntry fresh = entryOf(QStringLiteral("fresh"), account.memberId, 1700000000);
        fresh.projectId = QStringLiteral("p1");
        TimeEntry backwards = entryOf(QStringLiteral("backwards"), account.memberId, 900);
        backwards.endAt = 800;
        SyncPush push;
        // In order: a new entry, a base that is too old, no base for an entry that exists, a
        // delete, the same delete again, a locked entry, an end before its start, an entry held
        // back by the hook, and a delete of an unknown id.
        push.mutations = {upsert(fresh, std::nullopt), upsert(kept, kept.rev - 1), upsert(kept, std::nullopt),
            remove(QStringLiteral("gone"), gone.rev), remove(QStringLiteral("gone"), std::nullopt),
            upsert(entryOf(QStringLiteral("locked"), account.memberId, 1), 99), upsert(backwards, std::nullopt),
            upsert(entryOf(QStringLiteral("held"), account.memberId, 1), std::nullopt),
            remove(QStringLiteral("never"), std::nullopt)};
        const SyncPushResult result = awaitTask(client.push(push));
        QCOMPARE(result.results.size(), push.mutations.size());
        using S = MutationResult::Status;
        // The locked entry was sent with a base of 99, which isn't its revision, and is still
        // Rejected and not a Conflict: the lock is checked first.
        const std::vector<S> statuses {S::Applied, S::Conflict, S::Conflict, S::Applied, S::Applied, S::Rejected,
            S::Rejected, S::Rejected, S::Applied};
        for (size_t i = 0; i < statuses.size(); ++i)
            QCOMPARE(int(result.results[i].status), int(statuses[i]));

        const TimeEntry made = *result.results[0].entry;
        // Only two of the nine mutations changed anything, the new entry and the first delete
        // after it. The new entry is therefore one behind the latest revision.
        QCOMPARE(made.rev, server.revision(account.orgId) - 1);
        // The entry was sent without a rate and takes the 9000 of its project.
        QCOMPARE(made.rateCents, std::optional<qint64>(9000));
        QCOMPARE(made.updatedAt, 5000);
        QCOMPARE(made.localDate, QStringLiteral("2023-11-14"));
        // A conflict answers with the server's own copy, unchanged, which is what a client needs
        // for merging.
        QCOMPARE(*result.results[1].entry, kept);
        QCOMPARE(result.results[3].entry->deletedAt, std::optional<qint64>(5000));
        QCOMPARE(result.results[4].entry->rev, result.results[3].entry->rev); // deleting twice changes nothing
        QCOMPARE(result.results[5].error, std::optional<QString>(QStringLiteral("This entry is locked.")));
        QCOMPARE(result.results[6].error, std::optional<QString>(QStringLiteral("The end is before the start.")));
        QCOMPARE(result.results[7].error, std::optional<QString>(QStringLiteral("Not today.")));
        // Deleting an id the server doesn't know still counts as applied, but there is no copy to
        // send back.
        QVERIFY(!result.results[8].entry.has_value());
        QCOMPARE(server.liveEntries(account.orgId).size(), size_t(3)); // fresh, kept, locked

        // A push that is not a push.
        QCOMPARE(apiErrorOf(client.perform("POST",
                                {QStringLiteral("api"), QStringLiteral("orgs"), account.orgId, QStringLiteral("sync")},
                                {}, QByteArray("{\"mutations\": 3}")))
                     ->status(),
            400);
    }

    void accountsAndTokens()
    {
        FakeSyncServer server;
        const auto account = server.addAccount(QStringLiteral("Ada"), QStringLiteral("Acme"));
        const QString second = server.addOrganization(QStringLiteral("Beta"), QStringLiteral("USD"));
        server.addMember(second, account.userId, QStringLiteral("Ada B"));
        const QString foreign = server.addOrganization(QStringLiteral("Other"));
        server.addSignInCode(QStringLiteral("code-1"), account.userId, QStringLiteral("verifier-1"));

        // A wrong verifier is refused and does not use the code up.
        QCOMPARE(
            apiErrorOf(APIClient::exchange(server.url(), QStringLiteral("code-1"), QStringLiteral("nope")))->status(),
            400);
        // Works although the attempt before it failed, while the same call once more is refused: a
        // code is used up by success only.
        const NewApiToken token
            = awaitTask(APIClient::exchange(server.url(), QStringLiteral("code-1"), QStringLiteral("verifier-1")));
        QVERIFY(!server.requests().back().http.hasHeader("authorization"));
        QCOMPARE(apiErrorOf(APIClient::exchange(server.url(), QStringLiteral("code-1"), QStringLiteral("verifier-1")))
                     ->status(),
            400);

        // This client has no organization, as right after signing in. Asking who the user is works
        // without one.
        const APIClient signIn(server.url(), token.token);
        const Me me = awaitTask(signIn.me());
        QCOMPARE(me.user.name, QStringLiteral("Ada"));
        // The third organization isn't listed, because the user was not made a member of it.
        QCOMPARE(me.orgs.size(), size_t(2));
        QCOMPARE(me.orgs[0].orgId, account.orgId);
        QCOMPARE(me.orgs[1].currency, QStringLiteral("USD"));
        // One token came with the account and the other from the exchange.
        QCOMPARE(server.liveTokens(account.userId).size(), size_t(2));

        APIClient elsewhere(server.url(), token.token, foreign);
        // The token itself is good, so the answer is 403 and not the Unauthorized that a dead
        // token gets.
        QCOMPARE(apiErrorOf(elsewhere.pull(0, 10))->status(), 403);

        // The token revokes itself. The account's first token is untouched, which the count of one
        // afterwards confirms.
        awaitTask(signIn.revokeToken(token.id));
        QCOMPARE(apiErrorOf(signIn.me())->kind(), APIError::Kind::Unauthorized);
        QCOMPARE(server.liveTokens(account.userId).size(), size_t(1));

        APIClient client = clientOf(server, account);
        awaitTask(client.me());
        server.setTokensInvalid(true);
        QCOMPARE(apiErrorOf(client.pull(0, 10))->kind(), APIError::Kind::Unauthorized);
        QCOMPARE(apiErrorOf(client.me())->kind(), APIError::Kind::Unauthorized);
        // Switched back before the revocation, so that the last refusal can only come from the
        // revoked token.
        server.setTokensInvalid(false);
        server.revokeToken(account.token.id);
        QCOMPARE(apiErrorOf(client.me())->kind(), APIError::Kind::Unauthorized);
    }

    void tags()
    {
        FakeSyncServer server;
        const auto account = server.addAccount();
        APIClient client = clientOf(server, account);
        const Tag made = awaitTask(client.createTag(QStringLiteral("Deep wörk")));
        QCOMPARE(made.name, QStringLiteral("Deep wörk"));
        QCOMPARE(made.rev, server.revision(account.orgId));
        // Names are compared without regard to case, also beyond ASCII, and a match gives back the
        // existing tag instead of a second one.
        QCOMPARE(awaitTask(client.createTag(QStringLiteral("deep WÖRK"))).id, made.id);
        QCOMPARE(server.tags(account.orgId).size(), size_t(1));
        // A pull returns what lies above the given revision, so one less than the tag's own
        // includes it.
        const SyncPull page = awaitTask(client.pull(made.rev - 1, 10));
        QCOMPARE(page.tags.size(), size_t(1));

        server.refuseTagCreation(422, QStringLiteral("Tags are closed."));
        const auto refused = apiErrorOf(client.createTag(QStringLiteral("other")));
        QCOMPARE(refused->status(), 422);
        QCOMPARE(refused->text(), QStringLiteral("Tags are closed."));
        // An empty status lifts the refusal again.
        server.refuseTagCreation(std::nullopt);
        awaitTask(client.createTag(QStringLiteral("other")));
        QCOMPARE(server.tags(account.orgId).size(), size_t(2));
    }

    void liveStream()
    {
        FakeSyncServer server;
        const auto account = server.addAccount();
        const APIClient client = clientOf(server, account);
        EventOutcome outcome;
        QCoro::Task<void> reading = consume(client.events().revisions(), &outcome);
        // The event must not be sent before the stream is open, or it would have no reader.
        QVERIFY(server.waitForEventStreams(1));
        // The number is made up and far from the server's real revision, which shows that the
        // client passes on what the stream says.
        server.sendEvent(account.orgId, 41);
        QVERIFY(QTest::qWaitFor([&] { return outcome.revisions.size() == 1; }, 5000));
        // From here on, a change to the data sends its own event, so the second revision arrives
        // without a call to sendEvent.
        server.setAutoEvents(true);
        server.putEntry(account.orgId, entryOf(QStringLiteral("e1"), account.memberId, 1));
        QVERIFY(QTest::qWaitFor([&] { return outcome.revisions.size() == 2; }, 5000));
        QCOMPARE(outcome.revisions, (std::vector<qint64> {41, server.revision(account.orgId)}));
        server.endEventStreams();
        awaitTask(std::move(reading));
        QVERIFY(outcome.ended);
        // The server closing the stream is an ordinary end for the reader and not an error.
        QCOMPARE(outcome.error, std::nullopt);

        server.failNext(401, Route::Events);
        EventOutcome refused;
        // A refusal when connecting comes out of the generator as an APIError, so a reader handles
        // it in the same place as a later failure.
        awaitTask(consume(client.events().revisions(), &refused));
        QCOMPARE(refused.error->kind(), APIError::Kind::Unauthorized);
    }

    void faults()
    {
        FakeSyncServer server;
        const auto account = server.addAccount();
        // The short timeout keeps a hook that leaves a request unanswered from holding up the test
        // for long.
        APIClient client = clientOf(server, account).withTimeouts({.request = std::chrono::milliseconds(3000)});

        // A status for the second pull only.
        server.failNext(500, Route::Pull, QStringLiteral("Boom."), 1);
        awaitTask(client.pull(0, 10));
        QCOMPARE(apiErrorOf(client.pull(0, 10))->text(), QStringLiteral("Boom."));
        awaitTask(client.pull(0, 10));

        server.answerNextWith(200, "{not json", Route::Pull);
        // The status is 200, so this is neither a refusal nor a lost connection; only the body
        // can't be read.
        QCOMPARE(apiErrorOf(client.pull(0, 10))->kind(), APIError::Kind::BadResponse);

        // One drop is hidden by the client sending again; two are not.
        server.clearRequests();
        server.dropNext(Route::Pull, 1);
        awaitTask(client.pull(0, 10));
        // One call made two requests, the dropped one and the resend. The log was cleared above so
        // that the earlier pulls don't count.
        QCOMPARE(server.requestCount(Route::Pull), 2);
        // The client resends once only, so two drops use up both attempts and the caller sees
        // Offline.
        server.dropNext(Route::Pull, 2);
        QCOMPARE(apiErrorOf(client.pull(0, 10))->kind(), APIError::Kind::Offline);

        // Applied, then the answer lost (twice: the resend too).
        const TimeEntry e = entryOf(QStringLiteral("e1"), account.memberId, 1);
        server.applyThenDropNext(Route::Push, 2);
        SyncPush push;
        push.mutations = {upsert(e, std::nullopt)};
        QCOMPARE(apiErrorOf(client.push(push))->kind(), APIError::Kind::Offline);
        // Offline therefore doesn't mean that nothing happened: the entry is on the server
        // although the push failed for the client. A client has to cope with sending the same
        // change again.
        QVERIFY(server.entry(account.orgId, QStringLiteral("e1")).has_value());

        // A stall holds the request until released.
        server.stallNext(Route::Me);
        std::optional<Me> me;
        // Everything is passed as a parameter and nothing captured, because parameters are kept in
        // the coroutine's own frame while captures belong to the lambda object.
        auto waiting = [](APIClient c, std::optional<Me> *out) -> QCoro::Task<void> { *out = co_await c.me(); };
        QCoro::Task<void> task = waiting(client, &me);
        // Waits until the request has reached the server, so that the empty result below means it
        // is held there and not that it was still on its way.
        QVERIFY(server.waitForStalled(1));
        // Keeps the event loop running for a moment, which gives a wrongly sent answer the chance
        // to arrive.
        QTest::qWait(50);
        QVERIFY(!me);
        server.releaseStalled();
        awaitTask(std::move(task));
        QVERIFY(me.has_value());
        QCOMPARE(server.stalledCount(), 0);
    }
};

// There is one test class, so the macro's main is enough. It sets up an application object without
// a user interface, which the client and the server need for their event loop.
QTEST_GUILESS_MAIN(FakeServerTest)
#include "tst_sync_fakeserver.moc"
