#pragma once

// The model's one view of time: the wall clock, and waits on a monotonic
// clock. Every timed behaviour of the model (the second tick, the pause
// before a sync, reconnect delays, the retry loop, toast dismissal) waits
// through it, so tests can shorten or record the waits.

#include <QCoroTask>

#include <chrono>

class ModelClock {
public:
    // What a wait is for, so a test clock can treat each kind its own way.
    enum class Wait { Tick, SyncDelay, Reconnect, RetryPending, ToastDismissal, IdlePoll };

    virtual ~ModelClock() = default;

    // Wall-clock seconds since 1970, with the fraction of the current second.
    virtual double now() const = 0;
    // Resumes the caller after `duration`; never throws. A wait cannot be
    // interrupted: whoever waits checks afterwards whether it is still wanted.
    virtual QCoro::Task<void> sleep(Wait purpose, std::chrono::milliseconds duration) = 0;
};

// The system's clock and precise timers of the calling thread's event loop.
class SystemClock : public ModelClock {
public:
    double now() const override;
    QCoro::Task<void> sleep(Wait purpose, std::chrono::milliseconds duration) override;
};
