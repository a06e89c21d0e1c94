#pragma once

#include <QByteArray>
#include <QList>

#include <optional>
#include <utility>

class QHttpServerRequest;

// One HTTP request as a test server received it.
struct RecordedRequest {
    QByteArray method;
    QByteArray target; // path and query as sent, still percent-encoded
    QList<std::pair<QByteArray, QByteArray>> headers; // names lower-cased, in order
    QByteArray body;

    QByteArray path() const;  // the target before "?"
    QByteArray query() const; // the target after "?", empty without one
    bool hasQuery() const { return target.contains('?'); }
    bool hasHeader(const QByteArray &name) const;
    QByteArray header(const QByteArray &name) const; // the first value, empty when absent

    // The same request as QHttpServer parsed it.
    static RecordedRequest from(const QHttpServerRequest &request);
    // Takes the first whole request (head and Content-Length body) off the
    // front of `buffer`; nothing while it is still incomplete.
    static std::optional<RecordedRequest> takeFrom(QByteArray &buffer);
};
