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
