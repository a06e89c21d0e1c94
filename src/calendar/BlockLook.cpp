/*
 * Turns entries, gaps and drawn heights into plain values that the painter then draws. Nothing
 * here keeps state, so the same arguments give the same result, and the current time is always
 * passed in as now. An entry's length goes through seconds and durationText into tooltips and
 * labels, while title picks the text that blocks, tooltips and accessibility labels share. The
 * label functions start from a hidden result and add parts as the height passes fixed thresholds.
 */
#include "calendar/BlockLook.h"

#include "domain/ClockTexts.h"
#include "domain/Durations.h"

#include <QtNumeric>

#include <algorithm>
#include <limits>

namespace BlockLook {

namespace {

const QString dash = QStringLiteral(" \u2013 ");
const QString dot = QStringLiteral(" \u00b7 ");

// Null when the entry has no project or the catalog lacks its id. The pointer leads into
// catalog.projects, so it must not be kept past a change to that container.
const Project *knownProject(const TimeEntry &entry, const Catalog &catalog)
{
    if (!entry.projectId)
        return nullptr;
    const auto it = catalog.projects.constFind(*entry.projectId);
    return it == catalog.projects.cend() ? nullptr : &*it;
}

QString endText(const TimeEntry &entry, const Days &days)
{
    return entry.endAt ? clockTime(*entry.endAt, days.timeZone()) : QStringLiteral("now");
}

} // namespace

Shape shape(const CalendarMath::Segment &segment, BlockHost host)
{
    if (host == BlockHost::Timeline)
        return {7, 7};
    // An entry running past midnight gets {6, 1} on its first day and {1, 6} on the next.
    return {segment.hasStart ? 6.0 : 1.0, segment.hasEnd ? 6.0 : 1.0};
}

Paint paint(bool billable, bool selected, BlockHost host)
{
    Paint p;
    p.tinted = billable;
    // The 0 goes with tinted being false: the painter then fills with the neutral colour and does
    // not read this opacity.
    p.fillOpacity = billable ? (host == BlockHost::Calendar ? 0.24 : 0.22) : 0;
    if (selected) {
        p.borderWidth = 1.5;
        p.borderOpacity = 1;
    } else {
        p.borderWidth = 1;
        // An unselected billable block relies on its tint alone; at 0 the painter skips the
        // border.
        p.borderOpacity = billable ? 0 : 0.6;
    }
    return p;
}

double runningBarOpacity(BlockHost host)
{
    return host == BlockHost::Calendar ? 1 : 0.9;
}

Title title(const TimeEntry &entry, const Catalog &catalog, BlockHost host)
{
    if (!entry.description.isEmpty())
        return {entry.description, false};
    // Returns before the placeholder below, so a timeline title is never marked as a fallback.
    if (host == BlockHost::Timeline)
        return {catalog.projectLabel(entry.projectId), false};
    if (const Project *project = knownProject(entry, catalog))
        return {project->name, false};
    return {QStringLiteral("No description"), true};
}

qint64 seconds(const TimeEntry &entry, qint64 now)
{
    const qint64 end = entry.endAt.value_or(now);
    qint64 length;
    // The subtraction overflows only when the two times lie extremely far apart, so their order
    // tells which limit applies. Without overflow, a start of 100 and an end of 40 give -60, held
    // at 0.
    if (qSubOverflow(end, entry.startAt, &length))
        return end > entry.startAt ? std::numeric_limits<qint64>::max() : 0;
    return std::max<qint64>(0, length);
}

qint64 trackedSeconds(const std::vector<TimeEntry> &entries, qint64 now, bool billableOnly)
{
    qint64 total = 0;
    for (const TimeEntry &entry : entries) {
        if (billableOnly && !entry.billable)
            continue;
        // Since seconds is never negative, the total can only overflow upwards, and stopping at
        // the maximum is right whatever entries remain.
        if (qAddOverflow(total, seconds(entry, now), &total))
            return std::numeric_limits<qint64>::max();
    }
    return total;
}

QString durationText(const TimeEntry &entry, qint64 now)
{
    return formatDuration(seconds(entry, now));
}

QString tooltip(const TimeEntry &entry, const Catalog &catalog, qint64 now, const Days &days, BlockHost host)
{
    QString text = title(entry, catalog, host).text + u'\n' + clockTime(entry.startAt, days.timeZone()) + dash
        + endText(entry, days) + dot + durationText(entry, now);
    if (entry.isLocked())
        text += QStringLiteral("\nInvoiced or in a locked period");
    return text;
}

QString accessibilityLabel(const TimeEntry &entry, const Catalog &catalog, qint64 now, const Days &days, BlockHost host)
{
    const QString name = title(entry, catalog, host).text + QStringLiteral(", ");
    if (host == BlockHost::Timeline)
        return name + durationText(entry, now);
    return name + clockTime(entry.startAt, days.timeZone()) + QStringLiteral(" to ") + endText(entry, days);
}

CalendarLabels calendarLabels(
    double height, const CalendarMath::Segment &segment, const Catalog &catalog, qint64 now, const Days &days)
{
    CalendarLabels labels;
    // Written as a negation so that a NaN height also counts as too small.
    if (!(height >= 16))
        return labels;
    const TimeEntry &entry = segment.entry;
    labels.shown = true;
    labels.topInset = height >= 24 ? 4 : 1;
    // Both conditions must hold for two lines: a block 50 high that shares its day with another
    // lane keeps one.
    labels.titleLines = height >= 44 && segment.lanes == 1 ? 2 : 1;
    labels.lock = entry.isLocked();
    // Without a description the title is already the project's name, and this line would repeat
    // it.
    if (height >= 46 && !entry.description.isEmpty()) {
        if (const Project *project = knownProject(entry, catalog))
            labels.projectLine = project->name;
    }
    if (height >= 32) {
        QString line = clockTime(entry.startAt, days.timeZone());
        if (entry.isRunning())
            line += QStringLiteral(" \u2013 now");
        labels.timeLine = line + dot + durationText(entry, now);
    }
    return labels;
}

TimelineLabels timelineLabels(double height, const CalendarMath::Segment &segment, const Catalog &catalog)
{
    TimelineLabels labels;
    if (!(height >= 18))
        return labels;
    const TimeEntry &entry = segment.entry;
    labels.shown = true;
    labels.compact = segment.lanes >= 2;
    labels.topInset = height >= 26 ? 5 : 2;
    labels.titleLines = height >= 46 ? 2 : 1;
    // In the full layout the duration sits beside the title and needs no extra height; in the
    // compact one it needs a row below.
    labels.duration = !labels.compact || height >= 34;
    if (!labels.compact && height >= 34 && !entry.description.isEmpty() && entry.projectId) {
        // A project the catalog lacks leaves an empty line.
        const Project *project = knownProject(entry, catalog);
        labels.projectLine = project ? project->name : QString();
    }
    return labels;
}

QString gapLength(const DayTimeline::Gap &gap)
{
    return formatDuration(gap.end - gap.start);
}

QString gapUntracked(const DayTimeline::Gap &gap)
{
    return gapLength(gap) + QStringLiteral(" untracked");
}

std::optional<QString> calendarGapCaption(double height, const DayTimeline::Gap &gap)
{
    if (!(height >= 22))
        return std::nullopt;
    return gapUntracked(gap);
}

QString calendarGapTooltip()
{
    return QStringLiteral("Fill this gap with an entry");
}

TimelineGapContent timelineGapContent(double height)
{
    // The larger threshold must be tested first. The painter's button is 18 high and starts 3
    // below the gap's top, so it ends at 21 and just fits.
    if (height >= 22)
        return TimelineGapContent::FillButton;
    if (height >= 13)
        return TimelineGapContent::SmallRow;
    return TimelineGapContent::None;
}

double timelineGapRadius(double height)
{
    // Half the height caps the radius in low gaps: 10 high gives 5, and from 14 upwards it stays
    // 7.
    return std::min(height / 2, 7.0);
}

QString timelineGapTooltip(const DayTimeline::Gap &gap)
{
    return gapUntracked(gap) + QStringLiteral(": click to fill it with an entry");
}

QString gapFillHeader(const DayTimeline::Gap &gap, const Days &days)
{
    return clockTime(gap.start, days.timeZone()) + dash + clockTime(gap.end, days.timeZone()) + dot + gapLength(gap);
}

} // namespace BlockLook
