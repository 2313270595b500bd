/*
 * Turns SIGINT and SIGTERM into readable data on a descriptor, which can be polled or watched by
 * the event loop. Both ways go through Asked, which empties the descriptor and remembers in Seen
 * that a signal came.
 */
#include "stop_signal.h"

#include <QSocketNotifier>

#include <csignal>

#include <sys/signalfd.h>
#include <unistd.h>

namespace {

sigset_t StopSignals()
{
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    return blocked;
}

}  // namespace

struct TStopSignal::TWatch {
    int Descriptor = -1;
    std::unique_ptr<QSocketNotifier> Notifier;
};

// Threads inherit the blocked set, so a signal can only ever reach the
// descriptor.
TStopSignal::TStopSignal() : Watch(std::make_unique<TWatch>())
{
    const sigset_t blocked = StopSignals();
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    // Without SFD_NONBLOCK, the read in Asked would wait for a signal instead of returning.
    Watch->Descriptor = signalfd(-1, &blocked, SFD_NONBLOCK | SFD_CLOEXEC);
}

TStopSignal::~TStopSignal()
{
    Watch->Notifier.reset();
    if (Watch->Descriptor >= 0)
        close(Watch->Descriptor);
}

bool TStopSignal::Asked()
{
    signalfd_siginfo info{};
    while (Watch->Descriptor >= 0 && read(Watch->Descriptor, &info, sizeof info) == sizeof info)
        Seen = true;
    return Seen;
}

void TStopSignal::OnStop(std::function<void()> stop)
{
    if (Watch->Descriptor < 0)
        return;
    Watch->Notifier = std::make_unique<QSocketNotifier>(Watch->Descriptor, QSocketNotifier::Read);
    // Once is enough: the run is ending.
    QObject::connect(Watch->Notifier.get(), &QSocketNotifier::activated, [this, stop] {
        if (!Asked())
            return;
        Watch->Notifier->setEnabled(false);
        stop();
    });
    // An earlier Asked may have emptied the descriptor already, so the notifier alone would stay
    // silent; Seen still tells.
    if (Asked()) {
        Watch->Notifier->setEnabled(false);
        stop();
    }
}

void UnblockStopSignals()
{
    // A blocked mask survives exec, so the new program would otherwise never get these signals.
    const sigset_t blocked = StopSignals();
    pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
}
