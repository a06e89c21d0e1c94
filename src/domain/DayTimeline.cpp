#include "domain/DayTimeline.h"

#include <algorithm>
#include <limits>

namespace {

// b − a without overflow, for entries with absurd instants.
qint64 span(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_sub_overflow(b, a, &r))
        return b > a ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return r;
}

} // namespace

std::vector<DayTimeline::Gap> DayTimeline::gaps(
    std::vector<TimeEntry> entries, qint64 now, bool trailing, qint64 minimum, qint64 maximum)
{
    std::erase_if(entries, [](const TimeEntry &e) { return e.isDeleted(); });
    sortOldestFirst(entries);
    std::vector<Gap> found;
    if (entries.empty())
        return found;

    const auto endOf = [now](const TimeEntry &e) { return e.endAt.value_or(now); };
    // The latest end so far: an entry inside a longer one does not move it back.
    qint64 cursor = endOf(entries.front());
    for (size_t i = 1; i < entries.size(); ++i) {
        const TimeEntry &e = entries[i];
        if (span(cursor, e.startAt) >= minimum)
            found.push_back({cursor, e.startAt});
        cursor = std::max(cursor, endOf(e));
    }

    const bool running = std::any_of(entries.begin(), entries.end(), [](const TimeEntry &e) { return e.isRunning(); });
    if (trailing && !running) {
        const qint64 since = span(cursor, now);
        if (since >= minimum && since <= maximum)
            found.push_back({cursor, now});
    }
    return found;
}
