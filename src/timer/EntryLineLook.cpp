/*
 * Turns an entry into display texts and flags without touching widgets. Names come from the
 * catalog, while the clock and time zone are passed in or taken from the model.
 */
#include "timer/EntryLineLook.h"

#include "domain/Catalog.h"
#include "domain/ClockTexts.h"
#include "domain/Durations.h"
#include "model/AppModel.h"
#include "timer/RecentDays.h"

ProjectLineText ProjectLineText::of(const TimeEntry &entry, const Catalog &catalog)
{
    ProjectLineText text;
    QStringList parts;
    if (entry.projectId) {
        // A project id the catalog lacks still gets a title, while an unknown task is dropped: an
        // unknown project with an unknown task reads "Deleted project".
        const auto project = catalog.projects.constFind(*entry.projectId);
        parts << (project != catalog.projects.cend() ? project->name : QStringLiteral("Deleted project"));
    } else {
        parts << QStringLiteral("No project");
    }
    if (entry.taskId) {
        const auto task = catalog.tasks.constFind(*entry.taskId);
        if (task != catalog.tasks.cend())
            parts << task->name;
    }
    text.title = parts.join(QStringLiteral(" \u00B7 "));
    text.client = catalog.clientName(entry.projectId);
    // full() reads title and client, so both must be set before this.
    text.help = text.full();
    text.filled = entry.projectId.has_value();
    return text;
}

EntryLineLook EntryLineLook::of(const TimeEntry &entry, qint64 now, const QTimeZone &zone)
{
    EntryLineLook look;
    look.times = clockTime(entry.startAt, zone) + QStringLiteral(" \u2013 ")
        + (entry.endAt ? clockTime(*entry.endAt, zone) : QStringLiteral("now"));
    // For a running entry the duration depends on now, so the look must be made again as time
    // passes.
    look.duration = formatDuration(RecentDays::trackedSeconds(entry, now), false);
    look.durationEditable = !entry.isLocked();
    look.deletable = !entry.isLocked() && !entry.isRunning();
    return look;
}

EntryLineLook EntryLineLook::of(const TimeEntry &entry, const AppModel &model)
{
    return of(entry, model.now(), model.days().timeZone());
}
