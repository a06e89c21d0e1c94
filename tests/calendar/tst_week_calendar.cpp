// The week calendar without widgets: its grid geometry, the week's title,
// the day columns and their totals, the day headers, where it scrolls, when
// it reveals an entry, and its keys.
#include "WeekOfMarch4.h"
#include "calendar/LaneLayout.h"
#include "calendar/WeekCalendar.h"
#include "model/ModelFixture.h"

#include <QTest>

#include <cmath>

// Feeds fixed entries and moments to the calendar's plain functions and compares the numbers,
// texts and state that come back. Many tests follow one chain: columns turns a week's start, its
// entries and a moment into seven day columns, and these then feed totals, dayHeader, scrollHour,
// today and dragGrid. The moments come from at(), whose day 0 is Monday 2024-03-04 in UTC, and
// they are passed in as now, so the expected results do not depend on when the tests run.
// consumeReveal and handleKey instead change a CanvasState, which is checked after the call
// together with what they return.
Q_DECLARE_METATYPE(WeekCalendar::KeyResult)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace {

// Compares to a hundredth because the expected values are written with two decimals: 545 minutes
// give 417.8333 points, which QCOMPARE's much tighter fuzzy comparison would not accept as 417.83.
bool near(double a, double b)
{
    return std::abs(a - b) < 0.01;
}

} // namespace

// Qt Test runs each private slot as a test, once for each row if a slot of the same name ending in
// _data supplies rows. QFETCH finds a column by its name, so variable names in a test must match
// those given to addColumn.
class WeekCalendarTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots. Texts such as "9 AM", "WED" and "$180.00" depend on the
    // default locale, so without this they would change with the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void gridGeometry()
    {
        using namespace WeekCalendar;
        // 24 hours of 46 points each, so a minute is 46/60, about 0.767 points. The positions
        // below follow from this scale.
        QCOMPARE(gridHeight, 1104.0);
        // The anchor stands 12 points above the hour's line: 9 × 46 = 414, less 12 is 402.
        QCOMPARE(anchorY(9), 402.0);
        // Midnight would come out at -12, so the anchor is held at the top of the grid.
        QCOMPARE(anchorY(0), 0.0);
        QCOMPARE(anchorY(1), 34.0);
        // Hour rows start six points above their line, at 414 - 6.
        QCOMPARE(hourRowY(9), 408.0);
        // Minute 545 is 9:05 and lies at 417.83. The label starts six points above that, like an
        // hour row, and the marker four points above.
        QVERIFY(near(nowLabelY(545), 411.83));
        QVERIFY(near(nowMarkerY(545), 413.83));
        // The way back from points to minutes: 690 / 46 is 15 hours, or minute 900.
        QCOMPARE(minuteAt(690), 900.0);
        QCOMPARE(minuteAt(460), 600.0);
        // A 10-minute block is 7.67 points tall, a 5-minute one 6.
        CalendarMath::Segment s;
        s.start = 600;
        s.end = 610;
        // Ten minutes are 10 × 46/60 = 7.67 points, above the minimum height, so the true height
        // is kept.
        QVERIFY(near(laneFrame(s, pxPerMinute, 0, blockMinHeight).height, 7.67));
        // Five minutes would be only 3.83 points tall, so the minimum of 6 takes over.
        s.end = 605;
        QCOMPARE(laneFrame(s, pxPerMinute, 0, blockMinHeight).height, 6.0);
        // A press at x 350 of 700 points is in the fourth column.
        const BlockDrag::Grid grid = dragGrid(columns(week, {}, at(2, 12), utc, false), 700, utc);
        QCOMPARE(BlockDrag::column(350, grid), 3);
        QCOMPARE(grid.days.size(), size_t(7));
        // Days count from Monday as 0, so index 3 is Thursday and starts at its midnight.
        QCOMPARE(grid.days[3].start, at(3, 0));
        QCOMPARE(grid.inset, 2.0);
        QCOMPARE(grid.laneSpacing, 2.0);
        QCOMPARE(grid.gapMinHeight, 14.0);
        QCOMPARE(grid.pxPerMinute, pxPerMinute);
        // Blocks are clipped to their column; gaps stand 3 in and at least 14 tall.
        QCOMPARE(columnRect(2, 7, 700), QRectF(200, 0, 100, 1104));
        // The inset of 2 comes off both sides of the 100-point column: x moves from 200 to 202 and
        // the width falls to 96.
        QCOMPARE(blockArea(2, 7, 700), QRectF(202, 0, 96, 1104));
        // 9:00 lies at 9 × 46 = 414. The five-minute gap would be 3.83 points tall and is raised
        // to 14; 3 points off each side leave a width of 94.
        QCOMPARE(gapRect({at(2, 9), at(2, 9, 5)}, at(2, 0), 2, 7, 700), QRectF(203, 414, 94, 14));
    }

    void hourLabels()
    {
        using namespace WeekCalendar;
        // Both ends of the day get an empty text, so no label stands on the grid's top or bottom
        // edge.
        QCOMPARE(hourLabelText(0), QString());
        QCOMPARE(hourLabelText(24), QString());
        QCOMPARE(hourLabelText(9), QStringLiteral("9 AM"));
        // At 9:05 the 9:00 label gives way to the current time, 8 and 10 stay.
        QVERIFY(hourLabelHidden(9, 545.0));
        // 9:05 is 3.83 points below the 9:00 line, but almost 50 below 8:00 and 42 above 10:00, so
        // those two labels have room.
        QVERIFY(!hourLabelHidden(8, 545.0));
        QVERIFY(!hourLabelHidden(10, 545.0));
        // Without a current time there is nothing to give way to, so the label stays.
        QVERIFY(!hourLabelHidden(9, std::nullopt));
        // The space before AM is U+202F, the narrow no-break space of the locale's time format; an
        // ordinary space here would fail the comparison.
        QCOMPARE(nowLabelText(at(0, 9, 5), utc), QStringLiteral("9:05\u202fAM"));
    }

    void weekTitles_data()
    {
        // Weekdays count from Sunday as 0, so 1 is Monday and 6 is Saturday.
        QTest::addColumn<int>("firstWeekday");
        QTest::addColumn<QString>("weekStart");
        QTest::addColumn<QString>("title");
        // Today is Wednesday 2024-03-06.
        QTest::newRow("this week") << 1 << "2024-03-04"
                                   << "This week";
        QTest::newRow("last week") << 1 << "2024-02-26"
                                   << "Last week";
        QTest::newRow("next week") << 1 << "2024-03-11"
                                   << "Next week";
        QTest::newRow("another week") << 1 << "2024-02-19"
                                      << "Week of Feb 19";
        QTest::newRow("from Sunday: this week") << 0 << "2024-03-03"
                                                << "This week";
        QTest::newRow("from Sunday: next week") << 0 << "2024-03-10"
                                                << "Next week";
        // March 4 lies inside the current week, but with weeks from Sunday that week starts on
        // March 3. The relative titles need the exact start of a week, so this date gets the plain
        // title.
        QTest::newRow("from Sunday: a Monday") << 0 << "2024-03-04"
                                               << "Week of Mar 4";
        // The week from Saturday, March 2 to Friday, March 8 holds today, although it began in the
        // weekend before.
        QTest::newRow("from Saturday") << 6 << "2024-03-02"
                                       << "This week";
    }

    void weekTitles()
    {
        QFETCH(int, firstWeekday);
        QFETCH(QString, weekStart);
        QFETCH(QString, title);
        QCOMPARE(WeekCalendar::weekTitle(weekStart, at(2, 15), firstWeekday, utc), title);
    }

    void columnsAndTotals()
    {
        const qint64 now = at(2, 15);
        const std::vector<TimeEntry> entries {
            // From the evening before the week: drawn on Monday, counted nowhere.
            entry(QStringLiteral("before"), at(-1, 22), at(0, 2)),
            // Tuesday 23:00 to Wednesday 01:00: two hours on Tuesday, drawn on both.
            entry(QStringLiteral("overnight"), at(1, 23), at(2, 1), true),
            // Wednesday, running since 14:00.
            entry(QStringLiteral("running"), at(2, 14), std::nullopt, true),
            entry(QStringLiteral("morning"), at(2, 9), at(2, 10)),
        };
        const std::vector<WeekCalendar::Column> columns = WeekCalendar::columns(week, entries, now, utc, false);
        QCOMPARE(columns.size(), size_t(7));
        QCOMPARE(columns[0].date, week);
        QCOMPARE(columns[6].date, QStringLiteral("2024-03-10"));

        // Only the part after midnight is drawn: 22:00 to 02:00 leaves minutes 0 to 120 on Monday.
        QCOMPARE(columns[0].segments.size(), size_t(1));
        QCOMPARE(columns[0].segments[0].start, 0.0);
        QCOMPARE(columns[0].segments[0].end, 120.0);
        // Drawing and counting are separate: an entry's time belongs to the day it is filed under,
        // here the Sunday before, so Monday shows a block but adds no seconds.
        QCOMPARE(columns[0].seconds, qint64(0));
        // The whole two hours count on Tuesday, including the one after midnight.
        QCOMPARE(columns[1].seconds, qint64(7200));
        QCOMPARE(columns[1].segments.size(), size_t(1));
        // The overnight part until 01:00, the morning entry and the running one.
        QCOMPARE(columns[2].segments.size(), size_t(3));
        // One hour of the morning entry and one of the running entry, 14:00 to now at 15:00. The
        // overnight hour is left out, or the week would count it twice.
        QCOMPARE(columns[2].seconds, qint64(3600 + 3600));
        // Gaps only between the entries filed under the day (not the overnight part).
        QCOMPARE(columns[2].gaps, (std::vector<DayTimeline::Gap> {{at(2, 10), at(2, 14)}}));
        // Two hours for 12000 cents, so the rate is 60 dollars an hour. Money follows the same day
        // as the seconds.
        QCOMPARE(columns[1].amount.cents.value(QStringLiteral("USD")), qint64(12000));
        // Comes from the running hour alone; the morning entry adds time but no money.
        QCOMPARE(columns[2].amount.cents.value(QStringLiteral("USD")), qint64(6000));

        const WeekCalendar::Totals totals = WeekCalendar::totals(columns);
        // 7200 seconds from Tuesday and 7200 from Wednesday.
        QCOMPARE(totals.seconds, qint64(14400));
        QCOMPARE(WeekCalendar::totalText(totals), QStringLiteral("4:00"));
        QCOMPARE(WeekCalendar::amountText(totals, QStringLiteral("USD")), std::optional(QStringLiteral("$180.00")));
        // A minute later the running entry has grown on its day and in the week.
        const WeekCalendar::Totals later
            = WeekCalendar::totals(WeekCalendar::columns(week, entries, now + 60, utc, false));
        QCOMPARE(later.seconds, qint64(14460));
        // A week without entries has no amount at all, rather than an amount of zero.
        QVERIFY(!WeekCalendar::amountText(
            WeekCalendar::totals(WeekCalendar::columns(week, {}, now, utc, false)), QStringLiteral("USD")));

        // Column 2 is Wednesday, and 15:00 is minute 15 × 60 = 900.
        QCOMPARE(WeekCalendar::today(columns, now, utc), std::optional(WeekCalendar::Today {2, 900}));
        // Day 9 is the Wednesday after, outside the seven columns, so there is no column for
        // today.
        QVERIFY(!WeekCalendar::today(columns, at(9, 12), utc));
    }

    // The clock's tick works out again only the columns that follow it; the
    // others must come out as they were.
    void columnsThatFollowTheClock()
    {
        const std::vector<std::vector<TimeEntry>> weeks {
            {entry(QStringLiteral("running"), at(2, 14), std::nullopt),
                entry(QStringLiteral("done"), at(0, 9), at(0, 10))},
            // Running since Tuesday evening: drawn on Tuesday and Wednesday, counted on Tuesday.
            {entry(QStringLiteral("overnight"), at(1, 22), std::nullopt),
                entry(QStringLiteral("done"), at(4, 9), at(4, 10))},
            // Nothing runs: only today's trailing gap moves.
            {entry(QStringLiteral("done"), at(2, 9), at(2, 14, 30))},
        };
        // A whole minute, so the 61 seconds added below cross into the next minute as well as
        // changing the seconds.
        const qint64 now = at(2, 15);
        const QString today = utc.dayKey(now);
        for (const std::vector<TimeEntry> &entries : weeks) {
            const auto before = WeekCalendar::columns(week, entries, now, utc, false);
            const auto after = WeekCalendar::columns(week, entries, now + 61, utc, false);
            for (size_t i = 0; i < before.size(); ++i) {
                // A column that follows the clock is worked out alone and must equal the one from
                // a full pass; the others must not have changed. A column wrongly left out
                // therefore fails, but one followed needlessly would still pass, which is why the
                // checks after the loop name columns that must not follow.
                if (WeekCalendar::followsClock(before[i], entries, today))
                    QCOMPARE(WeekCalendar::column(before[i].date, entries, now + 61, utc, false), after[i]);
                else
                    QCOMPARE(after[i], before[i]);
            }
        }
        const auto overnight = WeekCalendar::columns(week, weeks[1], now, utc, false);
        // Tuesday is over, yet its total still grows because the running entry is filed there.
        // Following today's column alone would leave that total behind.
        QVERIFY(WeekCalendar::followsClock(overnight[1], weeks[1], today));
        QVERIFY(WeekCalendar::followsClock(overnight[2], weeks[1], today));
        // Friday holds only a finished entry and Monday is empty and past, so neither has anything
        // that moves with the clock.
        QVERIFY(!WeekCalendar::followsClock(overnight[4], weeks[1], today));
        QVERIFY(!WeekCalendar::followsClock(overnight[0], weeks[1], today));
    }

    void dayHeaders()
    {
        const qint64 now = at(2, 15);
        std::vector<TimeEntry> entries {entry(QStringLiteral("a"), at(2, 9), at(2, 10, 30), true),
            entry(QStringLiteral("new"), at(1, 12), std::nullopt)};
        // 1.5 hours at 6033 cents are 9049.5 cents, chosen to show the rounding in the header and
        // in the week's amount.
        entries[0].rateCents = 6033;
        // Started under a second ago: still a dash.
        entries[1].startAt = now;
        // Keeps the entry filed under Tuesday although it now starts on Wednesday at 15:00.
        // Tuesday thus has an entry with zero seconds, and Wednesday's 1:30 is not touched by it.
        entries[1].localDate = utc.dayKey(now - 86400);
        const std::vector<WeekCalendar::Column> columns = WeekCalendar::columns(week, entries, now, utc, false);
        const WeekCalendar::DayHeader wednesday = WeekCalendar::dayHeader(columns[2], now, utc, QStringLiteral("USD"));
        QCOMPARE(wednesday.weekday, QStringLiteral("WED"));
        QCOMPARE(wednesday.dayNumber, QStringLiteral("6"));
        QCOMPARE(wednesday.time, QStringLiteral("1:30"));
        QVERIFY(wednesday.timeTracked);
        // The header shows whole dollars. The 9049.5 cents first become 9050, and $90.50 then
        // rounds up to $91; rounding 90.495 directly would have given $90.
        QCOMPARE(wednesday.amount, std::optional(QStringLiteral("$91")));
        QVERIFY(wednesday.isToday && !wednesday.isFuture);
        QCOMPARE(wednesday.help, QStringLiteral("Open Wednesday, Mar 6 in the Day view"));
        const WeekCalendar::DayHeader tuesday = WeekCalendar::dayHeader(columns[1], now, utc, QStringLiteral("USD"));
        // An en dash stands for no time, where a tracked time would read like 1:30.
        QCOMPARE(tuesday.time, QStringLiteral("\u2013"));
        QVERIFY(!tuesday.timeTracked && !tuesday.amount && !tuesday.isToday && !tuesday.isFuture);
        QVERIFY(WeekCalendar::dayHeader(columns[3], now, utc, QStringLiteral("USD")).isFuture);
        // The week's amount keeps its cents.
        QCOMPARE(WeekCalendar::amountText(WeekCalendar::totals(columns), QStringLiteral("USD")),
            std::optional(QStringLiteral("$90.50")));
        QVERIFY(WeekCalendar::hint().contains(QStringLiteral(" \u00b7 Ctrl+Z undoes \u00b7 ")));
    }

    void clockChangeDaysKeepTheirLength()
    {
        const Days berlin(QTimeZone("Europe/Berlin"));
        const std::vector<WeekCalendar::Column> spring
            = WeekCalendar::columns(QStringLiteral("2024-03-25"), {}, at(0, 0), berlin, false);
        // Clocks go forward on Sunday, March 31, so that day has 23 hours: 23 × 60 = 1380 minutes.
        // The Saturday before keeps its 1440.
        QCOMPARE(spring[6].length, 1380);
        QCOMPARE(spring[5].length, 1440);
        const std::vector<WeekCalendar::Column> autumn
            = WeekCalendar::columns(QStringLiteral("2024-10-21"), {}, at(0, 0), berlin, false);
        // Clocks go back on Sunday, October 27, which gives 25 hours, or 1500 minutes.
        QCOMPARE(autumn[6].length, 1500);
        // Minutes past 1440 of the long day stay on the drag grid.
        const BlockDrag::Grid grid = WeekCalendar::dragGrid(autumn, 700, berlin);
        BlockDrag::Press press;
        press.kind = BlockDrag::Press::Kind::Create;
        press.col = 6;
        press.minute = 1450;
        // Dragging from minute 1450 to 1600 is cut at the day's own length. A fixed limit of 1440
        // would end the preview before the place where the press began.
        QCOMPARE(BlockDrag::previewFor(press, 6, grid, 1600)->end, 1500);
    }

    void scrollHours_data()
    {
        QTest::addColumn<std::vector<TimeEntry>>("entries");
        QTest::addColumn<int>("hour");
        // Hour 7 is the answer when there is nothing to go by.
        QTest::newRow("empty week") << std::vector<TimeEntry>() << 7;
        // Both entries are over by 6:30, so a view from 7 would show neither; the answer is the
        // hour of the earliest start, 5:00.
        QTest::newRow("early mornings") << std::vector {entry("a", at(1, 5), at(1, 6, 30)),
            entry("b", at(3, 5, 30), at(3, 6))}
                                        << 5;
        // The entry at 5:00 does not pull the view up, since the other one at 12:00 is in view
        // from 7.
        QTest::newRow("working hours") << std::vector {entry("a", at(1, 5), at(1, 6)), entry("b", at(3, 12), at(3, 13))}
                                       << 7;
    }

    void scrollHours()
    {
        QFETCH(std::vector<TimeEntry>, entries);
        QFETCH(int, hour);
        // Day 9 as now lies outside the week, so none of the columns is today.
        QCOMPARE(WeekCalendar::scrollHour(WeekCalendar::columns(week, entries, at(9, 0), utc, false)), hour);
    }

    void revealDecisions()
    {
        const std::vector<TimeEntry> loaded {
            entry(QStringLiteral("late night"), at(1, 0, 30), at(1, 1)),
            entry(QStringLiteral("morning"), at(3, 9, 30), at(3, 10)),
        };
        const auto request = [](const QString &id, const QString &day) {
            CalendarReveal r;
            r.entryId = id;
            r.day = day;
            return std::optional(r);
        };
        using WeekCalendar::reveal;
        // The hour is one before the entry's start, to leave room above it. For 0:30 that would be
        // -1, so it stays at 0.
        QCOMPARE(reveal(request("late night", "2024-03-05"), true, week, loaded, utc),
            std::optional(WeekCalendar::Reveal {QStringLiteral("late night"), 0}));
        // A start at 9:30 falls in hour 9, so the view goes to 8.
        QCOMPARE(reveal(request("morning", "2024-03-07"), true, week, loaded, utc),
            std::optional(WeekCalendar::Reveal {QStringLiteral("morning"), 8}));
        QVERIFY(!reveal(std::nullopt, true, week, loaded, utc));
        QVERIFY(!reveal(request("morning", "2024-03-07"), false, week, loaded, utc));
        // March 11 and March 3 are the days just after and just before the shown week, so these
        // two checks hold both of its ends.
        QVERIFY(!reveal(request("morning", "2024-03-11"), true, week, loaded, utc));
        QVERIFY(!reveal(request("morning", "2024-03-03"), true, week, loaded, utc));
        // The day fits, but no loaded entry has this id, so there is nothing to scroll to.
        QVERIFY(!reveal(request("elsewhere", "2024-03-07"), true, week, loaded, utc));

        // Taken from the model once shown: selected, no editor yet.
        ModelHarness h;
        std::unique_ptr<AppModel> model = h.makeModel();
        TimeEntry noon = entry(QStringLiteral("noon"), at(3, 12), at(3, 13));
        // Worked out with the model's own days rather than utc, so the expected hour holds in the
        // time zone the model uses. In UTC, noon gives 720 / 60 - 1 = 11.
        const int hour = model->days().minuteOfDay(noon.startAt) / 60 - 1;
        model->setCalendarReveal(request("noon", model->days().dayKey(noon.startAt)));
        CanvasState state;
        state.editingId = QStringLiteral("other");
        // Starts the shown week one day before the entry, which puts the entry on its second day
        // whatever weekday that is.
        const QString shownWeek = model->days().addingDays(model->days().dayKey(noon.startAt), -1);
        // Must come before the successful call: a request that cannot be shown yet stays in the
        // model for a later try, while a successful call removes it.
        QVERIFY(!WeekCalendar::consumeReveal(*model, state, false, shownWeek, {noon}));
        QVERIFY(model->calendarReveal());
        QCOMPARE(WeekCalendar::consumeReveal(*model, state, true, shownWeek, {noon}),
            std::optional(WeekCalendar::Reveal {QStringLiteral("noon"), hour}));
        QVERIFY(!model->calendarReveal());
        QCOMPARE(state.selectedId, std::optional(QStringLiteral("noon")));
        // The editor that was open for another entry closes, so that editor and selection do not
        // point at different entries.
        QVERIFY(!state.editingId);
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("dragging");
        QTest::addColumn<bool>("handled");
        // One word for what the key should do: edit, delete, -1 or +1 for a week's step, today, or
        // empty for none of these. keys() turns it into a check on each result, so an effect that
        // was not expected fails too.
        QTest::addColumn<QString>("effect");
        QTest::addColumn<QString>("selectedAfter");

        // Qt Test requires a row's value to have exactly its column's type. This is why the
        // modifiers are held as Qt::KeyboardModifiers and the keys are cast to int.
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        const QString e = QStringLiteral("e");
        QTest::newRow("Return opens the editor")
            << int(Qt::Key_Return) << none << "\r" << e << false << true << "edit" << e;
        // The keypad's Enter arrives with KeypadModifier set, which must not count as a shortcut
        // modifier like Ctrl.
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << "\r" << e
                                      << false << true << "edit" << e;
        QTest::newRow("Return without a selection") << int(Qt::Key_Return) << none << "\r"
                                                    << "" << false << false << ""
                                                    << "";
        // "gone" is not among the entries passed to handleKey. The key is left unhandled and the
        // selection stays.
        QTest::newRow("Return on an entry not loaded") << int(Qt::Key_Return) << none << "\r"
                                                       << "gone" << false << false << ""
                                                       << "gone";
        QTest::newRow("Backspace deletes") << int(Qt::Key_Backspace) << none << "\b" << e << false << true << "delete"
                                           << "";
        QTest::newRow("Delete deletes") << int(Qt::Key_Delete) << none << "" << e << false << true << "delete"
                                        << "";
        QTest::newRow("Delete without a selection") << int(Qt::Key_Delete) << none << ""
                                                    << "" << false << false << ""
                                                    << "";
        // Escape undoes one thing at a time: while a drag is going on it ends the drag, and the
        // selection is left for another press.
        QTest::newRow("Escape cancels a drag, keeps the selection")
            << int(Qt::Key_Escape) << none << "" << e << true << true << "" << e;
        QTest::newRow("Escape clears the selection") << int(Qt::Key_Escape) << none << "" << e << false << true << ""
                                                     << "";
        // Unlike Return, Escape does not need the entry itself, so a selection whose entry is not
        // loaded can still be cleared.
        QTest::newRow("Escape clears one not loaded") << int(Qt::Key_Escape) << none << ""
                                                      << "gone" << false << true << ""
                                                      << "";
        QTest::newRow("Escape with nothing") << int(Qt::Key_Escape) << none << ""
                                             << "" << false << false << ""
                                             << "";
        QTest::newRow("Left") << int(Qt::Key_Left) << none << ""
                              << "" << false << true << "-1"
                              << "";
        QTest::newRow("Right") << int(Qt::Key_Right) << none << ""
                               << "" << false << true << "+1"
                               << "";
        QTest::newRow("T") << int(Qt::Key_T) << none << "t"
                           << "" << false << true << "today"
                           << "";
        // Shift alone does not block the letter or the arrows, while Ctrl, Alt and Meta leave the
        // key unhandled for others to use.
        QTest::newRow("Shift-T") << int(Qt::Key_T) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "T"
                                 << "" << false << true << "today"
                                 << "";
        QTest::newRow("Shift-Left") << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::ShiftModifier) << ""
                                    << "" << false << true << "-1"
                                    << "";
        QTest::newRow("Ctrl-Left") << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::ControlModifier) << ""
                                   << "" << false << false << ""
                                   << "";
        QTest::newRow("Alt-Right") << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::AltModifier) << ""
                                   << "" << false << false << ""
                                   << "";
        QTest::newRow("Meta-T") << int(Qt::Key_T) << Qt::KeyboardModifiers(Qt::MetaModifier) << "t"
                                << "" << false << false << ""
                                << "";
        QTest::newRow("Ctrl-Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << "\r" << e
                                     << false << false << "" << e;
        QTest::newRow("another letter") << int(Qt::Key_X) << none << "x"
                                        << "" << false << false << ""
                                        << "";
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, selected);
        QFETCH(bool, dragging);
        QFETCH(bool, handled);
        QFETCH(QString, effect);
        QFETCH(QString, selectedAfter);

        const TimeEntry e = entry(QStringLiteral("e"), at(1, 9), at(1, 10));
        CanvasState state;
        // An empty text in the row stands for no selection, so selectedId stays unset instead of
        // holding an empty id.
        if (!selected.isEmpty())
            state.selectedId = selected;
        const BlockDrag::Grid grid
            = WeekCalendar::dragGrid(WeekCalendar::columns(week, {}, at(0, 0), utc, false), 700, utc);
        if (dragging) {
            // The first update puts the press down in Monday's column and the second moves it 100
            // points lower, about 130 minutes, so that a drag is under way when the key arrives.
            state.drag.update({50, 100}, {50, 100}, grid);
            state.drag.update({50, 100}, {50, 200}, grid);
        }
        const WeekCalendar::KeyResult result = WeekCalendar::handleKey(state, {key, modifiers, text}, {e});
        QCOMPARE(result.handled, handled);
        QCOMPARE(state.selectedId.value_or(QString()), selectedAfter);
        // handleKey does not delete anything itself: it hands back the entry to delete, and
        // likewise the week's step and the jump to today, for the caller to carry out. Selection
        // and editor it changes in the state directly.
        QCOMPARE(bool(result.deleteEntry), effect == QStringLiteral("delete"));
        if (result.deleteEntry)
            QCOMPARE(*result.deleteEntry, e);
        QCOMPARE(state.editingId.has_value(), effect == QStringLiteral("edit"));
        QCOMPARE(result.weekStep, effect == QStringLiteral("-1") ? -1 : effect == QStringLiteral("+1") ? 1 : 0);
        QCOMPARE(result.today, effect == QStringLiteral("today"));
        if (dragging)
            QVERIFY(!state.drag.preview());
    }
};

// Starts a QCoreApplication, without a window system, which is enough because no widgets are made.
// The moc include after it is needed because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(WeekCalendarTest)
#include "tst_week_calendar.moc"
