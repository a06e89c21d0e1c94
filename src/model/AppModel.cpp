// The model's state: construction, the change rule of its fields, the
// derived values, the clock and the toasts.
#include "model/AppModel.h"

#include "server/BrowserSignIn.h"
#include "store/Sql.h"

#include <QStandardPaths>

#include <cmath>

AppModel::Environment AppModel::Environment::production()
{
    Environment env;
    env.clock = std::make_shared<SystemClock>();
    env.credentialStore = std::make_shared<KeychainCredentialStore>();
    // The header ties following QNetworkInformation to watchSystem(), so this seam is created with
    // Start::Later and the application makes that call itself.
    env.reachability = std::make_shared<SystemReachability>(SystemReachability::Start::Later);
    env.openBrowser = WebSignIn::openInSystemBrowser;
    env.computerName = BrowserSignIn::computerName;
    // GenericDataLocation carries no application name, unlike AppDataLocation, so the folder is
    // appended here.
    env.dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' + appDisplayName();
    env.settings = std::make_shared<QSettings>();
    return env;
}

AppModel::AppModel(Environment environment, QObject *parent)
    : QObject(parent)
    , m_env(std::move(environment))
{
    // Each gap is filled on its own, so a caller can replace a single seam and keep the production
    // pieces for the rest. The code below uses these fields without checking them again.
    if (!m_env.clock)
        m_env.clock = std::make_shared<SystemClock>();
    if (!m_env.credentialStore)
        m_env.credentialStore = std::make_shared<KeychainCredentialStore>();
    if (!m_env.reachability)
        m_env.reachability = std::make_shared<SystemReachability>();
    if (!m_env.openBrowser)
        m_env.openBrowser = WebSignIn::openInSystemBrowser;
    if (!m_env.computerName)
        m_env.computerName = BrowserSignIn::computerName;
    if (m_env.dataFolder.isEmpty())
        m_env.dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' + appDisplayName();
    if (!m_env.settings)
        m_env.settings = std::make_shared<QSettings>();

    // Set before the loop starts: tick() sleeps first, so until the next second this is the only
    // value now() can return.
    m_now = qint64(m_env.clock->now());
    // Lives as long as the model (or until the tick pauses): it ends at the
    // first tick after the model is gone.
    m_tickLoopAlive = true;
    // The loop gets its own share of the clock, because it may still be asleep on it when the
    // model is destroyed. The returned task is dropped; a QCoro coroutine keeps running without
    // it.
    tick(this, m_env.clock);
}

AppModel::~AppModel()
{
    // Whatever of the session is still waiting finds the model gone; its
    // requests are aborted now rather than left to run out.
    ++m_generation;
    // QPointers to the model turn null only in ~QObject, after this body. Work resumed by these
    // calls still finds the model, and only the generation moved on above turns it away.
    if (m_api)
        m_api->cancelRequests();
    if (m_liveStream)
        m_liveStream->stop();
    m_observations.clear();
    if (m_webSignIn)
        m_webSignIn->cancel();
}

// ---- change rule ----

void AppModel::setCredentials(std::optional<Credentials> credentials)
{
    assign(m_credentials, std::move(credentials), &AppModel::credentialsChanged);
}

void AppModel::setSessionEnded(bool ended)
{
    assign(m_sessionEnded, ended, &AppModel::sessionEndedChanged);
}

void AppModel::setSyncStatus(SyncStatus status)
{
    assign(m_syncStatus, std::move(status), &AppModel::syncStatusChanged);
}

void AppModel::setLiveConnected(bool connected)
{
    assign(m_liveConnected, connected, &AppModel::liveConnectedChanged);
}

void AppModel::setWebSignIn(WebSignIn *signIn)
{
    // Written out instead of using assign(): the field is a QPointer and the argument a raw
    // pointer, so the template could not deduce one T for both.
    if (m_webSignIn == signIn)
        return;
    m_webSignIn = signIn;
    emit webSignInChanged();
}

void AppModel::setToast(std::optional<Toast> toast)
{
    assign(m_toast, std::move(toast), &AppModel::toastChanged);
}

void AppModel::setDraft(EntryDraft draft)
{
    assign(m_draft, std::move(draft), &AppModel::draftChanged);
}

void AppModel::setDraftElapsedError(std::optional<QString> error)
{
    assign(m_draftElapsedError, std::move(error), &AppModel::draftElapsedErrorChanged);
}

void AppModel::setQuickEntryPins(QHash<QString, QString> pins)
{
    assign(m_quickEntryPins, std::move(pins), &AppModel::quickEntryPinsChanged);
}

void AppModel::setPendingServer(std::optional<QString> server)
{
    assign(m_pendingServer, std::move(server), &AppModel::pendingServerChanged);
}

void AppModel::setCalendarReveal(std::optional<CalendarReveal> reveal)
{
    assign(m_calendarReveal, std::move(reveal), &AppModel::calendarRevealChanged);
}

void AppModel::setNow(qint64 second)
{
    assign(m_now, second, &AppModel::nowChanged);
}

int AppModel::weekStartOverride() const
{
    // Asked each second by the window: read once, written only here.
    if (!m_weekStartOverride) {
        bool ok = false;
        // A missing key gives -1, and so does a stored value that is not a number, through ok.
        // Both mean that no weekday was chosen.
        const int value = m_env.settings->value(QStringLiteral("weekStartOverride"), -1).toInt(&ok);
        m_weekStartOverride = ok ? value : -1;
    }
    return *m_weekStartOverride;
}

void AppModel::setWeekStartOverride(int weekday)
{
    m_env.settings->setValue(QStringLiteral("weekStartOverride"), weekday);
    m_weekStartOverride = weekday;
}

// ---- derived values ----

QString AppModel::currency() const
{
    if (m_catalog.organization)
        return m_catalog.organization->currency;
    if (m_credentials) {
        if (const std::optional<Membership> membership = m_credentials->membership())
            return membership->currency;
    }
    return QStringLiteral("USD");
}

bool AppModel::roundAmountsDown() const
{
    if (m_catalog.organization)
        return m_catalog.organization->roundAmountsDown;
    if (m_credentials) {
        if (const std::optional<Membership> membership = m_credentials->membership())
            return membership->roundAmountsDown;
    }
    return false;
}

bool AppModel::isOnline() const
{
    return m_api.has_value() && m_syncStatus.kind != SyncStatus::Kind::Offline
        && m_syncStatus.kind != SyncStatus::Kind::Failed;
}

qint64 AppModel::currentSecond() const
{
    return m_clockFrozen ? m_now : qint64(m_env.clock->now());
}

int AppModel::weekStart() const
{
    const int override = weekStartOverride();
    // 0 is a real choice (Sunday), so only a negative value falls through to the user's setting.
    if (override >= 0)
        return override;
    if (m_credentials)
        return m_credentials->me.user.weekStart;
    return 1;
}

Days AppModel::days() const
{
    // Asked many times a second by the views: a named zone is looked up
    // once. The system's zone, the fallback, may change while we run.
    if (!m_credentials)
        return Days();
    const QString &name = m_credentials->me.user.timezone;
    if (m_days && m_days->first == name)
        return m_days->second;
    const Days days = Days::forZoneName(name);
    // Kept only when the name really resolved. For an unknown name the fallback zone has another
    // id, so it is looked up again on each call and follows a change of the system's zone.
    if (days.timeZone().id() == name.toLatin1())
        m_days.emplace(name, days);
    return days;
}

QString AppModel::todayKey() const
{
    const Days zone = days();
    const qint64 second = now();
    // The range is half-open: midnight itself belongs to the next day. The zone is compared too,
    // since the same second can fall on another day elsewhere, and a clock set back before `from`
    // also makes a new key.
    if (m_today && second >= m_today->from && second < m_today->until && m_today->days == zone)
        return m_today->key;
    const QString key = zone.dayKey(second);
    // The end is the start of the next calendar day, not `from` plus 86400: a day on which the
    // clocks change can last 23 or 25 hours.
    m_today = TodayCache {zone, zone.startOfDay(key), zone.startOfDay(zone.addingDays(key, 1)), key};
    return key;
}

QString AppModel::memberId() const
{
    if (m_db)
        return m_sessionMemberId;
    if (m_credentials) {
        if (const std::optional<Membership> membership = m_credentials->membership())
            return membership->memberId;
    }
    return QString();
}

// ---- the clock ----

std::chrono::milliseconds AppModel::tickDelay(double t)
{
    // At t = 100.25 the fraction is 0.25, so the delay is 750 + 5 = 755 ms and the wake falls at
    // 101.005. The 5 ms keep a slightly early timer from reading the old second again.
    const double fraction = t - std::trunc(t);
    return std::chrono::milliseconds(qint64((1.0 - fraction) * 1000.0) + 5);
}

QCoro::Task<void> AppModel::tick(QPointer<AppModel> model, std::shared_ptr<ModelClock> clock)
{
    for (;;) {
        // The delay is computed anew from the clock each round, so a late wake does not add up
        // over time.
        co_await clock->sleep(ModelClock::Wait::Tick, tickDelay(clock->now()));
        if (!model)
            co_return;
        if (model->m_tickPaused) {
            // Tells followClockDemand() that a resume needs a new loop. If the tick resumed before
            // this wake, the check above fails and the same loop carries on, so two never run
            // together.
            model->m_tickLoopAlive = false;
            co_return;
        }
        // Frozen, the loop keeps waking without writing, so unfreezing needs no restart.
        if (!model->m_clockFrozen)
            model->setNow(qint64(clock->now()));
    }
}

qint64 AppModel::pausedNow() const
{
    m_now = qint64(m_env.clock->now());
    return m_now;
}

void AppModel::setTickOnDemand(bool onDemand)
{
    m_tickOnDemand = onDemand;
    followClockDemand();
}

void AppModel::holdClock(const void *holder, bool held)
{
    // The pointer serves only as a key and is never dereferenced. Holding twice counts once, and a
    // holder must let go before it is destroyed, or its entry keeps the tick running.
    if (held)
        m_clockHolders.insert(holder);
    else
        m_clockHolders.remove(holder);
    followClockDemand();
}

void AppModel::followClockDemand()
{
    const bool paused = m_tickOnDemand && m_clockHolders.isEmpty();
    // Only the first hold and the last release get past this: with two holders, one leaving
    // changes nothing.
    if (paused == m_tickPaused)
        return;
    m_tickPaused = paused;
    // Paused, the loop ends at its next second; nothing else needs stopping.
    if (paused) {
        emit tickingChanged();
        return;
    }
    // After a short pause the old loop may still be asleep; it then finds the tick running and
    // goes on.
    if (!m_tickLoopAlive) {
        m_tickLoopAlive = true;
        tick(this, m_env.clock);
    }
    // The views waited while nothing showed them: one announcement brings
    // them to the current second, even when now() was read meanwhile.
    if (!m_clockFrozen)
        m_now = qint64(m_env.clock->now());
    emit nowChanged();
    emit tickingChanged();
}

// ---- toasts ----

void AppModel::showNotice(const QString &message)
{
    const Toast toast = Toast::notice(message);
    setToast(toast);
    // A notice offers no Undo, so the token of the toast it replaces must not stay behind.
    m_toastToken.reset();
    scheduleToastDismissal(toast, noticeSeconds);
}

void AppModel::scheduleToastDismissal(const Toast &toast, double seconds)
{
    // A new number cancels the dismissal that was pending: it no longer matches.
    const quint64 dismissal = ++m_toastCounter;
    // With dismissal 1 pending, a new call stores 2 here; when the first sleep ends, 1 no longer
    // matches and does nothing.
    m_toastTask = dismissal;
    dismissToast(this, m_env.clock, toast, seconds, dismissal);
}

void AppModel::setToastHover(bool hovering)
{
    // The sleep itself is not interrupted: with no number stored, the pending dismissal matches
    // nothing when it wakes. Leaving starts a full afterHoverSeconds, whatever time was left
    // before.
    m_toastTask.reset();
    if (hovering || !m_toast)
        return;
    scheduleToastDismissal(*m_toast, afterHoverSeconds);
}

QCoro::Task<void> AppModel::dismissToast(QPointer<AppModel> model, std::shared_ptr<ModelClock> clock, Toast toast,
                                         double seconds, quint64 dismissal)
{
    // The toast is a by-value parameter because the caller may pass m_toast itself, which can be
    // replaced during this sleep.
    co_await clock->sleep(ModelClock::Wait::ToastDismissal, std::chrono::milliseconds(std::llround(seconds * 1000)));
    if (!model || model->m_toastTask != dismissal)
        co_return;
    model->m_toastTask.reset();
    // A newer toast (another id) stays.
    if (model->m_toast && model->m_toast->id == toast.id)
        model->setToast(std::nullopt);
}

// ---- errors ----

QString AppModel::describe(std::exception_ptr error)
{
    try {
        // Rethrowing is the way to get at the type inside an exception_ptr. The pointer must not
        // be null. The handlers are tried in order, so std::exception has to come after the
        // specific types.
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        return e.text();
    } catch (const BrowserSignIn::CallbackError &e) {
        return e.text();
    } catch (const DatabaseError &e) {
        return e.message();
    } catch (const DecodeError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Something went wrong.");
}
