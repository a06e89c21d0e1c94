#pragma once

// Completion of the quick-entry line: when the word at the caret begins with
// "@" or "#", projects or tags are offered, ranked by match and recency, and
// the chosen one replaces the word.
//
// Offsets are counted in characters as the person sees them (grapheme
// clusters): "é" written as e + combining accent, a flag or a family emoji is
// one character.

#include "domain/TimeEntry.h"

#include <QMultiHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace Typeahead {

// The raw value is the trigger character itself.
enum class Trigger : char16_t {
    Project = u'@',
    Tag = u'#',
};

struct ActiveToken {
    Trigger trigger = Trigger::Project;
    QString query; // after the trigger, up to the caret
    qsizetype start = 0; // of the trigger character
    qsizetype end = 0; // after the word's last character (the word may run on past the caret)

    friend bool operator==(const ActiveToken &, const ActiveToken &) = default;
};

struct Candidate {
    QString id;
    QString name;
    std::optional<QString> context; // e.g. a project's client name; it matches too
    bool archived = false; // hidden while nothing is typed

    friend bool operator==(const Candidate &, const Candidate &) = default;
};

struct Completed {
    QString text;
    qsizetype caret = 0;

    friend bool operator==(const Completed &, const Completed &) = default;
};

struct Recents {
    QStringList projectIds; // most recent first
    QStringList tagIds;

    friend bool operator==(const Recents &, const Recents &) = default;
};

// The "@" or "#" word at the caret; a caret beyond the text counts as its end.
std::optional<ActiveToken> activeToken(const QString &text, qsizetype caret);

// 3: the name (or context and name) is the query; 2: a word of one begins with
// it; 1: one contains it; 0: no match. The query is already normalized.
int score(const Candidate &candidate, const QString &normalizedQuery);

// The candidates to show, best first; an empty query shows the live ones by
// recency, then by name. Recent ids are most recent first.
std::vector<Candidate> rank(
    const std::vector<Candidate> &candidates, const QString &query, const QStringList &recentIds);

// Candidates with the normal forms and the name order that ranking compares,
// worked out once: a field ranks the same projects on every keystroke, and
// prepares them only when the catalog changes.
class Prepared {
public:
    Prepared() = default;
    explicit Prepared(std::vector<Candidate> candidates);

    const std::vector<Candidate> &candidates() const { return m_candidates; }
    // Positions in candidates(), in the order rank() gives them.
    std::vector<size_t> rank(const QString &query, const QStringList &recentIds) const;
    // For each candidate, its place in `recentIds` (the first, when listed
    // twice); INT_MAX for one not listed. Costs a look-up per recent id, not
    // per candidate.
    std::vector<int> recency(const QStringList &recentIds) const;

private:
    struct Keys {
        QString name; // normalized
        QString context; // normalized, "" without one
        QString full; // context, a space and name; the name alone without a context
        int nameOrder = 0; // by folded name, then context; equal keys share it
    };
    std::vector<Candidate> m_candidates;
    std::vector<Keys> m_keys;
    std::vector<size_t> m_byName; // positions by nameOrder, equal ones in their given order
    QMultiHash<QString, size_t> m_byId;
};

// Replaces the characters start..end with the completion (trigger included)
// and leaves one space after it; the caret lands after that space.
Completed apply(const QString &text, qsizetype start, qsizetype end, const QString &completion);

// Project and tag ids of the entries that are not deleted, newest use first,
// each once.
Recents recents(const std::vector<TimeEntry> &entries);

} // namespace Typeahead
