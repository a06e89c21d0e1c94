// The timer composer without widgets: the draft while idle, the running
// entry while a timer runs, Return, the loss of focus, and updates of the
// running entry that wait for new tags.
#include "model/EditFixture.h"
#include "timer/DraftCommit.h"
#include "timer/RunningSummary.h"
#include "timer/TimerComposerController.h"

#include <QSignalSpy>

// Drives a TimerComposerController by hand, standing in for the view: setText for typing,
// setFocused for focus changes and submit for Return. While idle its edits go to the model's draft
// and Return goes through DraftCommit; while a timer runs the same calls save the running entry.
// Text with a new tag has to wait for the server, so several tests stall that request and then
// type, stop or replace the timer before they release it.
class TimerComposerTest : public QObject {
    Q_OBJECT

    // A session whose timer runs since 10:30 on Internal / Ops with the tag Urgent.
    static TimeEntry startRunning(EditSession &s, const QString &description = QStringLiteral("Old notes"))
    {
        EntryDraft draft = draftFor(description, QStringLiteral("p-int"), QStringLiteral("t-ops"));
        draft.tagIds = {QStringLiteral("tag-urgent")};
        // 5400 seconds before noon is 10:30, the time that the caption tests expect.
        s.model->startTimer(draft, noon - 5400);
        // Waits for the description as well as for a running timer, so that an earlier timer is
        // not mistaken for this one. The QTRY macros return without a value on failure and cannot
        // be used in a function that returns an entry; an entry with an empty id reports the
        // failure instead.
        if (!QTest::qWaitFor([&] { return s.model->running() && s.model->running()->description == description; }))
            return TimeEntry();
        return *s.model->running();
    }

private slots:
    // Captions such as "since 10:30 AM" and "$150.00 so far" are formatted by locale, so the
    // default is fixed.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void idleTheComposerEditsTheDraft()
    {
        EditSession s;
        QVERIFY(s.start());
        // Set before the controller exists, to show that it takes its first text from the draft.
        s.model->setDraft(draftFor(QStringLiteral("from before")));
        TimerComposerController c(s.model.get());
        QCOMPARE(c.text(), QStringLiteral("from before"));
        QCOMPARE(c.placeholder(), QStringLiteral("What are you working on?"));
        QCOMPARE(c.caption().text, QStringLiteral("Return starts \u00B7 end with 1h30 to log time"));
        QCOMPARE(c.projectText(), QStringLiteral("No project"));

        c.setText(QStringLiteral("Fix webhook"));
        QCOMPARE(s.model->draft().description, QStringLiteral("Fix webhook"));

        c.pickProject(QStringLiteral("p-int"));
        c.pickTask(QStringLiteral("t-ops"));
        // Picking a project writes its default into the draft as a definite false, not as an unset
        // value. applyProject below differs in this.
        QCOMPARE(s.model->draft().billable, std::optional<bool>(false));
        QCOMPARE(c.taskId(), std::optional<QString>(QStringLiteral("t-ops")));
        // Another project takes the task away and brings its own default.
        c.pickProject(QStringLiteral("p-web"));
        // A task belongs to one project, so t-ops of p-int cannot stay once p-web is picked.
        QVERIFY(!s.model->draft().taskId);
        QCOMPARE(s.model->draft().billable, std::optional<bool>(true));
        QVERIFY(c.billable());
        QCOMPARE(c.projectText(), QStringLiteral("Website \u00B7 Globex"));
        // The same project again keeps the task.
        c.pickTask(QStringLiteral("t-design"));
        c.pickProject(QStringLiteral("p-web"));
        QCOMPARE(s.model->draft().taskId, std::optional<QString>(QStringLiteral("t-design")));

        c.setBillable(false);
        QVERIFY(!c.billable());
        c.setTags({QStringLiteral("tag-urgent")});
        QCOMPARE(c.tagIds(), QStringList {QStringLiteral("tag-urgent")});
        // None of the picks above started a timer; while idle they change the draft alone.
        QVERIFY(!s.model->running());

        // The panel's project page unsets billable: the project's default shows.
        c.applyProject(QStringLiteral("p-int"));
        QCOMPARE(s.model->draft().projectId, std::optional<QString>(QStringLiteral("p-int")));
        QVERIFY(!s.model->draft().taskId);
        // The draft has no choice of its own now, and the false that billable() gives on the next
        // line is the default of p-int.
        QVERIFY(!s.model->draft().billable);
        QVERIFY(!c.billable());
        c.applyProject(std::nullopt);
        QVERIFY(!s.model->draft().projectId);
        // Taking the project away leaves the typed text as it was.
        QCOMPARE(s.model->draft().description, QStringLiteral("Fix webhook"));
    }

    void idleReturnCommitsTheLine()
    {
        EditSession s;
        QVERIFY(s.start());
        TimerComposerController c(s.model.get());

        // A refused commit keeps both the text and the draft.
        EntryDraft draft = draftFor(QString(), QStringLiteral("p-int"));
        // This elapsed text cannot be read, and setText below changes just the description, so it
        // is still in the draft when Return comes.
        draft.elapsed = QStringLiteral("banana");
        s.model->setDraft(draft);
        c.setText(QStringLiteral("Review @website #urgent"));
        c.submit();
        QTRY_VERIFY(s.model->draftElapsedError());
        // The error alone could be set while the commit is still under way. Not being busy shows
        // that it is over and that the text checked next is what remains.
        QVERIFY(!DraftCommit::of(s.model.get())->busy());
        QCOMPARE(c.text(), QStringLiteral("Review @website #urgent"));
        QCOMPARE(s.model->draft().elapsed, QStringLiteral("banana"));
        QVERIFY(s.liveStored().empty());

        // A line ending in a duration logs time and does not read the elapsed text.
        c.setText(QStringLiteral("Review @website #urgent 30m"));
        c.submit();
        QTRY_COMPARE(s.liveStored().size(), size_t(1));
        const TimeEntry logged = s.liveStored().front();
        // The line is taken apart: @website gives p-web in place of the draft's p-int, #urgent
        // gives the existing tag, and 30m becomes 1800 seconds back from noon. "Review" is what is
        // left.
        QCOMPARE(logged.description, QStringLiteral("Review"));
        QCOMPARE(logged.projectId, std::optional<QString>(QStringLiteral("p-web")));
        QCOMPARE(logged.tagIds, QStringList {QStringLiteral("tag-urgent")});
        QCOMPARE(logged.startAt, noon - 1800);
        QTRY_COMPARE(c.text(), QString());
        QCOMPARE(s.model->draft(), EntryDraft());
    }

    void theTextFollowsTheRunningEntry()
    {
        EditSession s;
        QVERIFY(s.start());
        // A text different from the running entry's, so that it is clear at each step which of the
        // two the composer shows.
        s.model->setDraft(draftFor(QStringLiteral("next thing")));
        TimerComposerController c(s.model.get());
        QSignalSpy texts(&c, &TimerComposerController::textChanged);
        const TimeEntry running = startRunning(s);
        QVERIFY(!running.id.isEmpty());
        QCOMPARE(c.text(), QStringLiteral("Old notes"));
        QCOMPARE(c.placeholder(), QStringLiteral("Add a description"));
        QCOMPARE(c.projectId(), running.projectId);
        QCOMPARE(c.taskId(), running.taskId);
        // The second part of the caption is the money earned, which is absent for this entry on
        // p-int.
        QCOMPARE(c.caption(), TimerComposerController::Caption({QStringLiteral("since 10:30 AM"), std::nullopt}));
        // The draft keeps its own description while a timer runs.
        QCOMPARE(s.model->draft().description, QStringLiteral("next thing"));

        // Changed elsewhere: followed while the field is not focused...
        TimeEntry changed = *s.stored(running.id);
        changed.description = QStringLiteral("Renamed");
        QVERIFY(s.model->saveEntry(changed));
        QTRY_COMPARE(c.text(), QStringLiteral("Renamed"));
        // ...and not under the person's hands.
        c.setFocused(true);
        c.setText(QStringLiteral("typing"));
        changed.description = QStringLiteral("Renamed again");
        QVERIFY(s.model->saveEntry(changed));
        // The model has to hold the new description before the text is checked; otherwise the
        // check would pass just because the change had not arrived.
        QTRY_COMPARE(s.model->running()->description, QStringLiteral("Renamed again"));
        QCOMPARE(c.text(), QStringLiteral("typing"));

        // Stopped: the draft's text comes back.
        s.model->stopTimer();
        QTRY_VERIFY(!s.model->running());
        // The field still counts as focused here, yet "typing" is replaced: it belonged to the
        // entry that has just stopped.
        QCOMPARE(c.text(), QStringLiteral("next thing"));
        // The text took four new values since the spy was connected: "Old notes", "Renamed",
        // "typing" and "next thing". More signals than that are allowed.
        QVERIFY(texts.count() >= 4);
    }

    void theCaptionShowsMoneyEarnedSoFar()
    {
        EditSession s;
        QVERIFY(s.start());
        TimerComposerController c(s.model.get());
        s.model->startTimer(draftFor(QStringLiteral("Design"), QStringLiteral("p-web")), noon - 5400);
        QTRY_VERIFY(s.model->running());
        // Read the caption once the server has answered the push: its copy
        // replaces the entry, rate and currency included (Globex bills in USD,
        // the organization in EUR).
        const QString id = s.model->running()->id;
        // Both conditions are needed: the server has the entry, and the model no longer counts it
        // among the changes still to be sent.
        QTRY_VERIFY(s.h.server.entry(s.account.orgId, id) && s.model->pendingIds().isEmpty());
        QVERIFY(s.settle());
        QCOMPARE(s.h.server.entry(s.account.orgId, id)->currency, QStringLiteral("USD"));
        QCOMPARE(s.model->running()->currency, QStringLiteral("USD"));
        // 5400 seconds are an hour and a half, which at 10000 cents an hour makes 15000 cents, or
        // $150.00.
        QCOMPARE(c.caption().earned, std::optional<QString>(QStringLiteral("$150.00 so far")));

        const RunningSummary summary = RunningSummary::of(*s.model->running(), *s.model);
        QCOMPARE(summary.title, QStringLiteral("Design"));
        QCOMPARE(summary.projectLabel, QStringLiteral("Website \u00B7 Globex"));
        QVERIFY(summary.hasProject);
        // The summary's time begins with a separator dot, while the composer's caption gives the
        // same time without one.
        QCOMPARE(summary.since, QStringLiteral("\u00B7 since 10:30 AM"));
        QCOMPARE(summary.earned, std::optional<QString>(QStringLiteral("$150.00")));

        // Billable without a rate, or a rate without billable: no figure.
        TimeEntry entry = *s.model->running();
        // `entry` is a local copy that is still billable. Changing it leaves the model alone,
        // which here supplies just what is needed for formatting.
        entry.rateCents.reset();
        QVERIFY(!earnedSoFar(entry, *s.model));
        entry.rateCents = 10000;
        entry.billable = false;
        QVERIFY(!earnedSoFar(entry, *s.model));
        // The first seconds of a billable timer still show cents.
        entry.billable = true;
        // Started at the present moment, so zero seconds have been earned. That is a figure of
        // $0.00 and not the missing value of the cases above.
        entry.startAt = noon;
        QCOMPARE(earnedSoFar(entry, *s.model), std::optional<QString>(QStringLiteral("$0.00")));

        entry.description.clear();
        // An id that the model has no project for. The label says that the project was deleted
        // instead of showing an empty text or "No project".
        entry.projectId = QStringLiteral("p-gone");
        const RunningSummary bare = RunningSummary::of(entry, *s.model);
        QCOMPARE(bare.title, QStringLiteral("(no description)"));
        QVERIFY(bare.untitled);
        QCOMPARE(bare.projectLabel, QStringLiteral("Deleted project"));
    }

    void returnWhileRunningAppliesTheLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("task");
        QTest::addColumn<bool>("billable");

        // The entry starts out as "Old notes" on p-int and t-ops, tagged Urgent and not billable.
        // The spaces and the tab around the line are trimmed, but 1h30 stays in the description,
        // because a line applied to a running timer logs no time.
        QTest::newRow("a plain line keeps its duration") << " Fix webhook 1h30\t"
                                                         << "Fix webhook 1h30"
                                                         << "p-int"
                                                         << "t-ops" << false;
        // Tag names match without regard to case, so #URGENT finds the tag that the entry already
        // has and leaves the description.
        QTest::newRow("a known tag is not added twice") << "Fix webhook #URGENT"
                                                        << "Fix webhook"
                                                        << "p-int"
                                                        << "t-ops" << false;
        // The new project clears the task, given as an empty text in this table, and brings its
        // own default of billable.
        QTest::newRow("a matching project replaces it") << "Design review @website"
                                                        << "Design review"
                                                        << "p-web"
                                                        << "" << true;
        // @internal names the project that the entry is already on, so the task stays. The $ sets
        // billable although the default of that project is false.
        QTest::newRow("the billable marker wins over the project") << "Design review @internal $"
                                                                   << "Design review"
                                                                   << "p-int"
                                                                   << "t-ops" << true;
        // The unmatched @zzqq is still taken out of the description, while project, task and
        // billable keep their values.
        QTest::newRow("no matching project: only the description") << "Notes @zzqq"
                                                                   << "Notes"
                                                                   << "p-int"
                                                                   << "t-ops" << false;
    }

    void returnWhileRunningAppliesTheLine()
    {
        QFETCH(QString, line);
        QFETCH(QString, description);
        QFETCH(QString, project);
        QFETCH(QString, task);
        QFETCH(bool, billable);
        EditSession s;
        QVERIFY(s.start());
        TimerComposerController c(s.model.get());
        const TimeEntry running = startRunning(s);
        QVERIFY(!running.id.isEmpty());

        c.setFocused(true);
        c.setText(line);
        QCOMPARE(s.model->draft().description, QString()); // not mirrored while running
        c.submit();
        // Return gives up the focus by itself, before the update has necessarily finished. The
        // text may then follow the entry again.
        QVERIFY(!c.focused());
        QTRY_VERIFY(!c.updating());
        const TimeEntry saved = *s.stored(running.id);
        QCOMPARE(saved.description, description);
        QCOMPARE(saved.projectId.value_or(QString()), project);
        QCOMPARE(saved.taskId.value_or(QString()), task);
        // The same for each row: the Urgent tag is kept when the line names no tag, and stays
        // single when the line names it again.
        QCOMPARE(saved.tagIds, QStringList {QStringLiteral("tag-urgent")});
        QCOMPARE(saved.billable, billable);
        QVERIFY(!saved.endAt);
        // Applying a line changes what the entry says and not when it began.
        QCOMPARE(saved.startAt, running.startAt);
        QCOMPARE(c.text(), description);
        // Every tag named in the table exists already, so nothing had to be created.
        QCOMPARE(s.h.server.requestCount(Route::CreateTag), 0);
    }

    void anUnchangedTextSavesNothing()
    {
        EditSession s;
        QVERIFY(s.start());
        TimerComposerController c(s.model.get());
        const TimeEntry running = startRunning(s);
        // The server's answer to the start can still change the entry. The copy for the comparison
        // is taken after that has passed, or the test could fail without a save by the composer.
        QVERIFY(s.settle());
        const TimeEntry before = *s.stored(running.id);
        c.setFocused(true);
        c.submit();
        QVERIFY(!c.focused());
        // Checked without a retry: an unchanged text does not even begin an update.
        QVERIFY(!c.updating());
        c.setFocused(true);
        c.setFocused(false);
        // A save started by mistake gets a moment to reach the database before the whole entry is
        // compared.
        QTest::qWait(30);
        QCOMPARE(*s.stored(running.id), before);
    }

    void aNewTagIsCreatedOnceForReturnAndTheFocusLeaving()
    {
        EditSession s;
        QVERIFY(s.start());
        TimerComposerController c(s.model.get());
        const TimeEntry running = startRunning(s);
        // Holds the first update at the point where it waits for the new tag, so that the later
        // triggers meet it half done.
        s.h.server.stallNext(Route::CreateTag);
        QSignalSpy updating(&c, &TimerComposerController::updatingChanged);

        c.setFocused(true);
        c.setText(QStringLiteral("Deploy #release #urgent"));
        c.submit();
        QVERIFY(s.h.server.waitForStalled(1));
        QVERIFY(c.updating());
        // The view's focus-out after Return, then a second one: dropped.
        c.setFocused(false);
        c.setFocused(true);
        c.setFocused(false);
        // A direct call as well, with the same text still waiting. It has to be dropped like the
        // two losses of focus.
        c.updateRunning();
        QTest::qWait(30);
        QCOMPARE(s.h.server.requestCount(Route::CreateTag), 1);

        s.h.server.releaseStalled();
        QTRY_VERIFY(!c.updating());
        QTRY_COMPARE(s.model->running()->description, QStringLiteral("Deploy"));
        QCOMPARE(s.h.server.requestCount(Route::CreateTag), 1);
        // One update ran: the later triggers were dropped, not queued.
        QCOMPARE(updating.count(), 2);
        const TimeEntry saved = *s.stored(running.id);
        // #urgent names the tag that the entry had from the start and #release adds one, so there
        // are two and not three.
        QCOMPARE(saved.tagIds.size(), 2);
        QVERIFY(saved.tagIds.contains(QStringLiteral("tag-urgent")));
        QCOMPARE(saved.projectId, running.projectId);
        QCOMPARE(c.text(), QStringLiteral("Deploy"));
    }

    // The counterpart of the test before: triggers with the same text are dropped during a wait,
    // but a different text is kept and applied once the first update is done.
    void anotherTextWaitsItsTurn()
    {
        EditSession s;
        QVERIFY(s.start());
        TimerComposerController c(s.model.get());
        const TimeEntry running = startRunning(s);
        s.h.server.stallNext(Route::CreateTag);
        c.setFocused(true);
        c.setText(QStringLiteral("First #fresh"));
        c.submit();
        QVERIFY(s.h.server.waitForStalled(1));

        // Typed on during the wait, then the focus leaves again.
        c.setFocused(true);
        c.setText(QStringLiteral("Second"));
        c.setFocused(false);
        // The first update still waits for its tag and the second for the first, so the database
        // has neither text yet.
        QCOMPARE(s.stored(running.id)->description, QStringLiteral("Old notes"));
        s.h.server.releaseStalled();
        QTRY_COMPARE(s.model->running()->description, QStringLiteral("Second"));
        QVERIFY(!c.updating());
        // The first update's text was not forced over what was typed meanwhile.
        QCOMPARE(c.text(), QStringLiteral("Second"));
        // Urgent and the new tag from "First #fresh". The second text names no tag and removes
        // none, so the count also shows that the first update went through before it.
        QCOMPARE(s.stored(running.id)->tagIds.size(), 2);
    }

    void aTimerStoppedOrReplacedMeanwhileIsLeftAlone_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("stopped") << false;
        QTest::newRow("replaced") << true;
    }

    void aTimerStoppedOrReplacedMeanwhileIsLeftAlone()
    {
        QFETCH(bool, replaced);
        EditSession s;
        QVERIFY(s.start());
        TimerComposerController c(s.model.get());
        const TimeEntry running = startRunning(s);
        s.h.server.stallNext(Route::CreateTag);
        c.setFocused(true);
        c.setText(QStringLiteral("Late change #fresh"));
        c.submit();
        QVERIFY(s.h.server.waitForStalled(1));

        // Starting another timer ends the running one, so both branches leave the first entry with
        // an end. In one of them a different entry is running when the tag arrives.
        if (replaced)
            s.model->startTimer(draftFor(QStringLiteral("Something else")));
        else
            s.model->stopTimer();
        // Taken after the stop and before the release, so any later difference could come just
        // from the update that was waiting.
        const TimeEntry stopped = *s.stored(running.id);
        QVERIFY(stopped.endAt);
        s.h.server.releaseStalled();
        QTRY_VERIFY(!c.updating());
        // The update is over, but a save that it should not have made might still be on its way to
        // the database.
        QTest::qWait(30);
        const TimeEntry after = *s.stored(running.id);
        QCOMPARE(after.description, stopped.description);
        QCOMPARE(after.tagIds, stopped.tagIds);
        QCOMPARE(after.endAt, stopped.endAt);
        if (replaced) {
            QCOMPARE(s.model->running()->description, QStringLiteral("Something else"));
            // The composer lost the focus on Return, so its text has moved on to the new entry and
            // does not keep the line that was given up.
            QCOMPARE(c.text(), QStringLiteral("Something else"));
        } else {
            QVERIFY(!s.model->running());
        }
    }

    void theControlsSaveTheRunningEntry()
    {
        EditSession s;
        QVERIFY(s.start());
        TimerComposerController c(s.model.get());
        const TimeEntry running = startRunning(s);
        // Typed but not committed: a control leaves the description alone.
        c.setFocused(true);
        c.setText(QStringLiteral("not yet"));

        c.pickProject(QStringLiteral("p-web"));
        // Read back without waiting, since a control saves the entry before its call returns.
        TimeEntry saved = *s.stored(running.id);
        QCOMPARE(saved.projectId, std::optional<QString>(QStringLiteral("p-web")));
        QVERIFY(!saved.taskId);
        // The default of p-web replaces the false that the entry had on p-int.
        QVERIFY(saved.billable);
        QCOMPARE(saved.description, QStringLiteral("Old notes"));

        c.pickTask(QStringLiteral("t-design"));
        c.setTags({});
        // Three saves in a row. Each has to build on the one before, or the last would bring back
        // an old task or tag.
        c.setBillable(false);
        saved = *s.stored(running.id);
        QCOMPARE(saved.taskId, std::optional<QString>(QStringLiteral("t-design")));
        QVERIFY(saved.tagIds.isEmpty());
        QVERIFY(!saved.billable);

        // "No project": task gone, not billable.
        c.setBillable(true);
        // Billable was turned on just before, so the false below comes from removing the project
        // and is not left over.
        c.pickProject(std::nullopt);
        saved = *s.stored(running.id);
        QVERIFY(!saved.projectId);
        QVERIFY(!saved.taskId);
        QVERIFY(!saved.billable);
        // The model's running entry may follow the stored one a little later, and projectText()
        // reads from the model.
        QTRY_VERIFY(!s.model->running()->projectId);
        QCOMPARE(c.projectText(), QStringLiteral("No project"));

        // The panel's project page: billable from the project, false for an unknown one.
        c.applyProject(QStringLiteral("p-web"));
        QVERIFY(s.stored(running.id)->billable);
        c.applyProject(QStringLiteral("p-web"));
        // Applying the same project a second time sets the default again and does not toggle it.
        QVERIFY(s.stored(running.id)->billable);
        c.applyProject(QStringLiteral("p-unknown"));
        // With no project to take a default from, billable falls back to false, although it was
        // true a line earlier.
        QVERIFY(!s.stored(running.id)->billable);
        QCOMPARE(s.stored(running.id)->description, QStringLiteral("Old notes"));
        QVERIFY(!s.stored(running.id)->endAt);
        // After all these saves the uncommitted text is still in the field, and the description of
        // the entry never took it over.
        QCOMPARE(c.text(), QStringLiteral("not yet"));
    }

    void focusMovingIntoTheComposersOwnPopupsIsNotLeaving()
    {
        // Plain objects are enough, because isLeaving looks at the reason and at the chain of
        // parents. The parents are declared before their children, so the children are destroyed
        // first and no parent deletes an object that lives on the stack.
        QObject composer;
        QObject menu(&composer);
        QObject menuItem(&menu);
        QObject elsewhere;
        // The popup reason is enough by itself, even though the object that gets the focus is not
        // inside the composer.
        QVERIFY(!TimerComposerController::isLeaving(Qt::PopupFocusReason, &elsewhere, &composer));
        // The item is a grandchild, so the search has to climb beyond the direct parent.
        QVERIFY(!TimerComposerController::isLeaving(Qt::OtherFocusReason, &menuItem, &composer));
        QVERIFY(!TimerComposerController::isLeaving(Qt::TabFocusReason, &composer, &composer));
        QVERIFY(TimerComposerController::isLeaving(Qt::MouseFocusReason, &elsewhere, &composer));
        // There is no new focus object when the whole window becomes inactive. That counts as
        // leaving, so typed text is committed then too.
        QVERIFY(TimerComposerController::isLeaving(Qt::ActiveWindowFocusReason, nullptr, &composer));
    }

    void aCommitElsewhereEmptiesAnIdleComposerShowingTheSameLine()
    {
        EditSession s;
        QVERIFY(s.start());
        TimerComposerController panel(s.model.get());
        // The panel is neither focused nor submitted. Its text reaches the other line through the
        // draft that both share.
        panel.setText(QStringLiteral("Write notes 20m"));
        // The main window's line shows the same draft and commits it.
        QCOMPARE(awaitTask(DraftCommit::of(s.model.get())->submitLine(s.model->draft().description)),
            DraftCommit::Outcome::Emptied);
        // The commit cleared the draft, and the idle panel showed the draft's text, so it is empty
        // as soon as the commit has returned.
        QCOMPARE(panel.text(), QString());
        QCOMPARE(s.liveStored().size(), size_t(1));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the output of moc is included after it,
// where the class is complete.
QTEST_MAIN(TimerComposerTest)
#include "tst_timer_composer.moc"
