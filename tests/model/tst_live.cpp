// The live stream as the model follows it: connected as soon as the server
// answers, a sync after being down, every reachable network, and a flood of
// events that must not hold up syncing.
#include "ModelFixture.h"
#include "support/EventFlood.h"

#include <QSignalSpy>

namespace {

struct Session : SyncedSession {
    std::optional<TimeEntry> stored(const QString &id) const
    {
        return model->db()->read([&](Db &db) { return EntryStore::entry(db, id); });
    }
};

} // namespace

class LiveTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void aSilentStreamIsConnected()
    {
        // The server answered and has nothing to say yet.
        Session s;
        QVERIFY(s.h.server.waitForEventStreams(1));
        QTRY_VERIFY(s.model->liveConnected());
        QCOMPARE(s.model->syncStatus().kind, SyncStatus::Kind::Synced);
    }

    void changesMadeWhileTheStreamWasDownArePulled()
    {
        Session s;
        QTRY_VERIFY(s.model->liveConnected());
        s.settle();
        const int pulls = s.pulls();

        // A server restart: the stream ends, the next attempt is refused, and
        // meanwhile another device saves an entry (no event reaches us).
        // The stream stays refused until the entry is saved, however fast the
        // model tries again.
        FakeSyncServer::Fault restarting;
        restarting.route = Route::Events;
        restarting.status = 503;
        restarting.times = 1000000;
        s.h.server.inject(restarting);
        const int streams = s.h.server.requestCount(Route::Events);
        s.h.server.endEventStreams();
        QTRY_VERIFY(!s.model->liveConnected());
        QTRY_VERIFY(s.h.server.requestCount(Route::Events) > streams);
        TimeEntry elsewhere = localEntry(QStringLiteral("from-elsewhere"), s.account.memberId);
        s.h.server.putEntry(s.account.orgId, elsewhere);
        s.h.server.clearFaults();

        QTRY_VERIFY(s.model->liveConnected());
        QTRY_VERIFY(s.stored(elsewhere.id));
        QCOMPARE(s.pulls(), pulls + 1);
        s.settle();
        QCOMPARE(s.model->syncStatus().kind, SyncStatus::Kind::Synced);
    }

    void aFailedFirstSyncIsResumedWhenTheStreamConnects()
    {
        // Started while the server was unreachable, with nothing pending: no
        // retry would come; the stream connecting later brings the sync.
        ModelHarness h;
        const auto account = h.server.addAccount();
        h.store->stored = h.credentialsOf(account);
        h.server.failNext(503, Route::Pull);
        FakeSyncServer::Fault down;
        down.route = Route::Events;
        down.status = 503;
        h.server.inject(down);
        h.clock->speedupFor[Wait::Reconnect] = 4; // a quarter of a second to see the failure
        auto model = h.makeModel();
        awaitTask(model->restore());
        QTRY_COMPARE(model->syncStatus(), SyncStatus::offline(QStringLiteral("The server isn't answering (503).")));
        QVERIFY(!model->liveConnected());

        QTRY_VERIFY(model->liveConnected());
        QTRY_COMPARE(model->syncStatus().kind, SyncStatus::Kind::Synced);
        QVERIFY(model->pendingIds().isEmpty());
    }

    void everyReachableNetworkIsUsable_data()
    {
        QTest::addColumn<QNetworkInformation::Reachability>("reachability");
        QTest::addColumn<bool>("usable");
        QTest::newRow("online") << QNetworkInformation::Reachability::Online << true;
        // A server on the office network without internet, or on the local link.
        QTest::newRow("site") << QNetworkInformation::Reachability::Site << true;
        QTest::newRow("local") << QNetworkInformation::Reachability::Local << true;
        QTest::newRow("disconnected") << QNetworkInformation::Reachability::Disconnected << false;
        QTest::newRow("unknown") << QNetworkInformation::Reachability::Unknown << false;
    }
    void everyReachableNetworkIsUsable()
    {
        QFETCH(QNetworkInformation::Reachability, reachability);
        QFETCH(bool, usable);
        SystemReachability system;
        QSignalSpy reported(&system, &Reachability::becameUsable);
        system.follow(reachability);
        QCOMPARE(reported.count(), usable ? 1 : 0);
    }

    void aFloodOfEventsLetsTheSyncRun()
    {
        // A stream that never stops sending events, faster than they can be
        // read: the sync still runs, again and again, one round for all the
        // events that came during the one before.
        ModelHarness h;
        const auto account = h.server.addAccount();
        EventFlood flood(h.server.port());
        Credentials credentials = h.credentialsOf(account);
        credentials.server = flood.url().toString();
        h.store->stored = credentials;
        auto model = h.makeModel();
        int rounds = 0;
        QObject::connect(model.get(), &AppModel::syncStatusChanged, model.get(),
            [&] { rounds += model->syncStatus().kind == SyncStatus::Kind::Synced; });
        awaitTask(model->restore());
        QTRY_VERIFY(flood.written() > qint64(8) << 20);

        const int before = rounds;
        const qint64 written = flood.written();
        const auto events = [&] { return (flood.written() - written) / EventFlood::kLine.size(); };
        // Millions of events, a few rounds. On a busy machine the flood's
        // thread may not write for a while, the client reading what the socket
        // holds meanwhile: the test waits until both have moved on, which a
        // round for every event or so never lets happen.
        QTRY_VERIFY2_WITH_TIMEOUT(rounds >= before + 3 && events() > 1000 * qint64(rounds - before),
            qPrintable(QStringLiteral("%1 rounds for %2 events").arg(rounds - before).arg(events())), 20000);
        QVERIFY(model->liveConnected());
    }
};

QTEST_GUILESS_MAIN(LiveTest)
#include "tst_live.moc"
