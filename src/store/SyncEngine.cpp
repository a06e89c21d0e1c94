#include "store/SyncEngine.h"

#include "domain/ShownText.h"
#include "server/APIError.h"
#include "server/Transfer.h"
#include "store/EntryStore.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <variant>

#include <limits>

namespace {

using Op = PendingChange::Op;
using Status = MutationResult::Status;

const QString conflictWithoutCopy = QStringLiteral("The server reported a conflict without its copy.");
const QString refusedWithoutText = QStringLiteral("The server refused this change.");

QString deletedElsewhere(const QString &description)
{
    return QStringLiteral("\u201C") + shownText::bounded(description)
        + QStringLiteral("\u201D was deleted on another device.");
}

// The server has an entry we hold at revision 0 ("never seen by the server")
// but sent no copy of it. Its true revision is unknown, yet the server took
// the change after everything pulled so far, so it lies above the stored
// cursor: marking the row so makes the next local change capture it as a
// base and queue a real delete or upsert, instead of treating the entry as
// unknown to the server (a delete would then remove it here only), and a
// revert to that base keeps the cursor where it is instead of pulling the
// whole history again. Any revision we send for it that is stale just earns
// a conflict carrying the server's copy.
TimeEntry acknowledged(TimeEntry entry, qint64 since)
{
    const qint64 above = since < std::numeric_limits<qint64>::max() ? std::max<qint64>(since, 0) + 1 : since;
    entry.rev = std::max(entry.rev, above);
    return entry;
}

// Results are matched to the batch by id: one naming an entry that was not
// sent, or carrying another entry than the one it names, would strip the
// sent entries of their queue rows while another entry is overwritten. Such
// an answer is not applied at all.
void checkResultsMatch(const SyncPushResult &result, const SyncEngine::SentMap &sent)
{
    for (const MutationResult &r : result.results) {
        if (!sent.contains(r.id) || (r.entry && r.entry->id != r.id))
            throw APIError::badResponse();
    }
}

void queueRemoval(Db &db, const QString &entryId, std::optional<TimeEntry> base, qint64 now)
{
    PendingChange change;
    change.entryId = entryId;
    change.op = Op::Delete;
    change.base = std::move(base);
    change.queuedOrder = LocalDatabase::takeCounter(db, MetaKey::order);
    change.editSeq = LocalDatabase::takeCounter(db, MetaKey::edit);
    change.editedAt = now;
    db.save(change);
}

} // namespace

struct SyncEngine::State {
    LocalDatabase db;
    std::shared_ptr<SyncAPI> api;
    Clock clock;
    qint64 pageSize = 5000;
    qint64 pushBatch = 500;
    bool running = false;
    bool again = false;
    bool halted = false;
    QStringList secrets;
};

namespace {

// Refusal texts are stored and shown as they came: masked like every other
// text from the server.
void maskRefusals(SyncPushResult &result, const QStringList &secrets)
{
    for (MutationResult &r : result.results) {
        if (r.error)
            r.error = transfer::redact(*r.error, secrets);
    }
}

void add(SyncEngine::RoundTally &tally, const SyncEngine::PushOutcome &outcome)
{
    tally.pushed += outcome.pushed;
    tally.merged += outcome.merged;
    tally.refused += outcome.refused;
    tally.notices += outcome.notices;
}

// A page decoded on a pool thread: neither on the main thread, nor on the
// database worker, which meanwhile stores the page before it.
QCoro::Task<SyncPull> decodedAside(QByteArray bytes)
{
    auto outcome = std::make_shared<std::variant<SyncPull, std::exception_ptr>>();
    // Made before it is awaited: GCC 12 mishandles a lambda's captures in a
    // co_await expression.
    QFuture<void> done = QtConcurrent::run([outcome, bytes = std::move(bytes)] {
        try {
            *outcome = SyncAPI::decodePull(bytes);
        } catch (...) {
            *outcome = std::current_exception();
        }
    });
    co_await done;
    if (const std::exception_ptr *error = std::get_if<std::exception_ptr>(outcome.get()))
        std::rethrow_exception(*error);
    co_return std::move(std::get<SyncPull>(*outcome));
}

} // namespace

// The passes are free coroutines over the shared state so that a round keeps
// running safely after its engine is dropped.
struct SyncEngine::Rounds {
    static QCoro::Task<void> push(std::shared_ptr<State> s, RoundTally *tally)
    {
        for (qint64 batchNumber = 0; batchNumber < maxBatchesPerPass; ++batchNumber) {
            const qint64 limit = s->pushBatch;
            auto readBatch = [limit](Db &db) { return pendingBatch(db, limit); };
            const std::vector<BatchItem> batch = co_await s->db.asyncRead(readBatch);
            if (batch.empty())
                co_return;
            SentMap sent;
            SyncPush body;
            body.mutations = mutations(batch, sent);
            if (body.mutations.empty() || s->halted)
                co_return;
            SyncPushResult result = co_await s->api->push(std::move(body));
            maskRefusals(result, s->secrets);
            const qint64 now = s->clock();
            auto apply = [result = std::move(result), sent = std::move(sent), now](
                             Db &db) { return applyPushResults(result, sent, now, db); };
            const PushOutcome outcome = co_await s->db.asyncWrite(std::move(apply));
            add(*tally, outcome);
            if (outcome.requeued == 0 && qint64(batch.size()) < limit)
                co_return;
        }
    }

    // The page after `since`, fetched and decoded.
    static QCoro::Task<SyncPull> fetchPage(std::shared_ptr<State> s, qint64 since)
    {
        QByteArray bytes = co_await s->api->pullBytes(since, s->pageSize);
        SyncPull page = co_await decodedAside(std::move(bytes));
        // A server that says more follow without moving past the cursor
        // would keep the round asking for the same page forever.
        if (page.hasMore && page.rev <= since)
            throw APIError::badResponse();
        co_return page;
    }

    // Pages are pipelined: while the worker stores one page, the next is
    // fetched and decoded. Each page is still stored in its own transaction,
    // in order, and moves the cursor only with its rows; a page that fails
    // is reported only after the page before it is stored (or failed first).
    static QCoro::Task<void> pull(std::shared_ptr<State> s, RoundTally *tally)
    {
        auto readSince = [](Db &db) { return LocalDatabase::metaValue(db, MetaKey::since).value_or(0); };
        const qint64 since = co_await s->db.asyncRead(readSince);
        SyncPull page = co_await fetchPage(s, since);
        for (;;) {
            const qint64 entries = qint64(page.timeEntries.size());
            const bool more = page.hasMore;
            const qint64 rev = page.rev;
            auto apply = [page = std::move(page)](Db &db) { applyPulledPage(page, db); };
            QCoro::Task<void> storing = s->db.asyncWrite(std::move(apply));
            // A session the server ended asks for no further page.
            if (!more || s->halted) {
                co_await std::move(storing);
                tally->pulled += entries;
                co_return;
            }
            std::optional<SyncPull> next;
            std::exception_ptr fetchError;
            try {
                next = co_await fetchPage(s, rev);
            } catch (...) {
                fetchError = std::current_exception();
            }
            co_await std::move(storing);
            tally->pulled += entries;
            if (fetchError)
                std::rethrow_exception(fetchError);
            page = std::move(*next);
        }
    }

    static QCoro::Task<RoundTally> round(std::shared_ptr<State> s)
    {
        if (s->running) {
            s->again = true;
            co_return RoundTally {};
        }
        if (s->halted)
            co_return RoundTally {};
        s->running = true;
        s->again = false;
        RoundTally tally;
        try {
            for (;;) {
                co_await push(s, &tally);
                // Every request after the server ended the session would only be refused again.
                if (s->halted)
                    break;
                co_await pull(s, &tally);
                if (!s->again || s->halted)
                    break;
                s->again = false;
            }
        } catch (...) {
            s->running = false;
            throw;
        }
        s->running = false;
        co_return tally;
    }
};

SyncEngine::SyncEngine(LocalDatabase db, std::shared_ptr<SyncAPI> api, Clock clock)
    : m_state(std::make_shared<State>())
{
    m_state->db = std::move(db);
    m_state->api = std::move(api);
    m_state->clock = std::move(clock);
}

SyncEngine::~SyncEngine() = default;

const LocalDatabase &SyncEngine::db() const
{
    return m_state->db;
}

qint64 SyncEngine::pageSize() const
{
    return m_state->pageSize;
}

void SyncEngine::setPageSize(qint64 size)
{
    m_state->pageSize = size;
}

qint64 SyncEngine::pushBatch() const
{
    return m_state->pushBatch;
}

void SyncEngine::setPushBatch(qint64 size)
{
    m_state->pushBatch = size;
}

bool SyncEngine::running() const
{
    return m_state->running;
}

void SyncEngine::setRunning(bool value)
{
    m_state->running = value;
}

bool SyncEngine::again() const
{
    return m_state->again;
}

void SyncEngine::setAgain(bool value)
{
    m_state->again = value;
}

void SyncEngine::halt()
{
    m_state->halted = true;
}

void SyncEngine::setSecrets(QStringList secrets)
{
    m_state->secrets = std::move(secrets);
}

QCoro::Task<SyncEngine::RoundTally> SyncEngine::sync()
{
    return Rounds::round(m_state);
}

QCoro::Task<void> SyncEngine::pushPending(RoundTally &tally)
{
    return Rounds::push(m_state, &tally);
}

QCoro::Task<void> SyncEngine::pullPages(RoundTally &tally)
{
    return Rounds::pull(m_state, &tally);
}

qint64 SyncEngine::defaultClock()
{
    return QDateTime::currentSecsSinceEpoch();
}

// ---- the push pass ----

std::vector<SyncEngine::BatchItem> SyncEngine::pendingBatch(Db &db, qint64 limit)
{
    std::vector<BatchItem> batch;
    const std::vector<PendingChange> rows
        = db.fetchAll<PendingChange>("WHERE error IS NULL ORDER BY queuedOrder ASC LIMIT ?", limit);
    batch.reserve(rows.size());
    for (const PendingChange &row : rows)
        batch.push_back({row, db.fetch<TimeEntry>(row.entryId)});
    return batch;
}

std::vector<Mutation> SyncEngine::mutations(const std::vector<BatchItem> &batch, SentMap &sent)
{
    std::vector<Mutation> list;
    list.reserve(batch.size());
    for (const BatchItem &item : batch) {
        const PendingChange &change = item.change;
        Mutation m;
        m.id = change.entryId;
        if (change.base)
            m.baseRev = change.base->rev;
        if (change.op == Op::Delete) {
            m.op = Mutation::Op::Delete;
        } else {
            if (!item.entry)
                continue; // nothing to send; the row waits for its entry
            m.op = Mutation::Op::Upsert;
            m.entry = EntryWrite(*item.entry);
        }
        sent.insert(change.entryId, Sent {change.editSeq, change.op, item.entry});
        list.push_back(std::move(m));
    }
    return list;
}

SyncEngine::PushOutcome SyncEngine::applyPushResults(
    const SyncPushResult &result, const SentMap &sent, qint64 now, Db &db)
{
    checkResultsMatch(result, sent);
    const qint64 since = LocalDatabase::metaValue(db, MetaKey::since).value_or(0);
    PushOutcome outcome;
    for (const MutationResult &r : result.results) {
        std::optional<PendingChange> pending = db.fetch<PendingChange>(r.id);
        const std::optional<TimeEntry> local = db.fetch<TimeEntry>(r.id);
        const auto sentIt = sent.constFind(r.id);
        const Sent *wasSent = sentIt == sent.constEnd() ? nullptr : &sentIt.value();

        if (!pending) {
            // The change was dropped while the push was on its way: reverted,
            // or an entry the server had never seen removed outright.
            if (r.status != Status::Applied)
                continue;
            if (!r.entry) {
                // The server now holds an entry that is gone here, and said
                // nothing more: queue its removal all the same (without a base
                // revision the server answers with its copy, and the delete is
                // sent again against it).
                if (!local && wasSent && wasSent->op == Op::Upsert) {
                    queueRemoval(db, r.id, std::nullopt, now);
                    ++outcome.requeued;
                }
                continue;
            }
            if (local) {
                if (r.entry->deletedAt)
                    db.remove<TimeEntry>(r.entry->id);
                else
                    db.save(*r.entry);
            } else if (r.entry->deletedAt) {
                db.remove<TimeEntry>(r.entry->id);
            } else {
                queueRemoval(db, r.id, r.entry, now);
                ++outcome.requeued;
            }
            continue;
        }

        const bool unchanged = wasSent && wasSent->editSeq == pending->editSeq;
        switch (r.status) {
        case Status::Applied:
            ++outcome.pushed;
            if (!r.entry) {
                if (local && !local->deletedAt && local->rev < 1)
                    db.save(acknowledged(*local, since));
                if (unchanged) {
                    db.remove<PendingChange>(r.id);
                    break;
                }
                // Written again while the push was on its way: the new edit
                // must still reach the server. What was sent is now the
                // server's state, so it is the base the next merge needs.
                if (wasSent && wasSent->op == Op::Upsert && wasSent->row) {
                    pending->base = acknowledged(*wasSent->row, since);
                    db.save(*pending);
                }
                ++outcome.requeued;
                break;
            }
            if (r.entry->deletedAt) {
                db.remove<PendingChange>(r.id);
                db.remove<TimeEntry>(r.entry->id);
            } else if (unchanged) {
                db.remove<PendingChange>(r.id);
                db.save(*r.entry);
            } else {
                pending->base = r.entry;
                db.save(*pending);
                if (local) {
                    TimeEntry kept = *local;
                    kept.rateCents = r.entry->rateCents;
                    kept.currency = r.entry->currency;
                    kept.invoiceId = r.entry->invoiceId;
                    kept.lockedAt = r.entry->lockedAt;
                    kept.rev = r.entry->rev;
                    db.save(kept);
                }
                ++outcome.requeued;
            }
            break;

        case Status::Conflict:
            if (!r.entry) {
                pending->error = r.error ? *r.error : conflictWithoutCopy;
                db.save(*pending);
                outcome.refused.append(r.id);
            } else if (r.entry->deletedAt) {
                db.remove<PendingChange>(r.id);
                db.remove<TimeEntry>(r.entry->id);
                if (pending->op == Op::Upsert && local && !local->description.isEmpty())
                    outcome.notices.append(deletedElsewhere(local->description));
            } else if (pending->op == Op::Delete) {
                pending->base = r.entry;
                db.save(*pending);
                ++outcome.requeued;
            } else if (!local) {
                db.remove<PendingChange>(r.id);
                db.save(*r.entry);
            } else {
                TimeEntry merged = mergeEntry(pending->base, *local, *r.entry, pending->editedAt);
                ++outcome.merged;
                if (EntryWrite(merged) == EntryWrite(*r.entry)) {
                    db.remove<PendingChange>(r.id);
                    db.save(*r.entry);
                } else {
                    merged.updatedAt = pending->editedAt;
                    db.save(merged);
                    pending->base = r.entry;
                    db.save(*pending);
                    ++outcome.requeued;
                }
            }
            break;

        case Status::Rejected:
            pending->error = r.error ? *r.error : refusedWithoutText;
            db.save(*pending);
            outcome.refused.append(r.id);
            break;
        }
    }
    return outcome;
}

// ---- a pulled page ----

void SyncEngine::applyPulledPage(const SyncPull &page, Db &db)
{
    if (page.organization)
        db.save(CatalogRow::of(*page.organization));
    for (const Member &member : page.members)
        db.save(CatalogRow::of(member));
    for (const Client &client : page.clients)
        db.save(CatalogRow::of(client));
    for (const Project &project : page.projects)
        db.save(CatalogRow::of(project));
    if (page.projectRates) {
        for (const ProjectRate &rate : *page.projectRates) {
            if (rate.rateCents)
                db.save(rate);
            else
                db.remove<ProjectRate>(rate.projectId, rate.memberId);
        }
    }
    for (const ProjectTask &task : page.tasks)
        db.save(CatalogRow::of(task));
    for (const Tag &tag : page.tags)
        db.save(CatalogRow::of(tag));

    // An entry with a local change waiting keeps its local version until the
    // push settles it. Writes keep page order: the rows written in one go are
    // the runs between such entries and deleted ones.
    const QSet<QString> pendingIds = EntryStore::pendingIds(db);
    const std::span<const TimeEntry> entries(page.timeEntries);
    size_t run = 0; // the first entry of the run not written yet
    for (size_t i = 0; i < entries.size(); ++i) {
        const TimeEntry &entry = entries[i];
        const bool pending = pendingIds.contains(entry.id);
        if (!pending && !entry.deletedAt)
            continue;
        EntryStore::saveRows(db, entries.subspan(run, i - run));
        run = i + 1;
        if (!pending)
            db.remove<TimeEntry>(entry.id);
    }
    EntryStore::saveRows(db, entries.subspan(run));
    LocalDatabase::setMeta(db, MetaKey::since, page.rev);
}
