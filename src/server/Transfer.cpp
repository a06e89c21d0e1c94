#include "server/Transfer.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkInformation>
#include <QThread>
#include <QTimer>

namespace transfer {

namespace {

constexpr const char *kStopped = "kestrelStopped";
constexpr const char *kTimedOut = "kestrelTimedOut";
constexpr const char *kPastDeadline = "kestrelPastDeadline";

// Failures that mean the server could not be reached or the link went away;
// with no network up, each of them is only that.
bool isReachFailure(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        return false;
    }
}

// Qt reports a socket's ENETUNREACH as an unknown network error whose text
// is the socket engine's own.
bool isNetworkUnreachable(QNetworkReply::NetworkError error, const QString &description)
{
    return error == QNetworkReply::UnknownNetworkError
        && description == QCoreApplication::translate("QNativeSocketEngine", "Network unreachable");
}

// Nothing is persisted between requests: the server is reached with the bearer
// token alone, never with a cookie it set earlier.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

} // namespace

QNetworkAccessManager *networkManager()
{
    // A manager belongs to the thread that made it; each thread gets its own.
    static thread_local QPointer<QNetworkAccessManager> manager;
    if (manager)
        return manager;
    manager = new QNetworkAccessManager;
    manager->setCookieJar(new NoCookies(manager));
    manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    QThread *thread = QThread::currentThread();
    QCoreApplication *app = QCoreApplication::instance();
    if (app && thread == app->thread()) {
        manager->setParent(app);
    } else {
        QNetworkAccessManager *made = manager;
        QObject::connect(thread, &QThread::finished, made, [made] { delete made; }, Qt::DirectConnection);
    }
    return manager;
}

void watchIdle(QNetworkReply *reply, std::chrono::milliseconds limit)
{
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setInterval(limit);
    QObject::connect(timer, &QTimer::timeout, reply, [reply] {
        reply->setProperty(kTimedOut, true);
        reply->abort();
    });
    const auto restart = [timer] { timer->start(); };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, restart);
    QObject::connect(reply, &QNetworkReply::readyRead, timer, restart);
    QObject::connect(reply, &QNetworkReply::uploadProgress, timer, restart);
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start();
}

void watchDeadline(QNetworkReply *reply, std::chrono::milliseconds limit)
{
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply] {
        reply->setProperty(kPastDeadline, true);
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start(limit);
}

void stop(QNetworkReply *reply)
{
    if (!reply || reply->isFinished())
        return;
    reply->setProperty(kStopped, true);
    reply->abort();
}

bool wasStopped(const QNetworkReply *reply)
{
    return reply && reply->property(kStopped).toBool();
}

bool wasTimedOut(const QNetworkReply *reply)
{
    return reply && reply->property(kTimedOut).toBool();
}

bool wasPastDeadline(const QNetworkReply *reply)
{
    return reply && reply->property(kPastDeadline).toBool();
}

std::optional<int> httpStatus(const QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

bool isTransportFailure(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::TooManyRedirectsError || error == QNetworkReply::InsecureRedirectError)
        return false;
    // Connection-level errors are 1-99, proxy errors 101-199; from 201 on the
    // error only restates the HTTP status.
    return error >= QNetworkReply::ConnectionRefusedError && error < QNetworkReply::ContentAccessDenied;
}

QString offlineMessage(QNetworkReply::NetworkError error, const QString &description, bool networkDown)
{
    if ((networkDown && isReachFailure(error)) || isNetworkUnreachable(error, description))
        return QStringLiteral("You're offline.");
    switch (error) {
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return QStringLiteral("You're offline.");
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return QStringLiteral("Can't reach the server.");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return QStringLiteral("The server took too long to answer.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("The server's certificate isn't trusted.");
    default:
        return description;
    }
}

APIError transportError(const QNetworkReply *reply, const QStringList &secrets, bool networkDown)
{
    if (wasPastDeadline(reply))
        return APIError::offline(QStringLiteral("The server isn't answering."));
    // Qt ends a transfer we gave up on as "Operation canceled", like any abort.
    const QNetworkReply::NetworkError error = wasTimedOut(reply) ? QNetworkReply::TimeoutError : reply->error();
    return APIError::offline(redact(offlineMessage(error, reply->errorString(), networkDown), secrets));
}

bool systemNetworkIsDown()
{
    const QNetworkInformation *info = QNetworkInformation::instance();
    return info && info->reachability() == QNetworkInformation::Reachability::Disconnected;
}

QString redact(QString text, const QStringList &secrets)
{
    for (const QString &secret : secrets) {
        if (!secret.isEmpty())
            text.replace(secret, QStringLiteral("•••"));
    }
    return text;
}

ReplyOwner::~ReplyOwner()
{
    if (!m_reply)
        return;
    stop(m_reply);
    m_reply->deleteLater();
}

ReplyWait::ReplyWait(QNetworkReply *reply, Until until)
    : m_reply(reply)
    , m_until(until)
{
}

ReplyWait::~ReplyWait()
{
    for (const auto &connection : m_connections)
        QObject::disconnect(connection);
}

bool ReplyWait::await_ready() const
{
    if (!m_reply || m_reply->isFinished())
        return true;
    return m_until == Until::Activity && m_reply->bytesAvailable() > 0;
}

void ReplyWait::await_suspend(std::coroutine_handle<> handle)
{
    m_handle = handle;
    QNetworkReply *reply = m_reply;
    m_connections.push_back(QObject::connect(reply, &QNetworkReply::finished, reply, [this] { wake(); }));
    if (m_until == Until::Activity) {
        m_connections.push_back(QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] { wake(); }));
        m_connections.push_back(QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this] { wake(); }));
    }
}

void ReplyWait::wake()
{
    for (const auto &connection : m_connections)
        QObject::disconnect(connection);
    m_connections.clear();
    // Resuming from inside the reply's own signal would run the caller's code
    // (which may abort this or other replies) in the middle of Qt's delivery.
    // The frame that holds this wait may be destroyed before the event comes
    // (a generator dropped by its consumer): then nothing is resumed.
    const std::coroutine_handle<> handle = m_handle;
    const std::weak_ptr<int> alive = m_alive;
    QMetaObject::invokeMethod(
        m_reply.data(),
        [handle, alive] {
            if (!alive.expired())
                handle.resume();
        },
        Qt::QueuedConnection);
}

void InFlight::add(QNetworkReply *reply)
{
    std::erase_if(m_replies, [](const QPointer<QNetworkReply> &r) { return !r || r->isFinished(); });
    m_replies.emplace_back(reply);
}

void InFlight::stopAll()
{
    // Stopping a reply lets its awaiting coroutine go on (later, from the
    // event loop), which may add new replies: work on a copy.
    const auto replies = std::exchange(m_replies, {});
    for (const auto &reply : replies)
        stop(reply);
}

} // namespace transfer
