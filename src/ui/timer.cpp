#include "timer.h"

#include <stdexcept>

TTimer::TTimer(QObject* owner) : QObject(owner)
{
    Timer.setTimerType(Qt::CoarseTimer);
    connect(&Timer, &QTimer::timeout, this, [this] {
        if (OnTimer)
            OnTimer();
    });
}

void TTimer::SetEnabled(bool on)
{
    if (on == Timer.isActive())
        return;
    if (!on) {
        Timer.stop();
        return;
    }
    Timer.start();
    if (!Timer.isActive())
        throw std::runtime_error("タイマーを開始できません。ほかのプログラムを閉じてから、もう一度測定してください。");
}
