#pragma once

// The entry card's edits as rules over values: what a typed text or a pick
// does to the entry, or that it is refused (the field then beeps and shows
// the stored value again, and nothing is written). The card commits an edit
// through commit(), which is AppModel::saveEntry with its own refusals.
// Also the card's small decisions: which marks it shows and the texts of
// its fields.

#include "domain/Catalog.h"
#include "domain/Days.h"
#include "domain/TimeEntry.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class AppModel;

namespace EntryRowRules {

// The edited entry; none when the text is refused.
using Edit = std::optional<TimeEntry>;

// Trimmed of white space and line breaks; a blank text clears the description.
Edit description(const TimeEntry &entry, const QString &text);
// A running entry keeps running with that much time so far (its start
// moves); a stopped one keeps its start and gets that length.
Edit duration(const TimeEntry &entry, const QString &text, qint64 now);
// That clock time on the start's own day; a running entry cannot start
// after now.
Edit start(const TimeEntry &entry, const QString &text, qint64 now, const Days &days);
// That clock time on the start's day, or on the next day when it comes
// before the start: the clock time itself on the next day's date, so a
// night whose clocks change still ends where the clock says.
Edit end(const TimeEntry &entry, const QString &text, const Days &days);
// The end field of a running entry: stops it at that time, placed as an
// end is; a time after now is refused.
Edit stop(const TimeEntry &entry, const QString &text, qint64 now, const Days &days);
// The end field: stop() while the entry runs, else end().
Edit endField(const TimeEntry &entry, const QString &text, qint64 now, const Days &days);

// Another project takes the task away and brings its billable default (a
// project the catalog lacks leaves billable alone); "No project" (none)
// keeps billable. Picking the current project changes nothing, and is saved
// all the same.
TimeEntry project(const TimeEntry &entry, const std::optional<QString> &picked, const Catalog &catalog);
TimeEntry task(const TimeEntry &entry, const std::optional<QString> &taskId);
TimeEntry tags(const TimeEntry &entry, const QStringList &tagIds);
TimeEntry billable(const TimeEntry &entry, bool billable);

// Writes an accepted edit with AppModel::saveEntry; false for a refused
// text or a refused or failed save.
bool commit(AppModel &model, const Edit &edit);

// ---- what the card shows ----

// The duration field, "1:30" (a running entry's time so far).
QString durationText(const TimeEntry &entry, qint64 now);
QString startText(const TimeEntry &entry, const Days &days);
// "now" while the entry runs.
QString endText(const TimeEntry &entry, const Days &days);
// Waiting to sync: never confirmed by the server, refused by it, or with a
// pending change.
bool waiting(const TimeEntry &entry, const std::optional<QString> &refusal, const QSet<QString> &pendingIds);
// A billable entry with a rate shows its money.
bool showsAmount(const TimeEntry &entry);
// "Not saved on the server: …"
QString refusalText(const QString &refusal);
QString trashHelp(const TimeEntry &entry);
// The description (or "Entry"), ", " and the project's label.
QString accessibilityLabel(const TimeEntry &entry, const Catalog &catalog);

} // namespace EntryRowRules
