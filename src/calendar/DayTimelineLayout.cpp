/*
 * Converts instants in epoch seconds to hours, canvas positions and minutes for a single day,
 * keeping no state between calls. The hour range is worked out first, since its startHour is the
 * zero line for the other conversions. A caller must pass that same startHour and hourHeight to
 * each of them, or blocks, hour lines and drags no longer line up.
 */
#include "calendar/DayTimelineLayout.h"

#include "domain/CalendarMath.h"
#include "model/AppModel.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace DayTimelineLayout {

namespace {

constexpr qint64 hour = 3600;

// Whole hours of a span of seconds, rounded down (toward −∞) or up.
qint64 floorHours(qint64 seconds)
{
    // Integer division truncates toward zero, so a negative span is rounded up as a positive one
    // and negated: -1 gives -(3600 / 3600) = -1, not 0.
    return seconds >= 0 ? seconds / hour : -((-seconds + hour - 1) / hour);
}

qint64 ceilHours(qint64 seconds)
{
    return -floorHours(-seconds);
}

} // namespace

HourRange hourRange(const std::vector<TimeEntry> &entries, qint64 dayStart, qint64 now, bool isToday)
{
    // Instants far from the day are held to it first, so nothing overflows.
    const auto offset = [dayStart](qint64 t) {
        constexpr qint64 far = qint64(400) * 86400;
        return std::clamp(t, dayStart - far, dayStart + far) - dayStart;
    };
    qint64 startHour = 8;
    qint64 endHour = 18;
    for (const TimeEntry &entry : entries) {
        const qint64 end = entry.endAt.value_or(now);
        // A running entry counts up to now. An end at 18:30 is 66600 seconds and widens the range
        // to 19.
        endHour = std::max(endHour, ceilHours(std::min<qint64>(offset(end), 86400)));
        startHour = std::min(startHour, std::max<qint64>(offset(entry.startAt), 0) / hour);
    }
    if (isToday) {
        const qint64 current = floorHours(offset(now));
        endHour = std::max(endHour, current + 1);
        startHour = std::min(startHour, current);
    }
    endHour = std::max(endHour, startHour + 1);
    startHour = std::max<qint64>(startHour, 0);
    // On a 25-hour day the current hour can be 24, which makes endHour 25 above; it is cut back
    // here.
    endHour = std::min<qint64>(endHour, 24);
    return {int(startHour), int(endHour)};
}

double yOf(qint64 instant, qint64 dayStart, int startHour, double hourHeight)
{
    // With startHour 8 and 54 per hour, 09:30 lies 5400 seconds below the zero line, at 81.
    // Instants before startHour come out negative.
    return double(instant - dayStart - qint64(startHour) * hour) / hour * hourHeight;
}

double nowY(qint64 now, qint64 dayStart, int startHour, double hourHeight, bool isToday)
{
    return isToday ? yOf(now, dayStart, startHour, hourHeight) : offCanvas;
}

bool hourLabelHidden(int hourOfDay, int startHour, double hourHeight, double nowY)
{
    // For an hour in the shown range, offCanvas is at least 1000 away, so on other days no label
    // is hidden.
    return std::abs((hourOfDay - startHour) * hourHeight - nowY) < labelHideDistance;
}

double minuteAt(double y, int startHour, double hourHeight)
{
    // The inverse of yOf: 81 at 54 per hour from hour 8 is 90 + 480 = 570, or 09:30.
    return y / (hourHeight / 60) + startHour * 60.0;
}

std::optional<ScrollTarget> scrollTarget(
    const std::vector<TimeEntry> &entries, qint64 dayStart, int startHour, qint64 now, bool isToday)
{
    if (!entries.empty()) {
        const auto earliest = std::min_element(entries.begin(), entries.end(),
            [](const TimeEntry &a, const TimeEntry &b) { return a.startAt < b.startAt; });
        // Truncated toward zero, so an entry from the evening before gives
        // hour 0 or less, held to the first hour shown.
        const qint64 hours = (earliest->startAt - dayStart) / hour;
        return ScrollTarget {int(std::clamp<qint64>(hours, startHour, 24)), false};
    }
    if (isToday)
        return ScrollTarget {int(std::clamp<qint64>((now - dayStart) / hour, startHour, 24)), true};
    return std::nullopt;
}

BlockDrag::Grid grid(const QString &day, const std::vector<TimeEntry> &entries, qint64 now, const Days &days,
    double width, double hourHeight, int startHour)
{
    const bool isToday = days.dayKey(now) == day;
    BlockDrag::Grid grid;
    BlockDrag::Grid::Day column;
    column.start = days.startOfDay(day);
    column.length = CalendarMath::dayLength(day, days);
    column.segments = CalendarMath::segments(entries, day, days, now);
    column.gaps = DayTimeline::gaps(entries, now, isToday);
    grid.days.push_back(std::move(column));
    grid.width = width;
    grid.pxPerMinute = hourHeight / 60;
    // Must match minuteAt, so that a drag and "Add Time" read the same minute at the same height.
    grid.firstMinute = startHour * 60.0;
    grid.inset = 0;
    grid.laneSpacing = laneSpacing;
    grid.gapMinHeight = 0;
    return grid;
}

QString headerDate(const QString &day, const QString &title, const Days &days)
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(days.startOfDay(day), days.timeZone());
    const QLocale locale;
    // The title alone picks the format; the day key is not compared with the clock here.
    return locale.toString(
        start, title == QStringLiteral("Today") ? AppModel::dayLabelFormat(locale) : QStringLiteral("MMM d"));
}

} // namespace DayTimelineLayout
