/*
 * Turns idle readings and sleep times into spans to ask about, and words the question. tick()
 * notes where an absence began and closes it into a span once input is back; didWake() does so for
 * a sleep, taking in an absence noted before it. Both end in span(), which drops what is too short
 * or began before the entry.
 */
#include "shell/IdleRules.h"

#include "domain/ClockTexts.h"
#include "domain/Durations.h"
#include "domain/ShownText.h"

#include <algorithm>
#include <cmath>

QStringList IdleAlert::buttons()
{
    return {QStringLiteral("Keep It"), QStringLiteral("Discard and Continue"), QStringLiteral("Discard and Stop")};
}

std::optional<IdleSpan> IdleTracker::tick(const IdleSettings &settings, const std::optional<TimeEntry> &running,
    std::optional<double> idleSeconds, qint64 now)
{
    if (!settings.enabled || !running || asking) {
        idleSince.reset();
        return std::nullopt;
    }
    // A skipped reading leaves idleSince alone, so an absence already noted outlives a poll
    // without an answer.
    if (!idleSeconds || !std::isfinite(*idleSeconds) || *idleSeconds < 0)
        return std::nullopt;
    // More idle time than seconds since 1970 is no reading at all.
    if (*idleSeconds > double(std::max<qint64>(now, 0)))
        return std::nullopt;
    const auto idle = qint64(*idleSeconds);

    if (idle >= settings.thresholdSeconds) {
        // Only the first such poll sets the start. With now 10000 and idle 605 it is 9395, or 9500
        // if the timer started then.
        if (!idleSince)
            idleSince = std::max(running->startAt, now - idle);
        return std::nullopt;
    }
    if (!idleSince || idle > backWithinSeconds)
        return std::nullopt;
    const qint64 from = *idleSince;
    idleSince.reset();
    return span(running, from, now - idle);
}

std::optional<IdleSpan> IdleTracker::didWake(
    const IdleSettings &settings, const std::optional<TimeEntry> &running, qint64 now)
{
    std::optional<IdleSpan> result;
    if (settings.enabled && sleptAt && running && now - *sleptAt >= settings.thresholdSeconds) {
        // Away before the computer slept: the idle time and the sleep are one
        // absence, asked about once, from its start.
        const qint64 awaySince = idleSince ? std::min(*idleSince, *sleptAt) : *sleptAt;
        // A timer started after the absence began counts from its own start; without the clamp
        // span() would reject it.
        result = span(running, std::max(running->startAt, awaySince), now);
        if (result)
            idleSince.reset();
    }
    // Cleared whatever the outcome, so a second wake without a new sleep asks nothing.
    sleptAt.reset();
    return result;
}

std::optional<IdleSpan> IdleTracker::span(const std::optional<TimeEntry> &running, qint64 from, qint64 to)
{
    if (!running || from < running->startAt || to - from < shortestSpanSeconds)
        return std::nullopt;
    return IdleSpan {from, to, running->id};
}

IdleAlert idleAlert(const IdleSpan &span, const TimeEntry &entry, const Days &days, const Catalog &catalog)
{
    const QString what
        = entry.description.isEmpty() ? catalog.projectLabel(entry.projectId) : shownText::bounded(entry.description);
    // One arg() call fills both places, so a "%2" typed into a description stays plain text.
    return IdleAlert {
        QStringLiteral("You were away for ") + formatDuration(span.to - span.from),
        QStringLiteral("Since %1, while the timer ran on \u201c%2\u201d. What should happen to that time?")
            .arg(clockTime(span.from, days.timeZone()), what),
    };
}

bool idleAnswerApplies(const IdleSpan &span, const std::optional<TimeEntry> &running)
{
    return running && running->id == span.entryId && running->startAt <= span.from && running->isRunning();
}
