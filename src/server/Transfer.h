#pragma once

// The plumbing under APIClient and EventStream: one network manager per
// thread, a reply awaited without ever resuming inside one of its signals, an
// idle timer that tells a timeout from our own abort, and the mapping of a
// finished reply's failure to APIError.

#include "server/APIError.h"

#include <QNetworkReply>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace transfer {

// The calling thread's manager, made on first use: no cookies kept or sent,
// redirects followed only within the same origin (the bearer token never
// leaves for another host).
QNetworkAccessManager *networkManager();

// What Qt may hold of an answer that has not been read yet. Every answer is
// read as its bytes arrive, so this only bounds the memory of a server that
// sends faster than the main thread reads.
inline constexpr qint64 kReadBufferBytes = 1 << 20;

// Gives up on a reply after `limit` without any traffic. The abort is flagged
// so that it reads as a timeout, not as a cancellation.
void watchIdle(QNetworkReply *reply, std::chrono::milliseconds limit);
// Gives up on a reply `limit` after it started, however much traffic there
// is: a server that trickles a byte now and then never ends on its own.
void watchDeadline(QNetworkReply *reply, std::chrono::milliseconds limit);
// Aborts a reply on our own behalf: it then reads as stopped, not failed.
void stop(QNetworkReply *reply);
bool wasStopped(const QNetworkReply *reply);
bool wasTimedOut(const QNetworkReply *reply);
bool wasPastDeadline(const QNetworkReply *reply);

// The HTTP status once the head has arrived.
std::optional<int> httpStatus(const QNetworkReply *reply);
// Errors that end an exchange whatever its status said (a dropped connection
// mid-body, a timeout). Refused redirects are not among them: their 3xx
// status is the answer.
bool isTransportFailure(QNetworkReply::NetworkError error);
// The person's text for a failed transfer; `description` is the network
// stack's own text, used for failures without a text of ours. With
// `networkDown` a failure to reach the server reads as being offline.
QString offlineMessage(QNetworkReply::NetworkError error, const QString &description, bool networkDown = false);
// The Offline error for a reply that failed in transport. `secrets` are
// blanked out of any text that came from the network stack.
APIError transportError(const QNetworkReply *reply, const QStringList &secrets, bool networkDown);

// True when the system says no network is up. Only known once something
// loaded a QNetworkInformation backend (the application does, to follow
// the network); false when nothing is known.
bool systemNetworkIsDown();

// Replaces each secret inside `text`.
QString redact(QString text, const QStringList &secrets);

// Owns a reply inside a coroutine frame: when the frame goes, an unfinished
// reply is stopped, and the reply is released later (never while one of its
// signals is being delivered).
class ReplyOwner {
public:
    explicit ReplyOwner(QNetworkReply *reply)
        : m_reply(reply)
    {
    }
    ~ReplyOwner();
    ReplyOwner(const ReplyOwner &) = delete;
    ReplyOwner &operator=(const ReplyOwner &) = delete;

private:
    QPointer<QNetworkReply> m_reply;
};

// co_await ReplyWait{reply, ReplyWait::Until::Finished}. The coroutine is
// resumed from the event loop, never from inside the reply's signal, so code
// after the await may abort or start other requests freely.
class ReplyWait {
public:
    enum class Until {
        Finished, // the whole answer is in (or the transfer failed)
        Activity, // new head, new bytes, or the end
    };

    ReplyWait(QNetworkReply *reply, Until until);
    ~ReplyWait();
    // Moved only before it is awaited (QCoro hands awaitables on by value).
    ReplyWait(ReplyWait &&) = default;
    ReplyWait &operator=(ReplyWait &&) = delete;

    bool await_ready() const;
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume() const { }

private:
    void wake();

    QPointer<QNetworkReply> m_reply;
    Until m_until;
    std::coroutine_handle<> m_handle;
    std::vector<QMetaObject::Connection> m_connections;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// The replies in flight of one client and all its copies, so that a session
// being torn down can abort them together.
class InFlight {
public:
    void add(QNetworkReply *reply);
    void stopAll();

private:
    std::vector<QPointer<QNetworkReply>> m_replies;
};

} // namespace transfer
