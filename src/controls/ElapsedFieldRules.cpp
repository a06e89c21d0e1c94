/*
 * Turns a snapshot of the elapsed field into what it shows, keeping no state of its own. The
 * caption is chosen by the first case that applies: error, typed text, closed editor, open empty
 * editor. Time formatting, parsing and overlap wording come from helpers or from functions passed
 * in.
 */
#include "controls/ElapsedFieldRules.h"

#include "domain/ClockTexts.h"

QString ElapsedCaption::text() const
{
    QString out;
    for (const Run &run : runs)
        out += run.text;
    return out;
}

ElapsedCaption elapsedCaption(const ElapsedCaptionInput &input,
    const std::function<ElapsedCheck(const QString &)> &check, const QTimeZone &zone,
    const std::function<QString(const std::vector<TimeEntry> &)> &overlapText)
{
    using Tone = ElapsedCaption::Tone;
    ElapsedCaption caption;
    // Without a running timer an error counts only while `typed` is non-empty. This test does not
    // trim, so a lone space still lets the error through.
    const std::optional<QString> error
        = input.running ? input.error : (input.typed.isEmpty() ? std::nullopt : input.error);
    if (error) {
        caption.runs.push_back({*error, Tone::error});
        return caption;
    }
    // Blank-only text counts as nothing typed, so `check` is not called and the resting or prompt
    // caption follows.
    if (!trimmedOfSpacesAndTabs(input.typed).isEmpty()) {
        const ElapsedCheck outcome = check(input.typed);
        switch (outcome.kind) {
        case ElapsedCheck::Kind::Invalid:
            caption.runs.push_back({QStringLiteral("Like 1:15, 2.5h or 45m"), Tone::tertiary});
            break;
        case ElapsedCheck::Kind::Unchanged:
            caption.runs.push_back({QStringLiteral("Return keeps it · Esc cancels"), Tone::tertiary});
            break;
        case ElapsedCheck::Kind::Valid: {
            caption.runs.push_back({(input.running ? QStringLiteral("Started at ") : QStringLiteral("Starts at "))
                    + clockTime(outcome.start, zone),
                Tone::secondary});
            // An overlap warning takes the place of the Return hint; an empty suffix brings the
            // hint back.
            const QString overlaps = overlapText(outcome.overlaps);
            if (!overlaps.isEmpty())
                caption.runs.push_back({overlaps, Tone::warning});
            else
                caption.runs.push_back(
                    {input.running ? QStringLiteral(" · Return sets it") : QStringLiteral(" · Return starts"),
                        Tone::tertiary});
            break;
        }
        }
        return caption;
    }
    if (!input.editing) {
        caption.idle = true;
        return caption;
    }
    caption.runs.push_back({QStringLiteral("Type how long it has run · Esc cancels"), Tone::tertiary});
    return caption;
}

ElapsedWell elapsedWell(bool running, bool editing, bool focused, bool draftHasTime, bool hasPreview)
{
    const bool active = running ? editing : (focused || draftHasTime);
    ElapsedWell well;
    well.filled = active;
    well.hoverable = !active;
    // Focus is tested apart from `active`: a running timer focused with its editor closed gets the
    // focus edge at width 1, yet stays unfilled and hoverable.
    if (focused || (editing && hasPreview))
        well.edge = ElapsedWell::Edge::focus;
    else if (active)
        well.edge = ElapsedWell::Edge::hairline;
    well.edgeWidth = focused ? 1.0 : 0.5;
    return well;
}

QString elapsedText(const TimeEntry &entry, qint64 now)
{
    // An end time wins over `now`. A start ahead of the clock, say 1000 against 990, gives -10 and
    // is shown as zero.
    const qint64 seconds = entry.endAt.value_or(now) - entry.startAt;
    return formatDuration(seconds < 1 ? 0 : seconds, true);
}
