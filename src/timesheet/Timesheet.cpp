/*
 * Groups time entries into rows by project and task, splits each row over the week's dates and
 * sums seconds and money. Sums run upwards: tally() counts a cell, rows and days add up cells, and
 * the week adds up days, so a changed cell leaves the levels above stale until they are summed
 * again. build() does all of this once; advance() repeats it in place for what is running. Both
 * rely on cell i of every row and day i standing for the same date.
 */
#include "timesheet/Timesheet.h"

#include "domain/Catalog.h"
#include "domain/Saturating.h"
#include "domain/Unicode.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <numeric>

namespace {

// What a row sorts by; rows without a project have no label.
struct SortKey {
    std::optional<QString> label;
    QString key;
};

SortKey sortKey(const Timesheet::Row &row, const Timesheet::Label &label)
{
    // A missing label is not an empty one: it marks the row for the end of the sheet.
    if (!row.projectId)
        return {std::nullopt, row.key};
    // Without a label function every project row gets an empty label, so those rows go by key but
    // still stand before rows without a project.
    return {label ? label(*row.projectId, row.taskId).toLower() : QString(), row.key};
}

// Rows without a project go last by rule, not by where a collator happens to
// put a sentinel character; labels the collator cannot tell apart go by key,
// so the order never depends on the order the rows were made in.
bool sortsBefore(const SortKey &a, const SortKey &b)
{
    if (a.label.has_value() != b.label.has_value())
        return a.label.has_value();
    if (a.label && *a.label != *b.label) {
        const int order = localizedStandardCompare(*a.label, *b.label);
        if (order != 0)
            return order < 0;
    }
    return unicode::compareComposed(a.key, b.key) < 0;
}

// A row's entries in the order they came in, held by address while the
// sheet is made: each one is copied once, into its cell.
using EntryRefs = std::vector<const TimeEntry *>;

// Expects entries that already belong to the key and does not check them. Rate and allNotBilled
// are taken from all entries passed, also those whose date is not in dates; build() has filtered
// by date before it calls this.
Timesheet::Row buildRow(
    const QString &key, const EntryRefs &entries, const QStringList &dates, qint64 now, bool roundDown)
{
    Timesheet::Row row;
    row.key = key;
    std::tie(row.projectId, row.taskId) = Timesheet::splitKey(key);
    row.cells.reserve(size_t(dates.size()));
    EntryRefs day;
    // A date without entries still gets its cell, otherwise the later cells would slip into the
    // wrong day.
    for (const QString &date : dates) {
        Timesheet::Cell cell;
        cell.date = date;
        day.clear();
        std::copy_if(entries.begin(), entries.end(), std::back_inserter(day),
            [&date](const TimeEntry *e) { return e->localDate == date; });
        std::stable_sort(
            day.begin(), day.end(), [](const TimeEntry *a, const TimeEntry *b) { return a->startAt < b->startAt; });
        cell.entries.reserve(day.size());
        for (const TimeEntry *e : day)
            cell.entries.push_back(*e);
        cell.tally(now, roundDown);
        row.seconds = saturatingAdd(row.seconds, cell.seconds);
        row.amount = row.amount.adding(cell.amount);
        row.cells.push_back(std::move(cell));
    }

    const TimeEntry *rated = nullptr;
    for (const TimeEntry *e : entries) {
        // Entries without a rate are passed over, even when they started later. Among equal starts
        // the first met stays: starts 100, 300, 300 pick the second entry.
        if (e->rateCents && (!rated || e->startAt > rated->startAt))
            rated = e;
    }
    if (rated) {
        row.rate = rated->rateCents;
        row.rateCurrency = rated->currency;
    }
    // none_of() is true for an empty list, so without the first test a row just added would count
    // as not billed.
    row.allNotBilled = !entries.empty()
        && std::none_of(entries.begin(), entries.end(), [](const TimeEntry *e) { return e->billable; });
    return row;
}

} // namespace

qint64 trackedSeconds(const TimeEntry &entry, qint64 now)
{
    // A finished entry has its own end, so now has no effect on it.
    return elapsedSeconds(entry.startAt, entry.endAt.value_or(now));
}

QString Timesheet::rowKey(const TimeEntry &entry)
{
    // A project "p1" without a task gives "p1|", and an entry with neither gives "|".
    return entry.projectId.value_or(QString()) + u'|' + entry.taskId.value_or(QString());
}

std::pair<std::optional<QString>, std::optional<QString>> Timesheet::splitKey(const QString &key)
{
    // "p1|" splits into "p1" and an empty piece, which reads as no task. Pieces after the second
    // are ignored, so an id must not contain the separator.
    const QStringList pieces = key.split(u'|');
    const auto piece = [&pieces](qsizetype i) -> std::optional<QString> {
        if (i >= pieces.size() || pieces[i].isEmpty())
            return std::nullopt;
        return pieces[i];
    };
    return {piece(0), piece(1)};
}

bool Timesheet::rowOrder(const Row &a, const Row &b, const Label &label)
{
    // Makes both sort keys anew at each call, by the same rule build() sorts with.
    return sortsBefore(sortKey(a, label), sortKey(b, label));
}

void Timesheet::Cell::tally(qint64 now, bool roundDown)
{
    // Starts from zero, so a cell can be tallied again at a later instant.
    seconds = 0;
    running = false;
    for (const TimeEntry &e : entries) {
        seconds = saturatingAdd(seconds, trackedSeconds(e, now));
        running = running || e.isRunning();
    }
    amount = Amounts::totals(entries, now, roundDown);
}

Timesheet::Row Timesheet::Row::build(
    const QString &key, const std::vector<TimeEntry> &entries, const QStringList &dates, qint64 now, bool roundDown)
{
    EntryRefs refs;
    refs.reserve(entries.size());
    for (const TimeEntry &e : entries)
        refs.push_back(&e);
    return buildRow(key, refs, dates, now, roundDown);
}

Timesheet::Day Timesheet::Day::build(int index, const QString &date, const std::vector<Row> &rows, qint64 now)
{
    Day day;
    day.date = date;
    for (const Row &row : rows) {
        // A row too short to have this column adds nothing to the day.
        if (index < 0 || size_t(index) >= row.cells.size())
            continue;
        const Cell &cell = row.cells[size_t(index)];
        day.seconds = saturatingAdd(day.seconds, cell.seconds);
        day.amount = day.amount.adding(cell.amount);
        // Cells hold no billable sum, so it is counted from the entries here; now must be the
        // instant the cells were tallied at, or it would not fit day.seconds.
        for (const TimeEntry &e : cell.entries) {
            if (e.billable)
                day.billableSeconds = saturatingAdd(day.billableSeconds, trackedSeconds(e, now));
        }
    }
    return day;
}

Timesheet Timesheet::build(const QStringList &dates, const std::vector<TimeEntry> &entries, const QStringList &added,
    qint64 now, bool roundDown, const Label &label)
{
    const QSet<QString> dateSet(dates.begin(), dates.end());
    // The hash has no dependable order, so the list keeps one beside it.
    QStringList keys; // in the order first met
    QHash<QString, EntryRefs> byKey;
    for (const TimeEntry &e : entries) {
        if (e.isDeleted() || !dateSet.contains(e.localDate))
            continue;
        const QString key = rowKey(e);
        auto it = byKey.find(key);
        if (it == byKey.end()) {
            keys << key;
            it = byKey.insert(key, {});
        }
        // These addresses point into the caller's vector, which stays unchanged while the sheet is
        // made.
        it->push_back(&e);
    }
    for (const QString &key : added) {
        // A key that already has entries, or stands twice in added, makes only one row.
        if (!byKey.contains(key)) {
            keys << key;
            byKey.insert(key, {});
        }
    }

    // Labels are looked up once per row, not once per comparison; the rows
    // stay where they are made and only their places are sorted.
    std::vector<Row> made;
    std::vector<SortKey> by;
    made.reserve(size_t(keys.size()));
    by.reserve(size_t(keys.size()));
    for (const QString &key : keys) {
        made.push_back(buildRow(key, *byKey.constFind(key), dates, now, roundDown));
        by.push_back(sortKey(made.back(), label));
    }
    // Sorts indices into both made and by, which are filled side by side: labels b, a and none
    // give the order 1, 0, 2. Each index occurs once, so each row is moved out once.
    std::vector<size_t> order(made.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&by](size_t a, size_t b) { return sortsBefore(by[a], by[b]); });

    Timesheet sheet;
    sheet.rows.reserve(made.size());
    for (size_t i : order)
        sheet.rows.push_back(std::move(made[i]));
    // Has to follow the filling of sheet.rows, which the days are summed from.
    sheet.tallyDays(dates, now);
    return sheet;
}

void Timesheet::tallyDays(const QStringList &dates, qint64 now)
{
    // Cleared first, so that a repeated call does not add to old totals. dates must be the list
    // the rows were built with, as its positions pick the cells.
    days.clear();
    seconds = 0;
    amount = Amounts();
    billableSeconds = 0;
    for (int i = 0; i < dates.size(); ++i) {
        Day day = Day::build(i, dates[i], rows, now);
        seconds = saturatingAdd(seconds, day.seconds);
        amount = amount.adding(day.amount);
        billableSeconds = saturatingAdd(billableSeconds, day.billableSeconds);
        days.push_back(std::move(day));
    }
}

bool Timesheet::hasRunning() const
{
    // Reads the marks the last tally() left; it does not look at the entries.
    return std::any_of(rows.begin(), rows.end(), [](const Row &row) {
        return std::any_of(row.cells.begin(), row.cells.end(), [](const Cell &c) { return c.running; });
    });
}

// roundDown should be the value build() was given, since only running cells are counted with it
// and the others keep their money.
void Timesheet::advance(qint64 now, bool roundDown)
{
    // Called every second while a timer runs: only the rows and days that
    // hold a running entry are counted again.
    std::vector<bool> moving(days.size(), false);
    bool any = false;
    for (Row &row : rows) {
        if (std::none_of(row.cells.begin(), row.cells.end(), [](const Cell &c) { return c.running; }))
            continue;
        any = true;
        // Summed again over all cells, since a row does not store how much of its total was
        // running: with a still cell of 3600 and a running one now at 61, it becomes 3661.
        row.seconds = 0;
        row.amount = Amounts();
        for (size_t i = 0; i < row.cells.size(); ++i) {
            Cell &cell = row.cells[i];
            if (cell.running) {
                cell.tally(now, roundDown);
                if (i < moving.size())
                    moving[i] = true;
            }
            row.seconds = saturatingAdd(row.seconds, cell.seconds);
            row.amount = row.amount.adding(cell.amount);
        }
    }
    // With nothing running the totals still hold and are left alone.
    if (!any)
        return;
    seconds = 0;
    amount = Amounts();
    billableSeconds = 0;
    for (size_t i = 0; i < days.size(); ++i) {
        // A day is rebuilt only after the loop over all rows, when every running cell in its
        // column has been tallied. Days at rest keep their figures but are still added to the
        // week, which restarted at zero.
        if (moving[i])
            days[i] = Day::build(int(i), days[i].date, rows, now);
        seconds = saturatingAdd(seconds, days[i].seconds);
        amount = amount.adding(days[i].amount);
        billableSeconds = saturatingAdd(billableSeconds, days[i].billableSeconds);
    }
}
