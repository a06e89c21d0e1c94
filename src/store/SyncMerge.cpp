// The three-way merge of a conflicting entry: the server's copy the local
// change started from (base), the local entry now, and the server's copy now.
//
// The editable fields form groups that are decided whole: a side that left a
// group as it was in the base gives way to the side that changed it; when
// both changed it differently, or there is no base to tell who changed what,
// the side that wrote last wins. A project is never combined with the other
// side's task, nor a start with the other side's end when that would put the
// end before the start.

#include "store/EntryStore.h"
#include "store/SyncEngine.h"

namespace {

enum class Side { Local, Remote };

// Which side's value a group takes.
template <class V> Side decide(const V &l, const V &r, const std::optional<V> &b, Side tieWinner)
{
    if (l == r)
        return Side::Remote; // the same value either way
    if (!b)
        return tieWinner;
    if (l == *b)
        return Side::Remote;
    if (r == *b)
        return Side::Local;
    return tieWinner;
}

template <class V, class Get> std::optional<V> baseValue(const std::optional<TimeEntry> &base, Get get)
{
    if (!base)
        return std::nullopt;
    return get(*base);
}

} // namespace

TimeEntry SyncEngine::mergeEntry(
    const std::optional<TimeEntry> &base, const TimeEntry &local, const TimeEntry &remote, qint64 editedAt)
{
    const Side tie = editedAt < remote.updatedAt ? Side::Remote : Side::Local;
    auto from = [&](Side side) -> const TimeEntry & { return side == Side::Local ? local : remote; };

    TimeEntry result = remote;

    result.description = from(decide(local.description, remote.description,
                                  baseValue<QString>(base, [](const TimeEntry &e) { return e.description; }), tie))
                             .description;
    result.billable = from(decide(local.billable, remote.billable,
                               baseValue<bool>(base, [](const TimeEntry &e) { return e.billable; }), tie))
                          .billable;
    result.memberId = from(decide(local.memberId, remote.memberId,
                               baseValue<QString>(base, [](const TimeEntry &e) { return e.memberId; }), tie))
                          .memberId;

    using Work = std::pair<std::optional<QString>, std::optional<QString>>;
    auto work = [](const TimeEntry &e) { return Work {e.projectId, e.taskId}; };
    const TimeEntry &workSide = from(decide(work(local), work(remote), baseValue<Work>(base, work), tie));
    result.projectId = workSide.projectId;
    result.taskId = workSide.taskId;

    result.startAt = from(decide(local.startAt, remote.startAt,
                              baseValue<qint64>(base, [](const TimeEntry &e) { return e.startAt; }), tie))
                         .startAt;
    result.endAt = from(decide(local.endAt, remote.endAt,
                            baseValue<std::optional<qint64>>(base, [](const TimeEntry &e) { return e.endAt; }), tie))
                       .endAt;
    if (result.endAt && *result.endAt < result.startAt) {
        // Each side's own times are consistent; a mix of them need not be.
        result.startAt = from(tie).startAt;
        result.endAt = from(tie).endAt;
    }

    auto tags = [](const TimeEntry &e) { return EntryStore::sortedTagIds(e.tagIds); };
    result.tagIds = tags(from(decide(tags(local), tags(remote), baseValue<QStringList>(base, tags), tie)));

    result.localDate = result.startAt == remote.startAt ? remote.localDate : local.localDate;
    return result;
}
