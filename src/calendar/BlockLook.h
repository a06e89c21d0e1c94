#pragma once

// What a block or a gap of the week calendar and of the day timeline shows,
// decided without painting: shape, fill and border, titles, the labels that
// fit its height, tooltip and accessibility texts. The two hosts share the
// rules and differ where BlockHost says.
//
// Every text here is data and is drawn as plain text; a tooltip made from it
// is HTML-escaped by the canvas.

#include "domain/CalendarMath.h"
#include "domain/Catalog.h"
#include "domain/DayTimeline.h"
#include "domain/Days.h"
#include "domain/TimeEntry.h"

#include <QString>

#include <optional>
#include <vector>

enum class BlockHost { Calendar, Timeline };

namespace BlockLook {

// Corner radii of the top and bottom corners. In the calendar a block that
// continues from the day before or into the next has nearly square corners
// there; the timeline rounds all four alike.
struct Shape {
    double top = 6;
    double bottom = 6;
    friend bool operator==(const Shape &, const Shape &) = default;
};
Shape shape(const CalendarMath::Segment &segment, BlockHost host);

// Fill: the project colour at fillOpacity when tinted, else the neutral
// wash3. Border: the colour at borderOpacity (0: none drawn) and borderWidth.
struct Paint {
    bool tinted = false;
    double fillOpacity = 0;
    double borderWidth = 1;
    double borderOpacity = 0;
    friend bool operator==(const Paint &, const Paint &) = default;
};
Paint paint(bool billable, bool selected, BlockHost host);

constexpr double ghostedOpacity = 0.35;
constexpr double colourBarWidth = 3;
constexpr double runningBarHeight = 2;
double runningBarOpacity(BlockHost host);

// The block's title. In the calendar: the description, else the known
// project's name, else "No description" (a fallback, drawn tertiary). In the
// timeline: the description, else the catalog's project label.
struct Title {
    QString text;
    bool fallback = false;
    friend bool operator==(const Title &, const Title &) = default;
};
Title title(const TimeEntry &entry, const Catalog &catalog, BlockHost host);

// Seconds so far: a running entry counts up to now; never below 0.
qint64 seconds(const TimeEntry &entry, qint64 now);
// The time of all of them together, or of the billable ones alone (held at
// the largest count, never wrapping).
qint64 trackedSeconds(const std::vector<TimeEntry> &entries, qint64 now, bool billableOnly = false);
// "1:30": the duration without seconds.
QString durationText(const TimeEntry &entry, qint64 now);

// Title, a line break, "9:00 AM – 10:30 AM · 1:30" ("now" as the end while
// running), and "Invoiced or in a locked period" on a third line when locked.
QString tooltip(const TimeEntry &entry, const Catalog &catalog, qint64 now, const Days &days, BlockHost host);
// Calendar: "Title, 9:00 AM to 10:30 AM"; timeline: "Title, 1:30".
QString accessibilityLabel(
    const TimeEntry &entry, const Catalog &catalog, qint64 now, const Days &days, BlockHost host);

// The calendar block's labels at its drawn height.
struct CalendarLabels {
    bool shown = false; // from 16 points
    double topInset = 1; // 4 from 24 points
    int titleLines = 1; // 2 from 44 points in a lane of its own
    bool lock = false; // a locked entry's lock mark before the title
    std::optional<QString> projectLine; // from 46 points, with a description and a known project
    std::optional<QString> timeLine; // from 32 points: "9:00 AM · 1:30", "9:00 AM – now · 0:20"
    friend bool operator==(const CalendarLabels &, const CalendarLabels &) = default;
};
CalendarLabels calendarLabels(
    double height, const CalendarMath::Segment &segment, const Catalog &catalog, qint64 now, const Days &days);

// The timeline block's labels: compact with two or more lanes (title, the
// duration below it from 34 points), full in a lane of its own (title and
// project line, the duration at the top right).
struct TimelineLabels {
    bool shown = false; // from 18 points
    bool compact = false;
    double topInset = 2; // 5 from 26 points
    int titleLines = 1; // 2 from 46 points
    bool duration = false;
    std::optional<QString> projectLine; // full layout, from 34 points, with a description and a project
    friend bool operator==(const TimelineLabels &, const TimelineLabels &) = default;
};
TimelineLabels timelineLabels(double height, const CalendarMath::Segment &segment, const Catalog &catalog);

// ---- gaps ----

// "1:30"
QString gapLength(const DayTimeline::Gap &gap);
// "1:30 untracked": the gap's accessibility label and its caption.
QString gapUntracked(const DayTimeline::Gap &gap);
// The calendar gap's caption, from 22 points.
std::optional<QString> calendarGapCaption(double height, const DayTimeline::Gap &gap);
QString calendarGapTooltip();

enum class TimelineGapContent { None, SmallRow, FillButton };
// Below 13 points nothing; to 22 a small row with a "Fill" label; then the "Fill" button.
TimelineGapContent timelineGapContent(double height);
double timelineGapRadius(double height);
QString timelineGapTooltip(const DayTimeline::Gap &gap);

// The gap-fill form's header: "9:00 AM – 10:30 AM · 1:30".
QString gapFillHeader(const DayTimeline::Gap &gap, const Days &days);

} // namespace BlockLook
