#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a service stopping, Ctrl+C, the terminal or
// session going) close the window as its close box would, on the window's
// thread, so that the readings are written before the program ends. Windows
// sends the window its own messages for the session's end instead.
class TQuitSignal {
public:
    explicit TQuitSignal(std::function<void()> quit);
    ~TQuitSignal();
    TQuitSignal(const TQuitSignal&) = delete;
    TQuitSignal& operator=(const TQuitSignal&) = delete;

private:
    std::function<void()> Quit;
    std::unique_ptr<QSocketNotifier> Notifier;
};
