#pragma once

// Untracked stretches of one day: between its entries, and on the current
// day from the last entry to now.

#include "domain/TimeEntry.h"

#include <vector>

struct DayTimeline {
    // [start, end) in seconds since 1970; a gap is known by its start.
    struct Gap {
        qint64 start = 0;
        qint64 end = 0;
        friend bool operator==(const Gap &, const Gap &) = default;
    };

    static constexpr qint64 minimumGap = 300;
    static constexpr qint64 maximumTrailingGap = 10800;

    // Gaps of at least `minimum` seconds between the entries (deleted ones
    // ignored, running ones ending now), in time order. The time before the
    // first entry is never a gap. With `trailing` (the day is today) and no
    // entry running, the stretch from the last end to now is added when it
    // lasts from `minimum` to `maximum` seconds.
    static std::vector<Gap> gaps(const std::vector<TimeEntry> &entries, qint64 now, bool trailing,
        qint64 minimum = minimumGap, qint64 maximum = maximumTrailingGap);
};
