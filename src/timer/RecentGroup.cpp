/*
 * Works out what a group's row shows and carries out what the person does with it. The look is a
 * plain value made from the group, the shortcut number, the expanded state and the model. Edits
 * and deletions start from entries that may be older than the store, so they pass through
 * current() first and act on what is stored now; startAgain() only copies a draft from the entry
 * it is given.
 */
#include "timer/RecentGroup.h"

#include "controls/Shortcuts.h"
#include "domain/Durations.h"
#include "domain/ShownText.h"
#include "model/AppModel.h"

#include <QtNumeric>

#include <algorithm>
#include <limits>

RecentGroupLook RecentGroupLook::of(
    const RecentDays::Group &group, std::optional<int> shortcut, bool expanded, const AppModel &model)
{
    RecentGroupLook look;
    const auto &entries = group.entries;
    // One unlocked entry is enough to make the group editable, while a single running one prevents
    // deletion.
    look.editable = std::any_of(entries.begin(), entries.end(), [](const TimeEntry &e) { return !e.isLocked(); });
    look.anyBillable = std::any_of(entries.begin(), entries.end(), [](const TimeEntry &e) { return e.billable; });
    look.anyRunning = std::any_of(entries.begin(), entries.end(), [](const TimeEntry &e) { return e.isRunning(); });
    look.count = int(entries.size());
    look.deletable = look.editable && !look.anyRunning;
    // Has to come before latest(), which reads the first entry and so needs one to exist.
    if (entries.empty())
        return look;

    const TimeEntry &latest = group.latest();
    look.untitled = !look.editable && latest.description.isEmpty();
    look.description = look.untitled ? QStringLiteral("(no description)") : shownText::bounded(latest.description);
    look.startAccessibleName = QStringLiteral("Start again: ")
        + (latest.description.isEmpty() ? model.catalog().projectLabel(latest.projectId)
                                        : shownText::bounded(latest.description));
    look.projectHelp = latest.projectId ? QStringLiteral("Change the project") : QStringLiteral("Choose a project");

    const QString count = QString::number(look.count);
    if (look.count >= 2) {
        look.countText = count;
        look.countHelp = (expanded ? QStringLiteral("Hide the ") : QStringLiteral("Show the ")) + count
            + QStringLiteral(" entries");
        look.countAccessibleName = count + QStringLiteral(" entries");
    }
    look.billableHelp = look.anyBillable ? QStringLiteral("Billable: click to make it not billable")
                                         : QStringLiteral("Not billable: click to make it billable");

    look.duration = formatDuration(group.seconds, false);
    if (look.count >= 2) {
        // Several entries have no single time to type over, so the duration opens the list
        // instead, even when all of them are locked.
        look.durationForm = Duration::Expander;
        look.durationHelp = QStringLiteral("Show the entries to change their times");
    } else if (look.editable) {
        look.durationForm = Duration::Editable;
        look.durationHelp = QStringLiteral("Duration: type 1:30, 90m or 1.5h");
    } else {
        look.durationForm = Duration::Plain;
    }
    look.deleteHelp = look.count == 1 ? QStringLiteral("Delete")
                                      : QStringLiteral("Delete these ") + count + QStringLiteral(" entries");
    if (shortcut)
        look.shortcutHint = recentShortcutText(*shortcut);
    return look;
}

namespace RecentActions {

// Keeps the order of the entries handed in, but the result may be shorter or empty. Without a
// database there is nothing to compare with, and they come back as given.
std::vector<TimeEntry> current(const AppModel &model, const std::vector<TimeEntry> &entries)
{
    if (!model.db())
        return entries;
    std::vector<TimeEntry> out;
    out.reserve(entries.size());
    for (const TimeEntry &entry : entries) {
        // Gone (an entry never sent is removed outright) or deleted: left out.
        const std::optional<TimeEntry> stored = model.fetchEntry(entry.id);
        if (stored && !stored->isDeleted())
            out.push_back(*stored);
    }
    return out;
}

void startAgain(AppModel &model, const TimeEntry &entry)
{
    model.startTimer(draftOf(entry));
}

bool rename(AppModel &model, const RecentDays::Group &group, const QString &typed)
{
    return model.bulkSetDescription(current(model, group.entries), typed.trimmed());
}

bool switchBillable(AppModel &model, const RecentDays::Group &group)
{
    const std::vector<TimeEntry> entries = current(model, group.entries);
    // Decided from the stored entries, not from what the row showed. A mixed group becomes
    // uniform: with one of three billable, the first switch makes all three not billable and the
    // next makes all three billable.
    const bool anyBillable = std::any_of(entries.begin(), entries.end(), [](const TimeEntry &e) { return e.billable; });
    return model.bulkEdit(entries, [billable = !anyBillable](TimeEntry &e) { e.billable = billable; });
}

TimeEntry retimed(TimeEntry entry, qint64 seconds, qint64 now)
{
    // Absurd values saturate instead of wrapping; the model refuses what
    // comes out too long.
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    qint64 moved = 0;
    // A running entry has no end to move, so its start moves instead: with now at 10000, 5400
    // seconds put the start at 4600. A finished entry keeps its start: from 1000 the end becomes
    // 6400.
    if (entry.isRunning())
        entry.startAt = qSubOverflow(now, seconds, &moved) ? -largest : moved;
    else
        entry.endAt = qAddOverflow(entry.startAt, seconds, &moved) ? largest : moved;
    return entry;
}

// False when the text is no duration or the entry is gone or deleted; otherwise the answer is that
// of saveEntry().
bool setDuration(AppModel &model, const TimeEntry &entry, const QString &typed)
{
    const std::optional<qint64> seconds = parseDuration(typed);
    if (!seconds)
        return false;
    // Retiming the stored entry and not the one passed in keeps changes made to its other fields
    // since the row was drawn.
    const std::vector<TimeEntry> stored = current(model, {entry});
    if (stored.empty())
        return false;
    return model.saveEntry(retimed(stored.front(), *seconds, model.now()));
}

void deleteGroup(AppModel &model, const RecentDays::Group &group)
{
    // Entries deleted meanwhile drop out here, and if none remain the model is not called at all.
    const std::vector<TimeEntry> entries = current(model, group.entries);
    if (!entries.empty())
        model.deleteEntries(entries, nullptr);
}

void deleteEntry(AppModel &model, const TimeEntry &entry)
{
    const std::vector<TimeEntry> stored = current(model, {entry});
    if (!stored.empty())
        model.deleteEntry(stored.front(), nullptr);
}

} // namespace RecentActions
