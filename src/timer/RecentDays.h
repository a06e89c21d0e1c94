#pragma once

// Recent work by day: the most recent days that have entries, newest first,
// and within each day the entries grouped by project and description, so
// that one row stands for the same work done several times that day. Plain
// values in and out: the caller hands in the entries, the instant now and
// the money rounding rule, and recomputes whenever any of them changes.

#include "domain/Amounts.h"
#include "domain/TimeEntry.h"

#include <QString>

#include <optional>
#include <vector>

struct RecentDays {
    struct Group {
        QString date; // day key
        QString key; // the group key shared by its entries
        // Never empty; latest start first. The first stands for the group.
        std::vector<TimeEntry> entries;
        qint64 seconds = 0;
        Amounts amount;

        // Unique across all days: a day holds each key once.
        QString id() const { return date + u'|' + key; }
        const TimeEntry &latest() const { return entries.front(); }

        friend bool operator==(const Group &, const Group &) = default;
    };

    struct Day {
        QString date;
        std::vector<Group> groups; // latest work first
        qint64 seconds = 0;
        // From the entries themselves, so it may differ from the groups' sum by rounding.
        Amounts amount;

        const QString &id() const { return date; }

        friend bool operator==(const Day &, const Day &) = default;
    };

    // The `limit` most recent days that have entries not deleted, newest first.
    static std::vector<Day> days(const std::vector<TimeEntry> &entries, qint64 now, bool roundDown, int limit);
    // `days` as days() would give them at `now` from the same entries: the
    // grouping stays, and only the figures of the groups and days that hold
    // a running entry are made again. True when any figure changed.
    static bool retime(std::vector<Day> &days, qint64 now, bool roundDown);
    // The group of the entry's day and key among `days`; the entry itself need not be in it.
    static std::optional<Group> group(const TimeEntry &entry, const std::vector<Day> &days);

    // The project id (empty without one), "|", and the description trimmed
    // of white space and line breaks and lower-cased.
    static QString groupKey(const TimeEntry &entry);
    // End (now while running) minus start; 0 below a second.
    static qint64 trackedSeconds(const TimeEntry &entry, qint64 now);
};
