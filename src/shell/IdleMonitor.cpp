#include "shell/IdleMonitor.h"

#include "shell/ShellSettings.h"
#include "shell/SleepWatcher.h"

#include <cmath>

#include <time.h>
#include <utility>

namespace {

QCoro::Task<void> poll(QPointer<IdleMonitor> monitor, std::shared_ptr<ModelClock> clock)
{
    while (monitor) {
        co_await clock->sleep(ModelClock::Wait::IdlePoll, IdleMonitor::pollInterval);
        if (!monitor)
            co_return;
        monitor->tick();
    }
}

} // namespace

IdleMonitor::IdleMonitor(AppModel *model, std::unique_ptr<IdleSource> source, Ask ask, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_source(std::move(source))
    , m_ask(std::move(ask))
    , m_clock(model->environment().clock)
    , m_settings(model->environment().settings)
{
    poll(this, m_clock);
}

IdleMonitor::~IdleMonitor() = default;

IdleSettings IdleMonitor::settings() const
{
    return IdleSettings {ShellSettings::idleIsEnabled(*m_settings), ShellSettings::idleThresholdSeconds(*m_settings)};
}

qint64 IdleMonitor::now() const
{
    return qint64(std::floor(m_clock->now()));
}

std::optional<double> IdleMonitor::systemSuspendedSeconds()
{
    // The boot clock runs on through a suspend, the monotonic clock does
    // not: the gap between them is the time spent asleep.
    timespec boot {};
    timespec monotonic {};
    if (clock_gettime(CLOCK_BOOTTIME, &boot) != 0 || clock_gettime(CLOCK_MONOTONIC, &monotonic) != 0)
        return std::nullopt;
    return double(boot.tv_sec - monotonic.tv_sec) + double(boot.tv_nsec - monotonic.tv_nsec) / 1e9;
}

void IdleMonitor::watchSuspension(SuspendedSeconds reading)
{
    m_suspended = std::move(reading);
    m_lastSuspended = m_suspended ? m_suspended() : std::nullopt;
}

void IdleMonitor::followSleep(SleepWatcher *watcher, SuspendedSeconds reading)
{
    connect(watcher, &SleepWatcher::aboutToSleep, this, &IdleMonitor::willSleep);
    connect(watcher, &SleepWatcher::wokeUp, this, &IdleMonitor::didWake);
    if (watcher->isAnswering())
        return;
    watchSuspension(std::move(reading));
    connect(watcher, &SleepWatcher::answering, this, [this] { watchSuspension({}); });
}

void IdleMonitor::noticeSuspension()
{
    if (!m_suspended)
        return;
    const std::optional<double> reading = m_suspended();
    const std::optional<double> last = std::exchange(m_lastSuspended, reading);
    // Clock noise is far below a second; a suspend lasts seconds at least.
    constexpr double shortestSleep = 2.0;
    if (!reading || !last || !std::isfinite(*reading) || !std::isfinite(*last) || *reading - *last < shortestSleep)
        return;
    const qint64 asleep = qint64(*reading - *last);
    m_tracker.willSleep(now() - asleep);
    emit wokeUp();
    didWake();
}

void IdleMonitor::tick()
{
    noticeSuspension();
    if (!m_model) {
        m_tracker.idleSince.reset();
        return;
    }
    // The source is read only while a timer runs: a poll without one costs nothing.
    const bool reads = m_model->running() && !m_tracker.asking && m_source;
    const std::optional<double> idle = reads ? m_source->idleSeconds() : std::nullopt;
    if (const auto span = m_tracker.tick(settings(), m_model->running(), idle, now()))
        ask(*span);
}

void IdleMonitor::willSleep()
{
    // logind's word may come late, after the wake (it froze us before we
    // heard it): a sleep the polls can already see is asked about as such.
    noticeSuspension();
    m_tracker.willSleep(now());
}

void IdleMonitor::didWake()
{
    if (!m_model) {
        m_tracker.sleptAt.reset();
        return;
    }
    if (const auto span = m_tracker.didWake(settings(), m_model->running(), now()))
        ask(*span);
}

void IdleMonitor::ask(const IdleSpan &span)
{
    const std::optional<TimeEntry> &running = m_model->running();
    if (!running)
        return;
    m_tracker.asking = true;
    ++m_openQuestions;
    const IdleAlert alert = idleAlert(span, *running, m_model->days(), m_model->catalog());
    QPointer<IdleMonitor> self(this);
    auto answered = std::make_shared<bool>(false);
    m_ask(alert, [self, span, answered](IdleAnswer answer) {
        if (!self || *answered)
            return;
        *answered = true;
        self->apply(span, answer);
        if (self) {
            self->m_tracker.answered();
            self->m_tracker.asking = --self->m_openQuestions > 0;
        }
    });
}

void IdleMonitor::apply(const IdleSpan &span, IdleAnswer answer)
{
    if (answer == IdleAnswer::KeepIt || !m_model)
        return;
    // The question may have been up for a while: act only on the entry it
    // was about, and only while that entry, as stored, still runs.
    const std::optional<TimeEntry> &running = m_model->running();
    if (!idleAnswerApplies(span, running))
        return;
    const std::optional<TimeEntry> stored = m_model->fetchEntry(span.entryId);
    if (!stored || stored->isDeleted() || !idleAnswerApplies(span, stored))
        return;

    EntryDraft again;
    again.description = stored->description;
    again.projectId = stored->projectId;
    again.taskId = stored->taskId;
    again.tagIds = stored->tagIds;
    again.billable = stored->billable;
    m_model->stopTimerAt(span.from);
    if (answer == IdleAnswer::DiscardAndContinue)
        m_model->startTimer(again);
}
