// Keeping a session in step with the server: the sync task and its status,
// the end of a session by the server, the live stream with its reconnect
// delays, the network coming back, and the retry loop.
#include "model/AppModel.h"

#include "store/SyncEngine.h"

#include <QCoroAsyncGenerator>

#include <algorithm>

// ---- the sync task ----

void AppModel::requestSync()
{
    m_syncAgain = true;
    if (m_syncTask || !m_engine || m_sessionEnded)
        return;
    const quint64 task = ++m_syncCounter;
    m_syncTask = task;
    syncLoop(this, m_env.clock, m_engine, m_generation, task);
}

QCoro::Task<void> AppModel::syncLoop(QPointer<AppModel> model, std::shared_ptr<ModelClock> clock,
                                     std::shared_ptr<SyncEngine> engine, quint64 generation, quint64 task)
{
    // Requests that arrive during this pause are served by the first round.
    co_await clock->sleep(ModelClock::Wait::SyncDelay, syncDelay);
    const auto wanted = [&] { return model && model->isCurrent(generation) && model->m_syncTask == task; };

    // Once the server has ended the session, every further round would only
    // be refused again.
    while (wanted() && model->m_syncAgain && !model->m_sessionEnded) {
        model->m_syncAgain = false;
        model->setSyncStatus(SyncStatus::syncing());

        std::optional<SyncEngine::RoundTally> tally;
        std::exception_ptr failure;
        try {
            tally = co_await engine->sync();
        } catch (...) {
            failure = std::current_exception();
        }
        // A round that outlived its session reports to nobody: its status,
        // toasts and 401 would otherwise land in the next session.
        if (!model || !model->isCurrent(generation))
            co_return;
        // A round that was under way when the server ended the session does
        // not cover up "Signed out by the server".
        const bool ended = model->m_sessionEnded;

        if (tally) {
            if (!ended)
                model->setSyncStatus(
                    SyncStatus::synced(QDateTime::fromMSecsSinceEpoch(qint64(clock->now() * 1000))));
            if (!tally->notices.isEmpty())
                model->showNotice(tally->notices.front());
            const qsizetype refused = tally->refused.size();
            if (refused == 1)
                model->showNotice(QStringLiteral("The server refused a change. It's marked in the list."));
            else if (refused > 1)
                model->showNotice(
                    QStringLiteral("The server refused %1 changes. They're marked in the list.").arg(refused));
            continue;
        }
        try {
            std::rethrow_exception(failure);
        } catch (const APIError &error) {
            switch (error.kind()) {
            case APIError::Kind::Unauthorized:
                model->endSessionByServer();
                break;
            case APIError::Kind::Offline:
                if (!ended)
                    model->setSyncStatus(SyncStatus::offline(error.text()));
                break;
            case APIError::Kind::Server:
            case APIError::Kind::BadResponse:
                if (!ended)
                    model->setSyncStatus(SyncStatus::failed(error.text()));
                break;
            }
        } catch (...) {
            if (!ended)
                model->setSyncStatus(SyncStatus::failed(describe(std::current_exception())));
        }
    }
    // Only its own handle: a task of a later session may be stored there.
    if (model && model->m_syncTask == task)
        model->m_syncTask.reset();
}

void AppModel::endSessionByServer()
{
    if (!m_credentials || m_sessionEnded)
        return;
    setSessionEnded(true);
    // A round under way (a 401 of the stream or the account refresh came
    // first) sends nothing more either.
    if (m_engine)
        m_engine->halt();
    cancelLive();
    setLiveConnected(false);
    setSyncStatus(SyncStatus::failed(QStringLiteral("Signed out by the server. Sign in again.")));
}

// ---- the live stream ----

void AppModel::cancelLive()
{
    m_liveTask.reset();
    if (m_liveStream) {
        // The loop waiting on it sees its stream end and finds itself cancelled.
        m_liveStream->stop();
        m_liveStream.reset();
    }
}

void AppModel::startLive()
{
    cancelLive();
    if (!m_api)
        return;
    const quint64 live = ++m_liveCounter;
    m_liveTask = live;
    liveLoop(this, m_env.clock, *m_api, m_generation, live);
}

QCoro::Task<void> AppModel::liveLoop(QPointer<AppModel> model, std::shared_ptr<ModelClock> clock, APIClient client,
                                     quint64 generation, quint64 live)
{
    const auto wanted = [&] { return model && model->isCurrent(generation) && model->m_liveTask == live; };
    std::chrono::milliseconds delay = firstReconnectDelay;
    // An earlier stream of this loop ended or never opened: whatever changed
    // meanwhile (a server restart, another network) came with no event.
    bool missedEvents = false;
    for (;;) {
        if (!wanted())
            co_return;
        auto stream = std::make_shared<EventStream>(client.events());
        model->m_liveStream = stream;

        bool unauthorized = false;
        try {
            auto events = stream->events();
            QCORO_FOREACH (const EventStream::Event &event, events) {
                if (!wanted())
                    co_return;
                model->setLiveConnected(true);
                const bool changed = event.kind == EventStream::Event::Kind::Changed;
                // A flood of events costs one flag each: requests coalesce
                // into the sync task's next round.
                if (changed || missedEvents)
                    model->requestSync();
                missedEvents = false;
                if (changed)
                    delay = firstReconnectDelay;
            }
        } catch (const APIError &error) {
            unauthorized = error.kind() == APIError::Kind::Unauthorized;
        } catch (...) {
            // Any other failure is retried like an ended stream, without a word.
        }
        if (unauthorized) {
            // The token is rejected whichever loop of this session heard it.
            if (model && model->isCurrent(generation))
                model->endSessionByServer();
            co_return;
        }
        if (!wanted())
            co_return;
        if (model->m_liveStream == stream)
            model->m_liveStream.reset();
        missedEvents = true;
        model->setLiveConnected(false);
        if (model->m_syncStatus.kind == SyncStatus::Kind::Synced)
            model->setSyncStatus(SyncStatus::offline(QStringLiteral("Reconnecting…")));

        co_await clock->sleep(ModelClock::Wait::Reconnect, delay);
        if (!wanted())
            co_return;
        delay = std::min(delay * 2, longestReconnectDelay);
    }
}

void AppModel::startPathMonitor()
{
    QObject::disconnect(m_pathMonitor);
    // Queued: the report may come from inside the reachability source's own signal.
    m_pathMonitor =
        connect(m_env.reachability.get(), &Reachability::becameUsable, this, &AppModel::reconnect, Qt::QueuedConnection);
}

void AppModel::reconnect()
{
    if (m_liveConnected || !isSignedIn() || m_sessionEnded)
        return;
    startLive();
    requestSync();
}

// ---- the retry loop ----

QCoro::Task<void> AppModel::retryPendingLoop(QPointer<AppModel> model, std::shared_ptr<ModelClock> clock,
                                             quint64 generation)
{
    for (;;) {
        co_await clock->sleep(ModelClock::Wait::RetryPending, retryInterval);
        if (!model || !model->isCurrent(generation))
            co_return;
        if (!model->m_pendingIds.isEmpty())
            model->requestSync();
    }
}
