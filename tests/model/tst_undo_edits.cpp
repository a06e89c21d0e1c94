// Edits that can be taken back: deleting one or several entries, moving an
// entry to another day, changing the running timer's start, and the add
// actions the calendar uses; each undone from its toast or from the Edit
// menu's undo manager, and redone, and never taken back twice.
#include "EditFixture.h"

// Makes an edit through the model, takes it back and compares the stored rows before and after. An
// edit shows a toast and, when given an undo manager, also registers a step there; a shared token
// ties the two together, so using one uses up the other. Passing nullptr leaves the toast as the
// sole way back. Tests copy a toast out of the model when they need to press it after it was
// replaced or dismissed. Stored rows can be read right after a call, whereas model->running() has
// to be waited for.
class ModelUndoEditsTest : public QObject {
    Q_OBJECT

    // 2024-03-05 09:00 UTC
    static constexpr qint64 nine = noon - 3 * 3600;

private slots:
    // The expected toasts contain formatted days and times such as "Tue, Mar 5 9:00", so the
    // locale must be set before any of them is built.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    // Undo does not revive the deleted row. It writes a copy under a new id with rev 0 and leaves
    // the old row deleted, so the server can be told of both changes without a conflict between
    // them.
    void deletingOffersUndoThatCreatesANewEntry()
    {
        EditSession s;
        QVERIFY(s.start());
        EntryDraft draft
            = draftFor(QStringLiteral("Design review"), QStringLiteral("p-web"), QStringLiteral("t-design"));
        draft.tagIds = {QStringLiteral("tag-urgent")};
        const QString id = s.model->addEntry(draft, nine, nine + 5400);
        // The entry has to reach the server first. Only then is a delete kept as a marked row that
        // can be synced; the next test shows an unsynced entry vanishing at once.
        QVERIFY(s.settle());
        const TimeEntry entry = *s.stored(id);
        QVERIFY(entry.rev >= 1);

        s.h.clock->slept.clear();
        s.model->deleteEntry(entry, &s.undo);
        QVERIFY(s.stored(id)->isDeleted());
        QCOMPARE(s.toastMessage(), QStringLiteral("Deleted \u201CDesign review\u201D."));
        QVERIFY(s.model->toast()->canUndo());
        QVERIFY(s.model->toastToken());
        // The token on the toast is the one last registered for undo, which is how the toast can
        // tell that the manager's next step is its own.
        QCOMPARE(s.model->lastUndoToken(), s.model->toastToken());
        QCOMPARE(s.h.clock->durations(Wait::ToastDismissal), std::vector<qint64> {8000});
        QCOMPARE(s.undo.undoActionName(), QStringLiteral("Delete Entry"));

        s.model->toast()->undo();
        QVERIFY(!s.model->toast());
        QVERIFY(!s.model->toastToken());
        // Taken through the undo manager: nothing left to undo there, and a
        // delete has no redo.
        QVERIFY(!s.undo.canUndo());
        QVERIFY(!s.undo.canRedo());
        const std::vector<TimeEntry> live = s.liveStored();
        QCOMPARE(live.size(), size_t(1));
        const TimeEntry back = live.front();
        QVERIFY(back.id != id);
        QCOMPARE(back.rev, qint64(0));
        // The braced list needs pointers of one type, so it holds just the plain string fields;
        // the optional, numeric and list fields are compared one by one below.
        for (auto same : {&TimeEntry::memberId, &TimeEntry::description, &TimeEntry::localDate, &TimeEntry::currency})
            QCOMPARE(back.*same, entry.*same);
        QCOMPARE(back.projectId, entry.projectId);
        QCOMPARE(back.taskId, entry.taskId);
        QCOMPARE(back.startAt, entry.startAt);
        QCOMPARE(back.endAt, entry.endAt);
        QCOMPARE(back.billable, entry.billable);
        QCOMPARE(back.rateCents, entry.rateCents);
        QCOMPARE(back.tagIds, entry.tagIds);
        QVERIFY(s.stored(id)->isDeleted());

        // The server learns both: the old entry deleted, the new one created.
        QVERIFY(s.settle());
        // The server's entry is tested for presence before deletedAt is read, since the condition
        // is evaluated repeatedly while the sync may still be under way.
        QTRY_VERIFY(s.h.server.entry(s.account.orgId, id) && s.h.server.entry(s.account.orgId, id)->deletedAt);
        QTRY_VERIFY(s.h.server.entry(s.account.orgId, back.id).has_value());
    }

    // The reverse of the test above: the step is taken from the undo manager, and it is the toast
    // that must become useless.
    void deletingFromTheEditMenuRetiresTheToast()
    {
        EditSession s;
        QVERIFY(s.start());
        // The empty description makes the toast say "Deleted the entry." instead of quoting a
        // title.
        TimeEntry entry = s.put(QStringLiteral("e1"), nine, nine + 600, QString());
        s.model->deleteEntry(entry, &s.undo);
        // Never seen by the server: gone outright.
        QVERIFY(!s.stored(entry.id));
        QCOMPARE(s.toastMessage(), QStringLiteral("Deleted the entry."));
        // Copied now, because the undo below removes the toast from the model.
        const Toast toast = *s.model->toast();

        s.undo.undo();
        QCOMPARE(s.liveStored().size(), size_t(1));
        QVERIFY(!s.model->toast());
        // A toast bar still holding the old toast cannot bring it back twice.
        toast.undo();
        QCOMPARE(s.liveStored().size(), size_t(1));
        QVERIFY(!s.undo.canUndo());

        // Locked: refused.
        entry = s.put(QStringLiteral("e2"), nine, nine + 600);
        // The invoice is set on this copy after the row was stored, so the refusal rests on the
        // entry passed in.
        entry.invoiceId = QStringLiteral("inv-1");
        s.model->deleteEntry(entry, &s.undo);
        QCOMPARE(s.toastMessage(), QStringLiteral("This entry is invoiced or in a locked period."));
        QVERIFY(!s.stored(entry.id)->isDeleted());
        QVERIFY(!s.undo.canUndo());
    }

    // Locked entries are skipped and counted, not treated as a reason to refuse the whole list.
    // Only a list without anything deletable is refused.
    void deletingSeveralEntries()
    {
        EditSession s;
        QVERIFY(s.start());
        std::vector<TimeEntry> entries;
        // The starts are an hour apart, at 9:00, 10:00 and 11:00, so the rows can later be told
        // apart by position and start.
        for (int i = 0; i < 3; ++i)
            entries.push_back(s.put(QStringLiteral("e%1").arg(i), nine + 3600 * i, nine + 3600 * i + 600));
        entries[1].invoiceId = QStringLiteral("inv-1");

        s.model->deleteEntries(entries, &s.undo);
        QCOMPARE(s.toastMessage(), QStringLiteral("Deleted 2 entries. 1 invoiced or locked one stays."));
        QCOMPARE(s.undo.undoActionName(), QStringLiteral("Delete Entries"));
        QCOMPARE(s.liveStored().size(), size_t(1));

        // Another undoable action lands on the undo manager meanwhile: the
        // toast puts the entries back directly and drops its registration.
        bool typingUndone = false;
        // The int serves only as a target for the registration. With this step on top, a plain
        // undo of the manager would take back the typing and not the delete.
        const auto typing = std::make_shared<int>();
        s.undo.registerUndo(typing, [&] { typingUndone = true; });
        s.undo.setActionName(QStringLiteral("Typing"));
        s.model->toast()->undo();
        const std::vector<TimeEntry> live = s.liveStored();
        // One entry was never deleted and two were put back under new ids, which makes three.
        QCOMPARE(live.size(), size_t(3));
        QCOMPARE(live[0].startAt, entries[0].startAt);
        QCOMPARE(live[2].startAt, entries[2].startAt);
        QVERIFY(live[0].id != entries[0].id);
        QCOMPARE(s.undo.undoActionName(), QStringLiteral("Typing"));
        s.undo.undo();
        QVERIFY(typingUndone);
        QVERIFY(!s.undo.canUndo());

        // Two of three locked.
        std::vector<TimeEntry> two {live[0], entries[1], live[2]};
        two[2].lockedAt = noon;
        s.model->deleteEntries(two, nullptr);
        QCOMPARE(s.toastMessage(), QStringLiteral("Deleted 1 entry. 2 invoiced or locked ones stay."));

        // A list of one is a single delete.
        s.model->deleteEntries({live[2]}, &s.undo);
        QCOMPARE(s.toastMessage(), QStringLiteral("Deleted \u201CWork on e2\u201D."));
        QCOMPARE(s.undo.undoActionName(), QStringLiteral("Delete Entry"));

        // Nothing deletable.
        s.model->deleteEntries({}, &s.undo);
        QCOMPARE(s.toastMessage(), QStringLiteral("These entries are invoiced or in a locked period."));
    }

    // A move shifts both ends by whole days and keeps the time of day. Each undo registers its
    // redo and each redo its undo, so the pair can be repeated.
    void movingToAnotherDayAndBack()
    {
        EditSession s;
        QVERIFY(s.start());
        const QString id
            = s.model->addEntry(draftFor(QStringLiteral("Workshop"), QStringLiteral("p-web")), nine, nine + 5400);
        const TimeEntry entry = *s.stored(id);

        // Moving to the day the entry is already on returns false without a toast: it is no
        // change, not a refusal that needs explaining.
        QVERIFY(!s.model->moveEntry(entry, QStringLiteral("2024-03-05"), &s.undo));
        QVERIFY(!s.model->toast());

        QVERIFY(s.model->moveEntry(entry, QStringLiteral("2024-03-07"), &s.undo));
        TimeEntry moved = *s.stored(id);
        // From the 5th to the 7th is two days, 172800 seconds. The end moves by the same amount,
        // so the length stays 5400.
        QCOMPARE(moved.startAt, nine + 2 * 86400);
        QCOMPARE(moved.endAt, std::optional<qint64>(nine + 2 * 86400 + 5400));
        QCOMPARE(moved.localDate, QStringLiteral("2024-03-07"));
        QCOMPARE(s.toastMessage(),
            QStringLiteral("Moved \u00B7 Tue, Mar 5 9:00\u201310:30 AM \u2192 Thu, Mar 7 9:00\u201310:30 AM"));
        QCOMPARE(s.undo.undoActionName(), QStringLiteral("Move Entry"));

        // The Edit menu takes it back and the toast goes; Redo moves it again.
        s.undo.undo();
        QCOMPARE(s.stored(id)->startAt, nine);
        QCOMPARE(s.stored(id)->localDate, QStringLiteral("2024-03-05"));
        QVERIFY(!s.model->toast());
        QCOMPARE(s.undo.redoActionName(), QStringLiteral("Move Entry"));
        s.undo.redo();
        QCOMPARE(s.stored(id)->startAt, nine + 2 * 86400);
        s.undo.undo();
        s.undo.redo();
        QCOMPARE(s.stored(id)->localDate, QStringLiteral("2024-03-07"));

        // From the toast, through the undo manager: Redo still works.
        moved = *s.stored(id);
        QVERIFY(s.model->moveEntry(moved, QStringLiteral("2024-03-08"), &s.undo));
        s.model->toast()->undo();
        QCOMPARE(s.stored(id)->localDate, QStringLiteral("2024-03-07"));
        QVERIFY(!s.model->toast());
        QCOMPARE(s.undo.redoActionName(), QStringLiteral("Move Entry"));
        s.undo.redo();
        QCOMPARE(s.stored(id)->localDate, QStringLiteral("2024-03-08"));
    }

    void manySavedMovesKeepABoundedHistory()
    {
        EditSession s;
        QVERIFY(s.start());
        const QString id
            = s.model->addEntry(draftFor(QStringLiteral("Workshop"), QStringLiteral("p-web")), nine, nine + 5400);
        // The moves alternate between two days, since a move to the same day would return false
        // and register nothing.
        const QStringList days {QStringLiteral("2024-03-06"), QStringLiteral("2024-03-07")};
        const size_t moves = UndoManager::depthLimit + 30;
        for (size_t i = 0; i < moves; ++i) {
            QVERIFY(s.model->moveEntry(*s.stored(id), days[qsizetype(i % 2)], &s.undo));
            // The depth rises by one per move until it reaches the limit and then stays there, as
            // each new step pushes out the oldest.
            QCOMPARE(s.undo.undoDepth(), std::min(i + 1, UndoManager::depthLimit));
        }
        // The newest moves still go back, one by one.
        s.undo.undo();
        // This order of days needs an even number of moves. The last one then went to days[1], the
        // one before it to days[0]; with an odd depthLimit the two expectations would swap.
        QCOMPARE(s.stored(id)->localDate, days[0]);
        s.undo.undo();
        QCOMPARE(s.stored(id)->localDate, days[1]);
    }

    // Each refusal is triggered by a changed copy while the stored row stays ordinary, so the
    // checks look at the entry handed in. The stored row and the undo stack must both come out
    // untouched.
    void movingRefusals()
    {
        EditSession s;
        QVERIFY(s.start());
        TimeEntry entry = s.put(QStringLiteral("e1"), nine, nine + 600);

        TimeEntry locked = entry;
        locked.lockedAt = noon;
        QVERIFY(!s.model->moveEntry(locked, QStringLiteral("2024-03-06"), &s.undo));
        QCOMPARE(
            s.toastMessage(), QStringLiteral("This entry is invoiced or in a locked period, so it can't be moved."));

        TimeEntry running = entry;
        running.endAt.reset();
        QVERIFY(!s.model->moveEntry(running, QStringLiteral("2024-03-06"), &s.undo));
        QCOMPARE(s.toastMessage(), QStringLiteral("The timer is running. Stop it to move the entry to another day."));

        TimeEntry deleted = entry;
        deleted.deletedAt = noon;
        QVERIFY(!s.model->moveEntry(deleted, QStringLiteral("2024-03-06"), &s.undo));
        QCOMPARE(s.toastMessage(), QStringLiteral("That entry was deleted, so there's nothing to change."));
        QCOMPARE(*s.stored(entry.id), entry);
        QVERIFY(!s.undo.canUndo());
    }

    // An entry can be gone in two ways, and undoing a move must cope with both: a is removed from
    // the store, while b remains as a row marked deleted.
    void undoingAMoveOfAnEntryDeletedMeanwhile()
    {
        EditSession s;
        QVERIFY(s.start());
        const TimeEntry a = s.put(QStringLiteral("a"), nine, nine + 600);
        QVERIFY(s.model->moveEntry(a, QStringLiteral("2024-03-06"), &s.undo));
        // No manager is passed, so the delete registers no step and the move stays next in line.
        s.model->deleteEntry(*s.stored(a.id), nullptr);
        // The delete's toast replaced the move's; the Edit menu still has the move.
        s.undo.undo();
        QCOMPARE(s.toastMessage(), QStringLiteral("That entry was deleted, so there's nothing to change."));
        // An undo that could not be carried out must not register a redo, or Redo would offer to
        // move an entry that no longer exists.
        QVERIFY(!s.undo.canRedo());

        const TimeEntry b = s.put(QStringLiteral("b"), nine, nine + 600);
        // The row must have been synced before it is deleted, so that the delete below marks it
        // instead of removing it.
        s.model->requestSync();
        QVERIFY(s.settle());
        QVERIFY(s.model->moveEntry(*s.stored(b.id), QStringLiteral("2024-03-06"), nullptr));
        const Toast moveToast = *s.model->toast();
        // Soft-deleted behind the toast's back (by a sync, say).
        s.model->db()->write([&](Db &db) { EntryStore::deleteEntry(db, b.id, noon); });
        moveToast.undo();
        QCOMPARE(s.toastMessage(), QStringLiteral("That entry was deleted, so there's nothing to change."));
    }

    // A toast works only while its token is the current one. Pressing the replaced toast must
    // neither move its own entry back nor use up the newer step on the manager.
    void anOlderToastCannotUndo()
    {
        EditSession s;
        QVERIFY(s.start());
        const TimeEntry a = s.put(QStringLiteral("a"), nine, nine + 600);
        const TimeEntry b = s.put(QStringLiteral("b"), nine + 3600, nine + 4200);
        QVERIFY(s.model->moveEntry(a, QStringLiteral("2024-03-06"), &s.undo));
        const Toast first = *s.model->toast();
        QVERIFY(s.model->moveEntry(b, QStringLiteral("2024-03-06"), &s.undo));
        first.undo();
        QCOMPARE(s.stored(a.id)->localDate, QStringLiteral("2024-03-06"));
        QCOMPARE(s.undo.undoActionName(), QStringLiteral("Move Entry"));
        // The newer one still can, once.
        const Toast second = *s.model->toast();
        second.undo();
        QCOMPARE(s.stored(b.id)->localDate, QStringLiteral("2024-03-05"));
        // Redo moves b to the 6th again. Pressing the same toast a second time must leave it
        // there, because its undo was already spent.
        s.undo.redo();
        second.undo();
        QCOMPARE(s.stored(b.id)->localDate, QStringLiteral("2024-03-06"));
    }

    // changeTimerStart() returns an error text, or an empty optional when the input was accepted,
    // which includes a start that does not change.
    void changingTheRunningTimersStart()
    {
        EditSession s;
        QVERIFY(s.start());
        QCOMPARE(s.model->changeTimerStart(QStringLiteral("1h"), &s.undo),
            std::optional<QString>(QStringLiteral("The timer isn't running any more.")));

        // Standup runs from 10:40 to 10:50. The timer's first start, 11:30, is clear of it; the
        // later start of 10:30 covers it and brings up the overlap warning.
        s.put(QStringLiteral("standup"), noon - 4800, noon - 4200, QStringLiteral("Standup"));
        s.model->startTimer(draftFor(QStringLiteral("Focus")), noon - 1800);
        QTRY_VERIFY(s.model->running());
        const QString id = s.model->running()->id;

        // The same start: nothing to do, nothing registered.
        QCOMPARE(s.model->changeTimerStart(QStringLiteral("30m"), &s.undo), std::optional<QString>());
        QVERIFY(!s.undo.canUndo());
        QVERIFY(s.model->changeTimerStart(QStringLiteral("banana"), &s.undo).has_value());

        // "1:30" is read as an hour and a half of elapsed time, 5400 seconds, and puts the start
        // at 10:30.
        QCOMPARE(s.model->changeTimerStart(QStringLiteral("1:30"), &s.undo), std::optional<QString>());
        QCOMPARE(s.stored(id)->startAt, noon - 5400);
        QVERIFY(!s.stored(id)->endAt);
        QCOMPARE(
            s.toastMessage(), QStringLiteral("Started at 10:30 AM, was 11:30 AM \u00B7 overlaps \u201CStandup\u201D"));
        QCOMPARE(s.undo.undoActionName(), QStringLiteral("Change Timer Start"));

        // Undo from the toast: the old start, still running; Redo the new one.
        s.model->toast()->undo();
        QCOMPARE(s.stored(id)->startAt, noon - 1800);
        QVERIFY(!s.stored(id)->endAt);
        s.undo.redo();
        QCOMPARE(s.stored(id)->startAt, noon - 5400);
        s.undo.undo();
        QCOMPARE(s.stored(id)->startAt, noon - 1800);

        // Once stopped, the start cannot be changed.
        QTRY_COMPARE(s.model->running()->startAt, noon - 1800);
        s.model->stopTimer();
        // Asked right after the stop, without waiting for running() to clear, so the answer must
        // not hinge on the model's observed copy.
        QCOMPARE(s.model->changeTimerStart(QStringLiteral("2h"), &s.undo),
            std::optional<QString>(QStringLiteral("The timer isn't running any more.")));
    }

    // The add itself registers no undo; the caller does it with these static helpers. The test
    // wires the step and the toast by hand, with one token for both, so that either retires the
    // other.
    void addActionsOfTheCalendar()
    {
        EditSession s;
        QVERIFY(s.start());
        const QString name = QStringLiteral("Add Entry");
        const QString id = s.model->addEntry(draftFor(QStringLiteral("Added")), nine, nine + 900);
        const auto token = std::make_shared<UndoToken>();
        // A QPointer turns null when the model is destroyed, so the functions kept by the undo
        // manager and the toast hold no dangling pointer.
        const QPointer<AppModel> model(s.model.get());
        AppModel::registerUndo(&s.undo, token, name,
            [model, id, token, name](UndoManager *manager) { AppModel::undoAdd(manager, model, id, token, name); });
        s.model->showUndoToast(
            QStringLiteral("Added"), token, &s.undo, name, [model, id] { AppModel::undoAddFromToast(model, id); });

        s.undo.undo();
        QVERIFY(!s.stored(id));
        QVERIFY(!s.model->toast());
        s.undo.redo();
        const std::vector<TimeEntry> again = s.liveStored();
        QCOMPARE(again.size(), size_t(1));
        QVERIFY(again.front().id != id);
        QCOMPARE(again.front().startAt, nine);
        // Redo added the entry under a new id, so this second undo has to remove that one; the id
        // captured at the start no longer names anything.
        s.undo.undo();
        QVERIFY(s.liveStored().empty());
        QCOMPARE(s.undo.redoActionName(), name);

        // The toast path on an entry locked by now.
        TimeEntry locked = s.put(QStringLiteral("l"), nine, nine + 60);
        locked.lockedAt = noon;
        // The lock has to be written to the store here, since undoAddFromToast() is given just an
        // id and must look the entry up.
        s.model->db()->write([&](Db &db) { db.save(locked); });
        AppModel::undoAddFromToast(model, locked.id);
        QCOMPARE(s.toastMessage(), QStringLiteral("This entry is invoiced or in a locked period."));
        QVERIFY(s.stored(locked.id));
        // Gone already: nothing.
        AppModel::undoAddFromToast(model, QStringLiteral("missing"));
        QCOMPARE(s.toastMessage(), QStringLiteral("This entry is invoiced or in a locked period."));
    }

    // Undo steps and toasts outlive a change of account. One delete with a manager and one without
    // are prepared, then all three ways back are tried under the new session, and none may put the
    // first account's entries into it.
    void undoAfterAnotherSessionStartedWritesNothing()
    {
        EditSession s;
        QVERIFY(s.start());
        const TimeEntry a = s.put(QStringLiteral("a"), nine, nine + 600);
        const TimeEntry b = s.put(QStringLiteral("b"), nine + 3600, nine + 4200);
        s.model->deleteEntry(a, &s.undo);
        const Toast toast = *s.model->toast();
        s.model->deleteEntries({b}, nullptr);
        // Both toasts are copied before the switch, as a toast bar might still hold them
        // afterwards.
        const Toast other = *s.model->toast();

        const auto bob = s.h.server.addAccount(QStringLiteral("Bob"), QStringLiteral("Beta"));
        s.model->activate(s.h.credentialsOf(bob));
        QVERIFY(s.model->isSignedIn());
        s.undo.undo();
        toast.undo();
        other.undo();
        QVERIFY(s.allStored().empty());
        // Anything wrongly written would be sent by now, so Bob's list on the server is checked
        // only after settling.
        QVERIFY(s.settle());
        QVERIFY(s.h.server.liveEntries(bob.orgId).empty());
    }

    // An undo toast stays for 8000 ms and a notice for 4000. The notice takes the toast's place
    // but must leave the manager's step alone, so the move can still be undone from the menu.
    void undoToastsAndNoticesHaveTheirTimes()
    {
        EditSession s;
        QVERIFY(s.start());
        const TimeEntry a = s.put(QStringLiteral("a"), nine, nine + 600);
        s.h.clock->slept.clear();
        QVERIFY(s.model->moveEntry(a, QStringLiteral("2024-03-06"), &s.undo));
        QVERIFY(s.model->toastToken());
        s.model->showNotice(QStringLiteral("Something else"));
        // A notice clears the token: the move's toast is gone for good.
        QVERIFY(!s.model->toastToken());
        QCOMPARE(s.h.clock->durations(Wait::ToastDismissal), (std::vector<qint64> {8000, 4000}));
        QTRY_VERIFY(!s.model->toast());
        // The Edit menu still has the move.
        QCOMPARE(s.undo.undoActionName(), QStringLiteral("Move Entry"));
    }
};

QTEST_GUILESS_MAIN(ModelUndoEditsTest)
#include "tst_undo_edits.moc"
