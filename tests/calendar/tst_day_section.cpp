// The Day section without widgets, against a signed-in model on a real
// database: the entry card's commit rules, the span and the draft of "Add
// Entry", the day's totals, the move actions, and the gap-fill form's submit.
#include "calendar/DayList.h"
#include "calendar/EntryActions.h"
#include "calendar/EntryRowRules.h"
#include "calendar/GapFill.h"
#include "calendar/KeyedEntryRange.h"
#include "model/EditFixture.h"

#include <QSignalSpy>

namespace {

// 2024-03-05 (a Tuesday, UTC) at a clock time.
constexpr qint64 tuesday = noon - 12 * 3600;
// Hours outside 0 to 23 reach the neighbouring days: t(25) is 01:00 on Wednesday the 6th, t(-24 +
// 9) is 09:00 on Monday the 4th. The arithmetic is plain seconds, which holds because a UTC day is
// 86400 s long.
constexpr qint64 t(int hour, int minute = 0)
{
    return tuesday + hour * 3600 + minute * 60;
}

// For the rules that take a calendar without a model. The clock-change cases build their own Days
// for Berlin instead.
const Days utc {QTimeZone::utc()};

// An entry for the pure rules, not stored anywhere; no end means a running timer. The id comes
// from the start, so two spans with the same start would share an id.
TimeEntry span(qint64 start, std::optional<qint64> end)
{
    TimeEntry e;
    e.id = QStringLiteral("e%1").arg(start);
    e.startAt = start;
    e.endAt = end;
    return e;
}

// A local wall-clock time in a zone with clock changes, so the expected values are written as a
// person reads them rather than as second offsets.
QDateTime berlin(int y, int m, int d, int h, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone("Europe/Berlin"));
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot once for each row
// of its _data twin. Tests that need a model build their own EditSession, so no entries, draft or
// undo steps carry over from one to the next.
class DaySectionTest : public QObject {
    Q_OBJECT

private slots:
    // The expected texts are spelled for en_US ("9:00 AM", "$90.00"), so the default locale is
    // fixed before the first test rather than taken from the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    // Results reach the range asynchronously: checks on new content wait with QTRY, while plain
    // QCOMPARE directly after a call pins what is still held before the event loop has run.
    void theDaysEntriesFollowTheRangeAndTheSession()
    {
        EditSession s;
        QVERIFY(s.start());
        const QString tuesdayKey = QStringLiteral("2024-03-05");
        KeyedEntryRange range(*s.model);
        QVERIFY(!range.loaded());
        range.setRange(tuesdayKey, tuesdayKey);
        QTRY_VERIFY(range.loaded());
        QVERIFY(range.entries().empty());
        s.put(QStringLiteral("a"), t(9), t(10));
        QTRY_COMPARE(range.entries().size(), size_t(1));

        // Another day: the old entries stay until its first result.
        range.setRange(QStringLiteral("2024-03-04"), QStringLiteral("2024-03-04"));
        // Read with no event loop in between, so this sees Tuesday's one entry while Monday's
        // result is still outstanding.
        QCOMPARE(range.entries().size(), size_t(1));
        QTRY_VERIFY(range.entries().empty());
        QVERIFY(range.loaded());

        // Signed out and in again as the same member: it follows the new database.
        range.setRange(tuesdayKey, tuesdayKey);
        QTRY_COMPARE(range.entries().size(), size_t(1));
        // Taken as a copy before the teardown, since activate() needs them once the session is
        // gone.
        const Credentials credentials = *s.model->credentials();
        s.model->teardown();
        // Teardown by itself does not empty the range; what it last held stays readable while
        // signed out.
        QCOMPARE(range.entries().size(), size_t(1));
        s.model->activate(credentials);
        QVERIFY(s.model->isSignedIn());
        s.put(QStringLiteral("b"), t(11), t(12));
        // Two entries show both halves: "a" was still in the member's database, and the range
        // picked up "b" without another setRange().
        QTRY_COMPARE(range.entries().size(), size_t(2));
    }

    // Each row is an entry, what is typed into one of its fields, and the start and end expected
    // in the store. The cells need the exact column type, hence qint64(0) rather than 0; the plain
    // literals work because QTestData turns a const char * into a QString.
    void rowCommitRules_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<TimeEntry>("entry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("start"); // -1: refused
        QTest::addColumn<qint64>("end"); // 0: running

        const TimeEntry nineToTen = span(t(9), t(10));
        const TimeEntry runningSinceNine = span(t(9), std::nullopt);
        const TimeEntry fromEleven = span(t(23), t(23, 30));
        const TimeEntry overnight = span(t(23), t(25));
        const qint64 eleven = t(11);
        // A running entry has no end to move, so 30m at 11:00 puts the start at 10:30 and leaves
        // it running. A stopped one keeps its start: 1.5h from 9:00 ends at 10:30.
        QTest::newRow("duration: running moves the start")
            << "duration" << runningSinceNine << "30m" << eleven << t(10, 30) << qint64(0);
        QTest::newRow("duration: stopped moves the end")
            << "duration" << nineToTen << "1.5h" << eleven << t(9) << t(10, 30);
        QTest::newRow("duration: not a duration")
            << "duration" << nineToTen << "abc" << eleven << qint64(-1) << qint64(0);
        QTest::newRow("start: on the start's day") << "start" << nineToTen << "8:15" << eleven << t(8, 15) << t(10);
        // The typed time lands on the day of the old start, not of the end: 0:30 becomes Tuesday
        // 00:30, and with the end kept at t(25) the entry grows to 24.5 hours.
        QTest::newRow("start: overnight entry keeps its day")
            << "start" << overnight << "0:30" << eleven << t(0, 30) << t(25);
        QTest::newRow("start: running, in the future")
            << "start" << runningSinceNine << "11:01" << eleven << qint64(-1) << qint64(0);
        // The limit is inclusive: with now at 11:00, a running entry may start at 11:00 but not at
        // 11:01.
        QTest::newRow("start: running, at now")
            << "start" << runningSinceNine << "11:00" << eleven << t(11) << qint64(0);
        QTest::newRow("start: not a time") << "start" << nineToTen << "25:00" << eleven << qint64(-1) << qint64(0);
        // An end typed earlier than the start means the next day: 1:00 after a 23:00 start is
        // t(25).
        QTest::newRow("end: after midnight") << "end" << fromEleven << "1:00" << eleven << t(23) << t(25);
        // Just a strictly earlier time rolls over. Typing the start itself gives an entry of zero
        // length, not one of 24 hours.
        QTest::newRow("end: equal to the start") << "end" << fromEleven << "23:00" << eleven << t(23) << t(23);
        QTest::newRow("end: same day") << "end" << nineToTen << "10:45" << eleven << t(9) << t(10, 45);
        QTest::newRow("end field of a running entry stops it")
            << "end" << runningSinceNine << "10:15" << eleven << t(9) << t(10, 15);
        QTest::newRow("stop in the future")
            << "end" << runningSinceNine << "11:30" << eleven << qint64(-1) << qint64(0);
        // 8:00 lies before the 9:00 start, so it is read as tomorrow's 8:00, t(32). That is past
        // now at 11:00, so the stop is refused instead of being stored before the start.
        QTest::newRow("stop before the start is tomorrow, in the future")
            << "end" << runningSinceNine << "8:00" << eleven << qint64(-1) << qint64(0);
    }

    // Runs a row through the whole path: store the entry, build the edit from the typed text,
    // commit it, and read the store again.
    void rowCommitRules()
    {
        QFETCH(QString, field);
        QFETCH(TimeEntry, entry);
        QFETCH(QString, text);
        QFETCH(qint64, now);
        QFETCH(qint64, start);
        QFETCH(qint64, end);

        EditSession s;
        QVERIFY(s.start());
        // A running row is first put with an end one second after its start, then written again
        // with the end cleared, directly through EntryStore.
        TimeEntry stored = s.put(QStringLiteral("e"), entry.startAt, entry.endAt.value_or(entry.startAt + 1));
        if (!entry.endAt) {
            stored.endAt.reset();
            s.model->db()->write([&](Db &db) { EntryStore::save(db, stored, noon); });
        }
        // Read back so that the edit starts from what the database holds, and so that a refused
        // row can be compared with it field by field below.
        stored = *s.stored(QStringLiteral("e"));
        EntryRowRules::Edit edit;
        if (field == QStringLiteral("duration"))
            edit = EntryRowRules::duration(stored, text, now);
        else if (field == QStringLiteral("start"))
            edit = EntryRowRules::start(stored, text, now, utc);
        else
            edit = EntryRowRules::endField(stored, text, now, utc);

        // Commit is called for refused typing as well: an empty edit must come back as false and
        // write nothing.
        const bool saved = EntryRowRules::commit(*s.model, edit);
        QCOMPARE(saved, start >= 0);
        const TimeEntry after = *s.stored(stored.id);
        if (start < 0) {
            QVERIFY(!edit);
            QCOMPARE(after, stored);
            // Text that yields no edit is dropped without a message. A toast belongs to a save
            // that was tried and refused, as in rowRefusalsOfTheSave().
            QCOMPARE(s.toastMessage(), QString());
            return;
        }
        QCOMPARE(after.startAt, start);
        // 0 can stand for "running" in the table because the real times there are all in 2024, far
        // from zero.
        QCOMPARE(after.endAt, end ? std::optional(end) : std::nullopt);
        // The day an entry is filed under follows its new start, also when its end lies on the
        // next day.
        QCOMPARE(after.localDate, utc.dayKey(start));
    }

    // The second line of refusal: the typed text makes a valid edit, and the model decides at the
    // save whether the entry as a whole holds together.
    void rowRefusalsOfTheSave()
    {
        EditSession s;
        QVERIFY(s.start());
        const TimeEntry e = s.put(QStringLiteral("e"), t(9), t(10));
        // A start after the end: the edit is made, the save refuses it.
        const EntryRowRules::Edit late = EntryRowRules::start(e, QStringLiteral("11:00"), t(12), utc);
        QVERIFY(late);
        QVERIFY(!EntryRowRules::commit(*s.model, late));
        QCOMPARE(s.toastMessage(), QStringLiteral("The end is before the start."));
        QCOMPARE(s.stored(e.id)->startAt, t(9));

        // A description is trimmed at both ends, line breaks included. One of white space alone is
        // no refusal: it clears the stored description.
        QVERIFY(EntryRowRules::commit(*s.model, EntryRowRules::description(e, QStringLiteral("  fix login \n"))));
        QCOMPARE(s.stored(e.id)->description, QStringLiteral("fix login"));
        QVERIFY(EntryRowRules::commit(*s.model, EntryRowRules::description(e, QStringLiteral(" \t "))));
        QCOMPARE(s.stored(e.id)->description, QString());
    }

    void anEndBeforeTheStartOnAClockChangeNight_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDateTime>("end");
        // "The next day" has to be a calendar step, not 86400 s. 4:00 on the 30th plus 24 hours
        // would read 5:00 on the 31st; the expected 4:00 is just 4 hours after the 23:00 start.
        QTest::newRow("clocks go forward") << berlin(2024, 3, 30, 23) << "4:00" << berlin(2024, 3, 31, 4);
        // The opposite case: this night has an extra hour, so 23:00 to 4:00 lasts 6 hours, and
        // adding 24 hours to 4:00 on the 26th would read 3:00.
        QTest::newRow("clocks go back") << berlin(2024, 10, 26, 23) << "4:00" << berlin(2024, 10, 27, 4);
        // 2:30 does not exist on this night, as 2:00 jumps to 3:00. The end becomes the first
        // moment after the jump, 3:00, not 3:30.
        QTest::newRow("into the skipped hour") << berlin(2024, 3, 30, 23) << "2:30" << berlin(2024, 3, 31, 3);
        QTest::newRow("an ordinary night") << berlin(2024, 5, 4, 23) << "4:00" << berlin(2024, 5, 5, 4);
    }

    void anEndBeforeTheStartOnAClockChangeNight()
    {
        QFETCH(QDateTime, start);
        QFETCH(QString, typed);
        QFETCH(QDateTime, end);
        const Days days(QTimeZone("Europe/Berlin"));
        // The old end, ten minutes after the start, is there to be replaced; the result depends on
        // the start and the typed time.
        const TimeEntry e = span(start.toSecsSinceEpoch(), start.toSecsSinceEpoch() + 600);
        const EntryRowRules::Edit edit = EntryRowRules::end(e, typed, days);
        QVERIFY(edit);
        QCOMPARE(QDateTime::fromSecsSinceEpoch(*edit->endAt, days.timeZone()), end);
        // And the running entry's stop field the same way.
        TimeEntry running = e;
        running.endAt.reset();
        // Now is set an hour past the expected end, because stop() refuses an end in the future
        // and the case would otherwise test that refusal.
        QCOMPARE(EntryRowRules::stop(running, typed, end.toSecsSinceEpoch() + 3600, days)->endAt, edit->endAt);
    }

    void projectPicks()
    {
        EditSession s;
        QVERIFY(s.start());
        EntryDraft draft = draftFor(QStringLiteral("Ops"), QStringLiteral("p-int"), QStringLiteral("t-ops"));
        draft.billable = true;
        const TimeEntry e = *s.stored(s.model->addEntry(draft, t(9), t(10)));
        // Makes sure the save kept the task; otherwise finding none after the project pick would
        // prove nothing.
        QCOMPARE(e.taskId, std::optional(QStringLiteral("t-ops")));

        // Another project: its billable default, no task.
        TimeEntry picked = EntryRowRules::project(e, QStringLiteral("p-web"), s.model->catalog());
        QVERIFY(s.model->saveEntry(picked));
        TimeEntry now = *s.stored(e.id);
        QCOMPARE(now.projectId, std::optional(QStringLiteral("p-web")));
        QVERIFY(now.billable);
        QVERIFY(!now.taskId);

        // "No project": no task, billable stays.
        now.taskId = QStringLiteral("t-design");
        QVERIFY(s.model->saveEntry(now));
        now = *s.stored(e.id);
        // As above, the task must really be stored before "No project" can be seen to clear it.
        QCOMPARE(now.taskId, std::optional(QStringLiteral("t-design")));
        picked = EntryRowRules::project(now, std::nullopt, s.model->catalog());
        QVERIFY(!picked.projectId && !picked.taskId && picked.billable);

        // The same project: nothing changes, and it is saved all the same.
        QCOMPARE(EntryRowRules::project(now, QStringLiteral("p-web"), s.model->catalog()), now);
        // One the catalog lacks leaves billable alone.
        now.billable = false;
        // Billable is turned off first so that a default of "on" for an unknown project would
        // show.
        QVERIFY(!EntryRowRules::project(now, QStringLiteral("p-gone"), s.model->catalog()).billable);
    }

    // These rules are pure functions of the entry, the refusal, the pending ids and a given time,
    // so no session is needed.
    void rowLooks()
    {
        TimeEntry e = span(t(9), std::nullopt);
        e.rev = 3;
        QCOMPARE(EntryRowRules::endText(e, utc), QStringLiteral("now"));
        QCOMPARE(EntryRowRules::durationText(e, t(11, 5)), QStringLiteral("2:05"));
        // Each of the three reasons to wait is enough alone: a refusal text, the id being among
        // those handed in, or rev 0. The checks switch on one at a time, starting from an entry
        // with none of them.
        QVERIFY(!EntryRowRules::waiting(e, std::nullopt, {}));
        QVERIFY(EntryRowRules::waiting(e, QStringLiteral("No"), {}));
        QVERIFY(EntryRowRules::waiting(e, std::nullopt, {e.id}));
        e.rev = 0;
        QVERIFY(EntryRowRules::waiting(e, std::nullopt, {}));
        e.billable = true;
        // Being billable is not enough for an amount; without a rate there is nothing to show.
        QVERIFY(!EntryRowRules::showsAmount(e));
        e.rateCents = 100;
        QVERIFY(EntryRowRules::showsAmount(e));
        QCOMPARE(EntryRowRules::trashHelp(e), QStringLiteral("Delete (Ctrl+Z to undo)"));
        e.lockedAt = t(1);
        QCOMPARE(EntryRowRules::trashHelp(e), QStringLiteral("Invoiced or in a locked period"));
        // An entry without a description and a project gets words in their place, so that the
        // label is not blank.
        QCOMPARE(EntryRowRules::accessibilityLabel(e, Catalog()), QStringLiteral("Entry, No project"));
        QCOMPARE(EntryRowRules::refusalText(QStringLiteral("Period closed")),
            QStringLiteral("Not saved on the server: Period closed"));
    }

    void newEntrySpans_data()
    {
        QTest::addColumn<std::vector<TimeEntry>>("entries");
        QTest::addColumn<QString>("day");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        // Now is 14:00 on Tuesday; Monday is another day.
        const QString today = QStringLiteral("2024-03-05");
        const QString monday = QStringLiteral("2024-03-04");
        // The same hour arithmetic for Monday: m(24) is Tuesday 00:00 and m(25) is Tuesday 01:00,
        // which is how an entry running past midnight is written.
        const auto m = [](int hour, int minute = 0) { return t(hour - 24, minute); };
        QTest::newRow("other day, empty") << std::vector<TimeEntry>() << monday << m(9) << m(10);
        QTest::newRow("other day, after its last entry")
            << std::vector {span(m(9), m(17, 20))} << monday << m(17, 20) << m(18, 20);
        // The new entry has to start on the day but need not end on it: 23:30 still gets its full
        // hour, to 00:30.
        QTest::newRow("other day, ending 23:30 runs into the next day")
            << std::vector {span(m(22), m(23, 30))} << monday << m(23, 30) << m(24, 30);
        // Its last entry ends after midnight: the latest free hour of the day, never tracked time.
        QTest::newRow("other day, its last entry ends after midnight")
            << std::vector {span(m(9), m(10)), span(m(22), m(25))} << monday << m(21) << m(22);
        // Free here are 20:00 to 21:30 and 21:50 to 22:00. The second is too short for an hour, so
        // the hour is cut from the end of the first: 20:30 to 21:30.
        QTest::newRow("other day, the latest free hour lies before a shorter free stretch")
            << std::vector {span(m(9), m(20)), span(m(21, 30), m(21, 50)), span(m(22), m(25))} << monday << m(20, 30)
            << m(21, 30);
        // Without a free hour the latest stretch wins, not the longest: 23:40 to 23:50 is chosen
        // over the 20 minutes after midnight.
        QTest::newRow("other day, no free hour: the latest free stretch")
            << std::vector {span(m(0, 20), m(23, 40)), span(m(23, 50), m(25))} << monday << m(23, 40) << m(23, 50);
        // The free 10 seconds from 23:59:30 to 23:59:40 are passed over, which leaves 0:00 to
        // 0:10.
        QTest::newRow("other day, a stretch under a minute is not free time")
            << std::vector {span(m(0, 10), m(23, 59) + 30), span(m(23, 59) + 40, m(25))} << monday << m(0) << m(0, 10);
        // With nothing free, the span has to overlap tracked time: 23:00 to 24:00.
        QTest::newRow("other day, tracked throughout: its last hour")
            << std::vector {span(m(0), m(12)), span(m(12), m(25))} << monday << m(23) << m(24);
        // A running timer takes up the rest of its day, so the latest free hour is the one before
        // its start, 8:00 to 9:00.
        QTest::newRow("other day, a timer started then still runs")
            << std::vector {span(m(9), std::nullopt)} << monday << m(8) << m(9);
        // The timer leaves no free time on the later day either, so the result is that day's last
        // hour, t(47) to t(48).
        QTest::newRow("a later day, a timer started there runs")
            << std::vector {span(t(9), std::nullopt)} << QStringLiteral("2024-03-06") << t(24 + 23) << t(48);
        // On today the span ends at now. An empty day gives the last half hour; otherwise it
        // begins at the last end, 13:15 in the next row, but no more than an hour back: 11:00
        // becomes 13:00.
        QTest::newRow("today, empty") << std::vector<TimeEntry>() << today << t(13, 30) << t(14);
        QTest::newRow("today, after 13:15") << std::vector {span(t(9), t(13, 15))} << today << t(13, 15) << t(14);
        QTest::newRow("today, at most an hour") << std::vector {span(t(9), t(11))} << today << t(13) << t(14);
        // The timer has no end to continue from, so the span is that of an empty today, even
        // though it overlaps the timer.
        QTest::newRow("today, a timer runs") << std::vector {span(t(9), std::nullopt)} << today << t(13, 30) << t(14);
    }

    void newEntrySpans()
    {
        QFETCH(std::vector<TimeEntry>, entries);
        QFETCH(QString, day);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        const DayList::Span s = DayList::newEntrySpan(entries, day, t(14), utc);
        // The outer parentheses are needed: the preprocessor would split the macro's arguments at
        // the comma inside the braces.
        QCOMPARE(s, (DayList::Span {start, end}));
    }

    void newEntrySpanOnAClockChangeDay()
    {
        // 2024-03-31 in Berlin has 23 hours: an empty day still starts at 09:00 local.
        const Days days(QTimeZone("Europe/Berlin"));
        // Counting nine hours from midnight would give 10:00 here, as 2:00 to 3:00 is skipped. Now
        // is two days later, so the rules for another day apply, not those for today.
        const DayList::Span s
            = DayList::newEntrySpan({}, QStringLiteral("2024-03-31"), berlin(2024, 4, 2, 12).toSecsSinceEpoch(), days);
        QCOMPARE(s.start, berlin(2024, 3, 31, 9).toSecsSinceEpoch());
        QCOMPARE(s.end - s.start, qint64(3600));
    }

    // The draft carries over what describes the work (project, task, tags, billable) but not its
    // text or its elapsed time: "20m" has no effect, and the entry gets the full hour after the
    // earlier one, 17:20 to 18:20.
    void addEntryTakesTheDraftWithoutItsDescription()
    {
        EditSession s;
        QVERIFY(s.start());
        EntryDraft draft
            = draftFor(QStringLiteral("Typed for the timer"), QStringLiteral("p-web"), QStringLiteral("t-design"));
        draft.tagIds = {QStringLiteral("tag-urgent")};
        draft.billable = false;
        draft.elapsed = QStringLiteral("20m");
        s.model->setDraft(draft);
        const TimeEntry earlier = s.put(QStringLiteral("earlier"), t(-24 + 9), t(-24 + 17, 20));

        const QString id = DayList::addEntry(*s.model, QStringLiteral("2024-03-04"), {earlier});
        const TimeEntry added = *s.stored(id);
        QCOMPARE(added.description, QString());
        QCOMPARE(added.projectId, std::optional(QStringLiteral("p-web")));
        QCOMPARE(added.taskId, std::optional(QStringLiteral("t-design")));
        QCOMPARE(added.tagIds, QStringList {QStringLiteral("tag-urgent")});
        QVERIFY(!added.billable);
        QCOMPARE(added.startAt, t(-24 + 17, 20));
        QCOMPARE(*added.endAt, t(-24 + 18, 20));
        QCOMPARE(added.localDate, QStringLiteral("2024-03-04"));
        // The timer's draft is left as it was; no toast, no undo.
        QCOMPARE(s.model->draft(), draft);
        QVERIFY(!s.model->toast());
        QVERIFY(!s.undo.canUndo());
    }

    void dayTotals()
    {
        TimeEntry billable = span(t(9), t(10, 30));
        billable.billable = true;
        billable.rateCents = 6000;
        billable.currency = QStringLiteral("USD");
        TimeEntry running = span(t(13), std::nullopt);
        TimeEntry empty = span(t(12), t(12));
        // 9:00 to 10:30 is 5400 s, and the timer adds 1200 s up to now at 13:20. The amount is 1.5
        // hours at 6000 cents, $90.00; the timer is not billable and adds none.
        const DayList::Totals totals
            = DayList::totals({billable, empty, running}, t(13, 20), true, false, QStringLiteral("USD"));
        QCOMPARE(totals.tracked, qint64(5400 + 1200));
        QCOMPARE(totals.billable, qint64(5400));
        QCOMPARE(totals.amount, QStringLiteral("$90.00"));
        // 10:30 to 12:00 and 12:00 to 13:00.
        QCOMPARE(totals.untracked, qint64(5400 + 3600));
        // With no money: the zero amount in the account's currency.
        QCOMPARE(DayList::totals({running}, t(13, 20), true, false, QStringLiteral("EUR")).amount,
            QStringLiteral("\u20ac0.00"));
        // On today the trailing stretch up to now counts, up to three hours.
        QCOMPARE(DayList::totals({billable}, t(11), true, false, QStringLiteral("USD")).untracked, qint64(1800));
        // A trailing stretch over the limit is dropped whole, not cut to three hours: 10:30 to
        // 20:00 counts as 0, while 10:30 to 11:00 above counts as 1800 s.
        QCOMPARE(DayList::totals({billable}, t(20), true, false, QStringLiteral("USD")).untracked, qint64(0));
        QCOMPARE(DayList::emptyTexts(true),
            (DayList::EmptyTexts {QStringLiteral("Nothing tracked yet today"),
                QStringLiteral("Start a timer below, or add an entry with +.")}));
        QVERIFY(DayList::emptyTexts(false).hint.startsWith(QStringLiteral("Use Add Entry (Ctrl+N), or drag")));
        QCOMPARE(DayList::addEntryHelp(), QStringLiteral("Add an entry (Ctrl+N)"));
    }

    void moveActions()
    {
        EditSession s;
        QVERIFY(s.start());
        const TimeEntry e = s.put(QStringLiteral("e"), t(9), t(10));
        // The menu depends on the entry's day relative to now, so it is built again after each
        // move. The tests take its first and last items, which makes their order part of what is
        // checked.
        std::vector<EntryMenuItem> items = EntryActions::moveItems(e, false, s.model->now(), s.model->days());
        QCOMPARE(items.front().action, EntryMenuItem::Action::MoveInCalendar);
        // Today's entry: no "Move to Today".
        QCOMPARE(items.back().action, EntryMenuItem::Action::MoveToNextDay);
        QVERIFY(EntryActions::perform(*s.model, e, items.back(), &s.undo));
        QCOMPARE(s.stored(e.id)->startAt, t(24 + 9));
        QCOMPARE(s.undo.undoActionName(), QStringLiteral("Move Entry"));

        // The copy in e still has Tuesday's start. Both the menu and the move need the entry as
        // stored now, on Wednesday.
        const TimeEntry moved = *s.stored(e.id);
        items = EntryActions::moveItems(moved, false, s.model->now(), s.model->days());
        QCOMPARE(items.back().action, EntryMenuItem::Action::MoveToToday);
        QVERIFY(EntryActions::perform(*s.model, moved, items.back(), &s.undo));
        QCOMPARE(s.stored(e.id)->startAt, t(9));

        // Moving in the calendar changes no entry: it asks the model to reveal this one, and the
        // calendar view takes it from there.
        QVERIFY(EntryActions::perform(*s.model, e, items.front(), &s.undo));
        QVERIFY(s.model->calendarReveal());
        QCOMPARE(s.model->calendarReveal()->entryId, e.id);
        QCOMPARE(s.model->calendarReveal()->day, QStringLiteral("2024-03-05"));

        // Start Again and Duplicate of a running entry.
        EntryActions::startAgain(*s.model, e);
        QTRY_VERIFY(s.model->running());
        const TimeEntry running = *s.model->running();
        QCOMPARE(running.description, e.description);
        const QString copy = EntryActions::duplicate(*s.model, running);
        // A copy cannot run beside the original, so it is closed at now, while the original goes
        // on running.
        QCOMPARE(*s.stored(copy)->endAt, s.model->now());
        QVERIFY(s.stored(running.id)->isRunning());
        // Edit is no move action: perform() answers false and leaves it to the caller.
        QVERIFY(!EntryActions::perform(*s.model, e, {EntryMenuItem::Action::Edit, "Edit", true, false, {}}, &s.undo));

        // Revert: an entry the server never saw goes.
        QVERIFY(s.settle());
        const TimeEntry local = s.put(QStringLiteral("local"), t(16), t(17));
        // There is no server version to go back to, so the row leaves the store altogether, rather
        // than staying behind marked as deleted.
        QVERIFY(EntryActions::revert(*s.model, local.id));
        QVERIFY(!s.stored(local.id));
    }

    void gapFillSubmissions_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("project");
        QTest::addColumn<bool>("billable");
        QTest::addColumn<QStringList>("tags");
        QTest::newRow("all the marks") << "Review copy @website #Urgent $"
                                       << "Review copy"
                                       << "p-web" << true << QStringList {"Urgent"};
        // A duration stays part of the words, because the gap already sets the entry's length.
        // Only the outer spaces are trimmed.
        QTest::newRow("plain words with a duration") << "  Call with Ann 1h30 "
                                                     << "Call with Ann 1h30"
                                                     << "" << false << QStringList {};
        // Tags are compared without regard to case, and the first spelling is kept.
        QTest::newRow("the same tag twice") << "Triage #ops #OPS"
                                            << "Triage"
                                            << "" << false << QStringList {"ops"};
        // The "@" word leaves the description even when it finds no project.
        QTest::newRow("no match keeps the project") << "Notes @nothingatall"
                                                    << "Notes"
                                                    << "" << false << QStringList {};
        QTest::newRow("empty") << ""
                               << ""
                               << "" << false << QStringList {};
    }

    void gapFillSubmissions()
    {
        QFETCH(QString, line);
        QFETCH(QString, description);
        QFETCH(QString, project);
        QFETCH(bool, billable);
        QFETCH(QStringList, tags);
        // Takes the place of the project lookup. It gets the word without its "@" and knows one
        // project, so the test needs no catalog.
        const auto match = [](const QString &query) -> std::optional<Project> {
            if (query != QStringLiteral("website"))
                return std::nullopt;
            Project p;
            p.id = QStringLiteral("p-web");
            return p;
        };
        const GapFill::Submission s = GapFill::submission(EntryDraft(), line, match);
        QCOMPARE(s.draft.description, description);
        // value_or folds "not set" into the plain column values: a draft that leaves billable open
        // counts as false here.
        QCOMPARE(s.draft.projectId.value_or(QString()), project);
        QCOMPARE(s.draft.billable.value_or(false), billable);
        // Tags come back as names beside the draft, not as ids in it: a new tag has no id until
        // the server has created it.
        QCOMPARE(s.tags, tags);
    }

    void gapFillChoices()
    {
        Catalog catalog;
        Project web;
        web.id = QStringLiteral("p-web");
        web.billable = true;
        catalog.projects.insert(web.id, web);
        EntryDraft draft;
        QVERIFY(!GapFill::billableShown(draft, catalog));
        draft.taskId = QStringLiteral("t");
        draft.billable = false;
        draft = GapFill::pickProject(draft, web.id);
        // billable is optional, so this means "no choice made", not "not billable". The old false
        // must go, or it would hide the new project's default.
        QVERIFY(!draft.taskId && !draft.billable);
        // With no choice made the project's default shows, here true; an explicit false, set next,
        // overrides it.
        QVERIFY(GapFill::billableShown(draft, catalog));
        draft.billable = false;
        QVERIFY(!GapFill::billableShown(draft, catalog));
        // A project chosen with the button stays unless "@" finds another.
        const GapFill::Submission kept = GapFill::submission(
            draft, QStringLiteral("Work"), [](const QString &) { return std::optional<Project>(); });
        QCOMPARE(kept.draft.projectId, std::optional(web.id));
    }

    void gapFillAddsOnceOverTheGap()
    {
        EditSession s;
        QVERIFY(s.start());
        const DayTimeline::Gap gap {t(9), t(10, 30)};
        GapFillController form(*s.model, gap);
        QCOMPARE(form.header(), QStringLiteral("9:00 AM \u2013 10:30 AM \u00b7 1:30"));
        QVERIFY(!form.billable());
        // Connected before the first submit, so that no signal can be missed.
        QSignalSpy done(&form, &GapFillController::done);

        // A new tag is created on the server first; the server is slow.
        s.h.server.stallNext(Route::CreateTag);
        QVERIFY(form.submit(QStringLiteral("Plan sprint @website #roadmap #urgent $")));
        QVERIFY(form.isSubmitting());
        // Waits until the request has arrived, so the repeated submits fall in the middle of a
        // submission.
        QVERIFY(s.h.server.waitForRequests(1, Route::CreateTag));
        // A second Return or click meanwhile adds nothing.
        QVERIFY(!form.submit(QStringLiteral("Plan sprint @website #roadmap #urgent $")));
        QVERIFY(!form.submit(QStringLiteral("Something else")));
        QCOMPARE(done.count(), 0);
        s.h.server.releaseStalled();
        QTRY_COMPARE(done.count(), 1);
        QVERIFY(!form.isSubmitting());

        const std::vector<TimeEntry> live = s.liveStored();
        QCOMPARE(live.size(), size_t(1));
        const TimeEntry added = live.front();
        QCOMPARE(added.description, QStringLiteral("Plan sprint"));
        QCOMPARE(added.startAt, gap.start);
        QCOMPARE(*added.endAt, gap.end);
        QCOMPARE(added.projectId, std::optional(QStringLiteral("p-web")));
        QVERIFY(added.billable);
        // The id of the new "roadmap" tag is the server's to choose, so the two are counted and
        // just the known one is looked up.
        QCOMPARE(added.tagIds.size(), 2);
        QVERIFY(added.tagIds.contains(QStringLiteral("tag-urgent")));
        // One request in all: "urgent" already existed, and the refused submits sent none of their
        // own.
        QCOMPARE(s.h.server.requestCount(Route::CreateTag), 1);
        QVERIFY(!s.undo.canUndo());
        QVERIFY(!s.model->toast());
    }

    void gapFillWithTheFormsChoices()
    {
        EditSession s;
        QVERIFY(s.start());
        const DayTimeline::Gap gap {t(14), t(15)};
        GapFillController form(*s.model, gap);
        QSignalSpy changed(&form, &GapFillController::draftChanged);
        // The project comes first, because picking one drops the task, as GapFill::pickProject()
        // shows.
        form.pickProject(QStringLiteral("p-int"));
        form.setTask(QStringLiteral("t-ops"));
        form.setTags({QStringLiteral("tag-urgent")});
        // Each choice announces itself once, so a view can follow the draft from this signal.
        QCOMPARE(changed.count(), 3);
        QVERIFY(!form.billable());
        form.setBillable(true);
        QVERIFY(form.billable());
        QSignalSpy done(&form, &GapFillController::done);
        QVERIFY(form.submit(QStringLiteral("Release notes 45m")));
        QTRY_COMPARE(done.count(), 1);
        const TimeEntry added = s.liveStored().front();
        // "45m" is kept as text, and the entry still fills the whole gap, 14:00 to 15:00, as the
        // 3600 s below confirm.
        QCOMPARE(added.description, QStringLiteral("Release notes 45m"));
        QCOMPARE(added.projectId, std::optional(QStringLiteral("p-int")));
        QCOMPARE(added.taskId, std::optional(QStringLiteral("t-ops")));
        QCOMPARE(added.tagIds, QStringList {QStringLiteral("tag-urgent")});
        QVERIFY(added.billable);
        QCOMPARE(*added.endAt - added.startAt, qint64(3600));
    }
};

// Runs on a QCoreApplication: the QTRY waits get their event loop and no display is needed, but a
// test that creates a widget cannot go in here.
QTEST_GUILESS_MAIN(DaySectionTest)
#include "tst_day_section.moc"
