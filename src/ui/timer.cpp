#include "timer.h"

#include <QCoreApplication>

#include <stdexcept>

TTimer::TTimer(QObject* owner) : QObject(owner)
{
    // A coarse timer drifts by up to 5 % of its interval; readings come on the second.
    Timer.setTimerType(Qt::PreciseTimer);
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
        throw std::runtime_error(
            QCoreApplication::translate("TTimer",
                                        "タイマーを開始できません。ほかのプログラムを閉じてから、もう一度測定してください。")
                .toLocal8Bit()
                .toStdString());
}
