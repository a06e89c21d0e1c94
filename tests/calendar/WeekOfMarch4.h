#pragma once

// The week of Monday 2024-03-04 to Sunday the 10th in UTC, and entries in it,
// for the week calendar's tests without widgets.

#include "domain/Days.h"
#include "domain/TimeEntry.h"

#include <QTimeZone>

#include <optional>

inline const Days utc {QTimeZone::utc()};
// Monday 2024-03-04 00:00 UTC.
constexpr qint64 monday = 1709510400;
inline const QString week = QStringLiteral("2024-03-04");

constexpr qint64 at(int day, int hour, int minute = 0)
{
    return monday + day * 86400 + hour * 3600 + minute * 60;
}

// A billable entry earns 60.00 USD an hour.
inline TimeEntry entry(const QString &id, qint64 start, std::optional<qint64> end, bool billable = false)
{
    TimeEntry e;
    e.id = id;
    e.startAt = start;
    e.endAt = end;
    e.localDate = utc.dayKey(start);
    e.billable = billable;
    if (billable) {
        e.rateCents = 6000;
        e.currency = QStringLiteral("USD");
    }
    return e;
}
