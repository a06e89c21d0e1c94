#pragma once

// Durations and times of day as a person reads and types them. A duration is
// whole seconds; a clock time is minutes after midnight, 0 to 1439.
// Everything here is pure: the caller passes the current instant.

#include "domain/TimeEntry.h"

#include <QString>
#include <optional>
#include <vector>

// H:MM, or H:MM:SS with seconds; hours are not padded and may pass 24
// (27:05). Negative values show as 0:00.
QString formatDuration(qint64 seconds, bool withSeconds = false);

// 1:15, 1:15:30, 2.5h, 1h30, 1 h 30 min, 45m, and bare numbers: up to 24 they
// are hours, above it minutes. Anything else, and any value too large to
// count, has no result.
std::optional<qint64> parseDuration(const QString &text);

// 9, 9:30, 930, 0930, 9.30, 2pm, 12:45 AM. No result for anything else.
std::optional<int> parseClockTime(const QString &text);

// The text without spaces and tabs at either end (other white space stays):
// whether a line or a time so far holds anything worth committing.
QString trimmedOfSpacesAndTabs(const QString &text);

// The outcome of checking a typed time so far for a timer.
struct ElapsedCheck {
    enum class Kind { Invalid, Valid, Unchanged };

    Kind kind = Kind::Unchanged;
    QString message; // Invalid: the sentence to show
    qint64 start = 0; // Valid: the start this text implies
    qint64 seconds = 0; // Valid: the time so far
    std::vector<TimeEntry> overlaps; // Valid: stopped entries the new start overlaps, latest end first

    static ElapsedCheck invalid(const QString &message) { return {Kind::Invalid, message, 0, 0, {}}; }
    static ElapsedCheck valid(qint64 start, qint64 seconds, std::vector<TimeEntry> overlaps)
    {
        return {Kind::Valid, {}, start, seconds, std::move(overlaps)};
    }
    static ElapsedCheck unchanged() { return {}; }

    bool isInvalid() const { return kind == Kind::Invalid; }
    bool isValid() const { return kind == Kind::Valid; }
    bool isUnchanged() const { return kind == Kind::Unchanged; }

    friend bool operator==(const ElapsedCheck &, const ElapsedCheck &) = default;
};

// Checks a typed time so far for the running entry (or for a timer about to
// start when running is absent) against the member's recent entries.
ElapsedCheck validateElapsed(
    const QString &text, qint64 now, const std::vector<TimeEntry> &entries, const std::optional<TimeEntry> &running);
