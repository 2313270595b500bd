#include "quit_signal.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end for the handler, which may only make system calls; the one
// pair of the program.
int SignalPipe[2] = {-1, -1};

void Caught(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(SignalPipe[0], &byte, 1);
}

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

}  // namespace

TQuitSignal::TQuitSignal(std::function<void()> quit) : Quit(std::move(quit))
{
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) != 0)
        return;  // the signals then end the program as they always do
    Notifier = std::make_unique<QSocketNotifier>(SignalPipe[1], QSocketNotifier::Read);
    QObject::connect(Notifier.get(), &QSocketNotifier::activated, [this] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = read(SignalPipe[1], &byte, 1);
        Quit();
    });
    struct sigaction action = {};
    action.sa_handler = Caught;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : Signals)
        sigaction(signal, &action, nullptr);
}

TQuitSignal::~TQuitSignal()
{
    for (const int signal : Signals)
        std::signal(signal, SIG_DFL);
    Notifier.reset();
    for (int& end : SignalPipe) {
        if (end >= 0)
            close(end);
        end = -1;
    }
}
