/*
 * Turns a typed "@" or "#" word into ranked suggestions and turns an accepted suggestion back into
 * text for the line. The suggestions are prepared once from a catalog, then filtered for each
 * token. The key state takes the current token and the number of options from its caller, and
 * tracks the highlight, a dismissed word and a running tag creation without holding the options
 * themselves. The accepting functions are pure: they return a new line, caret and pin for the
 * caller to store. Token offsets count graphemes while QString counts UTF-16 units, so the two
 * functions at the end convert between them.
 */
#include "controls/QuickEntryRules.h"

#include "domain/QuickEntry.h"
#include "domain/Unicode.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>

// The prefixes keep a project and a tag with equal ids apart. "create" needs no id because a list
// holds at most one such row.
QString QuickEntryOption::id() const
{
    if (const ProjectChoice *p = project())
        return QStringLiteral("p-") + p->project.id;
    if (const TagChoice *t = tag())
        return QStringLiteral("t-") + t->tag.id;
    return QStringLiteral("create");
}

bool QuickEntryOption::isRecent() const
{
    if (const ProjectChoice *p = project())
        return p->recent;
    if (const TagChoice *t = tag())
        return t->recent;
    return false;
}

// ---- options ----

QuickEntrySuggestions::QuickEntrySuggestions(const Catalog &catalog)
    : m_catalog(catalog)
{
    // By id, so that projects ranking exactly alike keep one order on every run.
    std::vector<const Project *> projects;
    projects.reserve(size_t(catalog.projects.size()));
    for (const Project &p : catalog.projects) {
        if (!p.deletedAt)
            projects.push_back(&p);
    }
    std::sort(projects.begin(), projects.end(), [](const Project *a, const Project *b) { return a->id < b->id; });
    std::vector<Typeahead::Candidate> candidates;
    candidates.reserve(projects.size());
    m_projectList.reserve(projects.size());
    // m_projectList and the candidates are filled in step, because rank() answers with indexes
    // that options() uses on both. Skipping an entry in only one of them would pair a match with
    // the wrong project.
    for (const Project *p : projects) {
        m_projectList.push_back(*p);
        candidates.push_back({.id = p->id,
            .name = p->name,
            .context = catalog.clientName(p->id),
            .archived = p->archivedAt.has_value()});
    }
    m_projects = Typeahead::Prepared(std::move(candidates));

    m_liveTags = catalog.liveTags();
    std::vector<Typeahead::Candidate> tags;
    tags.reserve(m_liveTags.size());
    m_liveTagKeys.reserve(m_liveTags.size());
    for (const Tag &t : m_liveTags) {
        tags.push_back({.id = t.id, .name = t.name});
        // Kept in the order of m_liveTags; options() compares a typed name with these keys to
        // decide whether a new tag may be offered.
        m_liveTagKeys.push_back(normalizedName(t.name));
    }
    m_tags = Typeahead::Prepared(std::move(tags));
}

std::vector<QuickEntryOption> QuickEntrySuggestions::options(
    const std::optional<Typeahead::ActiveToken> &token, const Typeahead::Recents &recentUse, bool online) const
{
    std::vector<QuickEntryOption> out;
    if (!token)
        return out;
    // Marked recent only while nothing follows the trigger: once a letter is
    // typed the order is the match's, not the recency's.
    const bool markRecent = token->query.isEmpty();

    if (token->trigger == Typeahead::Trigger::Project) {
        const std::vector<size_t> ranked = m_projects.rank(token->query, recentUse.projectIds);
        // Left empty when nothing is to be marked, so the test of markRecent below must come
        // before recent[i] is read. INT_MAX stands for an entry that is not among the recent ones.
        const std::vector<int> recent = markRecent ? m_projects.recency(recentUse.projectIds) : std::vector<int>();
        out.reserve(ranked.size());
        for (const size_t i : ranked) {
            out.push_back({QuickEntryOption::ProjectChoice {
                m_projectList[i], m_projects.candidates()[i].context, markRecent && recent[i] != INT_MAX}});
        }
        return out;
    }

    const std::vector<size_t> ranked = m_tags.rank(token->query, recentUse.tagIds);
    const std::vector<int> recent = markRecent ? m_tags.recency(recentUse.tagIds) : std::vector<int>();
    out.reserve(ranked.size() + 1);
    for (const size_t i : ranked)
        out.push_back({QuickEntryOption::TagChoice {m_liveTags[i], markRecent && recent[i] != INT_MAX}});

    // Creating is offered last, only online and only for a name whose normalized form no live tag
    // has, so a name differing just by normalization leads to the existing tag.
    const QString name = trimmedOfSpacesAndTabs(token->query);
    if (!name.isEmpty() && online) {
        const QString key = normalizedName(name);
        if (std::find(m_liveTagKeys.begin(), m_liveTagKeys.end(), key) == m_liveTagKeys.end())
            out.push_back({QuickEntryOption::Create {name}});
    }
    return out;
}

// ---- state ----

void QuickEntryState::setToken(std::optional<Typeahead::ActiveToken> token)
{
    if (token == m_token)
        return;
    const bool sameWord = token && m_token && token->start == m_token->start && token->trigger == m_token->trigger;
    // Another word or another query starts again at the first row. If the token differs only in
    // its end, the highlight stays.
    if (!(sameWord && token->query == m_token->query))
        m_highlight = 0;
    // A dismissal is tied to the word's start and trigger, not its query, so typing on in that
    // word keeps the list hidden. Moving to another word, or to none, forgets it.
    if (m_dismissed && !(token && token->start == m_dismissed->start && token->trigger == m_dismissed->trigger))
        m_dismissed.reset();
    m_token = std::move(token);
}

bool QuickEntryState::showing() const
{
    if (!m_token)
        return false;
    return !(m_dismissed && m_dismissed->start == m_token->start && m_dismissed->trigger == m_token->trigger);
}

QuickEntryState::KeyResult QuickEntryState::press(Key key, int count)
{
    // showing() can hold with no options at all. The arrows, Tab and Return then go back to the
    // field, while Escape is still taken.
    const bool listed = showing() && count >= 1;
    switch (key) {
    case Key::down:
        if (!listed)
            return {};
        // Widened to 64 bits so that the sum cannot overflow. With three options, Down from 2
        // gives 3 % 3 = 0, and Up from 0 gives 2 % 3 = 2.
        m_highlight = int((qint64(m_highlight) + 1) % count);
        return {true, std::nullopt};
    case Key::up:
        if (!listed)
            return {};
        m_highlight = int((qint64(m_highlight) + count - 1) % count);
        return {true, std::nullopt};
    case Key::tab:
    case Key::enter:
        if (!listed)
            return {};
        // The options can shrink under an unchanged token when the catalog changes, so a highlight
        // of 4 with three options accepts row 2. Nothing changes here; the caller carries out the
        // acceptance.
        return {true, std::clamp(m_highlight, 0, count - 1)};
    case Key::escape:
        if (!showing())
            return {};
        m_dismissed = m_token;
        return {true, std::nullopt};
    }
    return {};
}

void QuickEntryState::accepted()
{
    // m_token still describes the old line until the caller passes the new one to setToken(). A
    // running creation is left alone.
    m_dismissed.reset();
    m_highlight = 0;
}

bool QuickEntryState::beginCreating()
{
    if (m_creating)
        return false;
    m_creating = true;
    return true;
}

// ---- accepting ----

ProjectAcceptance acceptProject(
    const QString &text, const Typeahead::ActiveToken &token, const Project &project, const Catalog &catalog)
{
    const QString word = projectToken(project, catalog);
    ProjectAcceptance out;
    out.line = Typeahead::apply(text, token.start, token.end, QStringLiteral("@") + word);
    // The key comes from the very word written to the line, without its "@", so that the pin
    // belongs to that word.
    out.pinKey = normalizedName(word);
    out.projectId = project.id;
    return out;
}

QHash<QString, QString> withPin(QHash<QString, QString> pins, const ProjectAcceptance &acceptance)
{
    // Inserting replaces an earlier pin under the same key, so the project accepted last wins.
    pins.insert(acceptance.pinKey, acceptance.projectId);
    return pins;
}

QString tagToken(const QString &name)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    // Each run of whitespace becomes one hyphen, since a space would end the word: "code review"
    // is written as "code-review".
    return normalizedName(name).replace(whitespace, QStringLiteral("-"));
}

Typeahead::Completed acceptTag(const QString &text, const Typeahead::ActiveToken &token, const QString &tagName)
{
    return Typeahead::apply(text, token.start, token.end, QStringLiteral("#") + tagToken(tagName));
}

std::optional<Typeahead::Completed> createdTagLine(const QString &text, const Typeahead::ActiveToken &token,
    const std::optional<QString> &tagId, const Catalog &catalog)
{
    // No result means that the line stays as typed. That covers a failed creation, a tag the
    // catalog does not hold yet, and a word that has since moved or changed.
    if (!tagId)
        return std::nullopt;
    const auto tag = catalog.tags.constFind(*tagId);
    if (tag == catalog.tags.constEnd())
        return std::nullopt;
    const std::vector<qsizetype> bounds = unicode::graphemeBoundaries(text);
    const qsizetype count = qsizetype(bounds.size()) - 1;
    // The boundaries number one more than the graphemes, so an end equal to count is valid. This
    // check must precede the indexing below, as the line may have become shorter.
    if (token.start < 0 || token.end < token.start || count < token.end)
        return std::nullopt;
    const QStringView there
        = QStringView(text).mid(bounds[size_t(token.start)], bounds[size_t(token.end)] - bounds[size_t(token.start)]);
    // The word is looked for only at its old offsets. For "fix #Review" these are 4 to 11; once
    // the line reads "go fix #Review" they cover "ix #Rev", and nothing is replaced.
    if (there != QString(QStringLiteral("#") + token.query))
        return std::nullopt;
    // Still a word of its own: letters typed onto either side meanwhile
    // would otherwise be split off it ("#Reviewed" is not "#Review").
    const qsizetype from = bounds[size_t(token.start)];
    const qsizetype to = bounds[size_t(token.end)];
    if ((from > 0 && !text[from - 1].isSpace()) || (to < text.size() && !text[to].isSpace()))
        return std::nullopt;
    return acceptTag(text, token, tag->name);
}

// ---- offsets ----

qsizetype graphemeOffset(const QString &text, qsizetype utf16)
{
    const std::vector<qsizetype> bounds = unicode::graphemeBoundaries(text);
    const qsizetype count = qsizetype(bounds.size()) - 1;
    const qsizetype at = std::clamp<qsizetype>(utf16, 0, text.size());
    // A position between the halves of a surrogate pair gives the offset of the text's end, not
    // the next boundary.
    if (at > 0 && at < text.size() && text[at - 1].isHighSurrogate() && text[at].isLowSurrogate())
        return count;
    // A position inside a grapheme rounds up to its end. With boundaries 0, 2 and 3, position 1
    // gives offset 1 and position 3 gives offset 2.
    return std::lower_bound(bounds.begin(), bounds.end(), at) - bounds.begin();
}

qsizetype utf16Position(const QString &text, qsizetype offset)
{
    const std::vector<qsizetype> bounds = unicode::graphemeBoundaries(text);
    // Offsets outside the text are clamped to its ends. This relies on at least one boundary being
    // there, even for an empty text.
    return bounds[size_t(std::clamp<qsizetype>(offset, 0, qsizetype(bounds.size()) - 1))];
}
