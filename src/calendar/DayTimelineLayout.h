#pragma once

// The geometry of the day timeline: which hours it shows, where an instant
// and the current time lie, where it scrolls to, and the drag grid of its one
// column. Blocks are placed by elapsed minutes since the day's start while
// the hour lines are clock hours, so on a day whose clocks change everything
// after the change is drawn an hour off its label; that is how this view
// draws those days.

#include "calendar/BlockDrag.h"
#include "domain/Days.h"
#include "domain/TimeEntry.h"

#include <QString>

#include <optional>
#include <vector>

namespace DayTimelineLayout {

constexpr double canvasInset = 52; // from the leading edge, past the hour labels
constexpr double laneSpacing = 3;
constexpr double blockMinHeight = 6;
constexpr double labelHideDistance = 11;
// What nowY gives on any other day than today: far outside the drawing.
constexpr double offCanvas = -1000;

struct HourRange {
    int startHour = 8;
    int endHour = 18;
    friend bool operator==(const HourRange &, const HourRange &) = default;
};

// 08:00 to 18:00, widened to whole hours around every entry (an entry from
// the day before counts from 0, one past midnight up to 24) and, on today,
// around the current hour; never outside 0 to 24.
HourRange hourRange(const std::vector<TimeEntry> &entries, qint64 dayStart, qint64 now, bool isToday);

// The y of an instant on the canvas, whose y = 0 is the line of startHour.
double yOf(qint64 instant, qint64 dayStart, int startHour, double hourHeight);
// The current time's y on today; offCanvas on any other day.
double nowY(qint64 now, qint64 dayStart, int startHour, double hourHeight, bool isToday);
// An hour's label gives way to the current time's within 11 points of it.
bool hourLabelHidden(int hour, int startHour, double hourHeight, double nowY);
// The minute of the day at a y of the canvas ("Add Time").
double minuteAt(double y, int startHour, double hourHeight);

// Where the timeline scrolls a moment after it appears or its day changes:
// the earliest entry's hour to the top, or, on an empty today, the current
// hour to the centre; nowhere on an empty other day.
struct ScrollTarget {
    int hour = 0;
    bool centre = false;
    friend bool operator==(const ScrollTarget &, const ScrollTarget &) = default;
};
std::optional<ScrollTarget> scrollTarget(
    const std::vector<TimeEntry> &entries, qint64 dayStart, int startHour, qint64 now, bool isToday);

// The drag grid of the one column, `width` points wide.
BlockDrag::Grid grid(const QString &day, const std::vector<TimeEntry> &entries, qint64 now, const Days &days,
    double width, double hourHeight, int startHour);

// The header's date: "Tue, Mar 5" under the title "Today", else "Mar 5".
QString headerDate(const QString &day, const QString &title, const Days &days);

} // namespace DayTimelineLayout
