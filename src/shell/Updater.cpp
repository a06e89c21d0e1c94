/*
 * Asks the configured feed for the newest version, one request at a time, and reports the outcome
 * through checked. Both the person's checks and the background one go through start(), which sends
 * the request and collects the body within limits. Each request started ends in the reply's
 * finished handler, which calls finish() once; abandon() only records a reason and aborts, leaving
 * the report to that handler. A non-null m_reply is what marks a check as under way, and the
 * settings pointer must not be null.
 */
#include "shell/Updater.h"

#include "server/Transfer.h"
#include "shell/ShellSettings.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

Updater::Updater(std::shared_ptr<QSettings> settings, Options options, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_options(std::move(options))
{
    // Decided now: switching automatic checks off later does not withdraw it.
    if (automaticallyChecks() && !feedURL().isEmpty()) {
        m_scheduled = true;
        // The feed address is read again when the timer fires; if it was removed during the delay,
        // the check ends without a report.
        QTimer::singleShot(m_options.startDelay, this, [this] {
            m_scheduled = false;
            checkInBackground();
        });
    }
}

Updater::Updater(std::shared_ptr<QSettings> settings, QObject *parent)
    : Updater(std::move(settings), Options(), parent)
{
}

Updater::~Updater()
{
    if (m_reply) {
        // abort() emits finished at once, which would run finish() and emit signals from an object
        // being destroyed, so the connections are cut first.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

QUrl Updater::feedURL() const
{
    const QUrl url(ShellSettings::updateFeedText(*m_settings).trimmed(), QUrl::StrictMode);
    return UpdateFeed::isAcceptableFeedURL(url) ? url : QUrl();
}

bool Updater::canCheck() const
{
    return !checking() && !feedURL().isEmpty();
}

bool Updater::automaticallyChecks() const
{
    return ShellSettings::checksForUpdatesAutomatically(*m_settings);
}

void Updater::setAutomaticallyChecks(bool on)
{
    // Only stores the choice. Switching it on schedules nothing in this object, since the
    // constructor alone does that.
    m_settings->setValue(ShellSettings::automaticallyChecksForUpdates, on);
}

void Updater::checkForUpdates()
{
    start(true);
}

void Updater::checkInBackground()
{
    start(false);
}

void Updater::start(bool userInitiated)
{
    // The flag only goes from false to true here: if the person asks during a background check,
    // its result is reported even when nothing is newer, while a background call cannot silence
    // the person's.
    if (checking()) {
        // The person's question joins the check already under way.
        m_userInitiated = m_userInitiated || userInitiated;
        return;
    }
    const QUrl url = feedURL();
    if (url.isEmpty()) {
        if (userInitiated)
            emit checked({UpdateCheck::Kind::Failed, {}, QStringLiteral("No update feed is set.")}, true);
        return;
    }

    QNetworkRequest request(url);
    // Redirects stay on the feed's own origin, which rules out a step down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader("Accept", "application/json");
    m_userInitiated = userInitiated;
    m_body.clear();
    m_abandonedWith.clear();
    m_reply = transfer::networkManager()->get(request);
    transfer::watchIdle(m_reply, m_options.idleTimeout);
    // Sent after m_reply is set, because canCheck() reads it and listeners should already see
    // false.
    emit canCheckChanged();

    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply != m_reply)
            return;
        // Measured before reading, so the body never grows past the limit. With 60000 bytes held
        // and 6000 waiting, 66000 exceeds 65536 and the check is abandoned.
        if (m_body.size() + reply->bytesAvailable() > UpdateFeed::maxBytes) {
            abandon(QStringLiteral("The update feed is too large."));
            return;
        }
        m_body += reply->readAll();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply != m_reply)
            return;
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Comes before the status and error tests: the aborted reply may already carry status 200,
        // and its own error would only say it was cancelled.
        if (!m_abandonedWith.isEmpty()) {
            finish({UpdateCheck::Kind::Failed, {}, m_abandonedWith});
            return;
        }
        // Status 0 means no HTTP answer arrived, which the error test below handles. Qt also
        // reports a 404 as an error, so the status is tested first to name the number.
        if (status != 0 && (status < 200 || status > 299)) {
            finish({UpdateCheck::Kind::Failed, {}, QStringLiteral("The update feed answered %1.").arg(status)});
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            // Our idle timer's abort reads as a cancellation unless told apart.
            const auto error = transfer::wasTimedOut(reply) ? QNetworkReply::TimeoutError : reply->error();
            finish({UpdateCheck::Kind::Failed, {},
                QStringLiteral("Couldn't check for updates: ")
                    + transfer::offlineMessage(error, reply->errorString())});
            return;
        }
        if (m_body.size() + reply->bytesAvailable() > UpdateFeed::maxBytes) {
            finish({UpdateCheck::Kind::Failed, {}, QStringLiteral("The update feed is too large.")});
            return;
        }
        m_body += reply->readAll();
        QString error;
        const std::optional<UpdateRelease> release = UpdateFeed::parse(m_body, &error);
        if (!release) {
            finish({UpdateCheck::Kind::Failed, {}, error});
            return;
        }
        // With 1.4.0 running, 1.10.0 counts as newer because 10 > 4 as numbers, while 1.4.0-beta.1
        // comes before its release and gives UpToDate. Versions that cannot be compared count as
        // not newer.
        const bool newer = UpdateFeed::compareVersions(release->version, m_options.currentVersion).value_or(0) > 0;
        finish({newer ? UpdateCheck::Kind::Available : UpdateCheck::Kind::UpToDate, *release, {}});
    });
    QTimer::singleShot(m_options.deadline, reply, [this, reply] {
        if (reply == m_reply && reply->isRunning())
            abandon(QStringLiteral("The update feed didn't answer in time."));
    });
}

void Updater::abandon(const QString &error)
{
    if (!m_reply)
        return;
    // Must be set before abort(), since the finished handler reads it during that call.
    m_abandonedWith = error;
    // finished follows from inside abort() and reports the reason.
    m_reply->abort();
}

void Updater::finish(UpdateCheck result)
{
    // A listener may start another check from either signal below, which overwrites
    // m_userInitiated; the copy keeps this check's own value.
    const bool userInitiated = m_userInitiated;
    m_reply = nullptr;
    m_body.clear();
    emit canCheckChanged();
    // A background check that failed or found nothing newer ends silently.
    if (userInitiated || result.kind == UpdateCheck::Kind::Available)
        emit checked(result, userInitiated);
}
