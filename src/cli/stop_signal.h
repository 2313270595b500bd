#pragma once

#include <chrono>

// SIGINT and SIGTERM (Ctrl+C and Ctrl+Break, or a console closing, on
// Windows) ask the run to end. They are only looked at while the run waits
// for its next reading, so a reading is never cut short.
class TStopSignal {
public:
    TStopSignal();
    ~TStopSignal();
    TStopSignal(const TStopSignal&) = delete;
    TStopSignal& operator=(const TStopSignal&) = delete;

    // Sleeps until `deadline`; true when asked to stop before (or at) it.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);
};
