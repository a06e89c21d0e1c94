// The write gate and entries made from drafts: new entries' fields, starting
// with the one-running-timer rule, stopping now or at a time, adding, and
// what a failed write or a missing session does.
#include "EditFixture.h"

#include <QRegularExpression>

// Drives the model through its public calls and compares the entries it builds or stores with
// times counted from noon, the present on the test clock. A write such as startTimer() or
// stopTimer() reaches the local store before the call returns, so s.stored() is read straight
// after it. model->running() follows by observation and can lag, so the tests wait with QTRY_
// macros before they rely on it. settle() lets a pending sync finish, and comes before looking at
// the server or asserting that no sync is active. Every test makes its own session or harness, so
// no rows carry over.
class ModelTimersTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so text formatted through the default QLocale
    // does not depend on the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    // Qt Test pairs this table with the test of the same name by the _data suffix and runs that
    // test once per row. The columns are plain types, so an absent optional is written as "" or
    // -1.
    void aNewEntryTakesItsFieldsFromTheDraft_data()
    {
        QTest::addColumn<QString>("projectId"); // "" for none
        QTest::addColumn<QString>("taskId");
        QTest::addColumn<int>("billable"); // -1 absent, 0 false, 1 true
        QTest::addColumn<QString>("expectedTask");
        QTest::addColumn<bool>("expectedBillable");
        QTest::addColumn<qint64>("expectedRate"); // -1 none
        QTest::addColumn<QString>("expectedCurrency");

        QTest::newRow("project decides billable, its rate and client currency")
            << "p-web"
            << "t-design" << -1 << "t-design" << true << qint64(10000) << "USD";
        // The p-int row below keeps t-ops, so the task itself is known. Here it does not fit p-web
        // and comes back empty, while rate and currency stay those of the row above.
        QTest::newRow("task of another project dropped") << "p-web"
                                                         << "t-ops" << -1 << "" << true << qint64(10000) << "USD";
        // The rate does not depend on the billable flag: this entry is not billable and still gets
        // 6000.
        QTest::newRow("member's own rate, organization currency")
            << "p-int"
            << "t-ops" << -1 << "t-ops" << false << qint64(6000) << "EUR";
        QTest::newRow("explicit billable wins") << "p-web"
                                                << "" << 0 << "" << false << qint64(10000) << "USD";
        // The entry keeps the id p-nope, since the test compares projectId with the draft's; just
        // the values looked up through the project fall back.
        QTest::newRow("unknown project: not billable") << "p-nope"
                                                       << "" << -1 << "" << false << qint64(-1) << "EUR";
        // Without a project there is nothing the task could contradict, so t-gone stays. The next
        // row sets p-int and the same id is dropped.
        QTest::newRow("unknown task kept without a project")
            << ""
            << "t-gone" << 1 << "t-gone" << true << qint64(-1) << "EUR";
        QTest::newRow("unknown task dropped with a project") << "p-int"
                                                             << "t-gone" << -1 << "" << false << qint64(6000) << "EUR";
    }

    void aNewEntryTakesItsFieldsFromTheDraft()
    {
        QFETCH(QString, projectId);
        QFETCH(QString, taskId);
        QFETCH(int, billable);
        QFETCH(QString, expectedTask);
        QFETCH(bool, expectedBillable);
        QFETCH(qint64, expectedRate);
        QFETCH(QString, expectedCurrency);

        EditSession s;
        QVERIFY(s.start());
        // The outer spaces and the newline must go and the inner double space must stay: the
        // stored text is expected to be "fix  the bug".
        EntryDraft draft = draftFor(QStringLiteral("  fix  the bug\n"));
        // A placeholder column is not assigned, so the draft's field stays as draftFor() left it
        // and makeEntry() has to take its path for a missing value.
        if (!projectId.isEmpty())
            draft.projectId = projectId;
        if (!taskId.isEmpty())
            draft.taskId = taskId;
        // Three states in one int: -1 leaves the choice to makeEntry(), 0 sets false and 1 sets
        // true.
        if (billable >= 0)
            draft.billable = billable == 1;
        // Deliberately not in alphabetical order, so the comparison below would notice if the tags
        // were sorted.
        draft.tagIds = {QStringLiteral("b"), QStringLiteral("a")};
        draft.elapsed = QStringLiteral("1h"); // never read here

        const TimeEntry e = s.model->makeEntry(draft, noon - 600, noon - 60);
        // The layout of a version 7 UUID in lower case: the third group starts with 7 and the
        // fourth with 8, 9, a or b.
        QVERIFY(
            QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                .match(e.id)
                .hasMatch());
        QCOMPARE(e.memberId, s.account.memberId);
        QCOMPARE(e.projectId, draft.projectId);
        QCOMPARE(e.taskId.value_or(QString()), expectedTask);
        QCOMPARE(e.description, QStringLiteral("fix  the bug"));
        QCOMPARE(e.startAt, noon - 600);
        QCOMPARE(e.endAt, std::optional<qint64>(noon - 60));
        QCOMPARE(e.localDate, QStringLiteral("2024-03-05"));
        QCOMPARE(e.billable, expectedBillable);
        QCOMPARE(e.rateCents.value_or(-1), expectedRate);
        QCOMPARE(e.currency, expectedCurrency);
        QCOMPARE(e.tagIds, draft.tagIds);
        // updatedAt is the clock's present, not one of the two times passed in. A new entry starts
        // at rev 0, and syncing raises it.
        QCOMPARE(e.updatedAt, noon);
        QCOMPARE(e.rev, qint64(0));
        QVERIFY(!e.invoiceId && !e.lockedAt && !e.deletedAt);
        // Made, not written.
        QVERIFY(!s.stored(e.id));
    }

    // Ending the old timer and inserting the new one must succeed or fail together. The test
    // starts a second timer twice, first with an injected failure and then without, and checks the
    // first timer after each attempt.
    void startingATimerStopsTheRunningOneInTheSameTransaction()
    {
        EditSession s;
        QVERIFY(s.start());
        EntryDraft first = draftFor(QStringLiteral("Review"), QStringLiteral("p-web"));
        s.model->setDraft(first);
        s.model->setDraftElapsedError(QStringLiteral("old error"));
        EntryDraft typed = s.model->draft();
        typed.elapsed = QStringLiteral("2h");
        s.model->setDraft(typed);

        s.model->startTimer(first, noon - 7200);
        QTRY_VERIFY(s.model->running());
        // A copy, because running() moves on to the second timer later while the first one's id is
        // still needed.
        const TimeEntry a = *s.model->running();
        QCOMPARE(a.startAt, noon - 7200);
        QVERIFY(!a.endAt);
        // The draft keeps what it says, not its time so far.
        QCOMPARE(s.model->draft().elapsed, QString());
        QCOMPARE(s.model->draft().description, QStringLiteral("Review"));
        QVERIFY(!s.model->draftElapsedError());
        // The first timer's sync must be over before the fault is armed; otherwise
        // syncTaskActive() below could be true because of that earlier write.
        QVERIFY(s.settle());

        // A failing write of the second timer leaves the first one running.
        typed = s.model->draft();
        typed.elapsed = QStringLiteral("5m");
        s.model->setDraft(typed);
        s.model->setDraftElapsedError(QStringLiteral("keep me"));
        // Arms a single failure: the next start fails, and the same call repeated further down
        // goes through.
        s.model->db()->failTransaction(1);
        s.model->startTimer(draftFor(QStringLiteral("Call")));
        QCOMPARE(s.toastMessage(), QStringLiteral("Couldn't save: The database failed (injected fault)."));
        QVERIFY(!s.model->syncTaskActive());
        // The draft's time and error are cleared only by a start that was stored, so the user's
        // typing survives a failed one.
        QCOMPARE(s.model->draft().elapsed, QStringLiteral("5m"));
        QCOMPARE(s.model->draftElapsedError(), std::optional<QString>(QStringLiteral("keep me")));
        QCOMPARE(s.liveStored().size(), size_t(1));
        QVERIFY(!s.stored(a.id)->endAt);

        s.model->startTimer(draftFor(QStringLiteral("Call")));
        const std::vector<TimeEntry> both = s.liveStored();
        QCOMPARE(both.size(), size_t(2));
        QCOMPARE(both[0].id, a.id);
        // The first timer ends at noon, the instant the second starts, so there is neither a gap
        // nor an overlap.
        QCOMPARE(both[0].endAt, std::optional<qint64>(noon));
        QCOMPARE(both[1].description, QStringLiteral("Call"));
        QCOMPARE(both[1].startAt, noon);
        QVERIFY(!both[1].endAt);
        QTRY_COMPARE(s.model->running()->id, both[1].id);

        // Both changes reach the server.
        QVERIFY(s.settle());
        QTRY_COMPARE(s.h.server.liveEntries(s.account.orgId).size(), size_t(2));
        QCOMPARE(s.h.server.entry(s.account.orgId, a.id)->endAt, std::optional<qint64>(noon));
    }

    // The end is never put before the start. A timer starting at noon + 600 and stopped at noon
    // ends at noon + 600, with length zero instead of minus ten minutes.
    void stoppingEndsTheTimerNowOrAtItsStart()
    {
        EditSession s;
        QVERIFY(s.start());
        // A timer that starts in the future ends at its start.
        s.model->startTimer(draftFor(QStringLiteral("Later")), noon + 600);
        QTRY_VERIFY(s.model->running());
        const QString later = s.model->running()->id;
        s.model->stopTimer();
        QCOMPARE(s.stored(later)->endAt, std::optional<qint64>(noon + 600));
        QTRY_VERIFY(!s.model->running());

        s.model->startTimer(draftFor(QStringLiteral("Now")), noon - 1800);
        QTRY_VERIFY(s.model->running());
        const QString now = s.model->running()->id;
        s.model->stopTimer();
        QCOMPARE(s.stored(now)->endAt, std::optional<qint64>(noon));
        QTRY_VERIFY(!s.model->running());

        // Nothing runs: nothing changes, and there is nothing to sync.
        QVERIFY(s.settle());
        const std::vector<TimeEntry> before = s.allStored();
        s.model->stopTimer();
        s.model->stopTimerAt(noon - 60);
        QCOMPARE(s.allStored(), before);
        QVERIFY(!s.model->toast());
        QVERIFY(!s.model->syncTaskActive());
    }

    void stoppingAtAnInstantKeepsItBetweenStartAndNow_data()
    {
        QTest::addColumn<qint64>("at");
        QTest::addColumn<qint64>("expectedEnd");
        QTest::newRow("in the past") << noon - 900 << noon - 900;
        QTest::newRow("in the future: now") << noon + 3600 << noon;
        // The timer starts at noon - 3600, so noon - 7200 lies an hour too early and is raised to
        // the start, giving an entry of length zero.
        QTest::newRow("before the start: the start") << noon - 7200 << noon - 3600;
    }

    void stoppingAtAnInstantKeepsItBetweenStartAndNow()
    {
        QFETCH(qint64, at);
        QFETCH(qint64, expectedEnd);
        EditSession s;
        QVERIFY(s.start());
        s.model->startTimer(draftFor(QStringLiteral("Deep work")), noon - 3600);
        QTRY_VERIFY(s.model->running());
        const QString id = s.model->running()->id;
        s.model->stopTimerAt(at);
        QCOMPARE(s.stored(id)->endAt, std::optional<qint64>(expectedEnd));
    }

    // The stop has to work on the row in the store and set its end there, because the model's
    // observed copy may be older than the last save.
    void stoppingChangesOnlyTheEndOfTheStoredTimer()
    {
        EditSession s;
        QVERIFY(s.start());
        s.model->startTimer(draftFor(QStringLiteral("Draft"), QStringLiteral("p-int")), noon - 3600);
        QTRY_VERIFY(s.model->running());
        QVERIFY(s.settle());

        // An edit of the running entry, and Stop before the model has
        // observed that edit: the stop must not write the older copy back.
        TimeEntry edited = *s.model->running();
        edited.description = QStringLiteral("Final wording");
        edited.tagIds = {QStringLiteral("tag-urgent")};
        edited.projectId = QStringLiteral("p-web");
        QVERIFY(s.model->saveEntry(edited));
        // Proves that the model's copy is still the old one. Waiting here for it to catch up would
        // let the test pass even if the stop wrote that copy back.
        QCOMPARE(s.model->running()->description, QStringLiteral("Draft"));
        s.model->stopTimer();

        const TimeEntry stopped = *s.stored(edited.id);
        QCOMPARE(stopped.description, QStringLiteral("Final wording"));
        QCOMPARE(stopped.tagIds, QStringList {QStringLiteral("tag-urgent")});
        QCOMPARE(stopped.projectId, std::optional<QString>(QStringLiteral("p-web")));
        // The edited copy still carried the 6000 of p-int. Saving it with p-web derived the rate
        // anew, and the stop must leave that 10000 alone.
        QCOMPARE(stopped.rateCents, std::optional<qint64>(10000));
        QCOMPARE(stopped.endAt, std::optional<qint64>(noon));
    }

    void addingWritesAStoppedEntryAndReturnsItsId()
    {
        EditSession s;
        QVERIFY(s.start());
        const QString id
            = s.model->addEntry(draftFor(QStringLiteral("Standup"), QStringLiteral("p-int")), noon - 1800, noon - 900);
        const std::optional<TimeEntry> e = s.stored(id);
        QVERIFY(e);
        QCOMPARE(e->startAt, noon - 1800);
        QCOMPARE(e->endAt, std::optional<qint64>(noon - 900));
        QCOMPARE(e->rateCents, std::optional<qint64>(6000));
        QVERIFY(s.model->syncTaskActive());
        QVERIFY(s.settle());
        QVERIFY(s.h.server.entry(s.account.orgId, id));

        // A failed write: its notice for 4 seconds, no sync, and an id that names nothing.
        s.h.clock->slept.clear();
        s.model->db()->failTransaction(1);
        // An id comes back even when the write fails, so a returned id is no proof that the entry
        // exists; look it up to know.
        const QString lost = s.model->addEntry(draftFor(QStringLiteral("Lost")), noon - 600, noon);
        QVERIFY(lost != id);
        QVERIFY(!s.stored(lost));
        QCOMPARE(s.toastMessage(), QStringLiteral("Couldn't save: The database failed (injected fault)."));
        QVERIFY(!s.model->toast()->canUndo());
        QVERIFY(!s.model->syncTaskActive());
        QCOMPARE(s.h.clock->durations(Wait::ToastDismissal), std::vector<qint64> {4000});
        QTRY_VERIFY(!s.model->toast());
    }

    // The harness makes a model that nobody has signed in to. performWrite() then returns false
    // without calling its function, and the calls built on it do nothing and show no notice.
    void withoutASessionNothingIsWrittenOrShown()
    {
        ModelHarness h;
        auto model = h.makeModel();
        bool ran = false;
        QVERIFY(!model->performWrite([&](Db &) { ran = true; }));
        QVERIFY(!ran);
        const QString a = model->addEntry(draftFor(QStringLiteral("x")), 0, 60);
        const QString b = model->addEntry(draftFor(QStringLiteral("x")), 0, 60);
        QVERIFY(!a.isEmpty() && a != b);
        model->startTimer(draftFor(QStringLiteral("y")));
        model->stopTimer();
        QVERIFY(!model->toast());
        QVERIFY(!model->syncTaskActive());
        QVERIFY(!model->fetchEntry(a));
    }
};

// Runs the tests under a QCoreApplication, which supplies the event loop without needing a
// display. The .moc include must follow because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ModelTimersTest)
#include "tst_timers.moc"
