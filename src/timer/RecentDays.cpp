/*
 * Turns a flat list of entries into days of groups with their time and money, all from the values
 * passed in. days() drops deleted entries, buckets the rest by local date and then by groupKey(),
 * and totals both levels. retime() later brings the totals of that result up to a new instant
 * without grouping again, so it fits only while the entries are unchanged. group() finds an
 * entry's place by the same date and key that days() used.
 */
#include "timer/RecentDays.h"

#include "domain/ShownText.h"

#include <QHash>
#include <QtNumeric>

#include <algorithm>

namespace {

// Adding can overflow only when both numbers have the same sign, so the sign of b alone tells
// which limit to return.
qint64 saturatingSum(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (qAddOverflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

qint64 trackedTotal(const std::vector<TimeEntry> &entries, qint64 now)
{
    qint64 total = 0;
    for (const TimeEntry &e : entries)
        total = saturatingSum(total, RecentDays::trackedSeconds(e, now));
    return total;
}

// Buckets in the order their first member appears; members keep their order.
template <class KeyOf>
std::vector<std::pair<QString, std::vector<TimeEntry>>> bucketed(const std::vector<TimeEntry> &entries, KeyOf keyOf)
{
    std::vector<std::pair<QString, std::vector<TimeEntry>>> buckets;
    // Holds positions and not pointers, because the vector of buckets may move its elements as it
    // grows. Keys coming in as A, B, A give bucket 0 with two entries and bucket 1 with one.
    QHash<QString, size_t> index;
    for (const TimeEntry &e : entries) {
        const QString key = keyOf(e);
        const auto found = index.constFind(key);
        if (found == index.cend()) {
            index.insert(key, buckets.size());
            buckets.push_back({key, {e}});
        } else {
            buckets[*found].second.push_back(e);
        }
    }
    return buckets;
}

} // namespace

qint64 RecentDays::trackedSeconds(const TimeEntry &entry, qint64 now)
{
    const qint64 end = entry.endAt.value_or(now);
    qint64 seconds = 0;
    // An end at or before the start counts as 0, so a subtraction that overflows here can only be
    // too large and becomes the maximum. Start 100 and end 160 give 60; start 100 and end 90 give
    // 0.
    if (end <= entry.startAt || qSubOverflow(end, entry.startAt, &seconds))
        return end > entry.startAt ? std::numeric_limits<qint64>::max() : 0;
    return seconds;
}

// Descriptions that differ only in case or outer white space share a key: "Fix bug " and "fix bug"
// under project p both give "p|fix bug" while they are within the shown length.
QString RecentDays::groupKey(const TimeEntry &entry)
{
    const QStringView text = QStringView(entry.description).trimmed();
    const QString project = entry.projectId.value_or(QString()) + u'|';
    if (text.size() <= shownText::shownLength)
        return project + text.toString().toLower();
    // Every group keeps its key, and the lists work the keys out again at
    // every change: a pasted log would be kept once more in each and folded
    // each time. A long text keys by its head (case ignored), its length and
    // a digest of all of it (case kept past the head).
    return project + text.left(shownText::shownLength).toString().toLower() + u'|' + QString::number(text.size()) + u'|'
        + QString::number(qHash(text, size_t(0x4b65737472656c)), 16);
}

std::vector<RecentDays::Day> RecentDays::days(
    const std::vector<TimeEntry> &entries, qint64 now, bool roundDown, int limit)
{
    std::vector<TimeEntry> kept;
    kept.reserve(entries.size());
    for (const TimeEntry &e : entries) {
        if (!e.isDeleted())
            kept.push_back(e);
    }
    auto byDay = bucketed(kept, [](const TimeEntry &e) { return e.localDate; });
    // Day keys are "%04d-%02d-%02d": descending text order is newest first.
    std::sort(byDay.begin(), byDay.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    // A negative limit would turn into a huge size_t below and keep every day; as 0 it gives an
    // empty result.
    if (limit < 0)
        limit = 0;
    if (byDay.size() > size_t(limit))
        byDay.resize(size_t(limit));

    std::vector<Day> result;
    result.reserve(byDay.size());
    for (const auto &[date, dayEntries] : byDay) {
        Day day;
        day.date = date;
        for (auto &[key, groupEntries] : bucketed(dayEntries, groupKey)) {
            Group group;
            group.date = date;
            group.key = key;
            // The buckets are copies made for this loop, so moving from them leaves dayEntries
            // whole for the day's own totals below.
            group.entries = std::move(groupEntries);
            // Has to come before the groups are sorted, since latest() reads the first entry.
            sortNewestFirst(group.entries);
            group.seconds = trackedTotal(group.entries, now);
            group.amount = Amounts::totals(group.entries, now, roundDown);
            day.groups.push_back(std::move(group));
        }
        // The order sortNewestFirst gives the groups' latest entries.
        std::stable_sort(day.groups.begin(), day.groups.end(),
            [](const Group &a, const Group &b) { return a.latest().startAt > b.latest().startAt; });
        day.seconds = trackedTotal(dayEntries, now);
        day.amount = Amounts::totals(dayEntries, now, roundDown);
        result.push_back(std::move(day));
    }
    return result;
}

bool RecentDays::retime(std::vector<Day> &days, qint64 now, bool roundDown)
{
    const auto running = [](const Group &g) {
        return std::any_of(g.entries.begin(), g.entries.end(), [](const TimeEntry &e) { return e.isRunning(); });
    };
    bool changed = false;
    for (Day &day : days) {
        // A day without running work cannot change with the clock, so its figures stay as they
        // are.
        if (std::none_of(day.groups.begin(), day.groups.end(), running))
            continue;
        std::vector<TimeEntry> dayEntries;
        for (Group &group : day.groups) {
            // Entries of finished groups are gathered too: the day's amount is worked out from all
            // its entries, not by adding up the groups' amounts.
            dayEntries.insert(dayEntries.end(), group.entries.begin(), group.entries.end());
            if (!running(group))
                continue;
            const qint64 seconds = trackedTotal(group.entries, now);
            Amounts amount = Amounts::totals(group.entries, now, roundDown);
            // Compared before the new figures are stored, and kept true once set, so one changed
            // figure anywhere is reported.
            changed = changed || seconds != group.seconds || amount != group.amount;
            group.seconds = seconds;
            group.amount = std::move(amount);
        }
        const qint64 seconds = trackedTotal(dayEntries, now);
        Amounts amount = Amounts::totals(dayEntries, now, roundDown);
        changed = changed || seconds != day.seconds || amount != day.amount;
        day.seconds = seconds;
        day.amount = std::move(amount);
    }
    return changed;
}

// Returns a copy, so the result stays valid when `days` is rebuilt. An entry whose day was cut off
// by the limit gives nullopt.
std::optional<RecentDays::Group> RecentDays::group(const TimeEntry &entry, const std::vector<Day> &days)
{
    const auto day = std::find_if(days.begin(), days.end(), [&](const Day &d) { return d.date == entry.localDate; });
    if (day == days.end())
        return std::nullopt;
    const QString key = groupKey(entry);
    const auto found
        = std::find_if(day->groups.begin(), day->groups.end(), [&](const Group &g) { return g.key == key; });
    if (found == day->groups.end())
        return std::nullopt;
    return *found;
}
