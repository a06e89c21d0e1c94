#pragma once

// The quick-entry field's rules without a window: which suggestions an "@"
// or "#" word at the caret offers and in what order, what the arrow keys,
// Tab, Return and Escape do to them, and what accepting one writes into the
// line. The field (QuickEntryInput.h) feeds them the line, the caret and the
// model's catalog, recent use and reachability.
//
// Offsets in the line are characters as the person sees them (grapheme
// clusters), as the domain counts them; QLineEdit counts UTF-16 units, so
// every position crosses over through graphemeOffset and utf16Position.

#include "domain/Catalog.h"
#include "domain/Records.h"
#include "domain/Typeahead.h"

#include <QHash>
#include <QString>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

// One suggestion of the list.
struct QuickEntryOption {
    struct ProjectChoice {
        Project project;
        std::optional<QString> client;
        bool recent = false;
        friend bool operator==(const ProjectChoice &, const ProjectChoice &) = default;
    };
    struct TagChoice {
        Tag tag;
        bool recent = false;
        friend bool operator==(const TagChoice &, const TagChoice &) = default;
    };
    // A tag to make on the server first: the query as typed, trimmed.
    struct Create {
        QString name;
        friend bool operator==(const Create &, const Create &) = default;
    };

    std::variant<ProjectChoice, TagChoice, Create> value;

    // "p-" and the project's id, "t-" and the tag's id, or "create".
    QString id() const;
    bool isRecent() const;
    const ProjectChoice *project() const { return std::get_if<ProjectChoice>(&value); }
    const TagChoice *tag() const { return std::get_if<TagChoice>(&value); }
    const Create *create() const { return std::get_if<Create>(&value); }

    friend bool operator==(const QuickEntryOption &, const QuickEntryOption &) = default;
};

// The catalog made ready for suggesting: the candidates of every project
// and live tag, with what ranking compares worked out once. Prepare it when
// the catalog changes; then each keystroke only ranks.
class QuickEntrySuggestions {
public:
    QuickEntrySuggestions() = default;
    explicit QuickEntrySuggestions(const Catalog &catalog);

    const Catalog &catalog() const { return m_catalog; }

    // The options for the token at the caret, best first; none without a
    // token. A "#" query that names no live tag ends with the create option,
    // only while the server can be reached.
    std::vector<QuickEntryOption> options(
        const std::optional<Typeahead::ActiveToken> &token, const Typeahead::Recents &recentUse, bool online) const;

private:
    Catalog m_catalog;
    Typeahead::Prepared m_projects; // projects not deleted, by id
    std::vector<Project> m_projectList; // in the same order
    Typeahead::Prepared m_tags; // live tags, by name
    std::vector<Tag> m_liveTags; // in the same order
    std::vector<QString> m_liveTagKeys; // their normalized names
};

// The field's view state: the highlighted row, the token whose list Escape
// hid, and whether a tag creation it started is still running.
class QuickEntryState {
public:
    enum class Key { down, up, tab, enter, escape };

    struct KeyResult {
        bool taken = false; // false: the key goes on to the field and the window
        std::optional<int> accept; // the option to accept
        friend bool operator==(const KeyResult &, const KeyResult &) = default;
    };

    const std::optional<Typeahead::ActiveToken> &token() const { return m_token; }
    // The word at the caret changed: a new word, trigger or query puts the
    // highlight back on the first row (a change of the word's end alone
    // keeps it), and a dismissal ends once its word is gone.
    void setToken(std::optional<Typeahead::ActiveToken> token);

    // A token is there and Escape has not hidden it (its query may have grown since).
    bool showing() const;
    int highlight() const { return m_highlight; }
    // The pointer rests on a row.
    void setHighlight(int highlight) { m_highlight = highlight; }
    const std::optional<Typeahead::ActiveToken> &dismissed() const { return m_dismissed; }

    // What a key does with `count` options on show.
    KeyResult press(Key key, int count);
    // An option was accepted: the list starts afresh.
    void accepted();

    // One creation at a time: false while one runs.
    bool beginCreating();
    void endCreating() { m_creating = false; }
    bool creating() const { return m_creating; }

private:
    std::optional<Typeahead::ActiveToken> m_token;
    std::optional<Typeahead::ActiveToken> m_dismissed;
    int m_highlight = 0;
    bool m_creating = false;
};

// What accepting a project writes: the new line with its caret, and the pin
// that makes the line's "@" word mean exactly this project when committed.
struct ProjectAcceptance {
    Typeahead::Completed line;
    QString pinKey; // the normalized token
    QString projectId;
    friend bool operator==(const ProjectAcceptance &, const ProjectAcceptance &) = default;
};
ProjectAcceptance acceptProject(
    const QString &text, const Typeahead::ActiveToken &token, const Project &project, const Catalog &catalog);
// The pins with `acceptance`'s, replacing any pin under the same key.
QHash<QString, QString> withPin(QHash<QString, QString> pins, const ProjectAcceptance &acceptance);

// The word a tag is written as after "#": its normal form with each run of
// white space made one "-" ("Client Work" -> "client-work").
QString tagToken(const QString &name);
Typeahead::Completed acceptTag(const QString &text, const Typeahead::ActiveToken &token, const QString &tagName);

// After a creation ends: the line with the token replaced by the new tag,
// only when the catalog lists the tag by now and the line still reads "#"
// and the query at the token's place, as a word of its own; none leaves the
// line as it is.
std::optional<Typeahead::Completed> createdTagLine(const QString &text, const Typeahead::ActiveToken &token,
    const std::optional<QString> &tagId, const Catalog &catalog);

// The caret in characters for a UTF-16 position of `text`, clamped to it: a
// position inside a character counts that character as passed, one that
// splits a surrogate pair counts as the end of the line.
qsizetype graphemeOffset(const QString &text, qsizetype utf16);
// The UTF-16 position where character `offset` begins, clamped to the text.
qsizetype utf16Position(const QString &text, qsizetype offset);
