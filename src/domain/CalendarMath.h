#pragma once

// Arithmetic behind the week calendar and the day timeline: which part of
// each entry a day column shows and in which lane, where blocks can be
// resized, how a dragged new block snaps, and the texts of ranges and edits.
// Minutes are minutes from the start of the day (0 at its first moment).

#include "domain/Days.h"
#include "domain/TimeEntry.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace CalendarMath {

// The part of one entry that a day shows.
struct Segment {
    TimeEntry entry;
    double start = 0; // minutes
    double end = 0; // minutes
    bool hasStart = false; // the entry starts within this day
    bool hasEnd = false; // it ends (or, running, reaches now) by the next day's start
    int lane = 0; // 0 = leftmost
    int lanes = 1; // lanes of its group of overlapping blocks

    friend bool operator==(const Segment &, const Segment &) = default;
};

struct Interval {
    QString id;
    qint64 start = 0; // seconds
    qint64 end = 0;
};

struct LanePlace {
    int lane = 0;
    int lanes = 1;

    friend bool operator==(const LanePlace &, const LanePlace &) = default;
};

// The day's blocks, ordered by start, then by entry id. Every block lasts at
// least a minute; deleted entries are left out.
std::vector<Segment> segments(
    const std::vector<TimeEntry> &entries, const QString &dayKey, const Days &days, qint64 now);

// Groups of overlapping intervals, each with its own lanes filled first-fit.
// Intervals that overlap by at most the tolerance count as touching.
QHash<QString, LanePlace> lanes(std::vector<Interval> intervals, qint64 toleranceSeconds);

struct Grips {
    bool top = false; // resizable at the top edge (changes the start)
    bool bottom = false; // at the bottom edge (changes the end)
    double depth = 0; // points of each grip zone inside the block
    double reachTop = 0; // points the top zone reaches above the block
    double reachBottom = 0; // points the bottom zone reaches below it

    friend bool operator==(const Grips &, const Grips &) = default;
};

// The part of a block that a press hits.
enum class Grip {
    Move,
    Top,
    Bottom,
};

// What a committed drag did.
enum class Change {
    Added,
    Moved,
    Resized,
};

// `height` is the drawn height in points: max(6, minutes × pointsPerMinute).
Grips grips(const Segment &segment, const std::vector<Segment> &daySegments, double height, double pointsPerMinute);

struct MinuteRange {
    int start = 0;
    int end = 0;

    friend bool operator==(const MinuteRange &, const MinuteRange &) = default;
};

// The block a drag from anchor to current creates: snapped to 5 minutes, at
// least 5 minutes long, within 0...dayLength.
MinuteRange createRange(int dayLength, double anchor, double current);

// 1440, or 1380 / 1500 on days when the clocks change.
int dayLength(const QString &dayKey, const Days &days);

// "9:00–10:30 AM": a day period shared by both ends is written once.
QString timeRange(const QString &startText, const QString &endText);

// The toast of an added, moved or resized entry, e.g.
// "Resized · 9:00–10:00 AM → 9:00–10:30 AM · 1:00 → 1:30 · +$30.00".
QString changeSummary(Change change, const std::optional<TimeEntry> &before, const TimeEntry &after, qint64 now,
    bool roundDown, const Days &days, const std::function<QString(qint64)> &clockText,
    const std::function<QString(const QString &)> &dayLabel);

// The hour the week calendar opens at: 7 when anything touches working hours
// or nothing is there, else the hour of the earliest block.
int scrollHour(const std::vector<Segment> &segments);

} // namespace CalendarMath
