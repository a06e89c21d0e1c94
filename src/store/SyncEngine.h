#pragma once

// Brings one session's local database and the server together. A round
// pushes the queued local changes in batches, applies the server's answers
// (applied, conflicting: merged three-way, refused: kept with the server's
// text), then pulls every change since the stored revision page by page.
//
// The engine lives on the main thread; every transaction of a round runs on
// the database's background worker and the decoding of each pulled page on a
// pool thread, both awaited, so the main thread never holds a long
// transaction. While one page is stored the next is fetched. The round
// keeps what it uses (database, server, flags) alive by itself: dropping the
// engine while a round runs is safe, the round just finishes (or fails) on
// its own.

#include "domain/Messages.h"
#include "domain/TimeEntry.h"
#include "server/SyncAPI.h"
#include "store/LocalDatabase.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SyncEngine {
public:
    // What one round did; the sync status and its toasts are made from it.
    struct RoundTally {
        qint64 pushed = 0; // applied results whose pending row still existed
        qint64 merged = 0; // conflicts settled by the three-way merge
        QStringList refused; // ids of entries whose change the server refused, in order
        qint64 pulled = 0; // time entries received in all pages (deleted and skipped ones too)
        QStringList notices; // texts for the person, e.g. an entry deleted on another device

        friend bool operator==(const RoundTally &, const RoundTally &) = default;
    };

    // What applying one batch's results did.
    struct PushOutcome {
        qint64 pushed = 0;
        qint64 merged = 0;
        qint64 requeued = 0; // rows left or put in the queue to be pushed again
        QStringList refused;
        QStringList notices;

        friend bool operator==(const PushOutcome &, const PushOutcome &) = default;
    };

    // One pending change as a batch reads it, with the entry's row as it was then.
    struct BatchItem {
        PendingChange change;
        std::optional<TimeEntry> entry;
    };

    // What was sent for one entry: the pending row's editSeq when the batch was
    // read (a different one at apply time means the entry was written again
    // while the push was on its way), the operation, and the row as sent.
    struct Sent {
        qint64 editSeq = 0;
        PendingChange::Op op = PendingChange::Op::Upsert;
        std::optional<TimeEntry> row;
    };
    using SentMap = QHash<QString, Sent>;

    using Clock = std::function<qint64()>;

    // `api` is shared with the round, which may outlive the engine.
    SyncEngine(LocalDatabase db, std::shared_ptr<SyncAPI> api, Clock clock = &SyncEngine::defaultClock);
    ~SyncEngine();
    SyncEngine(const SyncEngine &) = delete;
    SyncEngine &operator=(const SyncEngine &) = delete;

    const LocalDatabase &db() const;
    qint64 pageSize() const; // the limit of every pull request (5000)
    void setPageSize(qint64 size);
    qint64 pushBatch() const; // the most changes sent in one push (500)
    void setPushBatch(qint64 size);
    bool running() const; // a round is in progress
    void setRunning(bool value);
    bool again() const; // a round was asked for while one was in progress
    void setAgain(bool value);
    // The server ended the session: from now on no round starts, and one
    // under way sends no further request (an answer already on its way is
    // still applied) and returns what it did.
    void halt();
    // Texts (the session's token) blanked out of the server's refusals
    // before they are stored and shown: a server may echo what it was sent.
    void setSecrets(QStringList secrets);

    // One round: push, pull, and once more for as long as another round was
    // asked for meanwhile. A call made while a round runs returns the empty
    // tally at once and makes the running round go again. Throws the first
    // error that ended the round (APIError from the server, the database's
    // errors); whatever each finished transaction committed stays.
    QCoro::Task<RoundTally> sync();
    // The push pass alone (at most 10 batches), adding to `tally`.
    QCoro::Task<void> pushPending(RoundTally &tally);
    // The paged pull alone, from the stored "since", adding to `tally`.
    QCoro::Task<void> pullPages(RoundTally &tally);

    // ---- the steps, each inside the transaction its caller opened ----

    // Pending rows without an error, in queue order, at most `limit`, each
    // with its entry's row.
    static std::vector<BatchItem> pendingBatch(Db &db, qint64 limit);
    // The mutations for a batch, and what was sent for each entry. An upsert
    // whose entry row is missing gives none and stays queued.
    static std::vector<Mutation> mutations(const std::vector<BatchItem> &batch, SentMap &sent);
    // Applies a push answer. One whose results do not match the batch (an id
    // that was not sent, an entry under another id) throws BadResponse
    // before anything is written.
    static PushOutcome applyPushResults(const SyncPushResult &result, const SentMap &sent, qint64 now, Db &db);
    static void applyPulledPage(const SyncPull &page, Db &db);
    // Three versions of one entry made into one, field group by field group;
    // see SyncMerge.cpp.
    static TimeEntry mergeEntry(
        const std::optional<TimeEntry> &base, const TimeEntry &local, const TimeEntry &remote, qint64 editedAt);

    static qint64 defaultClock();

    static constexpr qint64 maxBatchesPerPass = 10;

private:
    struct State;
    struct Rounds;
    std::shared_ptr<State> m_state;
};
