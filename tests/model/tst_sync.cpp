// The sync task against the fake team server: coalescing requests into
// rounds, the sync status and its toasts, the live stream with its reconnect
// delays, the network coming back, and the retry loop.
#include "ModelFixture.h"

#include <QSignalSpy>

namespace {

using Session = SyncedSession;

// Reduces recorded statuses to their kinds, in the order seen, so that a test can compare a whole
// sequence without spelling out texts or times.
QList<SyncStatus::Kind> kinds(const std::vector<SyncStatus> &seen)
{
    QList<SyncStatus::Kind> out;
    for (const SyncStatus &s : seen)
        out.append(s.kind);
    return out;
}

} // namespace

// Each test builds its own session or harness, so nothing carries over between tests. A session
// has already synced when a test gets it, so most checks compare against counts taken first, such
// as pulls + 1. Stalls, faults and refusals have to be set at the server before the request that
// is meant to meet them.
class ModelSyncTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. The expected messages are English and one contains a number, so
    // the locale must not depend on the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void requestsWithinThePauseMakeOneRound()
    {
        Session s;
        QCOMPARE(s.model->syncStatus().kind, SyncStatus::Kind::Synced);
        const int pulls = s.pulls();
        const int pauses = s.h.clock->count(Wait::SyncDelay);
        // The ten calls run without returning to the event loop, so they all fall into the pause
        // that the first one starts. Ten requests therefore give one further wait of 120 ms and
        // one further pull.
        for (int i = 0; i < 10; ++i)
            s.model->requestSync();
        s.settle();
        QCOMPARE(s.pulls(), pulls + 1);
        QCOMPARE(s.h.clock->count(Wait::SyncDelay), pauses + 1);
        QCOMPARE(s.h.clock->durations(Wait::SyncDelay).back(), qint64(120));
    }

    void requestsDuringARoundMakeExactlyOneMore()
    {
        Session s;
        const int pulls = s.pulls();
        const int pauses = s.h.clock->count(Wait::SyncDelay);
        // Holding the pull keeps the round open for as long as the test needs. Without it the
        // round could finish before the three requests below, and they would start a round with a
        // pause of its own.
        s.h.server.stallNext(Route::Pull);
        s.model->requestSync();
        QVERIFY(s.h.server.waitForStalled(1));
        QCOMPARE(s.model->syncStatus().kind, SyncStatus::Kind::Syncing);
        // These three requests collapse into a single follow-up: the held round and one more make
        // pulls + 2, not pulls + 4.
        for (int i = 0; i < 3; ++i)
            s.model->requestSync();
        s.h.server.releaseStalled();
        s.settle();
        QCOMPARE(s.pulls(), pulls + 2);
        // The further round starts without another pause.
        QCOMPARE(s.h.clock->count(Wait::SyncDelay), pauses + 1);
        QCOMPARE(s.model->syncStatus().kind, SyncStatus::Kind::Synced);
    }

    void aBurstOfEventsDuringARoundMakesOneMore()
    {
        Session s;
        // The stream has to be open before the first event is sent, since that event is what
        // starts the round here; the test never calls requestSync itself.
        QVERIFY(s.h.server.waitForEventStreams(1));
        const int pulls = s.pulls();
        s.h.server.stallNext(Route::Pull);
        s.h.server.sendEvent(s.account.orgId);
        QVERIFY(s.h.server.waitForStalled(1));
        QVERIFY(s.model->liveConnected());
        for (int i = 0; i < 5; ++i)
            s.h.server.sendEvent(s.account.orgId);
        // Gives the five events time to arrive over the stream while the pull is still held. If
        // the pull were released at once, late events could fall outside the round and add rounds
        // of their own.
        QTest::qWait(200);
        s.h.server.releaseStalled();
        s.settle();
        QCOMPARE(s.pulls(), pulls + 2);
    }

    // The answer decides the kind: a 500 fails with the server's own message, a 200 that cannot be
    // parsed fails with a fixed text, and a 503 counts as offline. An empty text column means that
    // the exact wording is not compared, only that there is some.
    void aFailedRoundSetsTheStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("server refusal") << 500 << QByteArray(R"({"message":"Boom."})") << int(SyncStatus::Kind::Failed)
                                        << "Boom.";
        QTest::newRow("garbage") << 200 << QByteArray("not json") << int(SyncStatus::Kind::Failed)
                                 << "The server sent something unexpected.";
        QTest::newRow("gateway") << 503 << QByteArray("{}") << int(SyncStatus::Kind::Offline) << QString();
    }
    void aFailedRoundSetsTheStatus()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(QString, text);
        Session s;
        s.h.server.answerNextWith(status, body, Route::Pull);
        s.model->requestSync();
        s.settle();
        QCOMPARE(int(s.model->syncStatus().kind), kind);
        if (!text.isEmpty())
            QCOMPARE(s.model->syncStatus().text, text);
        QVERIFY(!s.model->syncStatus().text.isEmpty());
        QVERIFY(!s.model->isOnline());
        // A failed round shows in the status alone. Toasts are for refused changes and notices,
        // which come from rounds that went through.
        QVERIFY(!s.model->toast());

        // The next round that succeeds puts it right.
        s.model->requestSync();
        s.settle();
        QCOMPARE(s.model->syncStatus().kind, SyncStatus::Kind::Synced);
        QVERIFY(s.model->isOnline());
    }

    void aRequestDuringAFailingRoundShowsSyncingAgainAtOnce()
    {
        Session s;
        std::vector<SyncStatus> seen;
        bool asked = false;
        // The second request is made from inside the change signal, while the first round is still
        // running. The asked flag limits it to one; without it the Syncing of the second round
        // would ask for a third.
        QObject::connect(s.model.get(), &AppModel::syncStatusChanged, s.model.get(), [&] {
            seen.push_back(s.model->syncStatus());
            if (!asked && s.model->syncStatus().kind == SyncStatus::Kind::Syncing) {
                asked = true;
                s.model->requestSync();
            }
        });
        s.h.server.failNext(503, Route::Pull);
        s.model->requestSync();
        s.settle();
        using K = SyncStatus::Kind;
        // The failure is announced before the follow-up round starts, so Offline appears between
        // the two Syncing entries. Were the second request lost, the list would end at Offline.
        QCOMPARE(kinds(seen), QList<K>({K::Syncing, K::Offline, K::Syncing, K::Synced}));
    }

    void refusalsAndNoticesBecomeToasts_data()
    {
        QTest::addColumn<int>("refusals");
        QTest::addColumn<QString>("message");
        QTest::newRow("one") << 1 << "The server refused a change. It's marked in the list.";
        QTest::newRow("three") << 3 << "The server refused 3 changes. They're marked in the list.";
    }
    void refusalsAndNoticesBecomeToasts()
    {
        QFETCH(int, refusals);
        QFETCH(QString, message);
        Session s;
        // A toast lasts 40 ms at the test clock's pace: a slow machine could
        // see it gone before the round is found settled.
        s.h.clock->speedupFor[Wait::ToastDismissal] = 0.01;
        // The ids run from e0, and each refusal is registered before its entry is written, so no
        // round can send the change before the server knows to refuse it.
        for (int i = 0; i < refusals; ++i) {
            const QString id = QStringLiteral("e%1").arg(i);
            s.h.server.refuseChangesOf(id, QStringLiteral("Not this one."));
            writeLocally(*s.model, localEntry(id, s.account.memberId));
        }
        s.settle(); // the write gate is not ours: ask as it would
        s.model->requestSync();
        s.settle();
        // Refused changes do not make the round a failure: it still ends as Synced, and the toast
        // and the marked entries carry the news.
        QCOMPARE(s.model->syncStatus().kind, SyncStatus::Kind::Synced);
        QVERIFY(s.model->toast());
        QCOMPARE(s.model->toast()->message, message);
        // The clock records the duration that was asked for, not the slowed one. The factor 0.01
        // stretches the real wait to 400 seconds, yet 4000 is what is listed.
        QCOMPARE(s.h.clock->durations(Wait::ToastDismissal).back(), qint64(4000));
        QTRY_COMPARE(s.model->refused().size(), refusals);
        QCOMPARE(s.model->refused().value(QStringLiteral("e0")), QStringLiteral("Not this one."));
        // Refused changes stay queued.
        QCOMPARE(s.model->pendingIds().size(), refusals);
    }

    // The server's reason repeats the session's token. The token must be replaced by three bullets
    // both in what the model shows and in the stored row, so the test reads the two separately.
    void aRefusalEchoingTheTokenIsStoredMasked()
    {
        Session s;
        const QString token = s.account.token.token;
        s.h.server.refuseChangesOf(QStringLiteral("e1"), QStringLiteral("Token %1 may not do this.").arg(token));
        writeLocally(*s.model, localEntry(QStringLiteral("e1"), s.account.memberId));
        s.settle();
        s.model->requestSync();
        s.settle();
        const QString masked = QStringLiteral("Token \u2022\u2022\u2022 may not do this.");
        QTRY_COMPARE(s.model->refused().value(QStringLiteral("e1")), masked);
        // Reads the pending change straight from the database, because a masked value in the model
        // would not prove that the row was written masked too.
        const std::optional<PendingChange> stored
            = s.model->db()->read([](Db &db) { return EntryStore::pending(db, QStringLiteral("e1")); });
        QCOMPARE(stored->error, std::optional<QString>(masked));
    }

    void aNoticeIsShownAndARefusalReplacesIt()
    {
        Session s;
        s.h.clock->speedupFor[Wait::ToastDismissal] = 0.01; // toasts that outlast the test
        // An entry the server has, edited here after another device deleted it.
        const TimeEntry shared =
            s.h.server.putEntry(s.account.orgId, localEntry(QStringLiteral("shared"), s.account.memberId));
        s.model->requestSync();
        s.settle();
        // The entry must have reached the local database first, as the read below dereferences its
        // result.
        QTRY_VERIFY(!s.model->recents().empty());
        s.h.server.deleteEntry(s.account.orgId, shared.id);
        // The delete has happened only at the server, and no round was awaited since, so the local
        // copy is still there to edit. The edit then meets the deletion in the next round.
        TimeEntry edited = *s.model->db()->read([&](Db &db) { return EntryStore::entry(db, shared.id); });
        edited.description = QStringLiteral("Edited here");
        writeLocally(*s.model, edited);

        s.model->requestSync();
        s.settle();
        QVERIFY(s.model->toast());
        const QString notice = s.model->toast()->message;
        QVERIFY(!notice.isEmpty());
        // The wording of the notice is left open; it only must not be the refusal message, which
        // the second half expects instead.
        QVERIFY(!notice.startsWith(QStringLiteral("The server refused")));

        // With a refusal in the same round, the refusal is what stays on screen.
        const TimeEntry again =
            s.h.server.putEntry(s.account.orgId, localEntry(QStringLiteral("again"), s.account.memberId));
        s.model->requestSync();
        s.settle();
        s.h.server.deleteEntry(s.account.orgId, again.id);
        edited = *s.model->db()->read([&](Db &db) { return EntryStore::entry(db, again.id); });
        edited.description = QStringLiteral("Edited here too");
        writeLocally(*s.model, edited);
        s.h.server.refuseChangesOf(QStringLiteral("refused"), QStringLiteral("No."));
        writeLocally(*s.model, localEntry(QStringLiteral("refused"), s.account.memberId));
        s.model->requestSync();
        s.settle();
        QCOMPARE(s.model->toast()->message, QStringLiteral("The server refused a change. It's marked in the list."));
    }

    void teardownDuringThePauseEndsTheTaskWithoutARound()
    {
        Session s;
        const int pulls = s.pulls();
        s.model->requestSync();
        // The task counts as active as soon as requestSync returns, before its pause is over, so
        // the teardown below catches it while waiting.
        QVERIFY(s.model->syncTaskActive());
        s.model->teardown();
        QVERIFY(!s.model->syncTaskActive());
        // Leaves time for a round that survived the teardown to show up. At the pace that turns a
        // four-second toast into 40 ms, the 120 ms pause would be over after about 1 ms.
        QTest::qWait(50);
        QCOMPARE(s.pulls(), pulls);
        QCOMPARE(s.model->syncStatus(), SyncStatus::idle());

        // Without an engine a request starts nothing.
        s.model->requestSync();
        QVERIFY(!s.model->syncTaskActive());
    }

    // The model was never activated, so there is no session to end. The spy also rules out a
    // signal sent without a change.
    void endingTheSessionWithoutCredentialsChangesNothing()
    {
        ModelHarness h;
        auto model = h.makeModel();
        QSignalSpy ended(model.get(), &AppModel::sessionEndedChanged);
        model->endSessionByServer();
        QVERIFY(!model->sessionEnded());
        QCOMPARE(model->syncStatus(), SyncStatus::idle());
        QCOMPARE(ended.count(), 0);
    }

    void theStreamReconnectsAfterGrowingDelays()
    {
        Session s;
        QVERIFY(s.h.server.waitForEventStreams(1));
        FakeSyncServer::Fault refusal;
        refusal.kind = FakeSyncServer::Fault::Kind::Status;
        refusal.route = Route::Events;
        refusal.status = 500;
        refusal.times = 5;
        // The fault is in place before the stream is ended, so the first attempt to reconnect
        // already meets it. After five refusals the sixth attempt gets through.
        s.h.server.inject(refusal);
        const auto before = s.h.clock->count(Wait::Reconnect);
        s.h.server.endEventStreams();

        // The ended stream, then five refusals: 1, 2, 4, 8, 8 and 8 seconds.
        QTRY_VERIFY(s.h.server.openEventStreams() == 1);
        std::vector<qint64> delays = s.h.clock->durations(Wait::Reconnect);
        // Drops the waits recorded before the stream was ended, leaving the six that belong to
        // this run.
        delays.erase(delays.begin(), delays.begin() + before);
        QCOMPARE(delays, std::vector<qint64>({1000, 2000, 4000, 8000, 8000, 8000}));
        // The stream's answer alone makes it connected.
        QTRY_VERIFY(s.model->liveConnected());
        s.settle();

        // One event resets the next wait to a second.
        const int pulls = s.pulls();
        s.h.server.sendEvent(s.account.orgId);
        // The extra pull proves that the event has arrived. Ending the stream before that could
        // leave the delay at the 8 seconds it had grown to.
        QTRY_COMPARE(s.pulls(), pulls + 1);
        s.settle();
        QCOMPARE(s.model->syncStatus().kind, SyncStatus::Kind::Synced);
        s.h.server.stallNext(Route::Events); // the next stream opens only when released
        s.h.server.endEventStreams();
        QTRY_VERIFY(!s.model->liveConnected());
        // The reconnecting status replaces Synced here. The stalled stream request keeps this
        // state in place long enough to be checked.
        QCOMPARE(s.model->syncStatus(), SyncStatus::offline(QStringLiteral("Reconnecting…")));
        QVERIFY(s.h.server.waitForStalled(1));
        QCOMPARE(s.h.clock->durations(Wait::Reconnect).back(), qint64(1000));

        // Connected again: a sync round turns the status back to synced.
        s.h.server.releaseStalled();
        QTRY_VERIFY(s.model->liveConnected());
        QTRY_COMPARE(s.model->syncStatus().kind, SyncStatus::Kind::Synced);
    }

    void anEndedStreamLeavesAFailureStatusAlone()
    {
        Session s;
        QVERIFY(s.h.server.waitForEventStreams(1));
        s.h.server.failNext(500, Route::Pull, QStringLiteral("Down."));
        s.model->requestSync();
        s.settle();
        QCOMPARE(s.model->syncStatus(), SyncStatus::failed(QStringLiteral("Down.")));
        s.h.server.stallNext(Route::Events); // the stream stays down until released
        s.h.server.endEventStreams();
        QTRY_VERIFY(!s.model->liveConnected());
        QVERIFY(s.h.server.waitForStalled(1));
        // A dropped stream would turn Synced into the reconnecting status, but the failure and its
        // text stay, since they tell the user more.
        QCOMPARE(s.model->syncStatus(), SyncStatus::failed(QStringLiteral("Down.")));
        // Back again, the stream asks for the round that mends the failure.
        s.h.server.releaseStalled();
        QTRY_COMPARE(s.model->syncStatus().kind, SyncStatus::Kind::Synced);
    }

    void theNetworkComingBackRestartsAStreamThatIsDown()
    {
        Session s;
        // The first reconnect wait of 1000 ms becomes 100 seconds, so a new stream seen below can
        // only come from the network report, not from the wait running out.
        s.h.clock->speedupFor[Wait::Reconnect] = 0.01; // reconnect waits that outlast the test
        QVERIFY(s.h.server.waitForEventStreams(1));
        QTRY_VERIFY(s.model->liveConnected());
        s.settle();
        const int streams = s.h.server.requestCount(Route::Events);
        const int pulls = s.pulls();

        // Connected: nothing to do.
        s.h.reachability->reportUsable();
        QTest::qWait(50);
        QCOMPARE(s.h.server.requestCount(Route::Events), streams);

        // Down and waiting to reconnect: a new stream at once, and a sync.
        s.h.server.endEventStreams();
        QTRY_VERIFY(!s.model->liveConnected());
        s.h.reachability->reportUsable();
        QTRY_COMPARE(s.h.server.requestCount(Route::Events), streams + 1);
        QTRY_COMPARE(s.pulls(), pulls + 1);

        // Signed out: nothing.
        awaitTask(s.model->signOut());
        // Counts requests on every route, so neither a stream nor a pull may follow the report
        // once the user has signed out.
        const int all = s.h.server.requestCount();
        s.h.reachability->reportUsable();
        QTest::qWait(50);
        QCOMPARE(s.h.server.requestCount(), all);
    }

    void wakeRestartsTheStreamEvenWhenConnected()
    {
        Session s;
        QVERIFY(s.h.server.waitForEventStreams(1));
        const int streams = s.h.server.requestCount(Route::Events);
        const int pulls = s.pulls();
        s.model->handleWake();
        QTRY_COMPARE(s.h.server.requestCount(Route::Events), streams + 1);
        QTRY_COMPARE(s.pulls(), pulls + 1);
        // One open stream at the end shows that the new stream replaced the old one instead of
        // running beside it.
        QTRY_COMPARE(s.h.server.openEventStreams(), 1);
    }

    void theRetryLoopSyncsEveryMinuteWhileChangesWait()
    {
        Session s(1000); // a minute lasts 60 ms
        QTRY_VERIFY(s.h.clock->count(Wait::RetryPending) >= 3);
        QCOMPARE(s.h.clock->durations(Wait::RetryPending).front(), qint64(60'000));
        // Nothing pending: no round.
        QCOMPARE(s.pulls(), 1);

        s.h.server.refuseChangesOf(QStringLiteral("stuck"), QStringLiteral("No."));
        writeLocally(*s.model, localEntry(QStringLiteral("stuck"), s.account.memberId));
        // The test never calls requestSync, so the pulls that follow are left to the retry loop.
        QTRY_VERIFY(s.model->pendingIds().contains(QStringLiteral("stuck")));
        // A refused change stays pending, so the loop keeps asking.
        QTRY_VERIFY(s.pulls() >= 4);
    }
};

QTEST_GUILESS_MAIN(ModelSyncTest)
#include "tst_sync.moc"
