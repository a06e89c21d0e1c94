#pragma once

// Entries for the timesheet's pure tests: the week of Monday 2024-03-04 in
// UTC, and an entry builder that reads like the cases it makes.

#include "domain/Days.h"
#include "domain/TimeEntry.h"

#include <QStringList>
#include <QTimeZone>

#include <optional>

inline const Days &utc()
{
    static const Days days(QTimeZone::utc());
    return days;
}

// 2024-03-04 00:00 UTC, a Monday.
constexpr qint64 monday = 1709510400;

// Day `day` of the week (0 = Monday) at hh:mm, UTC.
constexpr qint64 at(int day, int hour, int minute = 0)
{
    return monday + qint64(day) * 86400 + qint64(hour) * 3600 + qint64(minute) * 60;
}

inline QStringList weekDates()
{
    QStringList dates;
    for (int n = 0; n < 7; ++n)
        dates << utc().addingDays(QStringLiteral("2024-03-04"), n);
    return dates;
}

// A stopped entry from `start` to `end` (running without end), filed under
// the UTC day of its start, with no project.
struct Make {
    TimeEntry e;

    Make(const QString &id, qint64 start, std::optional<qint64> end)
    {
        e.id = id;
        e.memberId = QStringLiteral("m1");
        e.startAt = start;
        e.endAt = end;
        e.localDate = utc().dayKey(start);
        e.currency = QStringLiteral("USD");
    }
    Make &project(const QString &p, std::optional<QString> task = std::nullopt)
    {
        e.projectId = p;
        e.taskId = std::move(task);
        return *this;
    }
    Make &billable(std::optional<qint64> rate = std::nullopt, const QString &currency = QStringLiteral("USD"))
    {
        e.billable = true;
        e.rateCents = rate;
        e.currency = currency;
        return *this;
    }
    Make &rated(qint64 rate, const QString &currency = QStringLiteral("USD"))
    {
        e.rateCents = rate;
        e.currency = currency;
        return *this;
    }
    Make &locked()
    {
        e.lockedAt = e.startAt;
        return *this;
    }
    Make &invoiced()
    {
        e.invoiceId = QStringLiteral("inv-1");
        return *this;
    }
    Make &deleted()
    {
        e.deletedAt = e.startAt;
        return *this;
    }
    Make &on(const QString &day)
    {
        e.localDate = day;
        return *this;
    }
    Make &described(const QString &text)
    {
        e.description = text;
        return *this;
    }
    operator TimeEntry() const { return e; }
};
