/*
 * Turns HTTP requests into plain records that tests can inspect, from a request QHttpServer has
 * already parsed or from raw bytes collected off a socket. Both routes store header names in lower
 * case, and the header lookups rely on that, since they lower only the name asked for. Path and
 * query are cut from the stored target on demand.
 */
#include "support/RecordedRequest.h"

#include <QHttpServerRequest>
#include <QMetaEnum>
#include <QUrl>

QByteArray RecordedRequest::path() const
{
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? target : target.left(mark);
}

QByteArray RecordedRequest::query() const
{
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    const QByteArray wanted = name.toLower();
    for (const auto &[key, value] : headers) {
        if (key == wanted)
            return true;
    }
    return false;
}

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    const QByteArray wanted = name.toLower();
    for (const auto &[key, value] : headers) {
        if (key == wanted)
            return value;
    }
    return QByteArray();
}

RecordedRequest RecordedRequest::from(const QHttpServerRequest &request)
{
    RecordedRequest recorded;
    const QMetaEnum methods = QMetaEnum::fromType<QHttpServerRequest::Method>();
    // The enum key is spelled like "Get"; upper-casing it gives the "GET" that takeFrom() reads
    // off the wire.
    recorded.method = QByteArray(methods.valueToKey(int(request.method()))).toUpper();
    const QUrl url = request.url();
    recorded.target = url.path(QUrl::FullyEncoded).toLatin1();
    if (url.hasQuery())
        recorded.target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    for (const auto &[key, value] : request.headers())
        recorded.headers.append({key.toLower(), value});
    recorded.body = request.body();
    return recorded;
}

std::optional<RecordedRequest> RecordedRequest::takeFrom(QByteArray &buffer)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    // Splitting at '\n' leaves a '\r' on the lines, which trimmed() takes off below.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    RecordedRequest request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qint64 length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name == "content-length")
            length = value.toLongLong();
    }
    // Nothing has been removed from the buffer yet, so the caller can append more bytes and try
    // again. With the blank line at 35 and a length of 2, the request needs 35 + 4 + 2 = 41 bytes;
    // without a Content-Length it ends with its head.
    if (buffer.size() < headEnd + 4 + length)
        return std::nullopt;
    request.body = buffer.mid(headEnd + 4, length);
    buffer.remove(0, headEnd + 4 + length);
    return request;
}
