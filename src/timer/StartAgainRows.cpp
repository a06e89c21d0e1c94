/*
 * Computes the start-again rows as plain values, without touching widgets. The overloads of rows()
 * narrow step by step: the model supplies the arguments, the raw range is grouped by day, and
 * row() makes each row from those groups. The current time is passed in, so one row can be remade
 * later with a newer time and retimed groups.
 */
#include "timer/StartAgainRows.h"

#include "controls/Shortcuts.h"
#include "domain/Catalog.h"
#include "domain/Durations.h"
#include "domain/ShownText.h"
#include "model/AppModel.h"
#include "timer/RecentDays.h"
#include "timer/RecentList.h"
#include "timer/RecentRange.h"

#include <algorithm>

std::vector<StartAgainRow> StartAgainRow::rows(const std::vector<TimeEntry> &recents,
    const std::vector<TimeEntry> &range, qint64 now, bool roundDown, int limit, bool shortcuts, const Catalog &catalog)
{
    return rows(
        recents, RecentDays::days(range, now, roundDown, RecentRange::dayCount), now, limit, shortcuts, catalog);
}

std::vector<StartAgainRow> StartAgainRow::rows(const std::vector<TimeEntry> &recents,
    const std::vector<RecentDays::Day> &days, qint64 now, int limit, bool shortcuts, const Catalog &catalog)
{
    std::vector<StartAgainRow> rows;
    // A negative limit counts as 0 and gives no rows; a limit of 8 with 3 recents gives 3. The
    // order of the recents is kept.
    const qsizetype count = std::min<qsizetype>(qsizetype(recents.size()), std::max(0, limit));
    rows.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        rows.push_back(row(recents[size_t(i)], int(i), shortcuts, days, now, catalog));
    return rows;
}

StartAgainRow StartAgainRow::row(const TimeEntry &entry, int index, bool shortcuts,
    const std::vector<RecentDays::Day> &days, qint64 now, const Catalog &catalog)
{
    StartAgainRow row;
    row.entry = entry;
    row.index = index;
    row.shortcut = shortcuts && index < 9;
    // The row speaks for the whole group when there is one: its summed seconds, billable or
    // running as soon as one entry in it is. A stopped entry therefore shows as running if another
    // entry of its group runs.
    if (const std::optional<RecentDays::Group> group = RecentDays::group(row.entry, days)) {
        row.seconds = group->seconds;
        row.billable
            = std::any_of(group->entries.begin(), group->entries.end(), [](const TimeEntry &e) { return e.billable; });
        row.running = std::any_of(
            group->entries.begin(), group->entries.end(), [](const TimeEntry &e) { return e.isRunning(); });
    } else {
        // Without a group, as when the range is not loaded yet, the entry stands for itself.
        row.seconds = RecentDays::trackedSeconds(row.entry, now);
        row.billable = row.entry.billable;
        row.running = row.entry.isRunning();
    }
    row.untitled = row.entry.description.isEmpty();
    row.title = row.untitled ? QStringLiteral("(no description)") : shownText::bounded(row.entry.description);
    // The text derives from seconds, so seconds must be settled by one of the branches above
    // first; the accessible name in turn reuses this text.
    row.duration = formatDuration(row.seconds, false);
    row.accessibleName = QStringLiteral("Start again: ") + shownText::bounded(row.entry.description)
        + QStringLiteral(", ") + catalog.projectLabel(row.entry.projectId) + QStringLiteral(", ") + row.duration;
    if (row.shortcut)
        row.shortcutText = recentShortcutText(row.index + 1);
    return row;
}

std::vector<StartAgainRow> StartAgainRow::rows(
    const AppModel &model, const std::vector<TimeEntry> &range, int limit, bool shortcuts)
{
    return rows(model.recents(), range, model.now(), model.roundAmountsDown(), limit, shortcuts, model.catalog());
}

QString StartAgainRow::emptyText()
{
    // Borrowed from the recent list, so both lists say the same when empty.
    return RecentList::emptyText();
}
