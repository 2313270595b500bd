#include "stop_signal.h"

#include <cerrno>
#include <csignal>
#include <ctime>

namespace {

sigset_t StopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

}  // namespace

// The signals are blocked and taken with sigtimedwait: no handler runs in the
// middle of a bus transaction, and a signal that comes during a reading
// waits for the next pause.
TStopSignal::TStopSignal()
{
    const sigset_t signals = StopSignals();
    sigprocmask(SIG_BLOCK, &signals, nullptr);
}

TStopSignal::~TStopSignal()
{
    const sigset_t signals = StopSignals();
    sigprocmask(SIG_UNBLOCK, &signals, nullptr);
}

bool TStopSignal::WaitUntil(std::chrono::steady_clock::time_point deadline)
{
    const sigset_t signals = StopSignals();
    for (;;) {
        const auto left = deadline - std::chrono::steady_clock::now();
        const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec timeout{static_cast<time_t>(nanoseconds > 0 ? nanoseconds / 1000000000 : 0),
                               static_cast<long>(nanoseconds > 0 ? nanoseconds % 1000000000 : 0)};
        if (sigtimedwait(&signals, nullptr, &timeout) >= 0)
            return true;
        if (errno == EAGAIN)
            return false;  // the deadline came
        // EINTR: another signal; wait on.
    }
}
