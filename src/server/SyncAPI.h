#pragma once

#include "domain/Messages.h"

#include <QByteArray>
#include <QCoroTask>

// The sync engine's whole view of the server: one push of queued changes and
// one page of changes since a revision. APIClient is the production
// implementation; tests put a fake in its place.
//
// Error contract: the operations throw APIError and nothing else. Unauthorized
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

    // The same page still undecoded, as the server sent it, so that a large
    // page can be decoded away from the caller's thread with decodePull().
    // The default encodes what pull() gives; APIClient hands over the bytes.
    virtual QCoro::Task<QByteArray> pullBytes(qint64 since, qint64 limit);
    // A page from pullBytes(); throws BadResponse when it does not decode.
    // Pure: safe on any thread.
    static SyncPull decodePull(const QByteArray &bytes);
};
