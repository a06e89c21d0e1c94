#include "server/APIClient.h"

#include "server/Transfer.h"

#include <QHostAddress>
#include <QNetworkAccessManager>

namespace {

// The error body a server may send with a failing status.
struct Body {
    std::optional<QString> message;

    static constexpr auto fields() { return std::tuple{json::field("message", &Body::message)}; }
};

std::optional<QString> errorMessage(const QByteArray &bytes)
{
    try {
        return decodeJson<Body>(bytes, KeyStyle::Wire).message;
    } catch (const DecodeError &) {
        return std::nullopt; // an HTML error page, say
    }
}

// The body of a 2xx answer, or the APIError the answer stands for.
QByteArray answerBody(QNetworkReply *reply, QByteArray bytes, const QStringList &secrets, bool networkDown)
{
    const std::optional<int> status = transfer::httpStatus(reply);
    const QNetworkReply::NetworkError error = reply->error();
    // Qt flags every 4xx and 5xx as an error too: the status decides unless
    // the exchange itself broke.
    if (error != QNetworkReply::NoError && (!status || transfer::isTransportFailure(error)))
        throw transfer::transportError(reply, secrets, networkDown);
    if (!status)
        throw APIError::badResponse();
    if (*status >= 200 && *status <= 299) {
        // Qt now and then ends a reset connection without an error, the body
        // cut short: that is a lost connection, not an answer.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && !reply->hasRawHeader("Content-Encoding") && bytes.size() < length.toLongLong())
            throw APIError::offline(transfer::offlineMessage(QNetworkReply::RemoteHostClosedError, QString()));
        return bytes;
    }
    if (*status == 401)
        throw APIError::unauthorized();
    // A gateway that cannot reach the server is, to the person, the same as
    // no network: try again later.
    if (*status == 502 || *status == 503 || *status == 504)
        throw APIError::offline(QStringLiteral("The server isn't answering (%1).").arg(*status));
    const std::optional<QString> message = errorMessage(bytes);
    if (!message)
        throw APIError::server(*status, QStringLiteral("The server answered %1.").arg(*status));
    throw APIError::server(*status, transfer::redact(*message, secrets));
}

// An answer announced or grown past the limit. Its status does not matter:
// an error page that large is no answer either.
bool overLimit(const QNetworkReply *reply, qint64 received, qint64 limit)
{
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && !reply->hasRawHeader("Content-Encoding") && length.toLongLong() > limit)
        return true;
    return received > limit;
}

} // namespace

QCoro::Task<QByteArray> APIClient::performOn(APIClient client, QByteArray method, QStringList path, Query query,
                                             std::optional<QByteArray> body)
{
    const QNetworkRequest request = client.request(path, query, body.has_value());
    QNetworkAccessManager *manager = transfer::networkManager();
    QNetworkReply *reply = nullptr;
    if (method == "GET" && !body)
        reply = manager->get(request);
    else if (method == "DELETE" && !body)
        reply = manager->deleteResource(request);
    else if (method == "POST" && body)
        reply = manager->post(request, *body);
    else if (body)
        reply = manager->sendCustomRequest(request, method, *body);
    else
        reply = manager->sendCustomRequest(request, method);
    transfer::ReplyOwner owner(reply);
    transfer::watchIdle(reply, client.m_timeouts.request);
    transfer::watchDeadline(reply, client.m_timeouts.deadline);
    reply->setReadBufferSize(transfer::kReadBufferBytes);
    client.m_inFlight->add(reply);

    // Taken as it arrives: Qt's buffer stays small, and an answer past the
    // limit is refused while it is still coming.
    QByteArray answer;
    for (;;) {
        co_await transfer::ReplyWait(reply, transfer::ReplyWait::Until::Activity);
        const qint64 available = reply->isOpen() ? reply->bytesAvailable() : 0;
        if (overLimit(reply, answer.size() + available, client.m_answerLimit)) {
            transfer::stop(reply);
            throw APIError::badResponse();
        }
        if (available > 0)
            answer += reply->readAll();
        if (reply->isFinished() && (!reply->isOpen() || reply->bytesAvailable() == 0))
            break;
    }
    co_return answerBody(reply, std::move(answer), client.m_secrets, client.networkIsDown());
}

namespace {

QCoro::Task<void> ignoreBody(QCoro::Task<QByteArray> answer)
{
    co_await std::move(answer);
}

APIError addressError()
{
    return APIError::server(0, QStringLiteral("Enter your Kestrelmoor server's address, like https://time.example.com."));
}

bool isSchemeName(const QString &host)
{
    return host.compare(u"http", Qt::CaseInsensitive) == 0 || host.compare(u"https", Qt::CaseInsensitive) == 0;
}

bool isLocalIPv4(quint32 address)
{
    const auto in = [address](quint32 network, int bits) { return (address >> (32 - bits)) == (network >> (32 - bits)); };
    return in(0x7F000000, 8)     // 127/8 loopback
        || in(0x0A000000, 8)     // 10/8
        || in(0xAC100000, 12)    // 172.16/12
        || in(0xC0A80000, 16)    // 192.168/16
        || in(0x64400000, 10)    // 100.64/10 shared (carrier-grade NAT, VPN meshes)
        || in(0xA9FE0000, 16);   // 169.254/16 link-local
}

bool isLocalIPv6(const QHostAddress &address)
{
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    if (address.isEqual(QHostAddress::LocalHostIPv6))
        return true;
    if (bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80) // fe80::/10 link-local
        return true;
    return (bytes[0] & 0xFE) == 0xFC; // fc00::/7 unique local
}

// "4 decimal numbers from 0 to 255", empty parts left out.
std::optional<quint32> dottedQuad(const QString &host)
{
    const QStringList parts = host.split(u'.', Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (const QString &part : parts) {
        if (part.size() > 8)
            return std::nullopt;
        uint value = 0;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + uint(c.unicode() - u'0');
        }
        if (value > 255)
            return std::nullopt;
        address = (address << 8) | value;
    }
    return address;
}

} // namespace

APIClient::APIClient(QUrl baseURL, std::optional<QString> token, std::optional<QString> orgId)
    : m_baseURL(std::move(baseURL))
    , m_token(std::move(token))
    , m_orgId(std::move(orgId))
    , m_inFlight(std::make_shared<transfer::InFlight>())
{
    if (m_token)
        m_secrets.append(*m_token);
}

APIClient APIClient::withTimeouts(Timeouts timeouts) const
{
    APIClient copy = *this;
    copy.m_timeouts = timeouts;
    return copy;
}

APIClient APIClient::withAnswerLimit(qint64 bytes) const
{
    APIClient copy = *this;
    copy.m_answerLimit = bytes;
    return copy;
}

APIClient APIClient::withNetworkCheck(NetworkCheck isDown) const
{
    APIClient copy = *this;
    copy.m_networkDown = std::move(isDown);
    return copy;
}

bool APIClient::networkIsDown() const
{
    return m_networkDown ? m_networkDown() : transfer::systemNetworkIsDown();
}

QUrl APIClient::url(const QStringList &path, const Query &query) const
{
    QString encodedPath = m_baseURL.path(QUrl::FullyEncoded);
    while (encodedPath.endsWith(u'/'))
        encodedPath.chop(1);
    for (const QString &component : path) {
        // Percent-encoding cannot hide these: URLs treat "%2E%2E" as "..".
        if (component.isEmpty() || component == u"." || component == u"..")
            throw APIError::badResponse();
        encodedPath += u'/' + QString::fromLatin1(QUrl::toPercentEncoding(component));
    }
    QUrl result = m_baseURL;
    result.setPath(encodedPath, QUrl::StrictMode);
    result.setFragment(QString());
    if (query.isEmpty()) {
        result.setQuery(QString());
    } else {
        QStringList items;
        for (const auto &[name, value] : query)
            items.append(QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value)));
        result.setQuery(items.join(u'&'), QUrl::StrictMode);
    }
    return result;
}

QNetworkRequest APIClient::request(const QStringList &path, const Query &query, bool hasBody) const
{
    QNetworkRequest request(url(path, query));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader("Accept", "application/json");
    if (m_token)
        request.setRawHeader("Authorization", "Bearer " + m_token->toUtf8());
    if (hasBody)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    return request;
}

QCoro::Task<QByteArray> APIClient::perform(QByteArray method, QStringList path, Query query,
                                           std::optional<QByteArray> body) const
{
    // The coroutine works on a copy: the caller's client may be gone before the answer.
    return performOn(*this, std::move(method), std::move(path), std::move(query), std::move(body));
}

QCoro::Task<NewApiToken> APIClient::exchange(QUrl server, QString code, QString codeVerifier)
{
    APIClient client(std::move(server));
    client.m_secrets = {code, codeVerifier};
    return client.send<NewApiToken>("POST", {QStringLiteral("api"), QStringLiteral("auth"), QStringLiteral("app-token")},
                                    Exchange{code, codeVerifier});
}

QCoro::Task<Me> APIClient::me() const
{
    return get<Me>({QStringLiteral("api"), QStringLiteral("me")});
}

QCoro::Task<void> APIClient::revokeToken(QString tokenId) const
{
    return ignoreBody(perform("DELETE", {QStringLiteral("api"), QStringLiteral("tokens"), tokenId}));
}

QCoro::Task<SyncPushResult> APIClient::push(SyncPush push)
{
    return send<SyncPushResult>("POST", orgPath("sync"), push);
}

QCoro::Task<SyncPull> APIClient::pull(qint64 since, qint64 limit)
{
    return decodeAnswer<SyncPull>(pullBytes(since, limit));
}

QCoro::Task<QByteArray> APIClient::pullBytes(qint64 since, qint64 limit)
{
    return perform("GET", orgPath("sync"), {{QStringLiteral("since"), QString::number(since)},
                                            {QStringLiteral("limit"), QString::number(limit)}});
}

QCoro::Task<Tag> APIClient::createTag(QString name) const
{
    return send<Tag>("POST", orgPath("tags"), TagInput{name});
}

EventStream APIClient::events() const
{
    return EventStream(*this);
}

void APIClient::cancelRequests() const
{
    m_inFlight->stopAll();
}

QStringList APIClient::orgPath(const char *last) const
{
    // A client without an organization gets an empty component, which url() refuses.
    return {QStringLiteral("api"), QStringLiteral("orgs"), m_orgId.value_or(QString()), QString::fromLatin1(last)};
}

QString APIClient::offlineMessage(QNetworkReply::NetworkError error, const QString &description, bool networkDown)
{
    return transfer::offlineMessage(error, description, networkDown);
}

QUrl APIClient::normalizeServer(const QString &input)
{
    QString text = input.trimmed();
    while (text.endsWith(u'/'))
        text.chop(1);
    if (text.isEmpty())
        throw addressError();
    if (!text.contains(QStringLiteral("://"))) {
        const QUrl probe(QStringLiteral("http://") + text, QUrl::StrictMode);
        const QString host = probe.isValid() ? probe.host() : QString();
        text.prepend(isLocalAddress(host) ? QStringLiteral("http://") : QStringLiteral("https://"));
    }
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        throw addressError();
    // "https://" loses its slashes above and "http:/x" lacks one: what is left
    // reads as a machine named like the scheme, never a server anyone meant,
    // and reaching it would quietly drop to plain http.
    if (isSchemeName(url.host()))
        throw addressError();
    // The host as the URL parser understood it is the one that gets the
    // connection, so that is the one checked ("010.0.0.1" is 8.0.0.1).
    if (scheme == u"http" && !isLocalAddress(url.host()))
        throw APIError::server(0, QStringLiteral("Use https:// for %1. The desktop app only uses plain http for local "
                                                 "addresses.")
                                      .arg(url.host()));
    return url;
}

bool APIClient::isLocalAddress(const QString &hostText)
{
    QString host = hostText.toLower();
    const auto trimmable = [](QChar c) { return c == u'[' || c == u']' || c == u'.'; };
    while (!host.isEmpty() && trimmable(host.front()))
        host.remove(0, 1);
    while (!host.isEmpty() && trimmable(host.back()))
        host.chop(1);
    if (host.isEmpty())
        return false;
    if (host.contains(u':')) {
        QHostAddress address;
        if (!address.setAddress(host))
            return false;
        bool mapped = false;
        const quint32 v4 = address.toIPv4Address(&mapped); // ::ffff:a.b.c.d speaks to a.b.c.d
        return mapped ? isLocalIPv4(v4) : isLocalIPv6(address);
    }
    // Any IP literal is judged by its address, public ones included: plain
    // http to a public address would send the token in the clear.
    if (const std::optional<quint32> v4 = dottedQuad(host))
        return isLocalIPv4(*v4);
    if (host.contains(u'.'))
        return host.endsWith(QStringLiteral(".local"));
    return true; // a single-label machine name
}
