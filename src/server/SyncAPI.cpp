#include "server/SyncAPI.h"

#include "domain/JsonFast.h"
#include "server/APIError.h"

QCoro::Task<QByteArray> SyncAPI::pullBytes(qint64 since, qint64 limit)
{
    const SyncPull page = co_await pull(since, limit);
    co_return encodeJsonBytes(page, KeyStyle::Wire);
}

SyncPull SyncAPI::decodePull(const QByteArray &bytes)
{
    try {
        return decodeJsonFast<SyncPull>(bytes, KeyStyle::Wire);
    } catch (const DecodeError &) {
        // What exactly did not fit helps no one reading the sync status.
        throw APIError::badResponse();
    }
}
