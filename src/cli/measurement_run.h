#pragma once

#include "link/sensor_link.h"
#include "reading_log.h"
#include "stop_signal.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

// The program's exit codes.
enum TExitCode : int {
    ExitAllRead = 0,       // every reading was taken
    ExitBadOption = 1,     // the command line was wrong
    ExitNoStart = 2,       // the port did not open, no board answered, or the converter did not
    ExitLost = 3,          // the connection was lost during the run
    ExitSomeUnanswered = 4 // the run ended with some ticks unanswered
};

struct TRunPlan {
    std::string Port;
    std::chrono::nanoseconds Interval;
    std::uint64_t Count;  // readings to take; 0 until stopped
    // Runs before each reading, with its number from 0 (the demo's script).
    std::function<void(std::uint64_t)> BeforeReading;
    // Runs after each reading that did not lose the port, with its time in
    // milliseconds since 1970 (the textfile for monitoring).
    std::function<void(TReading, std::optional<std::int32_t>, std::int64_t)> AfterReading;
};

// Opens the port, configures the converter and takes the readings on a fixed
// schedule (reading n at start + n × interval, however long each took),
// writing each to `log`. Failures go to `errors` in English. The port is
// closed on every path. Returns the exit code.
int RunMeasurement(TSensorLink& link, const TRunPlan& plan, TReadingLog& log, TStopSignal& stop,
                   std::FILE* errors);
