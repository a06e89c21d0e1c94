#pragma once

// One week of a member's entries as a grid: a row per project and task, a
// column per day, with totals in seconds and money per cell, row, day and
// week. A pure value, built anew whenever it is needed; it reads neither the
// database nor the model.

#include "domain/Amounts.h"
#include "domain/TimeEntry.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The seconds an entry has tracked: up to its end, or up to now while it
// runs; never below 0.
qint64 trackedSeconds(const TimeEntry &entry, qint64 now);

struct Timesheet {
    struct Cell {
        QString date;
        // Earliest start first; equal starts keep the order they came in.
        std::vector<TimeEntry> entries;
        qint64 seconds = 0;
        Amounts amount;
        bool running = false;

        // Seconds, money and the running mark from `entries`.
        void tally(qint64 now, bool roundDown);

        friend bool operator==(const Cell &, const Cell &) = default;
    };

    struct Row {
        // Project id, "|", task id; an empty side for a missing id.
        QString key;
        std::optional<QString> projectId;
        std::optional<QString> taskId;
        // One per date of the week, in date order, also without entries.
        std::vector<Cell> cells;
        qint64 seconds = 0;
        Amounts amount;
        // The row has entries and none of them is billable.
        bool allNotBilled = false;
        // Cents per hour and currency of the row's rated entry that started last.
        std::optional<qint64> rate;
        std::optional<QString> rateCurrency;

        // `entries` are the row's entries in the order they came in.
        static Row build(const QString &key, const std::vector<TimeEntry> &entries, const QStringList &dates,
            qint64 now, bool roundDown);

        friend bool operator==(const Row &, const Row &) = default;
    };

    struct Day {
        QString date;
        qint64 seconds = 0;
        Amounts amount;
        // Billable time, whether or not it carries a rate.
        qint64 billableSeconds = 0;

        static Day build(int index, const QString &date, const std::vector<Row> &rows, qint64 now);

        friend bool operator==(const Day &, const Day &) = default;
    };

    // The sort label of a row with a project.
    using Label = std::function<QString(const QString &projectId, const std::optional<QString> &taskId)>;

    std::vector<Row> rows;
    std::vector<Day> days;
    qint64 seconds = 0;
    Amounts amount;
    qint64 billableSeconds = 0;

    // `dates` are the week's day keys in order; `added` holds row keys put on
    // the sheet before they have entries. Deleted entries and entries of
    // other days are left out.
    static Timesheet build(const QStringList &dates, const std::vector<TimeEntry> &entries, const QStringList &added,
        qint64 now, bool roundDown, const Label &label);

    // The same sheet at another instant, as build() would make it: only the
    // time and money of running entries move, and the totals with them.
    void advance(qint64 now, bool roundDown);
    bool hasRunning() const;

    // By lower-cased label in the locale's natural order (digit runs by value,
    // case ignored), rows without a project last, rows whose labels compare
    // equal by key in code-point order.
    static bool rowOrder(const Row &a, const Row &b, const Label &label);
    static std::pair<std::optional<QString>, std::optional<QString>> splitKey(const QString &key);
    static QString rowKey(const TimeEntry &entry);

    friend bool operator==(const Timesheet &, const Timesheet &) = default;

private:
    void tallyDays(const QStringList &dates, qint64 now);
};
