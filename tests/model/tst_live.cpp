// The live stream as the model follows it: connected as soon as the server
// answers, a sync after being down, every reachable network, and a flood of
// events that must not hold up syncing.
#include "ModelFixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>

namespace {

// A signed-in model whose first round has run and whose sync task is quiet.
struct Session {
    ModelHarness h;
    FakeSyncServer::Account account;
    std::unique_ptr<AppModel> model;

    Session()
    {
        account = h.server.addAccount();
        h.store->stored = h.credentialsOf(account);
        model = h.makeModel();
        awaitTask(model->restore());
        settle();
    }

    void settle()
    {
        QTest::qWait(2);
        QVERIFY(QTest::qWaitFor([this] { return !model->syncTaskActive(); }, 5000));
    }

    int pulls() const { return h.server.requestCount(Route::Pull); }

    std::optional<TimeEntry> localEntry(const QString &id) const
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
        FakeSyncServer::Fault restarting;
        restarting.route = Route::Events;
        restarting.status = 503;
        s.h.server.inject(restarting);
        s.h.server.endEventStreams();
        QTRY_VERIFY(!s.model->liveConnected());
        TimeEntry elsewhere = localEntry(QStringLiteral("from-elsewhere"), s.account.memberId);
        s.h.server.putEntry(s.account.orgId, elsewhere);

        QTRY_VERIFY(s.model->liveConnected());
        QTRY_VERIFY(s.localEntry(elsewhere.id));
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
        Session s;
        QTRY_VERIFY(s.model->liveConnected());
        s.settle();
        const int pulls = s.pulls();

        // Two million events in one burst, far more than can be read at once.
        QByteArray flood;
        const QByteArray event = "data: {\"rev\":7}\n";
        flood.reserve(event.size() * 2'000'000);
        for (int i = 0; i < 2'000'000; ++i)
            flood += event;
        s.h.server.sendEventLine(s.account.orgId, flood);
        flood.clear();

        // The sync runs while the events are still being read, and they all
        // come down to a handful of rounds.
        QTRY_VERIFY(s.pulls() > pulls);
        QTRY_COMPARE_WITH_TIMEOUT(s.model->syncStatus().kind, SyncStatus::Kind::Synced, 30000);
        s.settle();
        QVERIFY2(s.pulls() - pulls < 1000, qPrintable(QString::number(s.pulls() - pulls)));
    }
};

QTEST_GUILESS_MAIN(LiveTest)
#include "tst_live.moc"
