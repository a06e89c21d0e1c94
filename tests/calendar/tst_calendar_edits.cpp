// The writes of the calendar and the timeline against a signed-in model on a
// real database: where a double click adds, the summaries of adds, moves and
// resizes, undo and redo from the Edit menu's manager and from the toast,
// and what a canvas selects and opens after each drag outcome.
#include "calendar/CalendarEdits.h"
#include "calendar/CanvasState.h"
#include "model/EditFixture.h"

namespace {

// 2024-03-05 (a Tuesday, UTC) at a clock time.
constexpr qint64 tuesday = noon - 12 * 3600;
// Hours may run outside the day: t(-1) is 23:00 on Monday and t(24 + 10) is 10:00 on Wednesday.
// The fixture's noon is the same moment as t(12).
constexpr qint64 t(int hour, int minute = 0, int second = 0)
{
    return tuesday + hour * 3600 + minute * 60 + second;
}

// Builds an entry that exists only in memory, as a view would hold it; nothing is written to the
// database. The id comes from the start, so two entries with the same start would share an id.
TimeEntry plain(qint64 start, std::optional<qint64> end, bool deleted = false)
{
    TimeEntry e;
    e.id = QStringLiteral("e%1").arg(start);
    e.startAt = start;
    e.endAt = end;
    if (deleted)
        e.deletedAt = start;
    return e;
}

} // namespace

// The first tests call the fitting and summary functions directly. The others each open their own
// EditSession, so neither the database nor the undo stack carries over from one test to the next.
// They send a change through CalendarEdits or CanvasState and then look at three results that must
// agree: the stored entry, the toast and the undo manager.
class CalendarEditsTest : public QObject {
    Q_OBJECT

private slots:
    // The summaries contain weekdays, AM and PM and dollar amounts, all written as in en_US.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    // The clicked minute counts from midnight. The start is rounded down to a quarter hour and the
    // end lies an hour after that quarter; then neighbouring entries, the running timer and the
    // end of the day cut the span. 607 is 10:07, which gives 10:00 to 11:00 on an empty day.
    void fittingADoubleClick_data()
    {
        QTest::addColumn<std::vector<TimeEntry>>("entries");
        QTest::addColumn<double>("minute");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("start"); // 0: refused
        QTest::addColumn<qint64>("end");

        const qint64 late = t(18);
        QTest::newRow("empty day") << std::vector<TimeEntry>() << 607.0 << late << t(10) << t(11);
        // 690 points at 46 points an hour is 15:00, but the division may come out a hair below
        // 900. Plain rounding down would then give 14:45, so the fit has to tolerate such an
        // error.
        QTest::newRow("a minute from points")
            << std::vector<TimeEntry>() << 690 / (46.0 / 60) << late << t(15) << t(16);
        // 1420 is 23:40, so the span starts at 23:30 and would end at 24:30; it is cut at
        // midnight.
        QTest::newRow("end clipped to the day") << std::vector<TimeEntry>() << 1420.0 << late << t(23, 30) << t(24);
        QTest::newRow("before an entry") << std::vector {plain(t(10, 30), t(12))} << 607.0 << late << t(10)
                                         << t(10, 30);
        // The earlier entry ends at 10:05, after the quarter, and pushes the start there. The end
        // does not follow: it stays an hour after 10:00, not after 10:05.
        QTest::newRow("after an entry") << std::vector {plain(t(9), t(10, 5))} << 607.0 << late << t(10, 5) << t(11);
        QTest::newRow("between both") << std::vector {plain(t(9), t(10, 5)), plain(t(10, 30), t(12))} << 607.0 << late
                                      << t(10, 5) << t(10, 30);
        // The click falls exactly on this entry's first minute, 10:07, and that already counts as
        // inside.
        QTest::newRow("inside an entry") << std::vector {plain(t(10, 7), t(10, 20))} << 607.0 << late << qint64(0)
                                         << qint64(0);
        // The same minute as an entry's end is free, so an entry covers its start but not its end.
        QTest::newRow("right at an entry's end")
            << std::vector {plain(t(9), t(10, 7))} << 607.0 << late << t(10, 7) << t(11);
        // 629.5 is 10:29:30. The quarter before it is 10:15, and the entry at 10:30 leaves 15
        // minutes.
        QTest::newRow("half a minute before an entry")
            << std::vector {plain(t(10, 30), t(11))} << 629.5 << late << t(10, 15) << t(10, 30);
        // A running entry occupies the time up to now. The click at 10:10 lies between its start
        // and 10:35, so it is refused.
        QTest::newRow("running: before now")
            << std::vector {plain(t(9), std::nullopt)} << 610.0 << t(10, 35) << qint64(0) << qint64(0);
        // The click at 10:40 is free, but its quarter, 10:30, is still covered by the timer. The
        // start moves to now, 10:35, and the end stays at 11:30.
        QTest::newRow("running: after now, quarter before it")
            << std::vector {plain(t(9), std::nullopt)} << 640.0 << t(10, 35) << t(10, 35) << t(11, 30);
        QTest::newRow("running: after now, quarter after it")
            << std::vector {plain(t(9), std::nullopt)} << 640.0 << t(10, 20) << t(10, 30) << t(11, 30);
        QTest::newRow("deleted entries do not count")
            << std::vector {plain(t(10), t(11), true)} << 607.0 << late << t(10) << t(11);
        // The entry began at 22:00 on Monday and covers Tuesday until 0:40, so entries from the
        // day before have to be part of the check.
        QTest::newRow("from the evening before")
            << std::vector {plain(t(-2), t(0, 40))} << 20.0 << late << qint64(0) << qint64(0);
        QTest::newRow("after it") << std::vector {plain(t(-2), t(0, 40))} << 42.0 << late << t(0, 40) << t(1, 30);
        // The day's last moment is already outside: a span starting there would have no length.
        QTest::newRow("the day's end") << std::vector<TimeEntry>() << 1440.0 << late << qint64(0) << qint64(0);
        // This value fits no integer type, and converting it to one is undefined in C++, so the
        // limit has to be tested while the minute is still a double.
        QTest::newRow("far past it") << std::vector<TimeEntry>() << 1e300 << late << qint64(0) << qint64(0);
        // Too early is treated differently from too late: a minute before the day is moved to its
        // start instead of being refused.
        QTest::newRow("before the day") << std::vector<TimeEntry>() << -30.0 << late << t(0) << t(1);
        // NaN compares false with everything, so it slips through simple range checks. The
        // expected result is the same as for minute 0.
        QTest::newRow("not a number") << std::vector<TimeEntry>() << std::nan("") << late << t(0) << t(1);
    }

    void fittingADoubleClick()
    {
        QFETCH(std::vector<TimeEntry>, entries);
        QFETCH(double, minute);
        QFETCH(qint64, now);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        const std::optional<CalendarEdits::Span> span = CalendarEdits::fitAtMinute(entries, t(0), t(24), minute, now);
        // Zero can stand for a refusal because the expected starts in the table all lie in 2024.
        if (start == 0) {
            QVERIFY(!span);
        } else {
            QVERIFY(span);
            QCOMPARE(*span, (CalendarEdits::Span {start, end}));
        }
    }

    void aClockChangeDayIsItsOwnLength()
    {
        // A 25-hour day: 24:30 of the clock is still inside it.
        const std::optional<CalendarEdits::Span> span = CalendarEdits::fitAtMinute({}, t(0), t(25), 1470, t(30));
        QVERIFY(span);
        // Minute 1470 would be refused on a day of 1440 minutes, so the limit has to come from the
        // bounds passed in. The hour would end at 25:30 and is cut at the day's end.
        QCOMPARE(*span, (CalendarEdits::Span {t(24, 30), t(25)}));
    }

    void addedSummaries()
    {
        const Days days(QTimeZone::utc());
        // 9:00 to 10:30 on Monday. An hour and a half at 6000 cents an hour is 9000 cents, the
        // +$90.00 below.
        TimeEntry e = plain(t(-24 + 9), t(-24 + 10, 30));
        e.billable = true;
        e.rateCents = 6000;
        e.currency = QStringLiteral("USD");
        QCOMPARE(CalendarEdits::addedSummary(e, noon, false, days),
            QStringLiteral("Added \u00b7 Mon 9:00\u201310:30 AM \u00b7 1:30 \u00b7 +$90.00"));
        // The rate is still set. Being billable decides whether the money appears, not the
        // presence of a rate.
        e.billable = false;
        QCOMPARE(CalendarEdits::addedSummary(e, noon, false, days),
            QStringLiteral("Added \u00b7 Mon 9:00\u201310:30 AM \u00b7 1:30"));
        // Worth less than half a cent: no money part.
        e.billable = true;
        e.rateCents = 1;
        // One minute at one cent an hour is a sixtieth of a cent, which rounds to nothing.
        e.endAt = e.startAt + 60;
        QCOMPARE(CalendarEdits::addedSummary(e, noon, false, days),
            QStringLiteral("Added \u00b7 Mon 9:00\u20139:01 AM \u00b7 0:01"));
    }

    void doubleClickAddsAgainstTheDatabaseAndTheView()
    {
        EditSession s;
        QVERIFY(s.start());
        const QString day = QStringLiteral("2024-03-05");
        // Stored under Monday, running into Tuesday's first hour.
        s.put(QStringLiteral("overnight"), t(-1), t(0, 50));
        // Known to the view only.
        TimeEntry shown = plain(t(14), t(15));

        // The overnight entry is not in the list passed in, so this refusal can only come from the
        // database. Its toast has no token, as it has nothing to undo.
        const std::optional<QString> id = CalendarEdits::addAtMinute(*s.model, day, 20, {shown}, &s.undo);
        QVERIFY(!id);
        QCOMPARE(s.toastMessage(), CalendarEdits::alreadyTracked());
        QVERIFY(!s.model->toastToken());
        // The opposite case: 14:30 lies inside the entry that only the view knows, and the
        // database has nothing there. Both sources have to be asked.
        QVERIFY(!CalendarEdits::addAtMinute(*s.model, day, 14 * 60 + 30, {shown}, &s.undo));
        QVERIFY(!CalendarEdits::addAtMinute(*s.model, day, 1440, {}, &s.undo));
        // None of the three refusals may leave a step on the undo stack, or the Edit menu would
        // offer to undo something that never happened.
        QVERIFY(!s.undo.canUndo());

        // 13:40 goes down to 13:30, and the shown entry cuts the hour short at 14:00, which gives
        // the 0:30 in the summary.
        const std::optional<QString> added = CalendarEdits::addAtMinute(*s.model, day, 13 * 60 + 40, {shown}, &s.undo);
        QVERIFY(added);
        const TimeEntry entry = *s.stored(*added);
        QCOMPARE(entry.startAt, t(13, 30));
        QCOMPARE(*entry.endAt, t(14));
        QCOMPARE(entry.description, QString());
        QCOMPARE(s.toastMessage(), QStringLiteral("Added \u00b7 Tue 1:30\u20132:00 PM \u00b7 0:30"));
        QCOMPARE(s.undo.undoActionName(), CalendarEdits::addEntryName());
        QVERIFY(s.model->toastToken());
        // The toast and the model's last undo have to name the same step.
        QCOMPARE(s.model->lastUndoToken(), s.model->toastToken());
        QCOMPARE(s.h.clock->durations(Wait::ToastDismissal).back(), qint64(8000));
    }

    void addsUndoneFromTheEditMenuAndRedone()
    {
        EditSession s;
        QVERIFY(s.start());
        const QString id = CalendarEdits::addSpan(*s.model, t(9), t(10), &s.undo);
        QVERIFY(s.stored(id));

        s.undo.undo();
        QVERIFY(!s.stored(id));
        // Undoing from the menu also takes the toast away; otherwise it would go on offering to
        // undo an add that is already gone.
        QVERIFY(!s.model->toast());
        QCOMPARE(s.undo.redoActionName(), CalendarEdits::addEntryName());
        s.undo.redo();
        std::vector<TimeEntry> live = s.liveStored();
        QCOMPARE(live.size(), size_t(1));
        // Redo does not revive the old entry but adds a new one with the same times and a new id.
        // Code that keeps the first id across an undo and redo would point at nothing.
        QVERIFY(live.front().id != id);
        QCOMPARE(live.front().startAt, t(9));
        // This undo has to remove the entry that redo created, so the step must follow the new id.
        s.undo.undo();
        QVERIFY(s.liveStored().empty());
    }

    void addsUndoneFromTheToast()
    {
        EditSession s;
        QVERIFY(s.start());
        const QString id = CalendarEdits::addSpan(*s.model, t(9), t(10), &s.undo);
        s.model->toast()->undo();
        QVERIFY(!s.stored(id));
        QVERIFY(!s.model->toast());
        // Through the manager while it was on top: Redo brings it back.
        QVERIFY(s.undo.canRedo());
        s.undo.redo();
        QCOMPARE(s.liveStored().size(), size_t(1));

        // Another edit registered since: the toast takes its own add back
        // directly, and the Edit menu cannot take it back again.
        const QString second = CalendarEdits::addSpan(*s.model, t(11), t(12), &s.undo);
        const Toast toast = *s.model->toast();
        const auto other = std::make_shared<int>();
        // An unrelated step now lies on top of the add, so simply undoing the manager's latest
        // step would take back the wrong one.
        s.undo.registerUndo(other, [] {});
        s.undo.setActionName(QStringLiteral("Typing"));
        toast.undo();
        QVERIFY(!s.stored(second));
        // The toast removed its own entry and left the unrelated step on top of the stack.
        QCOMPARE(s.undo.undoActionName(), QStringLiteral("Typing"));
        s.undo.undo();
        QCOMPARE(s.undo.undoActionName(), CalendarEdits::addEntryName());

        // Without an undo manager the toast still offers Undo.
        const QString third = CalendarEdits::addSpan(*s.model, t(13), t(14), nullptr);
        QVERIFY(s.model->toast()->canUndo());
        s.model->toast()->undo();
        QVERIFY(!s.stored(third));
    }

    void movesAndResizesWithTheirSummaries()
    {
        EditSession s;
        QVERIFY(s.start());
        EntryDraft draft = draftFor(QStringLiteral("Design"), QStringLiteral("p-web"));
        const QString id = s.model->addEntry(draft, t(9), t(10));
        const TimeEntry before = *s.stored(id);
        // The money in the resize summary further down rests on this rate: half an hour more at
        // 10000 cents an hour is $50.00.
        QVERIFY(before.billable);
        QCOMPARE(before.rateCents, std::optional<qint64>(10000));

        // Within the day: two ranges, no day labels, no money (same length).
        QString selected = CalendarEdits::applyCommit(
            *s.model, BlockDrag::Change {before, t(10), t(11), CalendarMath::Change::Moved}, &s.undo);
        // The returned id is what the canvas selects after a drag.
        QCOMPARE(selected, id);
        QCOMPARE(s.toastMessage(), QStringLiteral("Moved \u00b7 9:00\u201310:00 AM \u2192 10:00\u201311:00 AM"));
        QCOMPARE(s.undo.undoActionName(), CalendarEdits::moveEntryName());
        QCOMPARE(s.stored(id)->startAt, t(10));

        // To another day: with the weekdays.
        TimeEntry moved = *s.stored(id);
        // The entry is read again before each change, because a Change carries the entry as it was
        // before the drag, and the first range of the summary comes from it.
        CalendarEdits::applyCommit(
            *s.model, BlockDrag::Change {moved, t(24 + 10), t(24 + 11), CalendarMath::Change::Moved}, &s.undo);
        QCOMPARE(
            s.toastMessage(), QStringLiteral("Moved \u00b7 Tue 10:00\u201311:00 AM \u2192 Wed 10:00\u201311:00 AM"));
        // The stored day follows the new start, from Tuesday to Wednesday.
        QCOMPARE(s.stored(id)->localDate, QStringLiteral("2024-03-06"));

        // A resize: both lengths and the money it adds.
        moved = *s.stored(id);
        // Only the end moves, by 30 minutes, so the length goes from 1:00 to 1:30.
        CalendarEdits::applyCommit(
            *s.model, BlockDrag::Change {moved, moved.startAt, t(24 + 11, 30), CalendarMath::Change::Resized}, &s.undo);
        QCOMPARE(s.toastMessage(),
            QStringLiteral("Resized \u00b7 10:00\u201311:00 AM \u2192 10:00\u201311:30 AM \u00b7 1:00 \u2192 1:30 "
                           "\u00b7 +$50.00"));
        QCOMPARE(s.undo.undoActionName(), CalendarEdits::resizeEntryName());

        // The Edit menu walks back through all three, and forward again.
        s.undo.undo();
        QCOMPARE(*s.stored(id)->endAt, t(24 + 11));
        // As with an add, undoing from the menu closes the toast that belongs to the change.
        QVERIFY(!s.model->toast());
        // This takes back the move to Wednesday, and the next undo the move within Tuesday, each
        // restoring the times from just before its own step.
        s.undo.undo();
        QCOMPARE(s.stored(id)->startAt, t(10));
        s.undo.undo();
        QCOMPARE(s.stored(id)->startAt, t(9));
        QCOMPARE(*s.stored(id)->endAt, t(10));
        // Redo starts with the oldest undone step, so it names a move although the resize was
        // undone first.
        QCOMPARE(s.undo.redoActionName(), CalendarEdits::moveEntryName());
        s.undo.redo();
        QCOMPARE(s.stored(id)->startAt, t(10));
        s.undo.redo();
        s.undo.redo();
        QCOMPARE(*s.stored(id)->endAt, t(24 + 11, 30));

        // The toast of a new resize puts the times back; then Redo has it.
        moved = *s.stored(id);
        // This resize pulls the start 1800 seconds earlier, from 10:00 to 9:30, and leaves the end
        // alone.
        CalendarEdits::applyCommit(*s.model,
            BlockDrag::Change {moved, moved.startAt - 1800, moved.endAt, CalendarMath::Change::Resized}, &s.undo);
        QCOMPARE(s.stored(id)->startAt, t(24 + 9, 30));
        s.model->toast()->undo();
        QCOMPARE(s.stored(id)->startAt, t(24 + 10));
        QVERIFY(s.undo.canRedo());

        // Without an undo manager, the toast's fallback.
        moved = *s.stored(id);
        // The entry jumps from Wednesday back to Tuesday and gets longer, so the fallback has to
        // restore both times from the copy it was given.
        CalendarEdits::applyCommit(
            *s.model, BlockDrag::Change {moved, t(8), t(9, 30), CalendarMath::Change::Moved}, nullptr);
        QCOMPARE(s.stored(id)->startAt, t(8));
        s.model->toast()->undo();
        QCOMPARE(s.stored(id)->startAt, t(24 + 10));
    }

    void refusedChangesRegisterNothing()
    {
        EditSession s;
        QVERIFY(s.start());
        TimeEntry e = s.put(QStringLiteral("e"), t(9), t(10));
        // The view's copy is older than the lock the server put on it.
        TimeEntry locked = e;
        locked.lockedAt = noon;
        // The lock is written straight to the database while e stays unlocked. The refusal
        // therefore has to look at the stored entry and not at the copy inside the Change.
        s.model->db()->write([&](Db &db) { db.save(locked); });
        // The id comes back even though nothing was moved, so the entry can stay selected.
        QCOMPARE(CalendarEdits::applyCommit(
                     *s.model, BlockDrag::Change {e, t(11), t(12), CalendarMath::Change::Moved}, &s.undo),
            e.id);
        QCOMPARE(s.toastMessage(), QStringLiteral("This entry is invoiced or in a locked period."));
        QVERIFY(!s.undo.canUndo());
        QCOMPARE(s.stored(e.id)->startAt, t(9));
        // An end before the start is the save's refusal.
        const TimeEntry f = s.put(QStringLiteral("f"), t(13), t(14));
        // A resize with the start at 15:00 and the end at 14:00. The save's own message reaches
        // the toast, and again no undo step is left.
        CalendarEdits::applyCommit(
            *s.model, BlockDrag::Change {f, t(15), t(14), CalendarMath::Change::Resized}, &s.undo);
        QCOMPARE(s.toastMessage(), QStringLiteral("The end is before the start."));
        QVERIFY(!s.undo.canUndo());
    }

    void anUndoOfAnEndedSessionTouchesNothing()
    {
        EditSession s;
        QVERIFY(s.start());
        const TimeEntry e = s.put(QStringLiteral("e"), t(9), t(10));
        CalendarEdits::applyCommit(*s.model, BlockDrag::Change {e, t(11), t(12), CalendarMath::Change::Moved}, &s.undo);
        // The toast and the credentials are copied here, before teardown() ends the session they
        // came from.
        const Toast toast = *s.model->toast();
        const Credentials credentials = *s.model->credentials();
        s.model->teardown();
        // Signing in again with the same credentials opens the same data, so the entry's id is
        // valid once more. Finding the entry is thus not enough for an old undo to act; it has to
        // know that its session is over.
        s.model->activate(credentials);
        QVERIFY(s.model->isSignedIn());
        // The same account's file again: the entry is there, and stays moved.
        QCOMPARE(s.stored(e.id)->startAt, t(11));
        // Both ways back are tried, the toast's and the manager's. Neither may move the entry in
        // the new session.
        toast.undo();
        s.undo.undo();
        QCOMPARE(s.stored(e.id)->startAt, t(11));
    }

    void canvasOutcomesSelectAndOpen()
    {
        EditSession s;
        QVERIFY(s.start());
        // The columns of the canvas: the column number of a click is an index into this list, so
        // only column 0 exists here.
        const QStringList dates {QStringLiteral("2024-03-05")};
        const TimeEntry e = s.put(QStringLiteral("e"), t(9), t(10));
        CanvasState state;

        // Drawing a new entry selects it and opens its editor.
        CanvasState::Effect effect = state.handleOutcome(
            BlockDrag::Commit {BlockDrag::Add {t(11), t(12)}}, dates, false, CanvasState::BlockClick::SelectAndEdit);
        // handleOutcome() only decides what is to happen and returns it as an effect; perform()
        // does the writing. The new entry's id exists only after that, which is why the selection
        // is checked below perform().
        QVERIFY(effect.commit);
        state.perform(effect, *s.model, &s.undo, dates, {e});
        QVERIFY(state.selectedId && s.stored(*state.selectedId));
        QCOMPARE(state.editingId, state.selectedId);

        // Moving one selects it without an editor.
        state.editingId.reset();
        effect
            = state.handleOutcome(BlockDrag::Commit {BlockDrag::Change {e, t(13), t(14), CalendarMath::Change::Moved}},
                dates, false, CanvasState::BlockClick::SelectAndEdit);
        state.perform(effect, *s.model, &s.undo, dates, {e});
        QCOMPARE(state.selectedId, std::optional(e.id));
        QVERIFY(!state.editingId);

        // A click on a block: the calendar opens its editor, the timeline only selects.
        state.handleOutcome(
            BlockDrag::Click {BlockDrag::BlockClick {e}}, dates, false, CanvasState::BlockClick::Select);
        // The last argument makes the difference: the same click with Select leaves the editor
        // closed, and with SelectAndEdit it opens.
        QVERIFY(!state.editingId);
        state.handleOutcome(
            BlockDrag::Click {BlockDrag::BlockClick {e}}, dates, false, CanvasState::BlockClick::SelectAndEdit);
        QCOMPARE(state.editingId, std::optional(e.id));

        // A gap opens its form, with the column's day.
        const DayTimeline::Gap gap {t(15), t(16)};
        state.handleOutcome(
            BlockDrag::Click {BlockDrag::GapClick {0, gap}}, dates, false, CanvasState::BlockClick::SelectAndEdit);
        QCOMPARE(state.filling, std::optional(GapRef {dates[0], gap}));
        // A column outside the dates opens nothing.
        state.filling.reset();
        state.handleOutcome(
            BlockDrag::Click {BlockDrag::GapClick {3, gap}}, dates, false, CanvasState::BlockClick::SelectAndEdit);
        QVERIFY(!state.filling);

        // Empty time: a single click deselects and adds nothing; a double click adds.
        const size_t before = s.liveStored().size();
        // 17 * 60 + 10 is 17:10. The flag after the dates is false for a single click; the same
        // outcome with true further down is the double click.
        effect = state.handleOutcome(BlockDrag::Click {BlockDrag::EmptyClick {0, 17 * 60 + 10}}, dates, false,
            CanvasState::BlockClick::SelectAndEdit);
        QVERIFY(!state.selectedId);
        // Even without an add, the click asks for the keyboard focus.
        QVERIFY(effect.focusKeys);
        QVERIFY(!effect.addAt);
        state.perform(effect, *s.model, &s.undo, dates, {});
        QCOMPARE(s.liveStored().size(), before);
        effect = state.handleOutcome(BlockDrag::Click {BlockDrag::EmptyClick {0, 17 * 60 + 10}}, dates, true,
            CanvasState::BlockClick::SelectAndEdit);
        state.perform(effect, *s.model, &s.undo, dates, {});
        QCOMPARE(s.liveStored().size(), before + 1);
        QVERIFY(state.selectedId);
        // The clicked 17:10 has gone down to the quarter hour at 17:00.
        QCOMPARE(s.stored(*state.selectedId)->startAt, t(17));
        QCOMPARE(state.editingId, state.selectedId);

        // "Add Time" at a right click's point; nothing without one.
        const BlockDrag::Grid one {{BlockDrag::Grid::Day {t(0), 1440, {}, {}}}, 200, 46.0 / 60, 0, 2, 2, 14};
        QVERIFY(!CanvasState::addTime(std::nullopt, one).addAt);
        // 690 points down at 46 points an hour is minute 900, or 15:00, and 120 across lies inside
        // the single column of 200.
        effect = CanvasState::addTime(QPointF(120, 690), one);
        QVERIFY(effect.addAt);
        QCOMPARE(effect.addAt->col, 0);
        // Compared with a tolerance because the division need not give exactly 900. The stored
        // start below is 15:00 all the same.
        QVERIFY(std::abs(effect.addAt->minute - 900) < 1e-9);
        state.perform(effect, *s.model, &s.undo, dates, {});
        QCOMPARE(s.stored(*state.selectedId)->startAt, t(15));
        QCOMPARE(state.editingId, state.selectedId);

        // A step closes the editor; a refused one says why.
        effect = state.handleStep(BlockDrag::Began {});
        QVERIFY(!state.editingId);
        QVERIFY(!effect.notice);
        TimeEntry running = plain(t(11), std::nullopt);
        QCOMPARE(state.handleStep(BlockDrag::Refused {running}).notice,
            std::optional(QStringLiteral("The timer is running. Stop it to move the entry, or edit its start.")));
        // The entry is now both running and invoiced, and the text about the invoice wins over the
        // one about the timer.
        running.invoiceId = QStringLiteral("inv");
        effect = state.handleStep(BlockDrag::Refused {running});
        QCOMPARE(effect.notice,
            std::optional(QStringLiteral("This entry is invoiced or in a locked period, so it can't be moved.")));
        // A notice becomes a toast through perform() and carries no token, since nothing was
        // changed that could be undone.
        state.perform(effect, *s.model, &s.undo, dates, {});
        QCOMPARE(s.toastMessage(), *effect.notice);
        QVERIFY(!s.model->toastToken());

        // A new week keeps the selection and the form; a new day keeps neither editor nor form.
        state.editingId = e.id;
        state.filling = GapRef {dates[0], gap};
        // Gives the drag some state, so that the comparison with a fresh BlockDrag below really
        // shows that weekChanged() cleared it.
        state.drag.update({0, 0}, {0, 0}, BlockDrag::Grid {{BlockDrag::Grid::Day {}}, 100, 1, 0, 0, 0, 0});
        state.weekChanged();
        QVERIFY(!state.editingId && state.selectedId && state.filling);
        QCOMPARE(state.drag, BlockDrag());
        state.editingId = e.id;
        state.dayChanged();
        QVERIFY(!state.editingId && !state.filling);
    }
};

QTEST_GUILESS_MAIN(CalendarEditsTest)
#include "tst_calendar_edits.moc"
