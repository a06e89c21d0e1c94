#pragma once

#include "domain/Json.h"

#include <QString>
#include <QStringList>
#include <optional>

// One stretch of tracked time of one member. Instants are whole seconds since 1970.
struct TimeEntry {
    QString id;
    QString memberId;
    std::optional<QString> projectId;
    std::optional<QString> taskId;
    QString description;
    qint64 startAt = 0;
    std::optional<qint64> endAt; // absent while the timer runs
    QString localDate;           // day key of startAt in the account's zone
    bool billable = false;
    std::optional<qint64> rateCents;
    QString currency;
    QStringList tagIds;
    std::optional<QString> invoiceId;
    std::optional<qint64> lockedAt;
    qint64 updatedAt = 0;
    qint64 rev = 0;
    std::optional<qint64> deletedAt;

    bool isRunning() const { return !endAt.has_value(); }
    // Invoiced or inside a locked period: the server keeps it as it is.
    bool isLocked() const { return invoiceId.has_value() || lockedAt.has_value(); }
    bool isDeleted() const { return deletedAt.has_value(); }

    static constexpr auto fields()
    {
        using R = TimeEntry;
        return std::tuple{json::field("id", &R::id),
                          json::field("memberId", &R::memberId),
                          json::field("projectId", &R::projectId),
                          json::field("taskId", &R::taskId),
                          json::field("description", &R::description),
                          json::field("startAt", &R::startAt),
                          json::field("endAt", &R::endAt),
                          json::field("localDate", &R::localDate),
                          json::field("billable", &R::billable),
                          json::field("rateCents", &R::rateCents),
                          json::field("currency", &R::currency),
                          json::field("tagIds", &R::tagIds),
                          json::field("invoiceId", &R::invoiceId),
                          json::field("lockedAt", &R::lockedAt),
                          json::field("updatedAt", &R::updatedAt),
                          json::field("rev", &R::rev),
                          json::field("deletedAt", &R::deletedAt)};
    }
    KESTREL_RECORD(TimeEntry)
};

// The entry fields an upsert sends. Its encoding writes every key, absent
// values as null: that is how the server learns a project or end was removed.
struct EntryWrite {
    std::optional<QString> memberId;
    std::optional<QString> projectId;
    std::optional<QString> taskId;
    QString description;
    qint64 startAt = 0;
    std::optional<qint64> endAt;
    std::optional<bool> billable;
    QStringList tagIds;

    EntryWrite() = default;
    // The only way the client makes a write: tag ids sorted by code point.
    explicit EntryWrite(const TimeEntry &entry);

    static constexpr auto fields()
    {
        using R = EntryWrite;
        return std::tuple{json::field("memberId", &R::memberId),   json::field("projectId", &R::projectId),
                          json::field("taskId", &R::taskId),       json::field("description", &R::description),
                          json::field("startAt", &R::startAt),     json::field("endAt", &R::endAt),
                          json::field("billable", &R::billable),   json::field("tagIds", &R::tagIds)};
    }
    KESTREL_RECORD(EntryWrite)
};

namespace json {
// EntryWrite is the one record whose encoding keeps absent keys as null.
template <>
QJsonObject encodeRecord<EntryWrite>(const EntryWrite &write, KeyStyle style);
} // namespace json

// A lower-case RFC 9562 version 7 UUID: 48 bits of milliseconds, then random
// bits from the system's secure source.
QString uuidV7(qint64 millisecondsSince1970);
QString uuidV7();

// Stable sorts by startAt only; equal starts keep their order.
void sortOldestFirst(std::vector<TimeEntry> &entries);
void sortNewestFirst(std::vector<TimeEntry> &entries);
