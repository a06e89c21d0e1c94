#include "timesheet/CellEdit.h"

#include "domain/Amounts.h"
#include "domain/Durations.h"
#include "domain/Saturating.h"
#include "domain/Unicode.h"
#include "timesheet/Timesheet.h"

#include <algorithm>
#include <limits>

namespace CellEdit {

namespace {

constexpr qint64 secondsPerDay = 86400;
// A last entry this short or shorter would be gone: the change is refused.
constexpr qint64 shortestLastEntry = 59;
// Where a day without any entry starts its first one: 09:00.
constexpr int firstStartMinute = 9 * 60;

const QString adjustElsewhere = QStringLiteral("adjust it in the Day or Calendar view");

bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Spaces and tabs at either end go; line breaks stay and make the text unreadable.
QString trimmedBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

qint64 total(const std::vector<TimeEntry> &entries, qint64 now)
{
    qint64 sum = 0;
    for (const TimeEntry &e : entries)
        sum = saturatingAdd(sum, trackedSeconds(e, now));
    return sum;
}

// Where a new entry of `seconds` starts on `date`: after the day's latest
// tracked time, else at 09:00. The model files an entry under the day of its
// start, so a start that falls on another day (a timer of that day still
// running, an entry ending after midnight) is pulled back to the latest
// moment of the date that still fits the new entry.
qint64 newEntryStart(
    const std::vector<TimeEntry> &dayEntries, const QString &date, const Days &days, qint64 now, qint64 seconds)
{
    if (dayEntries.empty())
        return days.epochSecond(date, firstStartMinute);
    qint64 latestEnd = std::numeric_limits<qint64>::min();
    for (const TimeEntry &e : dayEntries)
        latestEnd = std::max(latestEnd, e.endAt.value_or(now));
    if (days.dayKey(latestEnd) == date)
        return latestEnd;
    const qint64 dayStart = days.startOfDay(date);
    const qint64 nextDayStart = days.startOfDay(days.addingDays(date, 1));
    return std::max(dayStart, std::min(latestEnd, nextDayStart - seconds));
}

} // namespace

QString lockedMessage()
{
    return QStringLiteral("This day has invoiced or locked time. To change it, ") + adjustElsewhere + u'.';
}

qint64 durationAmount(qint64 seconds, std::optional<qint64> rate, bool billable, bool roundDown)
{
    // The money rule of the week's totals, for one stretch of time.
    TimeEntry stretch;
    stretch.startAt = 0;
    stretch.endAt = seconds;
    stretch.billable = billable;
    stretch.rateCents = rate;
    return Amounts::totals({stretch}, 0, roundDown).cents.value(stretch.currency, 0);
}

qint64 entryAmount(const TimeEntry &entry, qint64 now, bool roundDown)
{
    return durationAmount(trackedSeconds(entry, now), entry.rateCents, entry.billable, roundDown);
}

Plan plan(const QString &text, const std::vector<TimeEntry> &entries, const std::vector<TimeEntry> &dayEntries,
    const QString &date, const Days &days, qint64 now, bool billable, std::optional<qint64> rate, bool roundDown)
{
    const QString typed = trimmedBlanks(text);
    qint64 newTotal = 0;
    if (!typed.isEmpty()) {
        const std::optional<qint64> parsed = parseDuration(typed);
        if (!parsed)
            return Invalid {QStringLiteral("\u201C") + typed
                + QStringLiteral("\u201D isn't a duration. Try 3h, 1.5, 90m or 1:30.")};
        newTotal = *parsed;
    }
    if (newTotal > secondsPerDay)
        return Invalid {QStringLiteral("A day has 24 hours. Enter less than that.")};

    if (std::any_of(entries.begin(), entries.end(), [](const TimeEntry &e) { return e.isRunning(); }))
        return Refuse {QStringLiteral("A timer is running here. Stop it to change this day.")};

    const qint64 currentTotal = total(entries, now);
    // What the cell shows is hours and minutes: a change within the minute is none.
    if (formatDuration(newTotal) == formatDuration(currentTotal))
        return None {};

    if (std::any_of(entries.begin(), entries.end(), [](const TimeEntry &e) { return e.isLocked(); }))
        return Refuse {lockedMessage()};

    if (entries.size() == 1) {
        const TimeEntry &entry = entries.front();
        const qint64 before = entryAmount(entry, now, roundDown);
        if (newTotal == 0)
            return Delete {entry, -before};
        return Update {entry, entry.startAt + newTotal, newTotal, newTotal - currentTotal,
            durationAmount(newTotal, entry.rateCents, entry.billable, roundDown) - before};
    }

    if (entries.size() > 1) {
        // Only the last entry changes: the latest start, on a tie the greater id.
        const TimeEntry &last
            = *std::max_element(entries.begin(), entries.end(), [](const TimeEntry &a, const TimeEntry &b) {
                  return a.startAt != b.startAt ? a.startAt < b.startAt : unicode::compareComposed(a.id, b.id) < 0;
              });
        const qint64 length = trackedSeconds(last, now);
        const qint64 diff = newTotal - currentTotal;
        const qint64 newLength = length + diff;
        if (newLength > shortestLastEntry)
            return Update {last, last.startAt + newLength, newTotal, diff,
                durationAmount(newLength, last.rateCents, last.billable, roundDown)
                    - entryAmount(last, now, roundDown)};
        return Refuse {QStringLiteral("This day has ") + QString::number(entries.size())
            + QStringLiteral(" entries and the last one is only ") + formatDuration(length)
            + QStringLiteral(". To take off ") + formatDuration(-diff) + QStringLiteral(", ") + adjustElsewhere + u'.'};
    }

    const qint64 start = newEntryStart(dayEntries, date, days, now, newTotal);
    return Create {start, start + newTotal, billable && rate ? durationAmount(newTotal, rate, true, roundDown) : 0};
}

} // namespace CellEdit
