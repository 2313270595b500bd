#include "timer.h"

TTimer::TTimer(QObject* owner) : QObject(owner)
{
    // A coarse timer drifts by up to 5 % of its interval; readings come on the
    // second. A precise one keeps its phase, and skips the ticks already past
    // when one came too late, so that the next ones do not crowd in.
    Timer.setTimerType(Qt::PreciseTimer);
    connect(&Timer, &QTimer::timeout, this, [this] {
        if (OnTimer)
            OnTimer();
    });
}

bool TTimer::SetEnabled(bool on)
{
    if (on == Timer.isActive())
        return true;
    if (!on) {
        Timer.stop();
        return true;
    }
    Timer.start();
    return Timer.isActive();
}
