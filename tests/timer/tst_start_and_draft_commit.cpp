// Starting from the draft: the start/stop button's states and action, the
// quick-entry line's Return, and the guard that ignores a second commit
// while the first still waits for a new tag.
#include "controls/Shortcuts.h"
#include "model/EditFixture.h"
#include "timer/DraftCommit.h"
#include "timer/StartStop.h"

#include <QSignalSpy>

using Outcome = DraftCommit::Outcome;

// Follows a draft on its way to a stored entry through toggleTimer, DraftCommit::startFromDraft
// and DraftCommit::submitLine. Tests that need a model build an EditSession of their own, and the
// expected times are offsets from noon, the time its clock reads. The last two tests stall the
// request that creates a tag, which holds one commit open while they act on the model, and then
// release it to see what became of the draft and the entries.
class StartAndDraftCommitTest : public QObject {
    Q_OBJECT

private slots:
    // The default locale is fixed before the first test, so that text formatted by locale does not
    // depend on the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void theButtonsLookAndShortcutFollowTheState()
    {
        const StartStopLook idle = StartStopLook::of(false);
        QCOMPARE(idle.fill, StartStopLook::Fill::Blue);
        QCOMPARE(idle.shortcut, QKeySequence(Qt::CTRL | Qt::Key_Return));
        QCOMPARE(idle.tooltip, QStringLiteral("Start timer (Ctrl+Return)"));
        QCOMPARE(idle.accessibleName, QStringLiteral("Start timer"));

        const StartStopLook running = StartStopLook::of(true);
        QCOMPARE(running.fill, StartStopLook::Fill::Red);
        QCOMPARE(running.shortcut, QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(running.tooltip, QStringLiteral("Stop timer (Ctrl+S)"));
        QCOMPARE(running.accessibleName, QStringLiteral("Stop timer"));

        QCOMPARE(recentShortcutText(3), QStringLiteral("Ctrl+3"));
        // Rows are numbered 1 to 9, one for a digit key. The numbers just outside, 0 and 10, give
        // an empty sequence instead of some other key.
        QVERIFY(recentKeySequence(0).isEmpty());
        QVERIFY(recentKeySequence(10).isEmpty());
    }

    void theButtonStartsFromTheDraftAndStops()
    {
        EditSession s;
        QVERIFY(s.start());
        EntryDraft draft = draftFor(QStringLiteral("Write report"), QStringLiteral("p-int"), QStringLiteral("t-ops"));
        draft.tagIds = {QStringLiteral("tag-urgent")};
        s.model->setDraft(draft);

        toggleTimer(*s.model);
        QTRY_VERIFY(s.model->running());
        // A copy, because running() is empty after the stop below and the id is still needed to
        // find the stored entry.
        const TimeEntry started = *s.model->running();
        QCOMPARE(started.description, QStringLiteral("Write report"));
        QCOMPARE(started.projectId, draft.projectId);
        QCOMPARE(started.taskId, draft.taskId);
        QCOMPARE(started.tagIds, draft.tagIds);
        QCOMPARE(s.model->draft(), EntryDraft());

        toggleTimer(*s.model);
        QTRY_VERIFY(!s.model->running());
        // The clock has not been moved since the start, so the stop is stamped with exactly noon.
        QCOMPARE(s.stored(started.id)->endAt, std::optional<qint64>(noon));
    }

    void aDraftEndingInADurationLogsTime()
    {
        EditSession s;
        QVERIFY(s.start());
        s.model->setDraft(draftFor(QStringLiteral("notes 1h")));
        toggleTimer(*s.model);
        QTRY_COMPARE(s.liveStored().size(), size_t(1));
        // The trailing 1h is read as 3600 seconds counted back from noon. The time is logged as a
        // finished piece of work, which is why no timer runs afterwards.
        QCOMPARE(s.liveStored().front().startAt, noon - 3600);
        QVERIFY(!s.model->running());
        QCOMPARE(s.model->draft(), EntryDraft());
    }

    void anEmptyDraftStillStartsATimer()
    {
        EditSession s;
        QVERIFY(s.start());
        // The button accepts a draft with nothing in it, unlike Return on a blank line, which
        // submitLine ignores.
        toggleTimer(*s.model);
        QTRY_VERIFY(s.model->running());
        QCOMPARE(s.model->running()->description, QString());
    }

    void aRefusedStartKeepsTheDraft()
    {
        EditSession s;
        QVERIFY(s.start());
        EntryDraft draft = draftFor(QStringLiteral("Focus"), QStringLiteral("p-int"));
        // Text that cannot be read as an elapsed time makes the commit refuse before anything is
        // stored.
        draft.elapsed = QStringLiteral("banana");
        s.model->setDraft(draft);
        QCOMPARE(awaitTask(DraftCommit::of(s.model.get())->startFromDraft()), Outcome::Refused);
        // The whole draft is compared, so a refusal that cleared just the project or the elapsed
        // text would fail here too.
        QCOMPARE(s.model->draft(), draft);
        QVERIFY(s.model->draftElapsedError());
        QVERIFY(s.liveStored().empty());
    }

    void returnOnTheLine()
    {
        EditSession s;
        QVERIFY(s.start());
        DraftCommit *commit = DraftCommit::of(s.model.get());
        // One model has one DraftCommit. The line, the shortcut and the button therefore share its
        // busy state, which the guard against a second commit relies on.
        QCOMPARE(DraftCommit::of(s.model.get()), commit);

        // Spaces and tabs only: nothing is sent.
        s.model->setDraft(draftFor(QStringLiteral(" \t ")));
        QCOMPARE(awaitTask(commit->submitLine(QStringLiteral(" \t "))), Outcome::Ignored);
        QVERIFY(!s.model->running());
        QCOMPARE(s.model->draft().description, QStringLiteral(" \t "));

        // The draft gives its project and task, the line its description.
        EntryDraft draft = draftFor(QStringLiteral("Plan sprint "), QStringLiteral("p-int"), QStringLiteral("t-ops"));
        draft.billable = true;
        s.model->setDraft(draft);
        // The description ends in a space, which the stored entry loses: "Plan sprint " becomes
        // "Plan sprint". Emptied tells that the draft was cleared after the commit.
        QCOMPARE(awaitTask(commit->submitLine(draft.description)), Outcome::Emptied);
        QTRY_VERIFY(s.model->running());
        QCOMPARE(s.model->running()->description, QStringLiteral("Plan sprint"));
        QCOMPARE(s.model->running()->projectId, draft.projectId);
        QCOMPARE(s.model->running()->taskId, draft.taskId);
        QVERIFY(s.model->running()->billable);
        QCOMPARE(s.model->draft(), EntryDraft());
    }

    void aSecondCommitWhileTheFirstWaitsIsIgnored()
    {
        EditSession s;
        QVERIFY(s.start());
        DraftCommit *commit = DraftCommit::of(s.model.get());
        // Connected before the first commit, so that both changes of busy are counted: on when the
        // wait begins, off when it ends.
        QSignalSpy busy(commit, &DraftCommit::busyChanged);
        // The new tag makes the commit wait for the server. The duration makes it log time, so a
        // second commit that slipped through would show as a second stored entry.
        const QString line = QStringLiteral("Ship it #launch 1h");
        s.model->setDraft(draftFor(line, QStringLiteral("p-int")));
        // Has to come before the commit, or the request could be answered before the test gets to
        // look at the waiting state.
        s.h.server.stallNext(Route::CreateTag);

        // The coroutine runs up to its first wait as soon as it is called. Its task is kept so
        // that the outcome can be read after the release.
        QCoro::Task<Outcome> first = commit->submitLine(line);
        QVERIFY(s.h.server.waitForStalled(1));
        QVERIFY(commit->busy());
        // Return again, the start shortcut, the button: all ignored, and the
        // draft is not emptied under the waiting commit.
        QCOMPARE(awaitTask(commit->submitLine(line)), Outcome::Ignored);
        QCOMPARE(awaitTask(commit->startFromDraft()), Outcome::Ignored);
        // toggleTimer hands back no outcome, so the untouched draft and the later count of entries
        // have to show that it was ignored.
        toggleTimer(*s.model);
        QCOMPARE(s.model->draft().description, line);
        // Another line is ignored just the same.
        QCOMPARE(awaitTask(commit->submitLine(QStringLiteral("Ship it 1h"))), Outcome::Ignored);

        s.h.server.releaseStalled();
        QCOMPARE(awaitTask(std::move(first)), Outcome::Emptied);
        QVERIFY(!commit->busy());
        // One change to busy and one back. The four ignored attempts in between emitted nothing.
        QCOMPARE(busy.count(), 2);
        QCOMPARE(s.model->draft(), EntryDraft());
        // Gives a commit that was wrongly queued the time to store its entry before the entries
        // are counted.
        QTest::qWait(50);
        const std::vector<TimeEntry> live = s.liveStored();
        QCOMPARE(live.size(), size_t(1));
        QCOMPARE(live.front().startAt, noon - 3600);
        QCOMPARE(live.front().projectId, std::optional<QString>(QStringLiteral("p-int")));
        QCOMPARE(s.h.server.requestCount(Route::CreateTag), 1);
        QVERIFY(!s.model->running());

        // Free again: the next Return commits.
        s.model->setDraft(draftFor(QStringLiteral("Follow up 15m")));
        QCOMPARE(awaitTask(commit->submitLine(QStringLiteral("Follow up 15m"))), Outcome::Emptied);
        QCOMPARE(s.liveStored().size(), size_t(2));
    }

    void textTypedDuringTheWaitStays()
    {
        EditSession s;
        QVERIFY(s.start());
        DraftCommit *commit = DraftCommit::of(s.model.get());
        QSignalSpy committed(commit, &DraftCommit::committed);
        const QString line = QStringLiteral("Deploy #release");
        s.model->setDraft(draftFor(line));
        s.h.server.stallNext(Route::CreateTag);
        QCoro::Task<Outcome> first = commit->submitLine(line);
        QVERIFY(s.h.server.waitForStalled(1));

        // Replaces the description and the project while the first commit waits, so the draft is
        // no longer the one that was submitted.
        s.model->setDraft(draftFor(QStringLiteral("Next: write notes"), QStringLiteral("p-web")));
        s.h.server.releaseStalled();
        // Kept is the outcome when the draft changed during the wait: the entry is still made from
        // the submitted line, but the newer draft is not cleared.
        QCOMPARE(awaitTask(std::move(first)), Outcome::Kept);
        QCOMPARE(s.model->draft(), draftFor(QStringLiteral("Next: write notes"), QStringLiteral("p-web")));
        QTRY_VERIFY(s.model->running());
        QCOMPARE(s.model->running()->description, QStringLiteral("Deploy"));
        QCOMPARE(committed.count(), 1);
        // The signal carries the line as it was submitted, tag included, and then a flag that is
        // false here, where the draft was kept.
        QCOMPARE(committed.front().at(0).toString(), line);
        QCOMPARE(committed.front().at(1).toBool(), false);
    }
};

QTEST_MAIN(StartAndDraftCommitTest)
#include "tst_start_and_draft_commit.moc"
