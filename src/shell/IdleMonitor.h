#pragma once

// While a timer runs, notices time away from the computer (no input for the
// threshold, or the computer asleep) and asks what should happen to it: keep
// it, discard it and go on timing in a new entry, or discard it and stop.
// Polls every 10 s through the model's clock; the question is a seam, so the
// alert can be answered by a test.

#include "model/AppModel.h"
#include "shell/IdleRules.h"
#include "shell/IdleSource.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class SleepWatcher;

class IdleMonitor : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds pollInterval {10};

    // Shows the question and calls `answer` once when the person has
    // answered; closing the question counts as "Keep It".
    using Ask = std::function<void(const IdleAlert &alert, std::function<void(IdleAnswer)> answer)>;

    // `source` may be null: then only sleep is noticed. The settings are
    // the model's.
    IdleMonitor(AppModel *model, std::unique_ptr<IdleSource> source, Ask ask, QObject *parent = nullptr);
    ~IdleMonitor() override;

    // Seconds the computer has spent suspended since it booted, or nothing
    // where that cannot be read.
    using SuspendedSeconds = std::function<std::optional<double>()>;
    static std::optional<double> systemSuspendedSeconds();
    // Where no one reports sleep and wake (no logind), each poll looks at
    // `reading` instead: when it grew, the computer slept that long since
    // the last poll. An empty reading stops it.
    void watchSuspension(SuspendedSeconds reading);
    bool watchesSuspension() const { return bool(m_suspended); }
    // Sleep and wake as logind reports them, with the polls looking at
    // `reading` until logind has shown that it answers: a system bus may
    // have no logind, or one that refuses us.
    void followSleep(SleepWatcher *watcher, SuspendedSeconds reading);

    // One poll (the polling loop calls it every 10 s).
    void tick();
    // The computer is about to sleep / has woken up.
    void willSleep();
    void didWake();

    bool isAsking() const { return m_tracker.asking; }
    const IdleTracker &tracker() const { return m_tracker; }

signals:
    // A poll found that the computer slept (only while watching suspension).
    void wokeUp();

private:
    void noticeSuspension();

    IdleSettings settings() const;
    qint64 now() const;
    void ask(const IdleSpan &span);
    void apply(const IdleSpan &span, IdleAnswer answer);

    QPointer<AppModel> m_model;
    std::unique_ptr<IdleSource> m_source;
    Ask m_ask;
    // The model's, kept so that a sleep noted after the model went still has a clock.
    std::shared_ptr<ModelClock> m_clock;
    std::shared_ptr<QSettings> m_settings;
    IdleTracker m_tracker;
    // A wake may ask while a question is up: polls wait for both answers.
    int m_openQuestions = 0;
    SuspendedSeconds m_suspended;
    std::optional<double> m_lastSuspended;
};
