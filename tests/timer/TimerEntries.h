#pragma once

// Entries made by hand for the pure tests of the recent lists: the account's
// zone is UTC, and days are counted back from one known noon.

#include "domain/Days.h"
#include "domain/TimeEntry.h"

#include <QStringList>
#include <QTimeZone>

#include <optional>
#include <vector>

namespace timerTest {

// 2024-03-05 12:00:00 UTC, a Tuesday.
inline constexpr qint64 noon = 1709640000;
inline constexpr qint64 day = 86400;

inline TimeEntry entry(const QString &id, qint64 start, std::optional<qint64> end, const QString &description,
    std::optional<QString> project = std::nullopt)
{
    TimeEntry e;
    e.id = id;
    e.description = description;
    e.projectId = std::move(project);
    e.startAt = start;
    e.endAt = end;
    e.localDate = Days(QTimeZone::utc()).dayKey(start);
    e.currency = QStringLiteral("USD");
    return e;
}

inline QStringList ids(const std::vector<TimeEntry> &entries)
{
    QStringList out;
    for (const TimeEntry &e : entries)
        out << e.id;
    return out;
}

} // namespace timerTest
