#include "timesheet/Timesheet.h"

#include "domain/Catalog.h"
#include "domain/Saturating.h"
#include "domain/Unicode.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// What a row sorts by; rows without a project have no label.
struct SortKey {
    std::optional<QString> label;
    QString key;
};

SortKey sortKey(const Timesheet::Row &row, const Timesheet::Label &label)
{
    if (!row.projectId)
        return {std::nullopt, row.key};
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

} // namespace

qint64 trackedSeconds(const TimeEntry &entry, qint64 now)
{
    return elapsedSeconds(entry.startAt, entry.endAt.value_or(now));
}

QString Timesheet::rowKey(const TimeEntry &entry)
{
    return entry.projectId.value_or(QString()) + u'|' + entry.taskId.value_or(QString());
}

std::pair<std::optional<QString>, std::optional<QString>> Timesheet::splitKey(const QString &key)
{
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
    return sortsBefore(sortKey(a, label), sortKey(b, label));
}

void Timesheet::Cell::tally(qint64 now, bool roundDown)
{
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
    Row row;
    row.key = key;
    std::tie(row.projectId, row.taskId) = splitKey(key);
    for (const QString &date : dates) {
        Cell cell;
        cell.date = date;
        std::copy_if(entries.begin(), entries.end(), std::back_inserter(cell.entries),
            [&date](const TimeEntry &e) { return e.localDate == date; });
        sortOldestFirst(cell.entries);
        cell.tally(now, roundDown);
        row.seconds = saturatingAdd(row.seconds, cell.seconds);
        row.amount = row.amount.adding(cell.amount);
        row.cells.push_back(std::move(cell));
    }

    const TimeEntry *rated = nullptr;
    for (const TimeEntry &e : entries) {
        if (e.rateCents && (!rated || e.startAt > rated->startAt))
            rated = &e;
    }
    if (rated) {
        row.rate = rated->rateCents;
        row.rateCurrency = rated->currency;
    }
    row.allNotBilled = !entries.empty()
        && std::none_of(entries.begin(), entries.end(), [](const TimeEntry &e) { return e.billable; });
    return row;
}

Timesheet::Day Timesheet::Day::build(int index, const QString &date, const std::vector<Row> &rows, qint64 now)
{
    Day day;
    day.date = date;
    for (const Row &row : rows) {
        if (index < 0 || size_t(index) >= row.cells.size())
            continue;
        const Cell &cell = row.cells[size_t(index)];
        day.seconds = saturatingAdd(day.seconds, cell.seconds);
        day.amount = day.amount.adding(cell.amount);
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
    QStringList keys; // in the order first met
    QHash<QString, std::vector<TimeEntry>> byKey;
    for (const TimeEntry &e : entries) {
        if (e.isDeleted() || !dateSet.contains(e.localDate))
            continue;
        const QString key = rowKey(e);
        auto it = byKey.find(key);
        if (it == byKey.end()) {
            keys << key;
            it = byKey.insert(key, {});
        }
        it->push_back(e);
    }
    for (const QString &key : added) {
        if (!byKey.contains(key)) {
            keys << key;
            byKey.insert(key, {});
        }
    }

    // Labels are looked up once per row, not once per comparison.
    std::vector<std::pair<SortKey, Row>> sorted;
    sorted.reserve(size_t(keys.size()));
    for (const QString &key : keys) {
        Row row = Row::build(key, byKey.value(key), dates, now, roundDown);
        SortKey by = sortKey(row, label);
        sorted.emplace_back(std::move(by), std::move(row));
    }
    std::stable_sort(
        sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return sortsBefore(a.first, b.first); });

    Timesheet sheet;
    sheet.rows.reserve(sorted.size());
    for (auto &[by, row] : sorted)
        sheet.rows.push_back(std::move(row));
    sheet.tallyDays(dates, now);
    return sheet;
}

void Timesheet::tallyDays(const QStringList &dates, qint64 now)
{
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
    return std::any_of(rows.begin(), rows.end(), [](const Row &row) {
        return std::any_of(row.cells.begin(), row.cells.end(), [](const Cell &c) { return c.running; });
    });
}

void Timesheet::advance(qint64 now, bool roundDown)
{
    if (!hasRunning())
        return;
    for (Row &row : rows) {
        if (std::none_of(row.cells.begin(), row.cells.end(), [](const Cell &c) { return c.running; }))
            continue;
        row.seconds = 0;
        row.amount = Amounts();
        for (Cell &cell : row.cells) {
            if (cell.running)
                cell.tally(now, roundDown);
            row.seconds = saturatingAdd(row.seconds, cell.seconds);
            row.amount = row.amount.adding(cell.amount);
        }
    }
    QStringList dates;
    for (const Day &day : days)
        dates << day.date;
    tallyDays(dates, now);
}
