#pragma once

// The writes of the week calendar and the day timeline: adding a stretch of
// time, carrying out a finished drag (add, move, resize), and adding up to an
// hour where empty time was double-clicked. Each undoable write gets one
// token: an Edit-menu action on the window's undo manager ("Add Entry",
// "Move Entry", "Resize Entry") and an 8-second toast whose Undo takes the
// same change back once. Everything runs synchronously on the main thread.

#include "calendar/BlockDrag.h"
#include "domain/Days.h"
#include "domain/TimeEntry.h"

#include <QString>

#include <optional>
#include <vector>

class AppModel;
class UndoManager;

namespace CalendarEdits {

struct Span {
    qint64 start = 0;
    qint64 end = 0;
    friend bool operator==(const Span &, const Span &) = default;
};

// The time a double click at `minute` of the day [dayStart, dayEnd) adds: from
// the quarter hour at or before the click, an hour long but not past the day,
// shrunk to the free time around the click (a running entry lasts until now;
// deleted entries do not count). None when the click lies in tracked time or
// at or after the day's end.
std::optional<Span> fitAtMinute(
    const std::vector<TimeEntry> &entries, qint64 dayStart, qint64 dayEnd, double minute, qint64 now);

QString alreadyTracked();
QString addEntryName();
QString moveEntryName();
QString resizeEntryName();

// "Mon": the abbreviated weekday of a day, as the edit summaries write it.
QString weekdayLabel(const QString &dayKey, const Days &days);

// "Added · Mon 9:00–10:30 AM · 1:30 · +$90.00" (the amount only for a
// billable entry with a rate whose worth rounds to a cent or more).
QString addedSummary(const TimeEntry &entry, qint64 now, bool roundDown, const Days &days);

// Adds a finished entry from an empty draft; the id also when the write failed.
QString addSpan(AppModel &model, qint64 start, qint64 end, UndoManager *undoManager);
// An add, or a move or resize of the commit's entry: the id to select (the
// changed entry's also when the save was refused).
QString applyCommit(AppModel &model, const BlockDrag::Commit &commit, UndoManager *undoManager);
// The double click (or "Add Time") at `minute` of `day`, fitted against the
// member's stored entries of the day before and the day, plus the entries
// the view has loaded. None, with the notice "That time is already tracked.",
// when nothing fits.
std::optional<QString> addAtMinute(AppModel &model, const QString &day, double minute,
    const std::vector<TimeEntry> &entries, UndoManager *undoManager);

} // namespace CalendarEdits
