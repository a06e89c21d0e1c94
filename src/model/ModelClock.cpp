#include "model/ModelClock.h"

#include <QCoroTimer>
#include <QTimer>

double SystemClock::now() const
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

QCoro::Task<void> SystemClock::sleep(Wait, std::chrono::milliseconds duration)
{
    // A coarse timer may be 5% late, which would put the second tick well
    // past its mark.
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}
