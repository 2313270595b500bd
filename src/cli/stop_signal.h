#pragma once

#include <functional>
#include <memory>

// SIGINT and SIGTERM (Ctrl+C and Ctrl+Break, or a console closing, on
// Windows) ask the run to end. They never interrupt anything: on Linux they
// are blocked in every thread and read from a descriptor, so they must be
// set up before any thread starts; on Windows the console's handler only
// raises an event. A bus transaction is never cut short.
class TStopSignal {
public:
    TStopSignal();
    ~TStopSignal();
    TStopSignal(const TStopSignal&) = delete;
    TStopSignal& operator=(const TStopSignal&) = delete;

    // Whether a stop has been asked for, looked at between the steps of a
    // check that runs without an event loop.
    bool Asked();
    // From now on `stop` is called from the event loop when one is asked
    // for (at once, when one was asked for already).
    void OnStop(std::function<void()> stop);

private:
    struct TWatch;
    std::unique_ptr<TWatch> Watch;
    bool Seen = false;
};

// In a child process about to run another program: the stop signals are
// unblocked again, as every program expects them.
void UnblockStopSignals();

#ifdef _WIN32
// From any thread: asks the run to end as Ctrl+C does (a stop from the
// service manager), also before the run watches for one.
void RaiseStop();
#endif
