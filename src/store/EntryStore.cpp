#include "store/EntryStore.h"

#include "domain/Unicode.h"
#include "store/LocalDatabase.h"

#include <QHash>
#include <QMutex>

#include <algorithm>

namespace {

// The plain text order that writes sort tag ids by. Ids that differ only in
// their Unicode form come next to each other by their code units, so that
// exact repeats stay side by side.
bool tagIdLess(const QString &a, const QString &b)
{
    const int order = unicode::compare(a, b);
    return order != 0 ? order < 0 : a < b;
}

// Spaces and tabs at either end; line breaks stay.
QString trimmedOfSpaces(const QString &text)
{
    auto isSpace = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text.at(begin)))
        ++begin;
    while (end > begin && isSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString recentKey(const TimeEntry &entry)
{
    QStringList tags = entry.tagIds;
    std::sort(tags.begin(), tags.end(), tagIdLess);
    return QStringList {trimmedOfSpaces(entry.description).toLower(), entry.projectId.value_or(QString()),
        entry.taskId.value_or(QString()), tags.join(u','), entry.billable ? QStringLiteral("b") : QString()}
        .join(u'|');
}

// The row for an entry's first queued change: the server's copy as base,
// unless the server has never acknowledged the entry.
PendingChange newPendingChange(Db &db, const QString &entryId, const std::optional<TimeEntry> &stored)
{
    PendingChange change;
    change.entryId = entryId;
    if (stored && stored->rev >= 1)
        change.base = stored;
    change.queuedOrder = LocalDatabase::takeCounter(db, MetaKey::order);
    return change;
}

// Descriptions longer than this are kept once for all readers; shorter
// ones cost less than looking them up.
constexpr qsizetype sharedLength = 4096;

// Every observation of entries reads its rows afresh, each with texts of its
// own: the day, the week, the calendar, the recent days and the timer panel
// would each keep a pasted log of megabytes again, and every refresh after a
// write would read it once more per view. A long description read takes the
// copy read before when the text is the same; a copy no reader holds any
// more is let go. Reads run on several threads.
void shareDescription(TimeEntry &entry)
{
    if (entry.description.size() <= sharedLength)
        return;
    static QMutex mutex;
    static QHash<QString, QString> held; // by entry id
    const QMutexLocker lock(&mutex);
    for (auto it = held.begin(); it != held.end();) {
        if (it->isDetached() && it.key() != entry.id)
            it = held.erase(it);
        else
            ++it;
    }
    QString &kept = held[entry.id];
    if (kept == entry.description)
        entry.description = kept;
    else
        kept = entry.description;
}

template <class... Args> std::vector<TimeEntry> entriesWhere(Db &db, std::string_view clause, const Args &...args)
{
    std::vector<TimeEntry> rows;
    Query q = db.query(sql::selectAll<TimeEntry>() + ' ' + std::string(clause), args...);
    while (q.next()) {
        rows.push_back(q.record<TimeEntry>());
        shareDescription(rows.back());
    }
    return rows;
}

} // namespace

namespace EntryStore {

std::optional<TimeEntry> entry(Db &db, const QString &id)
{
    std::optional<TimeEntry> found = db.fetch<TimeEntry>(id);
    if (found)
        shareDescription(*found);
    return found;
}

std::optional<PendingChange> pending(Db &db, const QString &entryId)
{
    return db.fetch<PendingChange>(entryId);
}

std::optional<TimeEntry> runningEntry(Db &db, const QString &memberId)
{
    std::vector<TimeEntry> rows = entriesWhere(
        db, "WHERE memberId = ? AND endAt IS NULL AND deletedAt IS NULL ORDER BY startAt DESC LIMIT 1", memberId);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

std::vector<TimeEntry> recentEntries(Db &db, const QString &memberId, int limit)
{
    return entriesWhere(
        db, "WHERE memberId = ? AND deletedAt IS NULL ORDER BY startAt DESC LIMIT ?", memberId, std::max(limit, 0));
}

std::vector<TimeEntry> distinctRecent(Db &db, const QString &memberId, int limit)
{
    std::vector<TimeEntry> result;
    if (limit <= 0)
        return result;
    // A fixed window, whatever the limit: the cost stays the same however
    // long the member's history is.
    QSet<QString> seen;
    for (TimeEntry &entry : recentEntries(db, memberId, 400)) {
        if (entry.description.isEmpty() && !entry.projectId)
            continue;
        const QString key = recentKey(entry);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        result.push_back(std::move(entry));
        if (qsizetype(result.size()) == limit)
            break;
    }
    return result;
}

std::vector<TimeEntry> entriesInRange(Db &db, const QString &memberId, const QString &from, const QString &to)
{
    return entriesWhere(db,
        "WHERE memberId = ? AND deletedAt IS NULL AND localDate >= ? AND localDate <= ? ORDER BY startAt", memberId,
        from, to);
}

QHash<QString, QString> pendingErrors(Db &db)
{
    QHash<QString, QString> errors;
    Query q = db.query("SELECT entryId, error FROM pending WHERE error IS NOT NULL");
    while (q.next())
        errors.insert(q.get<QString>(0), q.get<QString>(1));
    return errors;
}

QSet<QString> pendingIds(Db &db)
{
    QSet<QString> ids;
    Query q = db.query("SELECT entryId FROM pending");
    while (q.next())
        ids.insert(q.get<QString>(0));
    return ids;
}

void recordUpsert(Db &db, TimeEntry entry, qint64 editedAt)
{
    std::optional<PendingChange> change = pending(db, entry.id);
    if (!change)
        change = newPendingChange(db, entry.id, EntryStore::entry(db, entry.id));
    change->op = PendingChange::Op::Upsert;
    change->editSeq = LocalDatabase::takeCounter(db, MetaKey::edit);
    change->editedAt = editedAt;
    change->error.reset();
    entry.updatedAt = editedAt;
    db.save(entry);
    db.save(*change);
}

void save(Db &db, TimeEntry entry, qint64 now)
{
    entry.tagIds = sortedTagIds(std::move(entry.tagIds));

    if (entry.isRunning()) {
        // At most one timer per member: the others stop where they are, never before their start.
        const std::vector<TimeEntry> others = db.fetchAll<TimeEntry>(
            "WHERE memberId = ? AND endAt IS NULL AND deletedAt IS NULL AND id != ?", entry.memberId, entry.id);
        for (TimeEntry other : others) {
            other.endAt = std::max(other.startAt, now);
            recordUpsert(db, std::move(other), now);
        }
    }
    recordUpsert(db, std::move(entry), now);
}

void deleteEntry(Db &db, const QString &id, qint64 now)
{
    std::optional<TimeEntry> stored = entry(db, id);
    if (!stored)
        return;
    std::optional<PendingChange> change = pending(db, id);
    if (change && !change->base) {
        // The server has never seen it: nothing to tell the server.
        db.remove<PendingChange>(id);
        db.remove<TimeEntry>(id);
        return;
    }
    if (!change)
        change = newPendingChange(db, id, stored);
    change->op = PendingChange::Op::Delete;
    change->editSeq = LocalDatabase::takeCounter(db, MetaKey::edit);
    change->editedAt = now;
    change->error.reset();
    db.save(*change);
    stored->deletedAt = now;
    db.save(*stored);
}

void revert(Db &db, const QString &id)
{
    const std::optional<PendingChange> change = pending(db, id);
    if (!change)
        return;
    db.remove<PendingChange>(id);
    if (!change->base) {
        db.remove<TimeEntry>(id);
        return;
    }
    const TimeEntry &base = *change->base;
    db.save(base);
    // Pull again from just before the server's copy, so that its later
    // versions, which the local change hid, come back.
    const std::optional<qint64> since = LocalDatabase::metaValue(db, MetaKey::since);
    if (since && *since >= base.rev)
        LocalDatabase::setMeta(db, MetaKey::since, std::max<qint64>(base.rev - 1, 0));
}

std::optional<std::pair<qint64, qint64>> movedToDay(const TimeEntry &entry, const QString &day, const Days &days)
{
    if (entry.isLocked() || entry.isRunning() || day == days.dayKey(entry.startAt))
        return std::nullopt;
    const qint64 seconds = ((entry.startAt % 60) + 60) % 60; // floored, also before 1970
    // A server may send instants near the ends of the range: a move whose
    // times do not fit is not made.
    qint64 length = 0;
    qint64 start = 0;
    qint64 end = 0;
    if (__builtin_sub_overflow(*entry.endAt, entry.startAt, &length)
        || __builtin_add_overflow(days.epochSecond(day, days.minuteOfDay(entry.startAt)), seconds, &start)
        || __builtin_add_overflow(start, length, &end))
        return std::nullopt;
    return std::pair(start, end);
}

QStringList sortedTagIds(QStringList tagIds)
{
    std::sort(tagIds.begin(), tagIds.end(), tagIdLess);
    tagIds.erase(std::unique(tagIds.begin(), tagIds.end()), tagIds.end());
    return tagIds;
}

void saveRows(Db &db, std::span<const TimeEntry> entries)
{
    db.saveAll<TimeEntry>(entries);
}

} // namespace EntryStore
