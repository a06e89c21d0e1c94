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
    const std::vector<TimeEntry> &entries, qint64 now, bool trailing, qint64 minimum, qint64 maximum)
{
    // Views ask every second: the entries' instants alone are sorted, not
    // copies of the entries. The sort is stable, as the entries' own is, so
    // entries starting together are read in the order given.
    struct Span {
        qint64 start;
        qint64 end;
    };
    std::vector<Span> spans;
    spans.reserve(entries.size());
    bool running = false;
    for (const TimeEntry &e : entries) {
        if (e.isDeleted())
            continue;
        running = running || e.isRunning();
        spans.push_back({e.startAt, e.endAt.value_or(now)});
    }
    std::vector<Gap> found;
    if (spans.empty())
        return found;
    std::stable_sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.start < b.start; });

    // The latest end so far: an entry inside a longer one does not move it back.
    qint64 cursor = spans.front().end;
    for (size_t i = 1; i < spans.size(); ++i) {
        const Span &e = spans[i];
        if (span(cursor, e.start) >= minimum)
            found.push_back({cursor, e.start});
        cursor = std::max(cursor, e.end);
    }

    if (trailing && !running) {
        const qint64 since = span(cursor, now);
        if (since >= minimum && since <= maximum)
            found.push_back({cursor, now});
    }
    return found;
}
