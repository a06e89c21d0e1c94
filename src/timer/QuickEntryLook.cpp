/*
 * Builds the whole look around the typed line in one pass: the text is parsed once, and its parts
 * become chips in the fixed order project, tags, duration. The catalog is consulted for the
 * project and for the tags' stored names.
 */
#include "timer/QuickEntryLook.h"

#include "domain/Durations.h"
#include "domain/QuickEntry.h"
#include "model/AppModel.h"

QuickEntryLook QuickEntryLook::of(const QString &text, bool running, const AppModel &model)
{
    QuickEntryLook look;
    look.placeholder = running ? QStringLiteral("Start something else: fix webhook @project #tag")
                               : QStringLiteral("What are you working on? @project #tag 1h30");

    const QuickEntry parsed = QuickEntry::parse(text);
    if (parsed.projectQuery) {
        // A query that matches no project adds no chip, unlike a tag.
        if (const std::optional<Project> project = model.matchProject(*parsed.projectQuery))
            look.chips.push_back({QuickEntryChip::Kind::Project, QStringLiteral("@"), project->name, project->color});
    }
    if (!parsed.tags.isEmpty()) {
        const std::vector<Tag> live = model.catalog().liveTags();
        for (const QString &typed : parsed.tags) {
            const std::optional<Tag> match = exactCandidateMatch(typed, live);
            // The key uses the typed form even when a tag matches, so it stays the same if the
            // catalog changes; a tag without a match shows as typed.
            look.chips.push_back(
                {QuickEntryChip::Kind::Tag, u'#' + typed, u'#' + (match ? match->name : typed), QString()});
        }
    }
    if (parsed.seconds) {
        look.chips.push_back({QuickEntryChip::Kind::Duration, QStringLiteral("log"),
            QStringLiteral("log ") + formatDuration(*parsed.seconds, false), QString()});
    }
    if (!text.isEmpty())
        look.hint = parsed.seconds ? QStringLiteral("\u23CE log") : QStringLiteral("\u23CE start");
    return look;
}
