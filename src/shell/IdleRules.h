#pragma once

// When to ask about time away from the computer, as a state machine over the
// settings, the running entry, the idle reading and the clock. Nothing here
// reads a clock or a display: the idle monitor feeds it.
//
// Watching: no absence noted. Away: a poll saw at least the threshold of idle
// time; the absence began at the last input (not before the timer started).
// Back: a poll with an absence noted and at most 9 s of idle time asks about
// it. A wake asks about the sleep when it lasted the threshold.

#include "domain/Catalog.h"
#include "domain/Days.h"
#include "domain/TimeEntry.h"

#include <QString>

#include <optional>

// The idle settings as the monitor reads them at each poll.
struct IdleSettings {
    bool enabled = true;
    qint64 thresholdSeconds = 600;
};

// A stretch of time to ask about, and the entry that ran through it.
struct IdleSpan {
    qint64 from = 0;
    qint64 to = 0;
    QString entryId;

    friend bool operator==(const IdleSpan &, const IdleSpan &) = default;
};

enum class IdleAnswer { KeepIt, DiscardAndContinue, DiscardAndStop };

// What the question says.
struct IdleAlert {
    QString message;
    QString informativeText;
    // In this order; the first is the default.
    static QStringList buttons();
};

class IdleTracker {
public:
    // A poll seeing at most this much idle time means the person is back.
    static constexpr qint64 backWithinSeconds = 9;
    // Shorter absences are not worth a question.
    static constexpr qint64 shortestSpanSeconds = 60;

    std::optional<qint64> idleSince;
    std::optional<qint64> sleptAt;
    bool asking = false;

    // One poll. `idleSeconds` absent: no idle source, nothing to decide. A
    // reading that is negative or not a number is skipped.
    std::optional<IdleSpan> tick(const IdleSettings &settings, const std::optional<TimeEntry> &running,
        std::optional<double> idleSeconds, qint64 now);
    void willSleep(qint64 now) { sleptAt = now; }
    // Asks about the sleep when it lasted the threshold; an absence noted
    // before it is part of the same question, which then starts with it.
    std::optional<IdleSpan> didWake(const IdleSettings &settings, const std::optional<TimeEntry> &running, qint64 now);
    // A question was answered: whatever absence was noted meanwhile belongs to it.
    void answered() { idleSince.reset(); }

    // The question about [from, to] for the running entry, unless there is
    // none, it started after `from` (replaced or moved meanwhile) or the span
    // is too short to ask about.
    static std::optional<IdleSpan> span(const std::optional<TimeEntry> &running, qint64 from, qint64 to);
};

// The texts of the question about `span` while `entry` ran.
IdleAlert idleAlert(const IdleSpan &span, const TimeEntry &entry, const Days &days, const Catalog &catalog);

// Whether an answer may still act: the entry asked about is the one that
// runs now, and it still ran at the start of the span. Another device, or
// another question, may have stopped or replaced it while the question was up.
bool idleAnswerApplies(const IdleSpan &span, const std::optional<TimeEntry> &running);
