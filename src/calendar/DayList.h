#pragma once

// The Day section without widgets: the day's totals over its cards, the
// span that "Add Entry" fills, the texts of an empty day, and the add itself.

#include "calendar/CalendarEdits.h"
#include "domain/Days.h"
#include "domain/TimeEntry.h"

#include <QString>

#include <vector>

class AppModel;

namespace DayList {

using Span = CalendarEdits::Span;

// Today: up to now, from the day's last end but at most an hour back, or
// the last half hour when the day is empty or its last entry reaches now.
// Another day: an hour after its last end, or 09:00 to 10:00 when empty;
// when that hour would start on another day (the last entry ends after
// midnight, or a timer started that day still runs), the latest free hour
// of the day instead (or its latest free stretch of at least a minute), so
// that the entry is filed under the day it was added on and covers no
// tracked time; a day tracked throughout gets its last hour.
Span newEntrySpan(const std::vector<TimeEntry> &entries, const QString &day, qint64 now, const Days &days);

// The figures of the summary, running entries counted up to now.
struct Totals {
    qint64 tracked = 0;
    qint64 billable = 0; // seconds of billable entries
    QString amount; // "$90.00", the zero amount when there is none
    qint64 untracked = 0; // the day's gaps of 5 minutes or more (on today up to now, at most 3 hours of it)
    friend bool operator==(const Totals &, const Totals &) = default;
};
// `isToday`: the entries' day is today, whose gaps count up to now.
Totals totals(const std::vector<TimeEntry> &entries, qint64 now, bool isToday, bool roundDown, const QString &currency);

struct EmptyTexts {
    QString title;
    QString hint;
    friend bool operator==(const EmptyTexts &, const EmptyTexts &) = default;
};
EmptyTexts emptyTexts(bool isToday);
// The help of the summary's "Add Entry" button.
QString addEntryHelp();

// "Add Entry" (the button or Ctrl+N): an entry with the model's draft's
// project, task, tags and billable choice and no description, over
// newEntrySpan. Its id, also when the write failed.
QString addEntry(AppModel &model, const QString &day, const std::vector<TimeEntry> &entries);

} // namespace DayList
