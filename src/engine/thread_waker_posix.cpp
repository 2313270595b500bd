/*
 * Turns a wake from another thread into a call on the waker's own: Wake writes a byte to one end
 * of a socket pair, and the notifier on the other end runs OnWake.
 */
#include "thread_waker.h"

#include <QSocketNotifier>

#include <stdexcept>

#include <sys/socket.h>
#include <unistd.h>

TThreadWaker::TThreadWaker(std::function<void()> onWake) : OnWake(std::move(onWake))
{
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, Ends) != 0)
        throw std::runtime_error("no socket pair to wake the engine's thread");
    Notifier = std::make_unique<QSocketNotifier>(Ends[1], QSocketNotifier::Read);
    QObject::connect(Notifier.get(), &QSocketNotifier::activated, [this] {
        char bytes[64];
        // Emptied before OnWake, so a wake that comes during the call leaves a new byte and brings
        // another.
        while (read(Ends[1], bytes, sizeof bytes) > 0) {
        }
        OnWake();
    });
}

TThreadWaker::~TThreadWaker()
{
    Notifier.reset();
    close(Ends[0]);
    close(Ends[1]);
}

// A full socket already holds a wake-up that has not been seen.
void TThreadWaker::Wake()
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(Ends[0], &byte, 1);
}
