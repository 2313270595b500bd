#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

// Wakes the engine's thread (the window's, or the command line's main
// thread) from another one: Wake, from any thread, makes `onWake` run soon on
// the thread that made the waker, from its event loop. On Linux the other
// thread only writes a byte to a socket, so it never touches Qt's own
// structures (and the thread checker sees the hand-over).
class TThreadWaker {
public:
    explicit TThreadWaker(std::function<void()> onWake);
    ~TThreadWaker();
    TThreadWaker(const TThreadWaker&) = delete;
    TThreadWaker& operator=(const TThreadWaker&) = delete;

    void Wake();

private:
    std::function<void()> OnWake;
    int Ends[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> Notifier;
    std::unique_ptr<QObject> Context;
};
