#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// A periodic timer that is switched on and off, and says when the system
// gives it no timer.
class TTimer : public QObject {
public:
    explicit TTimer(QObject* owner = nullptr);

    // Switching on returns false when no timer can be had. Setting the state
    // it already has does nothing.
    bool SetEnabled(bool on);
    bool Enabled() const { return Timer.isActive(); }
    int Interval() const { return Timer.interval(); }
    void SetInterval(int milliseconds) { Timer.setInterval(milliseconds); }

    std::function<void()> OnTimer;

private:
    QTimer Timer;
};
