/*
 * Turns time entries into the blocks of a day and describes edits to them in words. segments()
 * clips the entries to the day and has lanes() place overlapping ones side by side; its result is
 * what grips() and scrollHour() work on. createRange() snaps a drag to minutes, and
 * changeSummary() joins ranges, durations and the change in worth into one line. No state is kept
 * between calls: a running entry ends at the `now` passed in, so related calls should be given the
 * same one.
 */
#include "domain/CalendarMath.h"

#include "domain/Amounts.h"
#include "domain/Durations.h"
#include "domain/Unicode.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <limits>

namespace CalendarMath {

namespace {

// Instants come from the server; an absurd one must not overflow.
qint64 plus(qint64 a, qint64 b)
{
    qint64 sum;
    // A sum can only overflow in the direction of b's sign, so b alone picks the limit.
    if (qAddOverflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

qint64 minus(qint64 a, qint64 b)
{
    qint64 difference;
    // Taking away a positive b can only overflow downwards, hence the limits swapped against
    // plus().
    if (qSubOverflow(a, b, &difference))
        return b > 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return difference;
}

} // namespace

std::vector<Segment> segments(
    const std::vector<TimeEntry> &entries, const QString &dayKey, const Days &days, qint64 now)
{
    const qint64 dayStart = days.startOfDay(dayKey);
    // The next day's start, not 24 hours later: a day on which the clocks change is shorter or
    // longer.
    const qint64 dayEnd = days.startOfDay(days.addingDays(dayKey, 1));

    struct Placed {
        Segment segment;
        qint64 from; // seconds from the day's start, kept whole for the lane layout
        qint64 to;
    };
    std::vector<Placed> placed;
    for (const TimeEntry &entry : entries) {
        if (entry.isDeleted())
            continue;
        const qint64 s = entry.startAt;
        const qint64 e = entry.endAt.value_or(now);
        // The one-minute minimum may cross midnight: an entry from 23:59:30 to 23:59:40 is drawn
        // until 00:00:30 and so gets a half-minute block on each of the two days.
        const qint64 drawnEnd = std::max(e, plus(s, 60));
        if (!(dayStart < drawnEnd && s < dayEnd))
            continue;
        const qint64 from = std::max(dayStart, s) - dayStart;
        const qint64 to = std::min(drawnEnd, dayEnd) - dayStart;
        Segment segment;
        segment.entry = entry;
        segment.start = double(from) / 60;
        segment.end = double(to) / 60;
        segment.hasStart = s >= dayStart;
        // Compares the real end, not the padded one, so that the minimum length alone never takes
        // the end away from a block.
        segment.hasEnd = e <= dayEnd;
        placed.push_back({std::move(segment), from, to});
    }

    // The lanes work on the whole seconds, not on minutes turned back into
    // seconds: 3599 / 60 * 60 is 3598.99..., and truncating it would move a
    // boundary and split two touching blocks into two lanes.
    std::vector<Interval> intervals;
    intervals.reserve(placed.size());
    for (const Placed &p : placed)
        intervals.push_back({p.segment.entry.id, p.from, p.to});
    // The tolerance matches the one-minute minimum above. An entry from 9:00:00 to 9:00:10 is
    // drawn until 9:01:00, yet one that starts at 9:00:10 still fits below it in the same lane.
    const QHash<QString, LanePlace> layout = lanes(std::move(intervals), 60);

    std::stable_sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) {
        if (a.from != b.from)
            return a.from < b.from;
        return unicode::less(a.segment.entry.id, b.segment.entry.id);
    });
    std::vector<Segment> result;
    result.reserve(placed.size());
    for (Placed &p : placed) {
        const LanePlace place = layout.value(p.segment.entry.id);
        p.segment.lane = place.lane;
        p.segment.lanes = place.lanes;
        result.push_back(std::move(p.segment));
    }
    return result;
}

// Sweeps the intervals by start and puts each into the first lane that is free again. With a
// tolerance of 60, 0–3600 takes lane 0, 1800–5400 lane 1, and 3600–7200 lane 0 again; the three
// form one group, so each gets lanes = 2.
QHash<QString, LanePlace> lanes(std::vector<Interval> intervals, qint64 toleranceSeconds)
{
    std::stable_sort(intervals.begin(), intervals.end(), [](const Interval &a, const Interval &b) {
        if (a.start != b.start)
            return a.start < b.start;
        if (a.end != b.end)
            return a.end > b.end; // the longer one first
        return unicode::less(a.id, b.id);
    });

    QHash<QString, LanePlace> layout;
    layout.reserve(qsizetype(intervals.size()));
    std::vector<qint64> laneEnds;
    std::vector<QString> group;
    qint64 groupEnd = 0;
    // The number of lanes is known only once the group is complete, so it is written to its
    // members afterwards.
    const auto closeGroup = [&] {
        for (const QString &id : group)
            layout[id].lanes = int(laneEnds.size());
        group.clear();
        laneEnds.clear();
    };
    for (const Interval &interval : intervals) {
        // An interval that starts no earlier than the group's latest end, less the tolerance,
        // overlaps nothing in it and begins a new group.
        if (!group.empty() && interval.start >= minus(groupEnd, toleranceSeconds))
            closeGroup();
        size_t lane = 0;
        while (lane < laneEnds.size() && minus(laneEnds[lane], toleranceSeconds) > interval.start)
            ++lane;
        if (lane == laneEnds.size())
            laneEnds.push_back(interval.end);
        else
            laneEnds[lane] = interval.end;
        layout[interval.id] = {int(lane), 1};
        // An earlier, longer interval may outlast this one, so the latest end is kept, not the
        // last.
        groupEnd = group.empty() ? interval.end : std::max(groupEnd, interval.end);
        group.push_back(interval.id);
    }
    // No further interval comes to close the last group.
    closeGroup();
    return layout;
}

Grips grips(const Segment &segment, const std::vector<Segment> &daySegments, double height, double pointsPerMinute)
{
    const TimeEntry &entry = segment.entry;
    // Running, invoiced and locked entries get no grips. The negated comparison also turns away
    // NaN, and a zero scale that would be divided by below.
    if (entry.isRunning() || entry.invoiceId || entry.lockedAt || !(pointsPerMinute > 0))
        return {};

    Grips result;
    result.top = segment.hasStart;
    result.bottom = segment.hasEnd;
    // Below 16 points the whole block is left for moving. From there each zone grows from 4 points
    // to 8 at a height of 32, so at least half the block still moves it.
    result.depth = height < 16 ? 0 : std::min(0.25 * height, 8.0);

    const auto minutes = [pointsPerMinute](double points) { return points / pointsPerMinute; };
    // A neighbour is drawn at least 6 points tall, so it is in the way that far.
    const auto visibleEnd
        = [&](const Segment &other) { return other.start + std::max(other.end - other.start, minutes(6)); };
    // Taken from the drawn height, not from segment.end, since a short block is drawn taller than
    // its minutes.
    const double bottom = segment.start + minutes(height);
    bool topFree = true;
    bool bottomFree = true;
    for (const Segment &other : daySegments) {
        if (other.entry.id == entry.id)
            continue;
        // The 4 points outside an edge are claimed only where no other block is drawn, in whatever
        // lane. At one point per minute, a block starting at 600 loses its upper reach to a
        // neighbour ending at 598, but not to one ending at 590.
        if (other.start < segment.start && visibleEnd(other) > segment.start - minutes(4))
            topFree = false;
        if (other.start < bottom + minutes(4) && visibleEnd(other) > bottom)
            bottomFree = false;
    }
    result.reachTop = result.top && topFree ? 4 : 0;
    result.reachBottom = result.bottom && bottomFree ? 4 : 0;
    return result;
}

MinuteRange createRange(int dayLength, double anchor, double current)
{
    // std::clamp needs a lower bound no greater than the upper, so a negative length becomes 0.
    const double length = std::max(0, dayLength);
    // Halves round away from zero (std::round); clamping before the cast keeps
    // a wild pointer position from overflowing the integer.
    const auto snapped = [length](double minute) {
        const double value = std::round(minute / 5) * 5;
        // NaN passes through std::clamp unchanged, and casting it to int is undefined.
        if (std::isnan(value))
            return 0;
        return int(std::clamp(value, 0.0, length));
    };
    const int start = snapped(std::min(anchor, current));
    int end = snapped(std::max(anchor, current));
    // Both ends can snap to the same mark: 61 and 62 both give 60, and the block becomes 60–65.
    if (start >= end)
        end = std::min(start + 5, int(length));
    // At the day's end there is no room to grow downwards, so the start gives way: 1439 to 1440
    // becomes 1435–1440.
    return {std::min(end - 5, start), end};
}

int dayLength(const QString &dayKey, const Days &days)
{
    return int((days.startOfDay(days.addingDays(dayKey, 1)) - days.startOfDay(dayKey)) / 60);
}

int scrollHour(const std::vector<Segment> &segments)
{
    if (segments.empty())
        return 7;
    double earliest = segments.front().start;
    for (const Segment &segment : segments) {
        // 420 and 1140 are 7:00 and 19:00 in a day of 24 hours. Touching a bound is not enough: a
        // lone block from 300 to 420 opens the calendar at hour 5.
        if (segment.end > 420 && segment.start < 1140)
            return 7;
        earliest = std::min(earliest, segment.start);
    }
    return std::max(0, int(earliest / 60));
}

namespace {

// What follows the last numeric character: " AM" of "9:00 AM", "" of "09:00".
QString clockSuffix(const QString &clock)
{
    for (qsizetype i = clock.size(); i > 0; --i) {
        const QChar c = clock[i - 1];
        char32_t point = c.unicode();
        qsizetype begin = i - 1;
        if (c.isLowSurrogate() && i >= 2 && clock[i - 2].isHighSurrogate()) {
            point = QChar::surrogateToUcs4(clock[i - 2], c);
            begin = i - 2;
        }
        if (QChar::isNumber(point))
            return clock.mid(i);
        // The loop's own --i then lands on `begin`, stepping over both halves of a surrogate pair.
        i = begin + 1;
    }
    return QString();
}

} // namespace

QString timeRange(const QString &startText, const QString &endText)
{
    const QString suffix = clockSuffix(startText);
    QString start = startText;
    // "9:00 AM" and "10:30 AM" share " AM", so the first loses it; "11:00 AM" and "1:00 PM" both
    // keep theirs. A period written before the digits is no suffix and stays.
    if (!suffix.isEmpty() && suffix == clockSuffix(endText))
        start.chop(suffix.size());
    return start + u'\u2013' + endText;
}

namespace {

qint64 worthInCents(const TimeEntry &entry, qint64 now, bool roundDown)
{
    if (!entry.billable || !entry.rateCents)
        return 0;
    // One entry's total is its own worth, rounded as every total is.
    return Amounts::totals({entry}, now, roundDown).cents.value(entry.currency, 0);
}

} // namespace

QString changeSummary(Change change, const std::optional<TimeEntry> &before, const TimeEntry &after, qint64 now,
    bool roundDown, const Days &days, const std::function<QString(qint64)> &clockText,
    const std::function<QString(const QString &)> &dayLabel)
{
    const auto range = [&](const TimeEntry &entry) {
        return timeRange(clockText(entry.startAt), entry.endAt ? clockText(*entry.endAt) : QStringLiteral("now"));
    };
    const auto dated
        = [&](const TimeEntry &entry) { return dayLabel(days.dayKey(entry.startAt)) + u' ' + range(entry); };
    const auto duration = [&](const TimeEntry &entry) {
        // An end before the start shows as a zero duration, not a negative one.
        return formatDuration(std::max<qint64>(0, minus(entry.endAt.value_or(now), entry.startAt)), false);
    };
    static const QString arrow = QStringLiteral(" \u2192 ");

    QStringList parts;
    switch (change) {
    case Change::Added:
        parts << QStringLiteral("Added") << dated(after) << duration(after);
        break;
    case Change::Moved:
    case Change::Resized:
        parts << (change == Change::Moved ? QStringLiteral("Moved") : QStringLiteral("Resized"));
        // Without the earlier state there is nothing to compare, so only the new place is told.
        if (!before) {
            parts << dated(after);
            break;
        }
        if (days.dayKey(before->startAt) != days.dayKey(after.startAt))
            parts << dated(*before) + arrow + dated(after);
        else
            parts << range(*before) + arrow + range(after);
        if (change == Change::Resized)
            parts << duration(*before) + arrow + duration(after);
        break;
    }

    if (after.billable && after.rateCents) {
        // Each side is rounded to cents before subtracting. At 6000 cents an hour, going from 60
        // to 90 minutes gives 9000 − 6000 = 3000, shown as +$30.00; with no earlier state the
        // entry's whole worth counts.
        const qint64 difference
            = worthInCents(after, now, roundDown) - (before ? worthInCents(*before, now, roundDown) : 0);
        if (difference != 0) {
            // The sign is written here, so formatMoney() gets a positive amount and adds no hyphen
            // of its own.
            parts << (difference > 0 ? QStringLiteral("+") : QStringLiteral("\u2212"))
                    + formatMoney(difference > 0 ? difference : -difference, after.currency, false);
        }
    }
    return parts.join(QStringLiteral(" \u00b7 "));
}

} // namespace CalendarMath
