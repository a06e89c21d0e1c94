#pragma once

#include "domain/Messages.h"
#include "domain/Records.h"
#include "server/APIError.h"
#include "server/EventStream.h"
#include "server/SyncAPI.h"

#include <QCoroTask>
#include <QNetworkReply>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace transfer {
class InFlight;
}

// The client of the server's REST API: a small value that carries the server
// address, the API token and the organization, copied freely. Every request
// runs on the calling thread's network manager; every failure is thrown as
// APIError. Requests of one client and its copies must be made on one thread.
class APIClient : public SyncAPI {
public:
    // Name and value pairs, kept in their order.
    using Query = QList<std::pair<QString, QString>>;

    // How long a request may stay silent before it fails as timed out, and
    // how long it may take in all.
    struct Timeouts {
        std::chrono::milliseconds request{60'000};
        std::chrono::milliseconds events{75'000}; // the live stream, which idles between events
        // However steadily its bytes come: then "The server isn't answering."
        // The live stream, open for good, has none.
        std::chrono::milliseconds deadline{180'000};
    };

    // The largest answer taken, far above a page of 5000 entries; a larger
    // one is BadResponse, refused as soon as it is seen to be larger.
    static constexpr qint64 kAnswerLimit = qint64(64) << 20;

    // Whether the network is down, asked when a request fails to reach the
    // server: then it reads "You're offline.".
    using NetworkCheck = std::function<bool()>;

    struct Exchange {
        QString code;
        QString codeVerifier;

        static constexpr auto fields()
        {
            return std::tuple{json::field("code", &Exchange::code),
                              json::field("codeVerifier", &Exchange::codeVerifier)};
        }
    };

    struct TagInput {
        QString name;

        static constexpr auto fields() { return std::tuple{json::field("name", &TagInput::name)}; }
    };

    // `baseURL` as normalizeServer gives it (no trailing "/"; a path prefix is
    // kept for every request). No token: no "Authorization" header at all.
    explicit APIClient(QUrl baseURL, std::optional<QString> token = std::nullopt,
                       std::optional<QString> orgId = std::nullopt);

    const QUrl &baseURL() const { return m_baseURL; }
    const std::optional<QString> &token() const { return m_token; }
    const std::optional<QString> &orgId() const { return m_orgId; }
    const Timeouts &timeouts() const { return m_timeouts; }
    // A copy that gives up after other silences (tests shorten them).
    APIClient withTimeouts(Timeouts timeouts) const;
    qint64 answerLimit() const { return m_answerLimit; }
    // A copy that takes answers of at most `bytes` (tests lower it).
    APIClient withAnswerLimit(qint64 bytes) const;
    // A copy that asks `isDown` whether the network is down (default: the system).
    APIClient withNetworkCheck(NetworkCheck isDown) const;

    // ---- requests ----

    // Sends one request and returns the body of a 2xx answer. `path` holds the
    // components after baseURL, each percent-encoded on its own (an id can
    // never add a "/" or a query).
    QCoro::Task<QByteArray> perform(QByteArray method, QStringList path, Query query = {},
                                    std::optional<QByteArray> body = std::nullopt) const;
    // Encodes `body` in the wire's snake_case, sends it, decodes the answer.
    template <class Answer, class Body>
    QCoro::Task<Answer> send(QByteArray method, QStringList path, const Body &body) const;
    template <class Answer>
    QCoro::Task<Answer> get(QStringList path, Query query = {}) const;

    // ---- endpoints ----

    // POST api/auth/app-token on a client of its own, without a token.
    static QCoro::Task<NewApiToken> exchange(QUrl server, QString code, QString codeVerifier);
    // GET api/me.
    QCoro::Task<Me> me() const;
    // DELETE api/tokens/<tokenId>; any 2xx is success, its body unread.
    QCoro::Task<void> revokeToken(QString tokenId) const;
    // POST api/orgs/<org>/sync.
    QCoro::Task<SyncPushResult> push(SyncPush push) override;
    // GET api/orgs/<org>/sync?since=<since>&limit=<limit>.
    QCoro::Task<SyncPull> pull(qint64 since, qint64 limit) override;
    // The same request; the answer's body undecoded (see SyncAPI::decodePull).
    QCoro::Task<QByteArray> pullBytes(qint64 since, qint64 limit) override;
    // POST api/orgs/<org>/tags.
    QCoro::Task<Tag> createTag(QString name) const;
    // GET api/orgs/<org>/events as a sequence of revisions; nothing is sent
    // until the sequence is first read.
    EventStream events() const;

    // Aborts every request in flight of this client and its copies (a session
    // being torn down); their callers get an Offline error, a live stream ends.
    void cancelRequests() const;

    // ---- server addresses ----

    // The server URL for a typed address; throws APIError::server(0, text).
    static QUrl normalizeServer(const QString &text);
    // Hosts that plain http may be used with: loopback, private, shared and
    // link-local addresses, single-label names and names under ".local".
    static bool isLocalAddress(const QString &host);

    // The person's text for a failed transfer.
    static QString offlineMessage(
        QNetworkReply::NetworkError error, const QString &description, bool networkDown = false);

    // ---- the request as sent, for the event stream and the tests ----

    // The URL of `path` under baseURL; throws BadResponse for a component
    // that is empty, "." or "..".
    QUrl url(const QStringList &path, const Query &query = {}) const;
    QNetworkRequest request(const QStringList &path, const Query &query = {}, bool hasBody = false) const;

private:
    friend class EventStream;

    static QCoro::Task<QByteArray> performOn(APIClient client, QByteArray method, QStringList path, Query query,
                                             std::optional<QByteArray> body);
    template <class Answer>
    static QCoro::Task<Answer> decodeAnswer(QCoro::Task<QByteArray> answer);
    QStringList orgPath(const char *last) const;
    bool networkIsDown() const;

    QUrl m_baseURL;
    std::optional<QString> m_token;
    std::optional<QString> m_orgId;
    Timeouts m_timeouts;
    qint64 m_answerLimit = kAnswerLimit;
    NetworkCheck m_networkDown;
    std::shared_ptr<transfer::InFlight> m_inFlight;
    QStringList m_secrets; // blanked out of every error text
};

template <class Answer, class Body>
QCoro::Task<Answer> APIClient::send(QByteArray method, QStringList path, const Body &body) const
{
    return decodeAnswer<Answer>(perform(std::move(method), std::move(path), {}, encodeJsonBytes(body, KeyStyle::Wire)));
}

template <class Answer>
QCoro::Task<Answer> APIClient::get(QStringList path, Query query) const
{
    return decodeAnswer<Answer>(perform("GET", std::move(path), std::move(query)));
}

template <class Answer>
QCoro::Task<Answer> APIClient::decodeAnswer(QCoro::Task<QByteArray> answer)
{
    const QByteArray bytes = co_await std::move(answer);
    try {
        co_return decodeJson<Answer>(bytes, KeyStyle::Wire);
    } catch (const DecodeError &) {
        // What exactly did not fit helps no one reading a toast.
        throw APIError::badResponse();
    }
}
