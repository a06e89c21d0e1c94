/*
 * Splits a typed line into its parts and resolves the project and tag words against stored
 * records. Matching rests on normalizedName(): query and stored name are brought to the same form
 * before they are compared, so a change there shifts tag matches, project scores and completion
 * tokens together. projectToken() works the other way, writing a project as one word to stand
 * after "@"; its dashes become spaces again when the query is normalized. The functions keep no
 * state between calls, and the lookups return an empty optional when nothing matches.
 */
#include "domain/QuickEntry.h"

#include "domain/Durations.h"
#include "domain/Unicode.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

bool isNumeric(char32_t point)
{
    // Covers every Unicode number category, so "½" counts as well as 0 to 9.
    return QChar::isNumber(point);
}

// Digits only (45, 2025) read as description; a duration must mix digits with
// something else (45m, 1:15, 2.5).
bool mixesDigitsWithOther(const QString &word)
{
    bool numeric = false;
    bool other = false;
    for (const char32_t point : word.toUcs4()) {
        if (isNumeric(point))
            numeric = true;
        else
            other = true;
    }
    // "v2" passes as well as "45m"; whether such a word really is a duration is left to
    // parseDuration().
    return numeric && other;
}

// "@x" but not "@" alone, nor "@" carrying a combining mark, which is one
// character to the person who typed it.
bool startsWithMarker(const QString &word, QChar marker)
{
    if (word.size() < 2 || word[0] != marker)
        return false;
    // Only the end of the first grapheme matters, so eight code units are looked at instead of
    // segmenting a long word. With "@" plus a combining accent that end lies at 2, and the word
    // stays description.
    return unicode::graphemeBoundaries(word.left(std::min<qsizetype>(word.size(), 8))).at(1) == 1;
}

// The common case without allocating a lowered copy first.
QString normalizedAscii(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool alnum = (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z');
        if (!alnum) {
            pendingSpace = true;
            continue;
        }
        // A separator is written only once another letter or digit follows, so "--Foo__Bar--"
        // gives "foo bar" with nothing to trim.
        if (pendingSpace && !result.isEmpty())
            result.append(u' ');
        pendingSpace = false;
        result.append(QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u));
    }
    if (!result.isEmpty())
        return result;
    return text.toLower().trimmed();
}

} // namespace

QuickEntry QuickEntry::parse(const QString &line)
{
    QStringList words;
    for (qsizetype i = 0; i < line.size();) {
        while (i < line.size() && line[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < line.size() && !line[i].isSpace())
            ++i;
        // White space at the end of the line leaves start at the line's end, and this keeps an
        // empty word from being added.
        if (i > start)
            words.append(line.mid(start, i - start));
    }

    QuickEntry entry;
    QStringList description;
    QSet<QString> foldedTags; // a set: lines with many tags stay linear
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &word = words[i];
        const bool last = i == words.size() - 1;
        if (startsWithMarker(word, u'@')) {
            // Each project word overwrites the one before: "@acme @beta" asks for "beta".
            entry.projectQuery = word.mid(1);
        } else if (startsWithMarker(word, u'#')) {
            const QString tag = word.mid(1);
            const QString key = unicode::caseFolded(tag);
            // The folded key decides what is a duplicate while the typed spelling is stored, so
            // "#Ops #ops" yields the single tag "Ops".
            if (!foldedTags.contains(key)) {
                foldedTags.insert(key);
                entry.tags.append(tag);
            }
        } else if (word == u"$") {
            entry.billable = true;
        } else if (const auto duration = last && mixesDigitsWithOther(word) ? parseDuration(word) : std::nullopt) {
            entry.seconds = duration;
        } else {
            description.append(word);
        }
    }
    entry.description = description.join(u' ');
    return entry;
}

QString trimmedOfSpacesAndTabs(const QString &text)
{
    // For a text of blanks only, begin runs up to end, the second loop does nothing and the result
    // is empty. A final newline stops the second loop, so "a \n" comes back unchanged.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text.at(begin) == u' ' || text.at(begin) == u'\t'))
        ++begin;
    while (end > begin && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

QString normalizedName(const QString &text)
{
    // Composed first: a decomposed "é" must not be cut into "e" and a stray mark,
    // and marks stay inside words (Devanagari vowel signs are marks).
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return normalizedAscii(text);
    const QString lowered = unicode::composed(text).toLower();
    QString result;
    result.reserve(lowered.size());
    bool pendingSpace = false;
    for (qsizetype i = 0; i < lowered.size(); ++i) {
        const QChar c = lowered[i];
        char32_t point = c.unicode();
        // Characters beyond the first 65536 take two code units; they are classified as one code
        // point and copied as a pair. A lone surrogate is no letter, mark or number and so acts as
        // a separator.
        const bool pair = c.isHighSurrogate() && i + 1 < lowered.size() && lowered[i + 1].isLowSurrogate();
        if (pair)
            point = QChar::surrogateToUcs4(c, lowered[i + 1]);
        if (QChar::isLetter(point) || QChar::isMark(point) || QChar::isNumber(point)) {
            if (pendingSpace && !result.isEmpty())
                result.append(u' ');
            pendingSpace = false;
            result.append(c);
            if (pair)
                result.append(lowered[i + 1]);
        } else {
            pendingSpace = true;
        }
        if (pair)
            ++i;
    }
    // Separators are made single spaces and leading ones are never written; a
    // trailing run is dropped by the pending flag, so no trim is needed.
    if (!result.isEmpty())
        return result;
    return lowered.trimmed();
}

std::optional<Tag> exactCandidateMatch(const QString &query, const std::vector<Tag> &tags)
{
    if (tags.empty())
        return std::nullopt;
    // Two full passes, so a later tag equal but for case beats an earlier one equal only in normal
    // form: "dev-ops" picks "Dev-Ops" even when "Dev Ops" comes first.
    for (const Tag &tag : tags) {
        if (unicode::equalsIgnoringCase(tag.name, query))
            return tag;
    }
    const QString normalQuery = normalizedName(query);
    for (const Tag &tag : tags) {
        if (normalizedName(tag.name) == normalQuery)
            return tag;
    }
    return std::nullopt;
}

std::optional<Project> bestProjectMatch(
    const QString &query, const Catalog &catalog, const QStringList &recentProjectIds)
{
    const QString q = normalizedName(query);
    // An empty query would be a prefix of every name and match every project.
    if (q.isEmpty())
        return std::nullopt;

    // Only the ten most recent earn a bonus.
    QHash<QString, int> recency;
    for (qsizetype i = 0; i < std::min<qsizetype>(recentProjectIds.size(), 10); ++i) {
        // A repeated id keeps its first, most recent position, though the repeat still uses up one
        // of the ten places.
        if (!recency.contains(recentProjectIds[i]))
            recency.insert(recentProjectIds[i], int(i));
    }

    QHash<QString, QString> clientNames; // client id -> normal form
    const Project *kept = nullptr;
    int keptScore = 0;
    for (const Project &project : catalog.projects) {
        if (project.deletedAt)
            continue;
        const QString p = normalizedName(project.name);
        QString c;
        if (const auto client = catalog.clientName(project.id)) {
            // Dereferencing clientId relies on clientName() giving a name only for a project that
            // has a client. The cache normalizes each client's name once, however many projects
            // share it.
            auto cached = clientNames.constFind(*project.clientId);
            if (cached == clientNames.constEnd())
                cached = clientNames.insert(*project.clientId, normalizedName(*client));
            c = *cached;
        }
        const QString both = c.isEmpty() ? QString() : c + u' ' + p;
        // The first branch that fits wins, so they run from strongest to weakest. For client
        // "Acme" and project "Web": "acme web" scores 105, "web" 100, "we" 80, "acme" 70, "ac" 60,
        // "eb" 40 and "me we" 30.
        int score;
        if (!c.isEmpty() && both == q)
            score = 105;
        else if (p == q)
            score = 100;
        else if (p.startsWith(q))
            score = 80;
        else if (!c.isEmpty() && c == q)
            score = 70;
        else if (!c.isEmpty() && c.startsWith(q))
            score = 60;
        else if (p.contains(q))
            score = 40;
        else if ((c + u' ' + p).contains(q))
            score = 30;
        else
            continue;
        // An archived exact match drops to 75, below a live prefix match at 80.
        if (project.archivedAt)
            score -= 25;
        // The latest project gains 10 and the one at index 9 gains 1. That can lift a prefix match
        // to 90 but never to an exact name's 100.
        if (const auto at = recency.constFind(project.id); at != recency.constEnd())
            score += std::max(0, 10 - *at);

        bool better = !kept || score > keptScore;
        if (!better && score == keptScore) {
            const int order = unicode::compare(project.name, kept->name);
            // Equal names: the catalog's order is arbitrary, so take the smaller
            // id to give the same answer on every run.
            better = order < 0 || (order == 0 && unicode::less(project.id, kept->id));
        }
        if (better) {
            kept = &project;
            keptScore = score;
        }
    }
    if (!kept)
        return std::nullopt;
    return *kept;
}

QString projectToken(const Project &project, const Catalog &catalog)
{
    const QString p = normalizedName(project.name);
    bool clash = false;
    for (const Project &other : catalog.projects) {
        // Deleted and archived projects cannot cause a clash, so they never lengthen a live
        // project's token.
        if (other.id != project.id && !other.deletedAt && !other.archivedAt && normalizedName(other.name) == p) {
            clash = true;
            break;
        }
    }
    QString token = p;
    if (clash) {
        // Without a client there is nothing to tell the two apart by, and the token stays the bare
        // name.
        if (const auto client = catalog.clientName(project.id))
            token = normalizedName(*client + u' ' + project.name);
    }
    QString dashed;
    dashed.reserve(token.size());
    bool inSpace = false;
    for (const QChar c : token) {
        // "acme web" becomes "acme-web", which parse() reads as one word. A name made only of
        // symbols can still hold runs of spaces, and each run becomes one dash.
        if (c.isSpace()) {
            if (!inSpace)
                dashed.append(u'-');
            inSpace = true;
        } else {
            dashed.append(c);
            inSpace = false;
        }
    }
    return dashed;
}
