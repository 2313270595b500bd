#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// A periodic timer that is switched on and off, and says so when the system
// gives it no timer.
class TTimer : public QObject {
public:
    explicit TTimer(QObject* owner);

    // Switching on raises std::runtime_error when no timer can be had.
    // Setting the state it already has does nothing.
    void SetEnabled(bool on);
    bool Enabled() const { return Timer.isActive(); }
    int Interval() const { return Timer.interval(); }
    void SetInterval(int milliseconds) { Timer.setInterval(milliseconds); }

    std::function<void()> OnTimer;

private:
    QTimer Timer;
};
