#pragma once

// The quick-entry line: "fix webhook @acme #ops $ 1h30". Free words describe
// the work, "@word" names the project, "#word" a tag, a lone "$" marks the
// entry billable, and a duration as the last word logs finished time instead
// of starting a timer. Also the one normal form in which names are matched.

#include "domain/Catalog.h"
#include "domain/Records.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct QuickEntry {
    QString description;
    std::optional<QString> projectQuery; // after "@" of the last project word
    QStringList tags; // first spelling of each, case-insensitively
    std::optional<bool> billable; // true or absent: a line cannot say "not billable"
    std::optional<qint64> seconds; // the duration of the last word

    static QuickEntry parse(const QString &line);

    friend bool operator==(const QuickEntry &, const QuickEntry &) = default;
};

// Spaces and tabs removed at both ends, other white space kept: how a typed
// line is trimmed before it is committed.
QString trimmedOfSpacesAndTabs(const QString &text);

// Composed, lower-cased, every run of characters that are not letters, marks or
// numbers made one space, trimmed. A text without any letter or number stays
// itself, lower-cased and trimmed ("---").
QString normalizedName(const QString &text);

// The live tag that is exactly what was typed: same name ignoring case, else
// the same normal form. First in list order wins.
std::optional<Tag> exactCandidateMatch(const QString &query, const std::vector<Tag> &tags);

// The project an "@" query means, among projects not deleted (archived ones
// take part with a penalty); recent ids are most recent first.
std::optional<Project> bestProjectMatch(
    const QString &query, const Catalog &catalog, const QStringList &recentProjectIds);

// The word a completion inserts after "@": the project's normal form, with the
// client's name before it when another live project has the same normal form;
// spaces become "-".
QString projectToken(const Project &project, const Catalog &catalog);
