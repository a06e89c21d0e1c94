#include "calendar/DayList.h"

#include "calendar/BlockLook.h"
#include "controls/Shortcuts.h"
#include "domain/Amounts.h"
#include "domain/DayTimeline.h"
#include "model/AppModel.h"

#include <algorithm>
#include <iterator>

namespace DayList {

namespace {

// The latest hour of the day that no entry covers, else the latest free
// stretch of at least a minute; none when the day is tracked throughout.
std::optional<Span> latestFreeSpan(const std::vector<TimeEntry> &entries, qint64 dayStart, qint64 dayEnd, qint64 now)
{
    std::vector<std::pair<qint64, qint64>> covered;
    for (const TimeEntry &entry : entries) {
        const qint64 s = std::max(entry.startAt, dayStart);
        const qint64 e = std::min(entry.endAt.value_or(std::max(now, entry.startAt)), dayEnd);
        if (s < e)
            covered.emplace_back(s, e);
    }
    std::sort(covered.begin(), covered.end());
    std::vector<Span> free;
    qint64 from = dayStart;
    for (const auto &[s, e] : covered) {
        if (s > from)
            free.push_back({from, s});
        from = std::max(from, e);
    }
    if (from < dayEnd)
        free.push_back({from, dayEnd});

    for (auto it = free.rbegin(); it != free.rend(); ++it) {
        if (it->end - it->start >= 3600)
            return Span {it->end - 3600, it->end};
    }
    for (auto it = free.rbegin(); it != free.rend(); ++it) {
        if (it->end - it->start >= 60)
            return *it;
    }
    return std::nullopt;
}

} // namespace

Span newEntrySpan(const std::vector<TimeEntry> &entries, const QString &day, qint64 now, const Days &days)
{
    std::optional<qint64> last;
    for (const TimeEntry &entry : entries) {
        const qint64 end = entry.endAt.value_or(now);
        last = last ? std::max(*last, end) : end;
    }

    if (day == days.dayKey(now)) {
        qint64 start = std::max(last.value_or(now - 1800), now - 3600);
        if (start >= now)
            start = now - 1800;
        return {start, now};
    }

    const qint64 start = last.value_or(days.epochSecond(day, 9 * 60));
    if (days.dayKey(start) == day)
        return {start, start + 3600};
    // The last end lies on another day (past midnight, or now for a timer
    // still running): an entry starting there would be filed under that day
    // and never show where it was added. It goes into the day's latest free
    // time instead, so that nothing is counted twice.
    const qint64 dayStart = days.startOfDay(day);
    const qint64 dayEnd = days.startOfDay(days.addingDays(day, 1));
    if (const std::optional<Span> free = latestFreeSpan(entries, dayStart, dayEnd, now))
        return *free;
    // Tracked from end to end: the day's last hour, filed under the day.
    return {std::max(dayStart, dayEnd - 3600), dayEnd};
}

Totals totals(const std::vector<TimeEntry> &entries, qint64 now, bool isToday, bool roundDown, const QString &currency)
{
    Totals t;
    t.tracked = BlockLook::trackedSeconds(entries, now);
    // Summed in place: the views ask every second, and a copy of the
    // billable entries would cost more than the sum.
    t.billable = BlockLook::trackedSeconds(entries, now, true);
    t.amount = Amounts::totals(entries, now, roundDown).formatted(currency, false);
    for (const DayTimeline::Gap &gap : DayTimeline::gaps(entries, now, isToday))
        t.untracked += gap.end - gap.start;
    return t;
}

EmptyTexts emptyTexts(bool isToday)
{
    if (isToday) {
        return {QStringLiteral("Nothing tracked yet today"),
            QStringLiteral("Start a timer below, or add an entry with +.")};
    }
    return {QStringLiteral("Nothing tracked this day"),
        QStringLiteral("Use Add Entry (") + shortcutText(Shortcut::newEntry)
            + QStringLiteral("), or drag across the day's timeline. An entry on another day can be moved here "
                             "from its date or its menu.")};
}

QString addEntryHelp()
{
    return QStringLiteral("Add an entry (") + shortcutText(Shortcut::newEntry) + u')';
}

QString addEntry(AppModel &model, const QString &day, const std::vector<TimeEntry> &entries)
{
    EntryDraft draft = model.draft();
    draft.description.clear();
    const Span span = newEntrySpan(entries, day, model.now(), model.days());
    return model.addEntry(draft, span.start, span.end);
}

} // namespace DayList
