#pragma once

// A second reader of the record coding, for the documents the sync reads in
// bulk: simdjson's On-Demand parser walks the bytes once and fills the records
// through the same field lists as decodeJson(), without building a JSON tree
// first (a pull page of 5000 entries: a few milliseconds instead of twenty).
//
// It settles only the documents it reads in full. Every other document (not
// JSON, a required field missing, null or of another type, a number that is
// not a plain 64-bit integer, JSON that Qt's reader takes more leniently such
// as raw control characters or lone surrogates in texts) goes to
// decodeJson(), so every result and every error text is decodeJson()'s.

#include "domain/Json.h"

#include <optional>

// The record, or nothing when the document is one for decodeJson() to settle.
// Provided for SyncPull, SyncPushResult, SyncPush, Me, NewApiToken and TimeEntry.
template <json::Record T> std::optional<T> readJsonFast(const QByteArray &bytes, KeyStyle style);

template <json::Record T> T decodeJsonFast(const QByteArray &bytes, KeyStyle style = KeyStyle::Local)
{
    if (std::optional<T> record = readJsonFast<T>(bytes, style))
        return std::move(*record);
    return decodeJson<T>(bytes, style);
}
