// Edits of entries: the write gate, timers and entries made from drafts,
// saving edited entries and bulk edits, and what an entry is worth and which
// colour marks its project.
#include "model/AppModel.h"

#include "domain/Amounts.h"
#include "model/EditRefused.h"
#include "store/EntryStore.h"

#include <algorithm>
#include <limits>

namespace {

// A task stays with an entry only when it belongs to the entry's project; a
// task the catalog does not know stays only on an entry without a project.
bool taskFits(const Catalog &catalog, const QString &taskId, const std::optional<QString> &projectId)
{
    const auto task = catalog.tasks.constFind(taskId);
    if (task != catalog.tasks.cend())
        return projectId && task->projectId == *projectId;
    return !projectId;
}

QString skippedNotice(qsizetype skipped)
{
    const bool one = skipped == 1;
    return QString::number(skipped) + QStringLiteral(" of these entries ")
        + (one ? QStringLiteral("is") : QStringLiteral("are")) + QStringLiteral(" invoiced or in a locked period, so ")
        + (one ? QStringLiteral("it wasn't") : QStringLiteral("they weren't")) + QStringLiteral(" changed.");
}

} // namespace

// ---- the write gate ----

bool AppModel::performWrite(const std::function<void(Db &)> &action)
{
    if (!m_db)
        return false;
    // A copy: whatever the action or a delivered signal does to the session,
    // the transaction finishes on the database it began on.
    const LocalDatabase db = *m_db;
    try {
        db.write([&](Db &d) { action(d); });
    } catch (const EditRefused &refused) {
        showNotice(refused.sentence());
        return false;
    } catch (...) {
        showNotice(QStringLiteral("Couldn't save: ") + describe(std::current_exception()));
        return false;
    }
    requestSync();
    return true;
}

// ---- entries from drafts ----

TimeEntry AppModel::makeEntry(const EntryDraft &draft, qint64 start, std::optional<qint64> end) const
{
    const auto project = draft.projectId ? m_catalog.projects.constFind(*draft.projectId) : m_catalog.projects.cend();
    const qint64 now = currentSecond();

    TimeEntry entry;
    entry.id = uuidV7();
    entry.memberId = memberId();
    entry.projectId = draft.projectId;
    if (draft.taskId && taskFits(m_catalog, *draft.taskId, draft.projectId))
        entry.taskId = draft.taskId;
    entry.description = draft.description.trimmed();
    entry.startAt = start;
    entry.endAt = end;
    entry.localDate = days().dayKey(start);
    if (draft.billable)
        entry.billable = *draft.billable;
    else
        entry.billable = project != m_catalog.projects.cend() && project->billable;
    entry.rateCents = m_catalog.rate(entry.memberId, draft.projectId);
    entry.currency = m_catalog.currency(draft.projectId).value_or(currency());
    entry.tagIds = draft.tagIds;
    entry.updatedAt = now;
    entry.rev = 0;
    return entry;
}

void AppModel::startTimer(const EntryDraft &draft, std::optional<qint64> start)
{
    const qint64 now = currentSecond();
    const TimeEntry entry = makeEntry(draft, start.value_or(now), std::nullopt);
    if (!performWrite([&](Db &db) { EntryStore::save(db, entry, now); }))
        return;
    EntryDraft cleared = m_draft;
    cleared.elapsed.clear();
    setDraft(std::move(cleared));
    setDraftElapsedError(std::nullopt);
}

QString AppModel::addEntry(const EntryDraft &draft, qint64 start, qint64 end)
{
    const TimeEntry entry = makeEntry(draft, start, end);
    const qint64 now = currentSecond();
    performWrite([&](Db &db) { EntryStore::save(db, entry, now); });
    return entry.id;
}

void AppModel::stopTimer()
{
    stopTimerAt(currentSecond());
}

void AppModel::stopTimerAt(qint64 instant)
{
    if (!m_running)
        return;
    const qint64 now = currentSecond();
    const QString member = memberId();
    // The running entry is read inside the transaction: the observed
    // `running` may lag behind an edit made a moment ago (a new description,
    // another timer started elsewhere), and writing that copy back would undo it.
    performWrite([&](Db &db) {
        std::optional<TimeEntry> running = EntryStore::runningEntry(db, member);
        if (!running)
            return;
        running->endAt = std::max(running->startAt, std::min(instant, now));
        EntryStore::save(db, *running, now);
    });
}

// ---- saving edited entries ----

bool AppModel::saveEntry(TimeEntry entry)
{
    if (entry.endAt) {
        if (*entry.endAt < entry.startAt) {
            showNotice(Refusal::endBeforeStart());
            return false;
        }
        // Written so that absurd instants cannot overflow.
        const bool tooLong = entry.startAt <= std::numeric_limits<qint64>::max() - longestEntrySeconds
            && *entry.endAt > entry.startAt + longestEntrySeconds;
        if (tooLong) {
            showNotice(Refusal::tooLong());
            return false;
        }
    }
    if (entry.isLocked()) {
        showNotice(Refusal::locked());
        return false;
    }
    if (entry.taskId && !taskFits(m_catalog, *entry.taskId, entry.projectId))
        entry.taskId.reset();
    entry.localDate = days().dayKey(entry.startAt);
    const qint64 now = currentSecond();
    const std::optional<qint64> rate = m_catalog.rate(entry.memberId, entry.projectId);
    const QString currency = m_catalog.currency(entry.projectId).value_or(this->currency());

    return performWrite([&](Db &db) {
        const std::optional<TimeEntry> stored = EntryStore::entry(db, entry.id);
        // An edit of an entry that is gone here was deleted meanwhile (once a
        // deletion is synced, or an entry the server never saw is deleted,
        // no row is left to say so): saving the copy would bring it back.
        // New entries are written by addEntry and startTimer, never here.
        // A view may also hold a copy from before the server locked the
        // entry: saving it would drop the lock.
        if (!stored || stored->isDeleted())
            throw EditRefused(Refusal::deleted());
        if (stored->isLocked())
            throw EditRefused(Refusal::locked());
        if (stored->projectId != entry.projectId || stored->memberId != entry.memberId) {
            entry.rateCents = rate;
            entry.currency = currency;
        }
        EntryStore::save(db, entry, now);
    });
}

bool AppModel::bulkSetDescription(const std::vector<TimeEntry> &entries, const QString &description)
{
    return bulkEdit(entries, [&description](TimeEntry &entry) { entry.description = description; });
}

bool AppModel::bulkEdit(const std::vector<TimeEntry> &entries, const std::function<void(TimeEntry &)> &change)
{
    std::vector<TimeEntry> editable;
    std::copy_if(
        entries.begin(), entries.end(), std::back_inserter(editable), [](const TimeEntry &e) { return !e.isLocked(); });
    if (editable.empty()) {
        showNotice(entries.size() == 1 ? Refusal::locked() : Refusal::allLocked());
        return false;
    }
    bool ok = true;
    for (const TimeEntry &entry : editable) {
        TimeEntry changed = entry;
        change(changed);
        if (!(changed == entry))
            ok = saveEntry(std::move(changed)) && ok;
    }
    const qsizetype skipped = qsizetype(entries.size() - editable.size());
    if (skipped > 0 && ok)
        showNotice(skippedNotice(skipped));
    return ok;
}

void AppModel::applyProject(TimeEntry &entry, const std::optional<QString> &projectId) const
{
    if (projectId == entry.projectId)
        return;
    entry.taskId.reset();
    if (projectId) {
        if (const std::optional<bool> billable = projectBillable(*projectId))
            entry.billable = *billable;
    }
    entry.projectId = projectId;
}

std::optional<bool> AppModel::projectBillable(const QString &projectId) const
{
    const auto project = m_catalog.projects.constFind(projectId);
    if (project == m_catalog.projects.cend())
        return std::nullopt;
    return project->billable;
}

// ---- amount and colour ----

qint64 AppModel::amountCents(const TimeEntry &entry) const
{
    // The money rule of totals applied to one entry: the same rounding, and
    // no overflow on absurd rates or spans.
    return Amounts::totals({entry}, now(), roundAmountsDown()).cents.value(entry.currency, 0);
}

QColor AppModel::projectColor(const std::optional<QString> &projectId, ColorScheme appearance) const
{
    Rgba colour = palette::grey;
    if (projectId) {
        const auto project = m_catalog.projects.constFind(*projectId);
        if (project != m_catalog.projects.cend())
            colour = ::projectColor(project->color, appearance);
    }
    return QColor::fromRgbF(float(colour.red), float(colour.green), float(colour.blue), float(colour.alpha));
}

EntryDraft draftOf(const TimeEntry &entry)
{
    EntryDraft draft;
    draft.description = entry.description;
    draft.projectId = entry.projectId;
    draft.taskId = entry.taskId;
    draft.tagIds = entry.tagIds;
    draft.billable = entry.billable;
    return draft;
}
