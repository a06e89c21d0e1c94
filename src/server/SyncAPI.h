#pragma once

#include "domain/Messages.h"

#include <QCoroTask>

// The sync engine's whole view of the server: one push of queued changes and
// one page of changes since a revision. APIClient is the production
// implementation; tests put a fake in its place.
//
// Error contract: both operations throw APIError and nothing else. Unauthorized
// for a 401 (the caller ends the session), Offline for a network failure, a
// timeout or a gateway status (502 to 504: try again later), Server with the
// status and the server's message for any other refusal, BadResponse when an
// answer does not decode. Nothing is retried here.
class SyncAPI {
public:
    virtual ~SyncAPI() = default;

    virtual QCoro::Task<SyncPushResult> push(SyncPush push) = 0;
    // `since`: the last server revision the client has; `limit`: the page size.
    virtual QCoro::Task<SyncPull> pull(qint64 since, qint64 limit) = 0;
};
