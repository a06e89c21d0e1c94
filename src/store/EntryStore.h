#pragma once

// Reads and writes of time entries inside a caller's transaction. Every local
// write puts the entry's row and its pending change together, in the one
// transaction the caller opened, so the database never holds one without the
// other. Errors (SQL, rows that do not decode) reach the caller unchanged;
// its transaction then rolls back as a whole.

#include "domain/Days.h"
#include "domain/TimeEntry.h"
#include "store/Sql.h"
#include "store/Tables.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace EntryStore {

// ---- reads (any transaction); deleted entries are never listed ----

std::optional<TimeEntry> entry(Db &db, const QString &id);
std::optional<PendingChange> pending(Db &db, const QString &entryId);
// The member's running entry; the latest start wins should there be several.
std::optional<TimeEntry> runningEntry(Db &db, const QString &memberId);
// Newest first, running entries included.
std::vector<TimeEntry> recentEntries(Db &db, const QString &memberId, int limit);
// One entry per description (trimmed, lower-cased), project, task, tags and
// billable flag, newest first, out of the member's 400 newest entries.
std::vector<TimeEntry> distinctRecent(Db &db, const QString &memberId, int limit);
// Entries whose day key lies in [from, to], by ascending start.
std::vector<TimeEntry> entriesInRange(Db &db, const QString &memberId, const QString &from, const QString &to);
// Refused changes: entry id -> the server's text.
QHash<QString, QString> pendingErrors(Db &db);
// Ids of all entries with a pending change, refused ones included.
QSet<QString> pendingIds(Db &db);

// ---- local writes (a write transaction) ----

// Writes the entry (updatedAt = editedAt) and queues it as an upsert: the
// first change of an entry captures the server's copy as base and takes a
// queue position; every change takes a new edit number and clears a refusal.
void recordUpsert(Db &db, TimeEntry entry, qint64 editedAt);
// Creating, editing, starting and stopping. Tag ids are made distinct and
// sorted; a running entry first stops the member's other running entries at
// the later of their start and now, each with its own pending change.
void save(Db &db, TimeEntry entry, qint64 now);
// An entry the server has never seen is removed with its pending row; any
// other is soft-deleted with a queued delete. A missing entry is no error.
void deleteEntry(Db &db, const QString &id, qint64 now);
// Drops the queued change and puts the server's copy back (removing an entry
// the server never had), and lowers the "since" cursor so the next pull
// brings the server's later versions again.
void revert(Db &db, const QString &id);

// The new (start, end) of an entry moved to another day: the same clock time
// on that day, the same length. Nothing for a locked, invoiced or running
// entry, for the day it already starts on, or when the moved times would not
// fit in 64 bits.
std::optional<std::pair<qint64, qint64>> movedToDay(const TimeEntry &entry, const QString &day, const Days &days);

// Tag ids as a write stores them: distinct, in plain text order (code points
// of the composed texts), the order in which a push sends them.
QStringList sortedTagIds(QStringList tagIds);

// ---- rows as the server sends them ----

// Stores each entry as its row, as it is: no pending change, no counter.
// Pulled pages are written through this.
void saveRows(Db &db, std::span<const TimeEntry> entries);
inline void saveRows(Db &db, const std::vector<TimeEntry> &entries)
{
    saveRows(db, std::span<const TimeEntry>(entries));
}

} // namespace EntryStore
