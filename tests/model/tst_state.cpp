// The model's state without a session: the change rule of its fields, the
// derived values, the second tick and the notice toasts.
#include "ModelFixture.h"

#include <QSignalSpy>

class ModelStateTest : public QObject {
    Q_OBJECT

    // An account on a port where nothing listens.
    static Credentials unreachableAccount()
    {
        Credentials c;
        c.server = QStringLiteral("http://127.0.0.1:9");
        c.token = QStringLiteral("secret");
        c.tokenId = QStringLiteral("t1");
        c.orgId = QStringLiteral("o2");
        c.me.user.id = QStringLiteral("u1");
        c.me.user.timezone = QStringLiteral("Europe/Berlin");
        c.me.user.weekStart = 3;
        Membership first;
        first.orgId = QStringLiteral("o1");
        first.memberId = QStringLiteral("m-1");
        first.currency = QStringLiteral("EUR");
        Membership second;
        second.orgId = QStringLiteral("o2");
        second.memberId = QStringLiteral("m-2");
        second.currency = QStringLiteral("CHF");
        second.roundAmountsDown = true;
        c.me.orgs = {first, second};
        return c;
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void tickDelayEndsFiveMillisecondsPastTheNextSecond_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("almost the next second") << 100.9996 << qint64(5);
        QTest::newRow("a whole second") << 100.0 << qint64(1005);
        QTest::newRow("half past") << 100.5 << qint64(505);
        QTest::newRow("a quarter past") << 100.25 << qint64(755);
    }
    void tickDelayEndsFiveMillisecondsPastTheNextSecond()
    {
        QFETCH(double, t);
        QFETCH(qint64, ms);
        QCOMPARE(AppModel::tickDelay(t).count(), ms);
    }

    void theClockWritesEachNewSecondOnce()
    {
        ModelHarness h;
        h.clock->fixedNow = 100.9996;
        auto model = h.makeModel();
        QCOMPARE(model->now(), qint64(100));
        QCOMPARE(h.clock->durations(Wait::Tick).front(), qint64(5));

        QSignalSpy changed(model.get(), &AppModel::nowChanged);
        h.clock->fixedNow = 101.0;
        QTRY_COMPARE(model->now(), qint64(101));
        // Ticks within the same second announce nothing.
        QTRY_VERIFY(h.clock->count(Wait::Tick) >= 4);
        QCOMPARE(changed.count(), 1);
        QVERIFY(h.clock->durations(Wait::Tick).back() == 1005);

        // A frozen clock is left alone, and the current second reads it.
        model->setClockFrozen(true);
        h.clock->fixedNow = 500.2;
        const int ticks = h.clock->count(Wait::Tick);
        QTRY_VERIFY(h.clock->count(Wait::Tick) >= ticks + 2);
        QCOMPARE(model->now(), qint64(101));
        QCOMPARE(model->currentSecond(), qint64(101));
        model->setClockFrozen(false);
        QCOMPARE(model->currentSecond(), qint64(500));
    }

    void theTickRestsWhileNothingHoldsTheClock()
    {
        ModelHarness h;
        h.clock->fixedNow = 100.2;
        auto model = h.makeModel();
        QSignalSpy changed(model.get(), &AppModel::nowChanged);
        QSignalSpy ticking(model.get(), &AppModel::tickingChanged);
        model->setTickOnDemand(true);
        QVERIFY(!model->ticking());
        QCOMPARE(ticking.count(), 1);
        // The waiting tick ends at its second and no other follows it.
        QTRY_COMPARE(h.clock->woke[Wait::Tick], h.clock->count(Wait::Tick));
        const int ticks = h.clock->count(Wait::Tick);

        // Resting, the clock is read afresh but announces nothing.
        h.clock->fixedNow = 7300.6;
        QCOMPARE(model->now(), qint64(7300));
        QCOMPARE(changed.count(), 0);

        // The first holder gets the current second announced at once, and the tick again.
        const int window = 0;
        const int panel = 0;
        h.clock->fixedNow = 7305.1;
        model->holdClock(&window, true);
        QVERIFY(model->ticking());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model->now(), qint64(7305));
        model->holdClock(&panel, true);
        model->holdClock(&window, true);
        QCOMPARE(changed.count(), 1);
        h.clock->fixedNow = 7306.0;
        QTRY_COMPARE(model->now(), qint64(7306));
        QCOMPARE(changed.count(), 2);
        QVERIFY(h.clock->count(Wait::Tick) > ticks);

        // It rests only when the last holder lets go.
        model->holdClock(&window, false);
        QVERIFY(model->ticking());
        model->holdClock(&panel, false);
        QVERIFY(!model->ticking());
        QCOMPARE(ticking.count(), 3);
        // Held and let go within a second, one tick loop runs.
        model->holdClock(&panel, true);
        model->holdClock(&panel, false);
        model->holdClock(&panel, true);
        QTRY_VERIFY(h.clock->woke[Wait::Tick] > ticks + 2);
        QVERIFY(h.clock->count(Wait::Tick) - h.clock->woke[Wait::Tick] <= 1);
    }

    void fieldsAnnounceOnlyRealChanges()
    {
        ModelHarness h;
        auto model = h.makeModel();

        QSignalSpy now(model.get(), &AppModel::nowChanged);
        model->setClockFrozen(true);
        model->setNow(model->now());
        QCOMPARE(now.count(), 0);
        model->setNow(model->now() + 1);
        QCOMPARE(now.count(), 1);

        // A toast is its id: another message under the same id replaces it silently.
        QSignalSpy toast(model.get(), &AppModel::toastChanged);
        Toast first = Toast::notice(QStringLiteral("One"));
        model->setToast(first);
        QCOMPARE(toast.count(), 1);
        Toast same = first;
        same.message = QStringLiteral("Other");
        model->setToast(same);
        QCOMPARE(toast.count(), 1);
        QCOMPARE(model->toast()->message, QStringLiteral("Other"));
        model->setToast(Toast::notice(QStringLiteral("Other")));
        QCOMPARE(toast.count(), 2);

        QSignalSpy draft(model.get(), &AppModel::draftChanged);
        EntryDraft d;
        model->setDraft(d);
        QCOMPARE(draft.count(), 0);
        d.billable = false;
        model->setDraft(d);
        QCOMPARE(draft.count(), 1);

        // A reveal is a new request each time, even for the same entry.
        QSignalSpy reveal(model.get(), &AppModel::calendarRevealChanged);
        model->setCalendarReveal(CalendarReveal {QStringLiteral("e1"), QStringLiteral("2024-03-05")});
        model->setCalendarReveal(CalendarReveal {QStringLiteral("e1"), QStringLiteral("2024-03-05")});
        QCOMPARE(reveal.count(), 2);

        // db, engine, api and recentUse announce every assignment, also of nothing.
        QSignalSpy db(model.get(), &AppModel::dbChanged);
        QSignalSpy engine(model.get(), &AppModel::engineChanged);
        QSignalSpy api(model.get(), &AppModel::apiChanged);
        QSignalSpy recentUse(model.get(), &AppModel::recentUseChanged);
        QSignalSpy status(model.get(), &AppModel::syncStatusChanged);
        model->teardown();
        QCOMPARE(db.count(), 1);
        QCOMPARE(engine.count(), 1);
        QCOMPARE(api.count(), 1);
        QCOMPARE(recentUse.count(), 1);
        QCOMPARE(status.count(), 0);
    }

    void syncStatusEquality()
    {
        const QDateTime at = QDateTime::fromSecsSinceEpoch(1000);
        QVERIFY(SyncStatus::synced(at) == SyncStatus::synced(at.toTimeZone(QTimeZone(3600))));
        QVERIFY(!(SyncStatus::synced(at) == SyncStatus::synced(at.addSecs(1))));
        QVERIFY(SyncStatus::offline(QStringLiteral("a")) == SyncStatus::offline(QStringLiteral("a")));
        QVERIFY(!(SyncStatus::offline(QStringLiteral("a")) == SyncStatus::failed(QStringLiteral("a"))));
        QVERIFY(SyncStatus::idle() == SyncStatus());
        QVERIFY(!(SyncStatus::idle() == SyncStatus::syncing()));
    }

    void weekStartPrefersTheOverrideThenTheUser_data()
    {
        QTest::addColumn<int>("override");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("expected");
        QTest::newRow("override Sunday") << 0 << true << 0;
        QTest::newRow("override Saturday, signed out") << 6 << false << 6;
        QTest::newRow("none: the user's") << -1 << true << 3;
        QTest::newRow("any negative: the user's") << -7 << true << 3;
        QTest::newRow("none, signed out: Monday") << -1 << false << 1;
    }
    void weekStartPrefersTheOverrideThenTheUser()
    {
        QFETCH(int, override);
        QFETCH(bool, signedIn);
        QFETCH(int, expected);
        ModelHarness h;
        auto model = h.makeModel();
        model->setWeekStartOverride(override);
        if (signedIn)
            model->activate(unreachableAccount());
        QCOMPARE(model->isSignedIn(), signedIn);
        QCOMPARE(model->weekStart(), expected);
    }

    // A session whose server never answers: the values come from the
    // credentials alone.
    void derivedValuesOfASessionWithoutCatalog()
    {
        ModelHarness h;
        auto model = h.makeModel();
        Credentials c = unreachableAccount();
        model->activate(c);
        QVERIFY(model->isSignedIn());
        QCOMPARE(model->currency(), QStringLiteral("CHF"));
        QVERIFY(model->roundAmountsDown());
        QCOMPARE(model->memberId(), QStringLiteral("m-2"));
        QCOMPARE(model->days().timeZone().id(), QByteArray("Europe/Berlin"));
        QVERIFY(model->isOnline());
        // The refused connection makes the first round end offline.
        QTRY_COMPARE(model->syncStatus().kind, SyncStatus::Kind::Offline);
        QVERIFY(!model->isOnline());

        // An unknown zone name falls back to the system's zone.
        c.me.user.timezone = QStringLiteral("Nowhere/Special");
        model->activate(c);
        QCOMPARE(model->days(), Days());
        // No membership: no member, no currency of its own.
        c.me.orgs.clear();
        model->activate(c);
        QCOMPARE(model->memberId(), QString());
        QCOMPARE(model->currency(), QStringLiteral("USD"));
        QVERIFY(!model->roundAmountsDown());
    }
    void signedOutDefaults()
    {
        ModelHarness h;
        auto model = h.makeModel();
        QVERIFY(!model->isSignedIn());
        QVERIFY(!model->isOnline());
        QCOMPARE(model->currency(), QStringLiteral("USD"));
        QVERIFY(!model->roundAmountsDown());
        QCOMPARE(model->days(), Days());
        QCOMPARE(model->memberId(), QString());
        QCOMPARE(model->syncStatus(), SyncStatus::idle());
    }

    void aNoticeGoesAfterFourSeconds()
    {
        ModelHarness h;
        auto model = h.makeModel();
        model->showNotice(QStringLiteral("Saved."));
        QCOMPARE(model->toast()->message, QStringLiteral("Saved."));
        QVERIFY(!model->toast()->canUndo());
        QVERIFY(!model->toastToken());
        QCOMPARE(h.clock->durations(Wait::ToastDismissal), std::vector<qint64>({4000}));
        QTRY_VERIFY(!model->toast());
    }

    void aNewerToastKeepsItsOwnTime()
    {
        ModelHarness h;
        h.clock->speedup = 2; // two seconds for a notice
        auto model = h.makeModel();
        model->showNotice(QStringLiteral("First"));
        QTest::qWait(1000);
        model->showNotice(QStringLiteral("Second"));
        // The first dismissal comes while the second toast shows, at least a
        // second before its own: the second stays.
        QTRY_COMPARE(h.clock->woke[Wait::ToastDismissal], 1);
        QVERIFY(model->toast());
        QCOMPARE(model->toast()->message, QStringLiteral("Second"));
        QTRY_VERIFY(!model->toast());
    }

    void hoveringKeepsTheToastAndLeavingGivesItThreeSeconds()
    {
        ModelHarness h;
        h.clock->speedup = 10;
        auto model = h.makeModel();
        model->showNotice(QStringLiteral("Hover me"));
        model->setToastHover(true);
        QTest::qWait(600);
        QVERIFY(model->toast());
        model->setToastHover(false);
        QCOMPARE(h.clock->durations(Wait::ToastDismissal), std::vector<qint64>({4000, 3000}));
        QTRY_VERIFY(!model->toast());

        // Nothing to keep: hovering over no toast does nothing.
        model->setToastHover(false);
        QCOMPARE(h.clock->count(Wait::ToastDismissal), 2);
    }
};

QTEST_GUILESS_MAIN(ModelStateTest)
#include "tst_state.moc"
