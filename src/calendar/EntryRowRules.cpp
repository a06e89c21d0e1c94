/*
 * Works out what a typed text or a pick makes of an entry, and the texts the card shows for it.
 * The edit functions leave the entry they are given alone and return a changed copy, or none when
 * a text is refused; only commit reaches the model. Instants are epoch seconds, and Days turns a
 * day key and a clock time into one. The current time is passed in by the caller, so the same
 * arguments give the same edit.
 */
#include "calendar/EntryRowRules.h"

#include "calendar/BlockLook.h"
#include "controls/Shortcuts.h"
#include "domain/ClockTexts.h"
#include "domain/Durations.h"
#include "domain/ShownText.h"
#include "model/AppModel.h"

#include <QtNumeric>

namespace EntryRowRules {

namespace {

// The instant of a typed clock time on the start's day; after the start,
// or on the next day when it would come before it.
std::optional<qint64> placedEnd(const TimeEntry &entry, const QString &text, const Days &days)
{
    const std::optional<int> minute = parseClockTime(text);
    if (!minute)
        return std::nullopt;
    const QString day = days.dayKey(entry.startAt);
    const qint64 sameDay = days.epochSecond(day, *minute);
    // A time equal to the start stays on the same day and gives a length of zero. With a start at
    // 22:00, "23:15" ends that evening, while "01:30" lies before the start and falls through to
    // the next day.
    if (sameDay >= entry.startAt)
        return sameDay;
    // Not the start's day plus 86,400 seconds: on a night whose clocks
    // change that is an hour off the time typed.
    return days.epochSecond(days.addingDays(day, 1), *minute);
}

} // namespace

Edit description(const TimeEntry &entry, const QString &text)
{
    // No text is refused here, so the result always holds an entry.
    TimeEntry edited = entry;
    edited.description = text.trimmed();
    return edited;
}

Edit duration(const TimeEntry &entry, const QString &text, qint64 now)
{
    const std::optional<qint64> seconds = parseDuration(text);
    if (!seconds)
        return std::nullopt;
    TimeEntry edited = entry;
    qint64 moved;
    // With 1800 seconds typed, an entry running at now = 10000 gets the start 8200, and a stopped
    // one that began at 10000 gets the end 11800.
    if (entry.isRunning()) {
        // The checked arithmetic refuses a length that would take the instant out of the 64-bit
        // range, where plain signed overflow is undefined.
        if (qSubOverflow(now, *seconds, &moved))
            return std::nullopt;
        edited.startAt = moved;
    } else {
        if (qAddOverflow(entry.startAt, *seconds, &moved))
            return std::nullopt;
        edited.endAt = moved;
    }
    return edited;
}

Edit start(const TimeEntry &entry, const QString &text, qint64 now, const Days &days)
{
    const std::optional<int> minute = parseClockTime(text);
    if (!minute)
        return std::nullopt;
    // The day comes from the stored start, so typing a time cannot move the start to another date.
    // The end stays put and the length changes: 9:00 to 10:00 with "9:30" typed becomes half an
    // hour.
    const qint64 startAt = days.epochSecond(days.dayKey(entry.startAt), *minute);
    if (entry.isRunning() && now < startAt)
        return std::nullopt;
    TimeEntry edited = entry;
    edited.startAt = startAt;
    return edited;
}

Edit end(const TimeEntry &entry, const QString &text, const Days &days)
{
    const std::optional<qint64> endAt = placedEnd(entry, text, days);
    if (!endAt)
        return std::nullopt;
    TimeEntry edited = entry;
    edited.endAt = endAt;
    return edited;
}

Edit stop(const TimeEntry &entry, const QString &text, qint64 now, const Days &days)
{
    const std::optional<qint64> endAt = placedEnd(entry, text, days);
    // This also catches a time before the start, which placedEnd puts on the next day. Started at
    // 14:00 and now 15:00, "13:00" means tomorrow and is refused; started at 23:00 and now 01:00,
    // "00:30" is accepted.
    if (!endAt || now < *endAt)
        return std::nullopt;
    TimeEntry edited = entry;
    edited.endAt = endAt;
    return edited;
}

Edit endField(const TimeEntry &entry, const QString &text, qint64 now, const Days &days)
{
    return entry.isRunning() ? stop(entry, text, now, days) : end(entry, text, days);
}

TimeEntry project(const TimeEntry &entry, const std::optional<QString> &picked, const Catalog &catalog)
{
    TimeEntry edited = entry;
    // Returning before the reset below is what keeps the task and the billable flag when the
    // current project is picked again.
    if (picked == entry.projectId)
        return edited;
    edited.taskId.reset();
    if (picked) {
        const auto known = catalog.projects.constFind(*picked);
        if (known != catalog.projects.cend())
            edited.billable = known->billable;
    }
    edited.projectId = picked;
    return edited;
}

TimeEntry task(const TimeEntry &entry, const std::optional<QString> &taskId)
{
    TimeEntry edited = entry;
    edited.taskId = taskId;
    return edited;
}

TimeEntry tags(const TimeEntry &entry, const QStringList &tagIds)
{
    TimeEntry edited = entry;
    edited.tagIds = tagIds;
    return edited;
}

TimeEntry billable(const TimeEntry &entry, bool billable)
{
    TimeEntry edited = entry;
    edited.billable = billable;
    return edited;
}

bool commit(AppModel &model, const Edit &edit)
{
    // A refused edit stops at the first operand, so the model is not called for it.
    return edit && model.saveEntry(*edit);
}

QString durationText(const TimeEntry &entry, qint64 now)
{
    return BlockLook::durationText(entry, now);
}

QString startText(const TimeEntry &entry, const Days &days)
{
    return clockTime(entry.startAt, days.timeZone());
}

QString endText(const TimeEntry &entry, const Days &days)
{
    // The end is tested before it is read, since a running entry has none to format.
    return entry.endAt ? clockTime(*entry.endAt, days.timeZone()) : QStringLiteral("now");
}

bool waiting(const TimeEntry &entry, const std::optional<QString> &refusal, const QSet<QString> &pendingIds)
{
    // A refusal counts by being present, whatever its text says.
    return entry.rev == 0 || refusal || pendingIds.contains(entry.id);
}

bool showsAmount(const TimeEntry &entry)
{
    // A rate of zero is still a rate, so such an entry shows an amount.
    return entry.billable && entry.rateCents.has_value();
}

QString refusalText(const QString &refusal)
{
    return QStringLiteral("Not saved on the server: ") + refusal;
}

QString trashHelp(const TimeEntry &entry)
{
    if (entry.isLocked())
        return QStringLiteral("Invoiced or in a locked period");
    return QStringLiteral("Delete (") + shortcutText(Shortcut::undo) + QStringLiteral(" to undo)");
}

QString accessibilityLabel(const TimeEntry &entry, const Catalog &catalog)
{
    return (entry.description.isEmpty() ? QStringLiteral("Entry") : shownText::bounded(entry.description))
        + QStringLiteral(", ") + catalog.projectLabel(entry.projectId);
}

} // namespace EntryRowRules
