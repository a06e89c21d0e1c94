// Committing a quick-entry line: logging time or starting a timer, the
// project from the pins or by ranking, tags found or created on the server,
// the draft's elapsed text, and commits that overlap or outlive their session.
#include "EditFixture.h"

// Each test signs in through an EditSession, awaits commitQuickEntry, and then checks its result
// against the stored rows, the toast, the pins and the number of tag requests the server saw. The
// model's time stands at noon, so starts and ends are compared exactly. Stored rows can be read as
// soon as a commit returns, while running() and the catalog follow through observations and need
// retrying checks.
class ModelQuickEntryCommitTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test. The toasts compared below contain formatted times such as
    // "10:30 AM", which would otherwise depend on the machine's locale.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void aDurationLogsTimeEndingNow_data()
    {
        // The column names and types must match the QFETCH calls of the test with the same name.
        // That is why the numbers in the rows are cast to qint64: a plain int would not fit the
        // column.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("draftProject");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("project");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("notice");

        QTest::newRow("no project") << "Fix webhook 1h30"
                                    << ""
                                    << "Fix webhook"
                                    << "" << qint64(5400) << "Logged 1:30.";
        // The query leaves the description, and the notice adds the client after the project's
        // name. Internal, in the rows below, is shown without one.
        QTest::newRow("a project named") << "Fix webhook @website 45m"
                                         << ""
                                         << "Fix webhook"
                                         << "p-web" << qint64(2700) << "Logged 0:45 to Website \u00B7 Globex.";
        QTest::newRow("the draft's project") << "notes 2h"
                                             << "p-int"
                                             << "notes"
                                             << "p-int" << qint64(7200) << "Logged 2:00 to Internal.";
        // The unmatched query is dropped from the description all the same; it neither clears the
        // draft's project nor stops the commit.
        QTest::newRow("a query matching nothing keeps the draft's")
            << "notes @zzqq 10m"
            << "p-int"
            << "notes"
            << "p-int" << qint64(600) << "Logged 0:10 to Internal.";
    }

    void aDurationLogsTimeEndingNow()
    {
        QFETCH(QString, line);
        QFETCH(QString, draftProject);
        QFETCH(QString, description);
        QFETCH(QString, project);
        QFETCH(qint64, seconds);
        QFETCH(QString, notice);
        EditSession s;
        QVERIFY(s.start());
        // No line in the table uses this query, so the pin cannot influence the project. It is
        // there to show that a commit clears pins it did not use.
        s.model->setQuickEntryPins({{QStringLiteral("acme"), QStringLiteral("p-web")}});
        // The typed line supplies the description, so this text must not turn up in the stored
        // entry.
        EntryDraft draft = draftFor(QStringLiteral("from the draft"));
        if (!draftProject.isEmpty()) {
            draft.projectId = draftProject;
            draft.taskId = QStringLiteral("t-ops");
        }
        draft.elapsed = QStringLiteral("banana"); // ignored with a duration

        QVERIFY(awaitTask(s.model->commitQuickEntry(line, draft)));
        const std::vector<TimeEntry> live = s.liveStored();
        QCOMPARE(live.size(), size_t(1));
        const TimeEntry &e = live.front();
        QCOMPARE(e.description, description);
        // A missing project becomes an empty string here, which is how the table writes "no
        // project".
        QCOMPARE(e.projectId.value_or(QString()), project);
        // The entry ends at noon and reaches back by the duration: "1h30" is 5400 seconds, so it
        // starts at 10:30.
        QCOMPARE(e.startAt, noon - seconds);
        QCOMPARE(e.endAt, std::optional<qint64>(noon));
        QCOMPARE(s.toastMessage(), notice);
        QVERIFY(!s.model->toast()->canUndo());
        QVERIFY(s.model->quickEntryPins().isEmpty());
        QVERIFY(!s.model->draftElapsedError());
        // The draft's task survives where the entry ends up in the draft's own project, which is
        // the case in the last two rows.
        if (draftProject == project && !project.isEmpty())
            QCOMPARE(e.taskId, draft.taskId);
    }

    void aDurationLongerThanAnEntryMayBeIsRefusedBeforeAnythingIsStored_data()
    {
        QTest::addColumn<QString>("line");
        // 999 hours are 3596400 seconds against a limit of 2678400.
        QTest::newRow("hours and minutes") << "quick 999:00";
        // This many hours come to about 360 billion seconds, far beyond a 32-bit number. The tag
        // shows that the length is checked before a tag is requested.
        QTest::newRow("huge hours, with a tag") << "huge #release 99999999h";
        // 31 days are 744 hours, or 2678400 seconds, so this line is 60 seconds over. The test
        // body then commits 744:00, which is accepted.
        QTest::newRow("a minute over 31 days") << "long 744:01";
    }

    void aDurationLongerThanAnEntryMayBeIsRefusedBeforeAnythingIsStored()
    {
        QFETCH(QString, line);
        EditSession s;
        QVERIFY(s.start());
        QVERIFY(!awaitTask(s.model->commitQuickEntry(line, draftFor(QString()))));
        QVERIFY(s.liveStored().empty());
        QVERIFY(!s.model->running());
        QCOMPARE(s.h.server.requestCount(Route::CreateTag), 0);
        QCOMPARE(s.toastMessage(), QStringLiteral("Entries can be at most 31 days long."));

        // 31 days exactly is still an entry.
        QVERIFY(awaitTask(s.model->commitQuickEntry(QStringLiteral("long 744:00"), draftFor(QString()))));
        QCOMPARE(s.liveStored().size(), size_t(1));
    }

    void withoutADurationATimerStarts()
    {
        EditSession s;
        QVERIFY(s.start());
        // The project named in the line wins over the draft's, and the draft's description is not
        // used.
        EntryDraft draft = draftFor(QStringLiteral("ignored"), QStringLiteral("p-int"), QStringLiteral("t-ops"));
        QVERIFY(awaitTask(s.model->commitQuickEntry(QStringLiteral("Review PR @website #URGENT $"), draft)));
        // The commit may return before the observation has delivered the new timer to the model.
        QTRY_VERIFY(s.model->running());
        const TimeEntry e = *s.model->running();
        QCOMPARE(e.description, QStringLiteral("Review PR"));
        QCOMPARE(e.projectId, std::optional<QString>(QStringLiteral("p-web")));
        QVERIFY(!e.taskId); // the draft's task belongs to its own project
        QCOMPARE(e.tagIds, QStringList {QStringLiteral("tag-urgent")});
        QVERIFY(e.billable);
        QCOMPARE(e.startAt, noon);
        // An existing tag, typed in other capitals, is no request.
        QCOMPARE(s.h.server.requestCount(Route::CreateTag), 0);
        // A timer that starts now gives no notice, unlike logged time or a start moved back.
        QVERIFY(!s.model->toast());
    }

    void theDraftsElapsedTextStartsTheTimerEarlier()
    {
        EditSession s;
        QVERIFY(s.start());
        // Standup runs from 10:40 to 10:50, inside the stretch that a timer started at 10:30
        // covers by noon. That is what the overlap notice below reports.
        s.put(QStringLiteral("standup"), noon - 4800, noon - 4200, QStringLiteral("Standup"));
        s.model->setQuickEntryPins({{QStringLiteral("web"), QStringLiteral("p-web")}});

        EntryDraft draft = draftFor(QStringLiteral("Focus"));
        draft.elapsed = QStringLiteral("banana");
        // Without a duration in the line the elapsed text counts, and text that can't be read
        // refuses the whole commit. The pins stay for another try, and no tag is requested for
        // #brandnew because this check comes first.
        QVERIFY(!awaitTask(s.model->commitQuickEntry(QStringLiteral("Deep work #brandnew"), draft)));
        QVERIFY(s.model->draftElapsedError().has_value());
        // The one entry is Standup, stored above.
        QCOMPARE(s.liveStored().size(), size_t(1));
        QCOMPARE(s.model->quickEntryPins().size(), 1);
        QCOMPARE(s.h.server.requestCount(Route::CreateTag), 0);

        // The blanks around the text are ignored. 1:30 is 5400 seconds, so the timer starts at
        // 10:30.
        draft.elapsed = QStringLiteral(" 1:30\t");
        QVERIFY(awaitTask(s.model->commitQuickEntry(QStringLiteral("Deep work"), draft)));
        QCOMPARE(s.toastMessage(), QStringLiteral("Started at 10:30 AM \u00B7 overlaps \u201CStandup\u201D"));
        QTRY_VERIFY(s.model->running());
        QCOMPARE(s.model->running()->startAt, noon - 5400);
        QCOMPARE(s.model->running()->description, QStringLiteral("Deep work"));
        // A commit that goes through also clears the error left by the refused one.
        QVERIFY(!s.model->draftElapsedError());
        QVERIFY(s.model->quickEntryPins().isEmpty());

        // While a timer runs the elapsed text is not read.
        draft.elapsed = QStringLiteral("banana");
        QVERIFY(awaitTask(s.model->commitQuickEntry(QStringLiteral("Next thing"), draft)));
        QTRY_COMPARE(s.model->running()->description, QStringLiteral("Next thing"));
        // The start is noon and there was no refusal, which shows that the unreadable text played
        // no part.
        QCOMPARE(s.model->running()->startAt, noon);
    }

    void pinsDecideTheProjectAndAreClearedByACommit()
    {
        EditSession s;
        QVERIFY(s.start());
        // Ranking would pick Website for "web"; the person chose Internal.
        s.model->setQuickEntryPins({{QStringLiteral("web"), QStringLiteral("p-int")}});
        // The pin was set for "web" and is found for "WEB": capitals don't matter in the query.
        QCOMPARE(s.model->matchProject(QStringLiteral("WEB"))->id, QStringLiteral("p-int"));

        // A blank line with an empty draft starts a bare timer and keeps them.
        QVERIFY(awaitTask(s.model->commitQuickEntry(QStringLiteral(" \t "), EntryDraft())));
        QTRY_VERIFY(s.model->running());
        QVERIFY(!s.model->running()->projectId);
        QCOMPARE(s.model->running()->description, QString());
        // The blank line contains no project query, and this kind of commit leaves the pins alone.
        QCOMPARE(s.model->quickEntryPins().size(), 1);

        QVERIFY(awaitTask(s.model->commitQuickEntry(QStringLiteral("Sync @web 15m"), EntryDraft())));
        // The bare timer may be in this list as well, so the logged entry is looked up by its
        // description and not by position.
        const std::vector<TimeEntry> live = s.liveStored();
        const auto synced = std::find_if(
            live.begin(), live.end(), [](const TimeEntry &e) { return e.description == QStringLiteral("Sync"); });
        QVERIFY(synced != live.end());
        QCOMPARE(synced->projectId, std::optional<QString>(QStringLiteral("p-int")));
        QVERIFY(s.model->quickEntryPins().isEmpty());

        // A pinned project deleted meanwhile is ignored: ranking decides.
        s.model->setQuickEntryPins({{QStringLiteral("web"), QStringLiteral("p-old")}});
        QCOMPARE(s.model->matchProject(QStringLiteral("web"))->id, QStringLiteral("p-web"));
        s.model->setQuickEntryPins({{QStringLiteral("old"), QStringLiteral("p-old")}});
        // Ranking finds nothing for "old" either: a deleted project is no candidate, even when its
        // name is what was typed.
        QVERIFY(!s.model->matchProject(QStringLiteral("old")));
    }

    void aNewTagIsCreatedOnTheServerAndStored()
    {
        EditSession s;
        QVERIFY(s.start());
        EntryDraft draft = draftFor(QString());
        // The draft carries the tag that the line also names. The entry must end up with two tags,
        // not three: urgent once and the new release.
        draft.tagIds = {QStringLiteral("tag-urgent")};
        QVERIFY(awaitTask(s.model->commitQuickEntry(QStringLiteral("Deploy #release #urgent 20m"), draft)));
        QCOMPARE(s.h.server.requestCount(Route::CreateTag), 1);
        // The test does not know the new tag's id beforehand, so it looks the tag up by name and
        // uses that id in the checks below.
        const std::vector<Tag> onServer = s.h.server.tags(s.account.orgId);
        const auto release = std::find_if(
            onServer.begin(), onServer.end(), [](const Tag &t) { return t.name == QStringLiteral("release"); });
        QVERIFY(release != onServer.end());

        const TimeEntry e = s.liveStored().front();
        QCOMPARE(e.tagIds.size(), 2);
        QVERIFY(e.tagIds.contains(release->id) && e.tagIds.contains(QStringLiteral("tag-urgent")));
        QCOMPARE(s.toastMessage(), QStringLiteral("Logged 0:20."));
        // The catalog row is written at once and reaches the catalog.
        const std::optional<CatalogRow> row
            = s.model->db()->read([&](Db &db) { return db.fetch<CatalogRow>(QStringLiteral("tag"), release->id); });
        // Read from the database and not from the model, because the catalog in memory follows
        // later through its observation.
        QVERIFY(row);
        QCOMPARE(decodeJson<Tag>(row->json).name, QStringLiteral("release"));
        QTRY_VERIFY(s.model->catalog().tags.contains(release->id));

        // The same tag again is found, not created.
        QCOMPARE(awaitTask(s.model->ensureTag(QStringLiteral("Release"))), std::optional<QString>(release->id));
        QCOMPARE(s.h.server.requestCount(Route::CreateTag), 1);
    }

    void aTagTheServerRefusesIsLeftOut_data()
    {
        // Both ways a creation can fail: the server answers with a reason, or the request gets no
        // answer at all.
        QTest::addColumn<bool>("offline");
        QTest::newRow("refused") << false;
        QTest::newRow("offline") << true;
    }

    void aTagTheServerRefusesIsLeftOut()
    {
        QFETCH(bool, offline);
        EditSession s;
        QVERIFY(s.start());
        if (offline)
            s.h.server.dropNext(Route::CreateTag);
        else
            s.h.server.refuseTagCreation(422, QStringLiteral("Tag names are limited to 40 characters."));

        // Failing to create the tag does not fail the commit, so the result is still true.
        QVERIFY(awaitTask(s.model->commitQuickEntry(QStringLiteral("Plan #roadmap"), EntryDraft())));
        // The start of the notice is the same in both cases. After it comes the server's own
        // message when there is one. When offline the wording is left open, but it must not be
        // empty.
        const QString prefix = QStringLiteral("Couldn't create the tag #roadmap: ");
        QVERIFY2(s.toastMessage().startsWith(prefix), qPrintable(s.toastMessage()));
        if (!offline)
            QCOMPARE(s.toastMessage(), prefix + QStringLiteral("Tag names are limited to 40 characters."));
        else
            QVERIFY(s.toastMessage().size() > prefix.size());
        // The entry is committed without the tag.
        QTRY_VERIFY(s.model->running());
        QVERIFY(s.model->running()->tagIds.isEmpty());
        QCOMPARE(s.model->running()->description, QStringLiteral("Plan"));
        // The one live tag is the existing urgent one, so the failed #roadmap has left nothing in
        // the catalog.
        QVERIFY(s.model->catalog().liveTags().size() == 1);
    }

    void aSecondCommitWhileATagIsCreatedAddsNothingTwice()
    {
        EditSession s;
        QVERIFY(s.start());
        // Holds back the answer to the next tag creation, so the first commit stays suspended
        // while the others arrive.
        s.h.server.stallNext(Route::CreateTag);
        // A QCoro task starts running when it is called, so the request goes out without an await.
        // The task is kept and awaited after the server is released.
        QCoro::Task<bool> first = s.model->commitQuickEntry(QStringLiteral("Ship it #launch 1h"), EntryDraft());
        QVERIFY(s.h.server.waitForStalled(1));
        // Return pressed again on the same line: nothing more.
        QVERIFY(awaitTask(s.model->commitQuickEntry(QStringLiteral("Ship it #launch 1h"), EntryDraft())));
        // Another line with the same new tag waits for the same creation.
        QCoro::Task<bool> other = s.model->commitQuickEntry(QStringLiteral("Announce #Launch 30m"), EntryDraft());
        // Leaves time for a second creation request to reach the server, if one were made.
        // "launch" and "Launch" have to share one.
        QTest::qWait(20);
        QCOMPARE(s.h.server.requestCount(Route::CreateTag), 1);
        // Nothing is stored before the tag has its id, not even the entry without the tag.
        QVERIFY(s.liveStored().empty());

        s.h.server.releaseStalled();
        QVERIFY(awaitTask(std::move(first)));
        QVERIFY(awaitTask(std::move(other)));
        QCOMPARE(s.h.server.requestCount(Route::CreateTag), 1);
        const std::vector<TimeEntry> live = s.liveStored();
        // One entry each for "Ship it" and "Announce". The repeated line returned true but added
        // no entry.
        QCOMPARE(live.size(), size_t(2));
        QCOMPARE(live[0].tagIds, live[1].tagIds);
        QCOMPARE(live[0].tagIds.size(), 1);

        // Once done, the same line commits again as a new entry.
        QVERIFY(awaitTask(s.model->commitQuickEntry(QStringLiteral("Ship it #launch 1h"), EntryDraft())));
        // The repeat is swallowed only while the first commit is under way. The tag exists by now,
        // so the request count stays at 1.
        QCOMPARE(s.liveStored().size(), size_t(3));
        QCOMPARE(s.h.server.requestCount(Route::CreateTag), 1);
    }

    // Only a repeat of the same line with the same draft is swallowed: the
    // same text with another project or another start is an entry of its own.
    void aSecondCommitWithAnotherDraftIsAnotherEntry_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("elapsed");
        QTest::addColumn<qint64>("secondStart");
        // Both commits log one hour ending at noon and so share the start 11:00. The project is
        // what tells them apart.
        QTest::newRow("another project") << "Ship it #launch 1h"
                                         << "p-int"
                                         << "" << qint64(noon - 3600);
        // Without a duration both commits start timers: the first at noon, the second 30 minutes
        // earlier through its elapsed text.
        QTest::newRow("another start") << "Ship it #launch"
                                       << ""
                                       << "30m" << qint64(noon - 1800);
    }
    void aSecondCommitWithAnotherDraftIsAnotherEntry()
    {
        QFETCH(QString, line);
        QFETCH(QString, project);
        QFETCH(QString, elapsed);
        QFETCH(qint64, secondStart);
        EditSession s;
        QVERIFY(s.start());
        s.h.server.stallNext(Route::CreateTag);
        QCoro::Task<bool> first = s.model->commitQuickEntry(line, EntryDraft());
        QVERIFY(s.h.server.waitForStalled(1));
        EntryDraft other;
        if (!project.isEmpty())
            other.projectId = project;
        other.elapsed = elapsed;
        // Sent while the first commit still waits for its tag, which is the time in which an
        // identical repeat would be swallowed.
        QCoro::Task<bool> repeat = s.model->commitQuickEntry(line, other);

        s.h.server.releaseStalled();
        QVERIFY(awaitTask(std::move(first)));
        QVERIFY(awaitTask(std::move(repeat)));
        const std::vector<TimeEntry> live = s.liveStored();
        QCOMPARE(live.size(), size_t(2));
        // Counting by start and project together finds the second entry alone: in the first row
        // the starts are equal, in the second row the projects are.
        const auto second = std::count_if(live.begin(), live.end(),
            [&](const TimeEntry &e) { return e.startAt == secondStart && e.projectId.value_or(QString()) == project; });
        QCOMPARE(second, 1);
        QCOMPARE(live[0].tagIds, live[1].tagIds);
        QCOMPARE(live[0].tagIds.size(), 1);
        QCOMPARE(s.h.server.requestCount(Route::CreateTag), 1);
    }

    void aCommitOutlivingItsSessionWritesNothing()
    {
        EditSession s;
        QVERIFY(s.start());
        // Kept because the model moves to another database when the account changes. The first
        // file is opened again at the end by this path.
        const QString firstDb = s.model->db()->path();
        s.h.server.stallNext(Route::CreateTag);
        QCoro::Task<bool> commit = s.model->commitQuickEntry(QStringLiteral("Late #fresh 1h"), EntryDraft());
        QVERIFY(s.h.server.waitForStalled(1));

        const auto bob = s.h.server.addAccount(QStringLiteral("Bob"), QStringLiteral("Beta"));
        // Switches accounts while the commit is suspended on its tag, so it resumes in a model
        // that belongs to somebody else.
        s.model->activate(s.h.credentialsOf(bob));
        QVERIFY(s.model->isSignedIn());
        QVERIFY(s.model->db()->path() != firstDb);
        s.h.server.releaseStalled();
        // The server does answer, but the session that asked is gone, so the commit reports false
        // and gives no notice.
        QVERIFY(!awaitTask(std::move(commit)));
        QVERIFY(s.settle());

        QVERIFY(s.allStored().empty());
        QVERIFY(!s.model->toast());
        // Asks the catalog table directly: the first account's new tag must not end up in the
        // second account's database.
        const bool tagRow
            = s.model->db()->read([](Db &db) { return db.query("SELECT 1 FROM catalog WHERE kind = 'tag'").next(); });
        QVERIFY(!tagRow);
        // The abandoned entry must not have gone into the old database either.
        const LocalDatabase old = LocalDatabase::open(firstDb);
        QVERIFY(old.read([](Db &db) { return db.fetchAll<TimeEntry>(); }).empty());
    }

    void withoutASessionNoTagIsCreated()
    {
        ModelHarness h;
        auto model = h.makeModel();
        // Without a session the answer is an empty optional: no tag is requested and no notice is
        // shown.
        QCOMPARE(awaitTask(model->ensureTag(QStringLiteral("x"))), std::optional<QString>());
        QVERIFY(!model->toast());
        QCOMPARE(h.server.requestCount(Route::CreateTag), 0);
    }
};

QTEST_GUILESS_MAIN(ModelQuickEntryCommitTest)
#include "tst_quick_entry_commit.moc"
