// The drag state machine on the week calendar's grid (seven columns of 100
// points, 46 points an hour): hit tests through lanes and grips, the
// threshold, refusals, previews snapped and clamped, moves across columns and
// midnight, commits, cancel; and the lane rectangle, grip handles and ghost
// that painting shares with it.
#include "calendar/BlockDrag.h"
#include "calendar/DragVisuals.h"
#include "calendar/LaneLayout.h"

#include <QTest>

#include <cmath>

// Feeds pointer positions and hand-built grids straight to BlockDrag and checks what each step
// returns, then checks the functions that size and style what is painted. Times become seconds
// through at() and points through y(), grid() lays entries out in day columns, and gesture() runs
// press, moves and release in that order. The first update() records the press, later ones report
// once when the threshold is passed, and end() gives the click or commit and resets the object.
// The tests share nothing but the default locale, so each can run alone.
Q_DECLARE_METATYPE(BlockDrag::Press::Kind)

namespace {

// Monday 2024-03-04 00:00 UTC.
constexpr qint64 monday = 1709510400;
// Points per minute, about 0.767. The 46.0 matters: with two integers the division would give 0
// and flatten the grid.
constexpr double ppm = 46.0 / 60;

// Seconds since the epoch for a time in the test week, where day 0 is Monday: at(1, 10) is monday
// + 86400 + 36000. A day can be a fixed 86400 seconds because the tests run in UTC, which has no
// clock changes.
qint64 at(int day, int hour, int minute = 0)
{
    return monday + day * 86400 + hour * 3600 + minute * 60;
}

// The vertical position of a minute of the day, with midnight at 0: y(600), which is 10:00, is 460
// points.
double y(double minute)
{
    return minute * ppm;
}

// An entry without an end is a running one. localDate comes from the start alone, so an entry that
// crosses midnight carries the date of its first day.
TimeEntry entry(const QString &id, qint64 start, std::optional<qint64> end)
{
    TimeEntry e;
    e.id = id;
    e.memberId = QStringLiteral("m");
    e.description = id;
    e.startAt = start;
    e.endAt = end;
    e.localDate = Days(QTimeZone::utc()).dayKey(start);
    return e;
}

// The calendar's grid over these entries (and gaps per column).
BlockDrag::Grid grid(
    const std::vector<TimeEntry> &entries, std::vector<std::vector<DayTimeline::Gap>> gaps = {}, qint64 now = at(9, 0))
{
    const Days days(QTimeZone::utc());
    BlockDrag::Grid g;
    for (int d = 0; d < 7; ++d) {
        // Noon lies well inside the day, so the key cannot slip to a neighbouring date.
        const QString key = days.dayKey(at(d, 12));
        BlockDrag::Grid::Day day;
        day.start = days.startOfDay(key);
        day.length = 1440;
        // Each column gets only the part of an entry that falls in its day, so one entry can have
        // segments in two columns.
        day.segments = CalendarMath::segments(entries, key, days, now);
        if (size_t(d) < gaps.size())
            day.gaps = gaps[size_t(d)];
        g.days.push_back(day);
    }
    // Seven columns of 100 points. With the inset of 2 on both sides, the lanes of a column share
    // 96 points.
    g.width = 700;
    g.pxPerMinute = ppm;
    g.firstMinute = 0;
    g.inset = 2;
    g.laneSpacing = 2;
    g.gapMinHeight = 14;
    return g;
}

// A whole gesture: press, the moves, release.
BlockDrag::Outcome gesture(BlockDrag &drag, QPointF start, std::vector<QPointF> moves, const BlockDrag::Grid &g)
{
    // An update whose start and current point are equal stands for the button going down. It has
    // to come first, since it fixes what was hit before any movement counts.
    drag.update(start, start, g);
    for (QPointF m : moves)
        drag.update(start, m, g);
    // end() also puts the drag back to its initial state, which is why one BlockDrag can serve
    // several gestures in a test.
    return drag.end(g);
}

// Looks inside the nested variants: an outcome holds nothing, a commit or a click, and the last
// two hold the concrete type. Gives null for any other alternative. The pointer points into the
// outcome, so keep the outcome in a variable if the pointer is used after the statement.
template <class T> const T *outcomeAs(const BlockDrag::Outcome &outcome)
{
    // The choice has to be made at compile time, because std::get_if does not compile for a type
    // that the variant cannot hold.
    if constexpr (std::is_same_v<T, BlockDrag::Add> || std::is_same_v<T, BlockDrag::Change>) {
        const auto *commit = std::get_if<BlockDrag::Commit>(&outcome);
        return commit ? std::get_if<T>(commit) : nullptr;
    } else {
        const auto *click = std::get_if<BlockDrag::Click>(&outcome);
        return click ? std::get_if<T>(click) : nullptr;
    }
}

} // namespace

// Has no fields: each test builds its own grid and drag, so the order of the tests does not
// matter.
class BlockDragTest : public QObject {
    Q_OBJECT

private slots:
    // The ghost's label is compared as text with AM and PM, so the locale must not depend on the
    // machine.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void columnFromX()
    {
        const BlockDrag::Grid g = grid({});
        QCOMPARE(BlockDrag::column(-5, g), 0);
        QCOMPARE(BlockDrag::column(699.9, g), 6);
        QCOMPARE(BlockDrag::column(750, g), 6);
        QCOMPARE(BlockDrag::column(350, g), 3);
        // Comparisons with NaN are false, so a plain clamp could let it through, and converting it
        // to an integer is undefined. It has to be caught and sent to column 0.
        QCOMPARE(BlockDrag::column(std::nan(""), g), 0);
        BlockDrag::Grid narrow = g;
        narrow.width = 0;
        // With no width a column would be 0 points wide, and the position could not be divided by
        // it.
        QCOMPARE(BlockDrag::column(350, narrow), 0);
    }

    // Qt Test runs the test of the same name once for each row here. The rows sit just inside and
    // just outside each boundary, measured from 10:00 at 460 points.
    void pressesInsideAndAroundBlocks_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("pressY");
        QTest::addColumn<QString>("hit");
        QTest::addColumn<BlockDrag::Press::Kind>("kind");

        using K = BlockDrag::Press::Kind;
        // Column 0: "half" 10:00–10:30 (23 points, grip depth 5.75).
        // Column 1: "short" 10:00–10:15 (11.5 points, no depth, reach 4).
        // Column 2: "a" and "b" overlap in two lanes (inner x 0–47 and 49–96).
        // Column 3: "tiny" 10:00–10:03, drawn 6 points tall.
        // Column 4: "touch1" 9:00–10:00 and "touch2" 10:00–11:00 share no lane group.
        const double top = y(600);
        // The block ends 23 points below its top, so this press is 5 points inside the lower edge,
        // within the depth of 5.75.
        QTest::newRow("bottom grip") << 50.0 << top + 23 - 5 << "half" << K::ResizeEnd;
        QTest::newRow("top grip") << 50.0 << top + 5 << "half" << K::ResizeStart;
        QTest::newRow("middle moves") << 50.0 << top + 11.5 << "half" << K::Move;
        QTest::newRow("short block: inside moves") << 150.0 << top + 10 << "short" << K::Move;
        QTest::newRow("short block: just above resizes") << 150.0 << top - 3.9 << "short" << K::ResizeStart;
        QTest::newRow("short block: just below resizes") << 150.0 << top + 11.5 + 3.9 << "short" << K::ResizeEnd;
        // 4.5 points above the block is past the reach of 4, so the press counts as empty time.
        QTest::newRow("short block: beyond the reach") << 150.0 << top - 4.5 << "" << K::Create;
        QTest::newRow("first lane") << 202.0 + 20 << top + 20 << "a" << K::Move;
        QTest::newRow("second lane") << 202.0 + 60 << top + 20 << "b" << K::Move;
        // The first lane ends at 47 and the second starts at 49, so 48 falls in the spacing and
        // hits neither block.
        QTest::newRow("between the lanes") << 202.0 + 48 << top + 20 << "" << K::Create;
        QTest::newRow("column inset") << 201.0 << top + 20 << "" << K::Create;
        QTest::newRow("tiny block: 6 points tall") << 350.0 << top + 5.5 << "tiny" << K::Move;
        // Three minutes are only 2.3 points, but the block is drawn 6 tall and its lower grip
        // reaches 4 further. A press at 10.5 is just past both.
        QTest::newRow("tiny block: not below 6") << 350.0 << top + 10.5 << "" << K::Create;
        // At 90 points in, the press would miss an upper block squeezed into the first of two
        // lanes. Hitting it shows that blocks which only touch keep the full width.
        QTest::newRow("touching: full width, upper") << 402.0 + 90 << top - 20 << "touch1" << K::Move;
        QTest::newRow("touching: full width, lower") << 402.0 + 90 << top + 20 << "touch2" << K::Move;
        QTest::newRow("empty time") << 650.0 << top << "" << K::Create;
    }

    // Checks the press alone: it returns no step, is not yet active, and remembers the kind,
    // block, column and exact minute that the rest of the gesture works from.
    void pressesInsideAndAroundBlocks()
    {
        QFETCH(double, x);
        QFETCH(double, pressY);
        QFETCH(QString, hit);
        QFETCH(BlockDrag::Press::Kind, kind);

        const BlockDrag::Grid g = grid({
            entry(QStringLiteral("half"), at(0, 10), at(0, 10, 30)),
            entry(QStringLiteral("short"), at(1, 10), at(1, 10, 15)),
            entry(QStringLiteral("a"), at(2, 9, 30), at(2, 11)),
            entry(QStringLiteral("b"), at(2, 10), at(2, 12)),
            entry(QStringLiteral("tiny"), at(3, 10), at(3, 10, 3)),
            entry(QStringLiteral("touch1"), at(4, 9), at(4, 10)),
            entry(QStringLiteral("touch2"), at(4, 10), at(4, 11)),
        });
        BlockDrag drag;
        QVERIFY(std::holds_alternative<std::monostate>(drag.update({x, pressY}, {x, pressY}, g)));
        QVERIFY(drag.press());
        QCOMPARE(drag.press()->kind, kind);
        QCOMPARE(drag.press()->segment ? drag.press()->segment->entry.id : QString(), hit);
        QCOMPARE(drag.press()->col, BlockDrag::column(x, g));
        // The minute is kept unsnapped. Snapping happens later, when the preview is made.
        QCOMPARE(drag.press()->minute, pressY / ppm);
        QVERIFY(!drag.press()->active);
    }

    // Distance is measured from the press, not from the previous point. Exactly 4 points is still
    // a click, and 4.01 begins the drag and shows a preview at once.
    void thresholdIsMoreThanFourPoints()
    {
        const BlockDrag::Grid g = grid({});
        BlockDrag drag;
        const QPointF start(50, 400);
        drag.update(start, start, g);
        QVERIFY(std::holds_alternative<std::monostate>(drag.update(start, start + QPointF(0, 4), g)));
        QVERIFY(!drag.press()->active);
        QVERIFY(!drag.preview());
        QVERIFY(drag.pointerStyle() == std::nullopt);
        QVERIFY(std::holds_alternative<BlockDrag::Began>(drag.update(start, start + QPointF(0, 4.01), g)));
        QVERIFY(drag.press()->active);
        QVERIFY(drag.preview());
        // Began is reported only on the step that crosses the threshold. Further movement updates
        // the preview without another report.
        QVERIFY(std::holds_alternative<std::monostate>(drag.update(start, start + QPointF(0, 40), g)));
        // A create drag keeps the system's pointer.
        QVERIFY(drag.pointerStyle() == std::nullopt);
    }

    void refusedEntriesOnlyClick_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("invoiced");
        QTest::newRow("running") << true << false << false;
        QTest::newRow("locked") << false << true << false;
        QTest::newRow("invoiced") << false << false << true;
    }

    // Running, locked and invoiced entries can be clicked but not dragged. The press at 10:00 is
    // 46 points below the block's top, far from the grips, so the Tap kind comes from the entry's
    // state and not from where it was hit.
    void refusedEntriesOnlyClick()
    {
        QFETCH(bool, running);
        QFETCH(bool, locked);
        QFETCH(bool, invoiced);
        TimeEntry e = entry(QStringLiteral("e"), at(0, 9), running ? std::nullopt : std::optional(at(0, 11)));
        if (locked)
            e.lockedAt = at(0, 12);
        if (invoiced)
            e.invoiceId = QStringLiteral("inv");
        // A running entry has no end of its own. With now at 11:00 it covers 10:00, where the
        // press lands.
        const BlockDrag::Grid g = grid({e}, {}, at(0, 11));
        const QPointF start(50, y(600));

        BlockDrag drag;
        drag.update(start, start, g);
        QCOMPARE(drag.press()->kind, BlockDrag::Press::Kind::Tap);
        const BlockDrag::Step step = drag.update(start, start + QPointF(0, 10), g);
        QVERIFY(std::holds_alternative<BlockDrag::Refused>(step));
        QCOMPARE(std::get<BlockDrag::Refused>(step).entry, e);
        // The refusal is reported once per gesture, so a caller that shows a message does not
        // repeat it with every movement.
        QVERIFY(std::holds_alternative<std::monostate>(drag.update(start, start + QPointF(0, 60), g)));
        QVERIFY(!drag.preview());
        QVERIFY(std::holds_alternative<std::monostate>(drag.end(g)));
        // After a refused drag the release is not a click either, and nothing of the gesture stays
        // behind.
        QCOMPARE(drag, BlockDrag());

        // Released without moving: a block click like any other.
        const BlockDrag::Outcome click = gesture(drag, start, {}, g);
        QVERIFY(outcomeAs<BlockDrag::BlockClick>(click));
        QCOMPARE(outcomeAs<BlockDrag::BlockClick>(click)->entry, e);
    }

    void createPreviews_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::newRow("snapped both ways") << 62.4 << 67.6 << 1440 << 60 << 70;
        // Both ends snap to 60, which would leave an empty range, so the end is pushed to 65.
        QTest::newRow("at least five minutes") << 61.0 << 62.0 << 1440 << 60 << 65;
        // Here the end cannot move later, so the start gives way instead: 1435 to 1440.
        QTest::newRow("at the day's end") << 1439.0 << 1440.0 << 1440 << 1435 << 1440;
        QTest::newRow("dragged upwards") << 600.0 << 540.0 << 1440 << 540 << 600;
        QTest::newRow("past the end") << 1300.0 << 2000.0 << 1440 << 1300 << 1440;
        // 1380 and 1500 minutes are days of 23 and 25 hours, as a clock change makes them. The
        // limit has to come from the day's own length and not from a fixed 1440.
        QTest::newRow("short day") << 1300.0 << 2000.0 << 1380 << 1300 << 1380;
        QTest::newRow("long day") << 1300.0 << 2000.0 << 1500 << 1300 << 1500;
        // A value this large does not fit an int, and converting it would be undefined, so it must
        // be clamped while it is still a double.
        QTest::newRow("far off the canvas") << 100.0 << 1e300 << 1440 << 100 << 1440;
    }

    // Fills in the press by hand and calls previewFor and commitFor directly, so neither hit
    // testing nor the threshold plays a part.
    void createPreviews()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(int, length);
        QFETCH(int, start);
        QFETCH(int, end);
        BlockDrag::Grid g = grid({});
        g.days[2].length = length;
        BlockDrag::Press press;
        press.kind = BlockDrag::Press::Kind::Create;
        press.col = 2;
        press.minute = from;
        // A create drag never changes column.
        const std::optional<BlockDrag::Preview> preview = BlockDrag::previewFor(press, 5, g, to);
        QVERIFY(preview);
        QCOMPARE(*preview, (BlockDrag::Preview {BlockDrag::Kind::Create, 2, start, end, std::nullopt}));

        const std::optional<BlockDrag::Commit> commit = BlockDrag::commitFor(*preview, press, g);
        QVERIFY(commit && std::holds_alternative<BlockDrag::Add>(*commit));
        // Minutes are counted from the start of the column's day: 60 and 70 in column 2 become
        // 1:00 and 1:10 on Wednesday.
        QCOMPARE(std::get<BlockDrag::Add>(*commit),
            (BlockDrag::Add {g.days[2].start + start * 60, g.days[2].start + end * 60}));
    }

    // The grab is 20 minutes into the block, and that offset is taken off the pointer's minute:
    // 888 - 20 = 868, which snaps to 870, or 14:30.
    void movesKeepTheGrabAndTheLength_data()
    {
        QTest::addColumn<double>("toX");
        QTest::addColumn<double>("toMinute");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("start");
        QTest::addColumn<qint64>("committedStart");
        // 10:00–11:00 in column 1, grabbed at 10:20.
        QTest::newRow("same day") << 150.0 << 888.0 << 1 << 870 << at(1, 14, 30);
        QTest::newRow("next day") << 250.0 << 888.0 << 2 << 870 << at(2, 14, 30);
        // The pointer stays at the same height and only moves sideways, so horizontal travel alone
        // must be enough to begin the drag.
        QTest::newRow("previous day") << 50.0 << 620.0 << 0 << 600 << at(0, 10);
        // 1500 - 20 is past the end of the day. The start stops at 1440 - 60 = 1380, so the block
        // keeps its full hour.
        QTest::newRow("below the end") << 150.0 << 1500.0 << 1 << 1380 << at(1, 23);
        QTest::newRow("above the start") << 150.0 << -100.0 << 1 << 0 << at(1, 0);
    }

    void movesKeepTheGrabAndTheLength()
    {
        QFETCH(double, toX);
        QFETCH(double, toMinute);
        QFETCH(int, col);
        QFETCH(int, start);
        QFETCH(qint64, committedStart);
        const TimeEntry e = entry(QStringLiteral("e"), at(1, 10), at(1, 11));
        const BlockDrag::Grid g = grid({e});
        BlockDrag drag;
        const QPointF from(150, y(620));
        drag.update(from, from, g);
        QCOMPARE(drag.press()->kind, BlockDrag::Press::Kind::Move);
        QVERIFY(std::holds_alternative<BlockDrag::Began>(drag.update(from, {toX, y(toMinute)}, g)));
        QCOMPARE(*drag.preview(), (BlockDrag::Preview {BlockDrag::Kind::Move, col, start, start + 60, e.id}));
        QCOMPARE(drag.pointerStyle(), std::optional(Qt::ClosedHandCursor));

        const BlockDrag::Outcome outcome = drag.end(g);
        const auto *change = outcomeAs<BlockDrag::Change>(outcome);
        if (committedStart == e.startAt) {
            QVERIFY(std::holds_alternative<std::monostate>(outcome));
            return;
        }
        QVERIFY(change);
        QCOMPARE(*change, (BlockDrag::Change {e, committedStart, committedStart + 3600, CalendarMath::Change::Moved}));
        QVERIFY(!drag.press() && !drag.preview());
    }

    // The drag moves the segment that Tuesday shows, but the commit must shift the whole entry.
    // One hour down turns 22:00–02:00 into 23:00–03:00; using the shown 0:00 as the start would
    // cut off Monday's two hours.
    void moveAcrossMidnightTakesTheHiddenPartAlong()
    {
        // 22:00 on Monday to 02:00 on Tuesday: Tuesday shows 0:00–2:00.
        const TimeEntry e = entry(QStringLiteral("late"), at(0, 22), at(1, 2));
        const BlockDrag::Grid g = grid({e});
        BlockDrag drag;
        const QPointF from(150, y(60));
        const BlockDrag::Outcome outcome = gesture(drag, from, {{150, y(120)}}, g);
        const auto *change = outcomeAs<BlockDrag::Change>(outcome);
        QVERIFY(change);
        QCOMPARE(change->start, at(0, 23));
        QCOMPARE(change->end, std::optional(at(1, 3)));
    }

    void resizesKeepFiveMinutesInsideTheDay_data()
    {
        QTest::addColumn<double>("pressAt");
        QTest::addColumn<double>("toMinute");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        // 10:00–10:30: the top grip reaches 5.75 points in, the bottom too.
        QTest::newRow("top down to 10:28") << y(600) + 1 << 628.0 << 625 << 630;
        QTest::newRow("top up to 9:41") << y(600) + 1 << 581.0 << 580 << 630;
        QTest::newRow("top above midnight") << y(600) + 1 << -30.0 << 0 << 630;
        // 602 snaps to 600, the block's own start, so the end is held at 605 to keep five minutes.
        QTest::newRow("bottom up to 10:02") << y(630) - 1 << 602.0 << 600 << 605;
        QTest::newRow("bottom down to 11:13") << y(630) - 1 << 673.0 << 600 << 675;
        QTest::newRow("bottom past midnight") << y(630) - 1 << 1600.0 << 600 << 1440;
    }

    // Which grip was hit decides which edge follows the pointer. The other edge must stay where it
    // was, in the preview and in the commit.
    void resizesKeepFiveMinutesInsideTheDay()
    {
        QFETCH(double, pressAt);
        QFETCH(double, toMinute);
        QFETCH(int, start);
        QFETCH(int, end);
        const TimeEntry e = entry(QStringLiteral("e"), at(3, 10), at(3, 10, 30));
        const BlockDrag::Grid g = grid({e});
        BlockDrag drag;
        const QPointF from(350, pressAt);
        drag.update(from, from, g);
        const bool top = drag.press()->kind == BlockDrag::Press::Kind::ResizeStart;
        QVERIFY(top || drag.press()->kind == BlockDrag::Press::Kind::ResizeEnd);
        // The pointer may wander into another column: a resize stays in its day.
        drag.update(from, {550, y(toMinute)}, g);
        QCOMPARE(drag.preview()->col, 3);
        QCOMPARE(drag.preview()->start, start);
        QCOMPARE(drag.preview()->end, end);
        QCOMPARE(drag.pointerStyle(), std::optional(Qt::SizeVerCursor));
        const BlockDrag::Outcome outcome = drag.end(g);
        const auto *change = outcomeAs<BlockDrag::Change>(outcome);
        QVERIFY(change);
        QCOMPARE(change->change, CalendarMath::Change::Resized);
        // Only the dragged edge is computed from the grid. The other is the entry's own time,
        // passed through unchanged.
        QCOMPARE(change->start, top ? at(3, 0) + start * 60 : e.startAt);
        QCOMPARE(change->end, top ? e.endAt : std::optional(at(3, 0) + end * 60));
    }

    // Both drags pass the threshold and come back. The result is compared with the entry's times,
    // so no change is committed, and no click is reported either, because the gesture had become a
    // drag.
    void aDragThatEndsWhereItBeganCommitsNothing()
    {
        const TimeEntry e = entry(QStringLiteral("e"), at(1, 10), at(1, 11));
        const BlockDrag::Grid g = grid({e});
        BlockDrag drag;
        const QPointF from(150, y(620));
        QVERIFY(std::holds_alternative<std::monostate>(gesture(drag, from, {{150, y(700)}, from}, g)));
        // The same for a resize returned to its edge.
        const QPointF edge(150, y(660) - 1);
        QVERIFY(std::holds_alternative<std::monostate>(gesture(drag, edge, {{150, y(720)}, {150, y(660)}}, g)));
    }

    // A press and its release may mean different things: the kind of press serves a drag, while an
    // unmoved release looks at gaps, blocks and empty time.
    void clicksOnGapsBlocksAndEmptyTime()
    {
        // A gap from 9:00 to 10:00 in column 0 and a block from 10:00.
        const TimeEntry e = entry(QStringLiteral("e"), at(0, 10), at(0, 10, 30));
        const DayTimeline::Gap gap {at(0, 9), at(0, 10)};
        const BlockDrag::Grid g = grid({e}, {{gap}});
        BlockDrag drag;

        // Just above the block: inside the gap and inside the top grip's reach.
        const QPointF above(50, y(600) - 2);
        const BlockDrag::Outcome click = gesture(drag, above, {}, g);
        QVERIFY(outcomeAs<BlockDrag::GapClick>(click));
        QCOMPARE(*outcomeAs<BlockDrag::GapClick>(click), (BlockDrag::GapClick {0, gap}));
        // The same press dragged resizes the block.
        drag.update(above, above, g);
        QCOMPARE(drag.press()->kind, BlockDrag::Press::Kind::ResizeStart);
        drag.cancel();
        // A cancelled gesture ignores updates until end() clears it. Without this call the next
        // gesture's press would be lost.
        drag.end(g);

        // Inside the block the gap does not count.
        QVERIFY(outcomeAs<BlockDrag::BlockClick>(gesture(drag, {50, y(615)}, {}, g)));
        // A short gap answers over 14 points.
        const DayTimeline::Gap shortGap {at(1, 12), at(1, 12, 5)};
        const BlockDrag::Grid withShort = grid({}, {{}, {shortGap}});
        // Five minutes are under 4 points, so gapMinHeight stretches the gap to 14: a click 13
        // points down hits it and one 15 points down does not.
        QVERIFY(outcomeAs<BlockDrag::GapClick>(gesture(drag, {150, y(720) + 13}, {}, withShort)));
        const BlockDrag::Outcome empty = gesture(drag, {150, y(720) + 15}, {}, withShort);
        QVERIFY(outcomeAs<BlockDrag::EmptyClick>(empty));
        QCOMPARE(outcomeAs<BlockDrag::EmptyClick>(empty)->col, 1);
        // An empty click gives the exact minute, here about 739.6, and leaves any rounding to the
        // caller.
        QCOMPARE(outcomeAs<BlockDrag::EmptyClick>(empty)->minute, (y(720) + 15) / ppm);
    }

    void cancelAbandonsTheGesture()
    {
        const BlockDrag::Grid g = grid({});
        BlockDrag drag;
        // The return value tells whether there was a gesture to cancel.
        QVERIFY(!drag.cancel());
        const QPointF from(50, 300);
        drag.update(from, from, g);
        drag.update(from, {50, 400}, g);
        QVERIFY(drag.preview());
        QVERIFY(drag.cancel());
        QVERIFY(!drag.preview());
        // The button is still down after a cancel, so movement goes on arriving. It must not start
        // a new press.
        QVERIFY(std::holds_alternative<std::monostate>(drag.update(from, {50, 500}, g)));
        QVERIFY(!drag.preview());
        QVERIFY(std::holds_alternative<std::monostate>(drag.end(g)));
        QCOMPARE(drag, BlockDrag());
    }

    // A grid can be empty or have no height while the view is being laid out. A press then is not
    // recorded, since there is no column or minute to give it.
    void gridsWithoutDaysStartNothing()
    {
        BlockDrag::Grid none = grid({});
        none.days.clear();
        BlockDrag drag;
        QVERIFY(std::holds_alternative<std::monostate>(drag.update({10, 10}, {10, 10}, none)));
        QVERIFY(!drag.press());
        QVERIFY(std::holds_alternative<std::monostate>(drag.end(none)));
        BlockDrag::Grid flat = grid({});
        // Turning a position into a minute divides by this scale.
        flat.pxPerMinute = 0;
        QVERIFY(std::holds_alternative<std::monostate>(drag.update({10, 10}, {10, 10}, flat)));
        QVERIFY(!drag.press());
        // A grid that loses its columns mid-gesture leaves the last preview.
        const BlockDrag::Grid g = grid({});
        drag.update({50, 300}, {50, 300}, g);
        drag.update({50, 300}, {50, 400}, g);
        const BlockDrag::Preview before = *drag.preview();
        drag.update({50, 300}, {50, 500}, none);
        QCOMPARE(*drag.preview(), before);
        // The preview is still there, but its column has no day to count from, so the release
        // commits nothing.
        QVERIFY(std::holds_alternative<std::monostate>(drag.end(none)));
    }

    // Lanes share the width left after the spacing: three lanes in 96 points get (96 - 4) / 3 =
    // 30.667 each, and the second starts at 32.667.
    void laneRectangles_data()
    {
        QTest::addColumn<int>("lanes");
        QTest::addColumn<int>("lane");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("width");
        QTest::newRow("one lane") << 1 << 0 << 0.0 << 96.0;
        QTest::newRow("no lanes counts as one") << 0 << 0 << 0.0 << 96.0;
        QTest::newRow("two, first") << 2 << 0 << 0.0 << 47.0;
        QTest::newRow("two, second") << 2 << 1 << 49.0 << 47.0;
        QTest::newRow("three, second") << 3 << 1 << 32.667 << 30.667;
        QTest::newRow("three, third") << 3 << 2 << 65.333 << 30.667;
        // An even share would be (96 - 58) / 30, about 1.3 points. The width stops at 4, so lanes
        // step by 6 and the last ones run past the column's edge.
        QTest::newRow("thirty: the floor") << 30 << 1 << 6.0 << 4.0;
        QTest::newRow("thirty: past the edge") << 30 << 29 << 174.0 << 4.0;
    }

    // The frame's top is relative to the column, so 10 in a column that starts at 5 gives 15. The
    // x in the rows is measured from the column's left edge at 100.
    void laneRectangles()
    {
        QFETCH(int, lanes);
        QFETCH(int, lane);
        QFETCH(double, x);
        QFETCH(double, width);
        const QRectF r = laneRect({10, 20, lane, lanes}, QRectF(100, 5, 96, 500), 2);
        QVERIFY(std::abs(r.left() - 100 - x) < 0.001);
        QVERIFY(std::abs(r.width() - width) < 0.001);
        QCOMPARE(r.top(), 15.0);
        QCOMPARE(r.height(), 20.0);
    }

    void laneLayoutHeights()
    {
        QCOMPARE(laneLayoutHeight({}), 0.0);
        // The height is the lowest bottom edge, 100 + 200, and not the sum of the heights, because
        // lanes lie side by side.
        QCOMPARE(laneLayoutHeight({{0, 120, 0, 1}, {100, 200, 1, 2}}), 300.0);
        CalendarMath::Segment s;
        s.start = 600;
        s.end = 603;
        s.lane = 1;
        s.lanes = 2;
        const LaneFrame calendar = laneFrame(s, ppm, 0, 6);
        QCOMPARE(calendar.top, 600 * ppm);
        QCOMPARE(calendar.height, 6.0);
        // The top counts from the first visible minute: (600 - 480) * 0.9 = 108. Three minutes
        // would be 2.7 points, so the minimum of 6 applies.
        QCOMPARE(laneFrame(s, 0.9, 480, 6), (LaneFrame {108, 6, 1, 2}));
        s.end = 660;
        QCOMPARE(laneFrame(s, 0.9, 480, 6).height, 54.0);
    }

    void gripHandles()
    {
        const QRectF block(0, 100, 96, 40);
        CalendarMath::Grips deep {true, true, 8, 4, 4};
        // Centred on the edges; wider while the pointer is over that zone.
        QCOMPARE(DragVisuals::gripHandle(block, deep, CalendarMath::Grip::Top, false), QRectF(37, 97.5, 22, 5));
        QCOMPARE(DragVisuals::gripHandle(block, deep, CalendarMath::Grip::Top, true), QRectF(33, 97.5, 30, 5));
        QCOMPARE(DragVisuals::gripHandle(block, deep, CalendarMath::Grip::Bottom, false), QRectF(37, 137.5, 22, 5));
        // The zone joins the 4 points of reach outside the edge to the 8 of depth inside it: 96 to
        // 108 at the top, 132 to 144 at the bottom.
        QCOMPARE(DragVisuals::gripZone(block, deep, CalendarMath::Grip::Top), std::optional(QRectF(0, 96, 96, 12)));
        QCOMPARE(DragVisuals::gripZone(block, deep, CalendarMath::Grip::Bottom), std::optional(QRectF(0, 132, 96, 12)));
        // No depth: centred in the band outside, 2 points off the edge.
        const CalendarMath::Grips shallow {true, true, 0, 4, 4};
        const QRectF small(0, 100, 96, 11.5);
        QCOMPARE(DragVisuals::gripHandle(small, shallow, CalendarMath::Grip::Top, false).center().y(), 98.0);
        QCOMPARE(DragVisuals::gripHandle(small, shallow, CalendarMath::Grip::Bottom, false).center().y(), 113.5);
        // Shown on hover, never while dragged, never without a grip.
        QVERIFY(DragVisuals::handleShown(shallow, CalendarMath::Grip::Top, true, false));
        QVERIFY(!DragVisuals::handleShown(shallow, CalendarMath::Grip::Top, false, false));
        QVERIFY(!DragVisuals::handleShown(shallow, CalendarMath::Grip::Top, true, true));
        QVERIFY(!DragVisuals::handleShown({}, CalendarMath::Grip::Top, true, false));
        QVERIFY(!DragVisuals::gripZone(block, {}, CalendarMath::Grip::Bottom));
    }

    // A ghost for a new entry is dashed and faint, while one for an existing entry is solid and
    // stronger. Only a resize names an edge for the handle.
    void ghosts()
    {
        const Days days(QTimeZone::utc());
        const DragVisuals::Ghost created
            = DragVisuals::ghost({BlockDrag::Kind::Create, 0, 540, 543, std::nullopt}, monday, ppm, days);
        // Three minutes would be 2.3 points, so the ghost's minimum height applies.
        QCOMPARE(created.height, 10.0);
        QVERIFY(created.dashed);
        QCOMPARE(created.fillOpacity, 0.16);
        const DragVisuals::Ghost hour
            = DragVisuals::ghost({BlockDrag::Kind::Create, 0, 540, 600, std::nullopt}, monday, ppm, days);
        QCOMPARE(hour.label, QStringLiteral("9:00 AM \u2013 10:00 AM \u00b7 1:00"));
        QCOMPARE(hour.height, 46.0);
        QVERIFY(!hour.handleEdge);
        const DragVisuals::Ghost top
            = DragVisuals::ghost({BlockDrag::Kind::ResizeStart, 0, 540, 600, QStringLiteral("e")}, monday, ppm, days);
        QVERIFY(!top.dashed);
        QCOMPARE(top.fillOpacity, 0.3);
        QCOMPARE(top.labelTopInset, 6.0);
        QCOMPARE(top.handleEdge, std::optional(CalendarMath::Grip::Top));
    }

    // Each record replaces the one before, so point() describes only the latest press.
    void contextClicks()
    {
        ContextClick click;
        click.record({10, 20}, Qt::RightButton, Qt::NoModifier, true);
        QCOMPARE(click.point(), std::optional(QPointF(10, 20)));
        click.record({30, 40}, Qt::LeftButton, Qt::ControlModifier, true);
        QCOMPARE(click.point(), std::optional(QPointF(30, 40)));
        // The last argument decides whether Control with the left button counts as a context
        // click. With false the press is an ordinary one and also clears the point stored before.
        click.record({30, 40}, Qt::LeftButton, Qt::ControlModifier, false);
        QVERIFY(!click.point());
        click.record({10, 20}, Qt::RightButton, Qt::NoModifier, true);
        click.record({10, 20}, Qt::LeftButton, Qt::NoModifier, true);
        // A plain left press has to drop the earlier right click, or a later menu would use its
        // old position.
        QVERIFY(!click.point());
    }
};

// Runs with a QCoreApplication only, so no display is needed, and tests added here cannot create
// widgets.
QTEST_GUILESS_MAIN(BlockDragTest)
#include "tst_block_drag.moc"
