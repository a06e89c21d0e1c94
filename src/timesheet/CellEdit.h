#pragma once

// What a total typed into a timesheet cell means for the entries behind the
// cell: one new entry, a new end for one entry, the deletion of the only
// entry, a refusal with its reason, a rejected text, or nothing. Pure: the
// editing flow asks on every keystroke for its tip and once more to apply.

#include "domain/Days.h"
#include "domain/TimeEntry.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace CellEdit {

// The text is not an acceptable total.
struct Invalid {
    QString message;
    friend bool operator==(const Invalid &, const Invalid &) = default;
};
// The total is understood, but this cell cannot be changed here.
struct Refuse {
    QString message;
    friend bool operator==(const Refuse &, const Refuse &) = default;
};
// One new stopped entry; `amount` is its money in cents.
struct Create {
    qint64 start = 0;
    qint64 end = 0;
    qint64 amount = 0;
    friend bool operator==(const Create &, const Create &) = default;
};
// `entry` ends at `endAt`: the cell's total becomes `seconds`, changing by
// `delta`; the entry's money changes by `amount` cents.
struct Update {
    TimeEntry entry;
    qint64 endAt = 0;
    qint64 seconds = 0;
    qint64 delta = 0;
    qint64 amount = 0;
    friend bool operator==(const Update &, const Update &) = default;
};
// The cell's only entry goes; the money changes by `amount` (0 or less).
struct Delete {
    TimeEntry entry;
    qint64 amount = 0;
    friend bool operator==(const Delete &, const Delete &) = default;
};
struct None {
    friend bool operator==(const None &, const None &) = default;
};

// In this order.
using Plan = std::variant<Invalid, Refuse, Create, Update, Delete, None>;

// Cents an entry is worth up to now (running entries up to now): nothing
// unless it is billable and rated.
qint64 entryAmount(const TimeEntry &entry, qint64 now, bool roundDown);
// Cents that `seconds` at `rate` cents per hour are worth, by the same rule.
qint64 durationAmount(qint64 seconds, std::optional<qint64> rate, bool billable, bool roundDown);

// `entries` are the cell's, earliest start first; `dayEntries` every entry of
// the member on `date`, in every row. `billable` and `rate` describe an entry
// this row would create.
Plan plan(const QString &text, const std::vector<TimeEntry> &entries, const std::vector<TimeEntry> &dayEntries,
    const QString &date, const Days &days, qint64 now, bool billable, std::optional<qint64> rate, bool roundDown);

// The refusal for a cell holding invoiced or locked time.
QString lockedMessage();

} // namespace CellEdit
