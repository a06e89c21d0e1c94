/*
 * Finds the trigger word at the caret, ranks candidates against its query and splices the chosen
 * completion into the line. The start and end that activeToken returns are cluster indices, and
 * apply reads its own the same way, so both must be given the same text. Prepared works out its
 * keys and name order in the constructor, in vectors indexed by candidate position; ranking then
 * just reads them. The id lists that recents collects have the newest-first order that rank
 * expects.
 */
#include "domain/Typeahead.h"

#include "domain/QuickEntry.h"
#include "domain/Unicode.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <climits>

namespace Typeahead {

namespace {

// A character is whitespace when its first code point is: a space that carries
// a combining mark is still a space to the person.
bool isWhitespace(const QString &text, qsizetype at)
{
    return text[at].isSpace();
}

qsizetype clampTo(qsizetype value, qsizetype low, qsizetype high)
{
    return std::clamp(value, low, high);
}

} // namespace

std::optional<ActiveToken> activeToken(const QString &text, qsizetype caret)
{
    const std::vector<qsizetype> bounds = unicode::graphemeBoundaries(text);
    // The boundaries hold one offset more than there are clusters, so n is the cluster count and
    // bounds[n] is the text's length.
    const qsizetype n = qsizetype(bounds.size()) - 1;
    const qsizetype c = clampTo(caret, 0, n);

    qsizetype start = c;
    while (start > 0 && !isWhitespace(text, bounds[size_t(start - 1)]))
        --start;
    // Nothing but whitespace or the start of the text lies before the caret: a caret directly in
    // front of "@ab" is not yet in that word.
    if (start == c)
        return std::nullopt;

    const qsizetype first = bounds[size_t(start)];
    const qsizetype afterFirst = bounds[size_t(start + 1)];
    // The trigger must be a cluster of one code unit. An "@" that carries a combining mark is a
    // different character to the person and opens no token.
    if (afterFirst - first != 1)
        return std::nullopt;
    const char16_t trigger = text[first].unicode();
    if (trigger != u'@' && trigger != u'#')
        return std::nullopt;

    // The query stops at the caret but the word does not: "a @proj" with the caret at 4 gives
    // start 2, query "p" and end 7, so a completion replaces the whole word.
    qsizetype end = c;
    while (end < n && !isWhitespace(text, bounds[size_t(end)]))
        ++end;

    ActiveToken token;
    token.trigger = Trigger(trigger);
    token.query = text.mid(afterFirst, bounds[size_t(c)] - afterFirst);
    token.start = start;
    token.end = end;
    return token;
}

namespace {

// " " + text contains " " + q: q begins a word of the text.
bool beginsAWord(const QString &text, const QString &q)
{
    // Stepping by one finds overlapping matches too: "an" in "banana an" is met at 1 and 3, inside
    // a word, before 7 succeeds.
    for (qsizetype at = text.indexOf(q); at >= 0; at = text.indexOf(q, at + 1)) {
        if (at == 0 || text[at - 1] == u' ')
            return true;
    }
    return false;
}

// `full` is the context, a space and the name (the name alone without a
// context): it contains every match of the other two, so a query it lacks
// scores nothing.
int scoreNormalized(const QString &n, const QString &x, const QString &full, const QString &q)
{
    if (!full.contains(q))
        return 0;
    if (n == q || full == q)
        return 3;
    // The joined text is tested as well because a query may span the space: "acme web" begins
    // "acme website", though neither the context "acme" nor the name "website" contains it.
    const QString *texts[] = {&n, &x, &full};
    for (const QString *text : texts) {
        if (!text->isEmpty() && beginsAWord(*text, q))
            return 2;
    }
    return 1;
}

QString fullText(const QString &n, const QString &x)
{
    return x.isEmpty() ? n : x + u' ' + n;
}

} // namespace

int score(const Candidate &candidate, const QString &normalizedQuery)
{
    const QString n = normalizedName(candidate.name);
    const QString x = candidate.context ? normalizedName(*candidate.context) : QString();
    return scoreNormalized(n, x, fullText(n, x), normalizedQuery);
}

std::vector<Candidate> rank(
    const std::vector<Candidate> &candidates, const QString &query, const QStringList &recentIds)
{
    // Pays for the whole preparation on one query; a caller that ranks the same list repeatedly
    // should keep a Prepared.
    const Prepared prepared(candidates);
    std::vector<Candidate> ranked;
    for (const size_t i : prepared.rank(query, recentIds))
        ranked.push_back(prepared.candidates()[i]);
    return ranked;
}

Prepared::Prepared(std::vector<Candidate> candidates)
    : m_candidates(std::move(candidates))
{
    const size_t count = m_candidates.size();
    m_keys.resize(count);
    std::vector<QString> folded(count);
    std::vector<QString> contexts(count);
    for (size_t i = 0; i < count; ++i) {
        const Candidate &c = m_candidates[i];
        Keys &k = m_keys[i];
        k.name = normalizedName(c.name);
        k.context = c.context ? normalizedName(*c.context) : QString();
        k.full = fullText(k.name, k.context);
        // These keys serve the order, not the matching. Names sort without regard to case or
        // accents; contexts, which break ties between equal names, keep both.
        folded[i] = unicode::folded(c.name);
        contexts[i] = unicode::composed(c.context.value_or(QString()));
        m_byId.insert(c.id, i);
    }

    const auto compareNames = [&](size_t a, size_t b) {
        if (const int byName = unicode::compareComposed(folded[a], folded[b]))
            return byName;
        return unicode::compareComposed(contexts[a], contexts[b]);
    };
    m_byName.resize(count);
    for (size_t i = 0; i < count; ++i)
        m_byName[i] = i;
    std::stable_sort(m_byName.begin(), m_byName.end(), [&](size_t a, size_t b) { return compareNames(a, b) < 0; });
    // Equal neighbours share a number: "Élan", "elan" and "Web" without contexts get 0, 0 and 1.
    // The stable sort in rank() can then leave equals in their given order.
    int order = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0 && compareNames(m_byName[i - 1], m_byName[i]) != 0)
            ++order;
        m_keys[m_byName[i]].nameOrder = order;
    }
}

std::vector<int> Prepared::recency(const QStringList &recentIds) const
{
    std::vector<int> out(m_candidates.size(), INT_MAX);
    for (qsizetype i = 0; i < recentIds.size(); ++i) {
        // Several candidates may share an id; the hash keeps equal keys adjacent, so the walk ends
        // at the first other key.
        for (auto at = m_byId.constFind(recentIds[i]); at != m_byId.cend() && at.key() == recentIds[i]; ++at) {
            int &r = out[*at];
            // The cap keeps a listed candidate distinct from INT_MAX, which marks an unlisted one.
            r = std::min(r, int(std::min<qsizetype>(i, INT_MAX - 1)));
        }
    }
    return out;
}

std::vector<size_t> Prepared::rank(const QString &query, const QStringList &recentIds) const
{
    bool blank = true;
    for (const QChar c : query) {
        if (c != u' ' && c != u'\t') {
            blank = false;
            break;
        }
    }
    const QString q = blank ? QString() : normalizedName(query);
    const std::vector<int> recent = recency(recentIds);

    struct Keyed {
        size_t index;
        int score;
        int recency;
    };
    // Recency is compared before the archived flag, so with equal scores a recently used archived
    // candidate precedes a live one that is not listed.
    const auto before = [&](const Keyed &a, const Keyed &b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.recency != b.recency)
            return a.recency < b.recency;
        const bool archivedA = m_candidates[a.index].archived;
        const bool archivedB = m_candidates[b.index].archived;
        if (archivedA != archivedB)
            return !archivedA;
        return m_keys[a.index].nameOrder < m_keys[b.index].nameOrder;
    };

    std::vector<size_t> ranked;
    if (q.isEmpty()) {
        // The live candidates: the few recent ones first, by recency, then the
        // rest in the name order worked out ahead; no sort of them all.
        std::vector<Keyed> leading;
        for (size_t i = 0; i < m_candidates.size(); ++i) {
            if (recent[i] != INT_MAX && !m_candidates[i].archived)
                leading.push_back({i, 0, recent[i]});
        }
        std::stable_sort(leading.begin(), leading.end(), before);
        ranked.reserve(m_candidates.size());
        for (const Keyed &k : leading)
            ranked.push_back(k.index);
        // The exact complement of the test above, so a live candidate is placed once, in one group
        // or the other.
        for (const size_t i : m_byName) {
            if (recent[i] == INT_MAX && !m_candidates[i].archived)
                ranked.push_back(i);
        }
        return ranked;
    }

    std::vector<Keyed> kept;
    // Unlike the empty query, a typed one also keeps archived candidates that match.
    for (size_t i = 0; i < m_candidates.size(); ++i) {
        const Keys &k = m_keys[i];
        const int points = scoreNormalized(k.name, k.context, k.full, q);
        if (points > 0)
            kept.push_back({i, points, recent[i]});
    }
    std::stable_sort(kept.begin(), kept.end(), before);
    ranked.reserve(kept.size());
    for (const Keyed &k : kept)
        ranked.push_back(k.index);
    return ranked;
}

Completed apply(const QString &text, qsizetype start, qsizetype end, const QString &completion)
{
    const std::vector<qsizetype> bounds = unicode::graphemeBoundaries(text);
    const qsizetype n = qsizetype(bounds.size()) - 1;
    const QString before = text.left(bounds[size_t(clampTo(start, 0, n))]);
    const QString after = text.mid(bounds[size_t(clampTo(end, 0, n))]);
    // An existing space is reused, not doubled: replacing 0 to 3 of "@pr now" with "@Web" gives
    // "@Web now" and caret 5. At the end of the line a space is added.
    const bool spaced = !after.isEmpty() && after[0].isSpace();

    Completed result;
    result.text = before + completion + (spaced ? after : u' ' + after);
    // Counted in the new text: a completion that begins or ends with a
    // combining mark joins its neighbour, and the caret must stay inside.
    const qsizetype afterSpace = before.size() + completion.size() + 1;
    const std::vector<qsizetype> newBounds = unicode::graphemeBoundaries(result.text);
    // Turns the code unit offset into a cluster index, rounding up when the offset falls inside a
    // cluster.
    result.caret = std::lower_bound(newBounds.begin(), newBounds.end(), afterSpace) - newBounds.begin();
    return result;
}

Recents recents(const std::vector<TimeEntry> &entries)
{
    std::vector<TimeEntry> live;
    live.reserve(entries.size());
    for (const TimeEntry &entry : entries) {
        if (!entry.isDeleted())
            live.push_back(entry);
    }
    // Must come before the loop below: the first sighting of an id fixes its place, so the newest
    // entry has to be met first. Tags of one entry keep their stored order.
    sortNewestFirst(live);

    Recents result;
    QSet<QString> seenProjects;
    QSet<QString> seenTags;
    for (const TimeEntry &entry : live) {
        if (entry.projectId && !seenProjects.contains(*entry.projectId)) {
            seenProjects.insert(*entry.projectId);
            result.projectIds.append(*entry.projectId);
        }
        for (const QString &tagId : entry.tagIds) {
            if (!seenTags.contains(tagId)) {
                seenTags.insert(tagId);
                result.tagIds.append(tagId);
            }
        }
    }
    return result;
}

} // namespace Typeahead
