#pragma once

#include <functional>
#include <string>

// A program that the service manager started, run as its one service: told
// to the manager as running, `run` runs on the calling thread (Qt's main
// one), given the service's name as the manager gave it, while the
// manager's dispatcher runs on a thread of its own.
// A stop from the manager, or at shutdown, calls `askStop` on that thread
// and reports the stop as pending, with a checkpoint each second, until
// `run` returns; then the service is stopped with its exit code.
struct TServiceRunResult {
    unsigned long Error = 0;  // Windows' error code when the manager did not start the service
    int ExitCode = 0;         // the run's
};
TServiceRunResult RunUnderServiceManager(std::function<void()> askStop,
                                         const std::function<int(const std::wstring& name)>& run);

// How long a stop may take, told to the manager with every checkpoint: the
// longest the run takes to end (an alarm command's 10 s, the broker's 2 s,
// the store's last write), with room to spare.
constexpr unsigned long ServiceStopWaitMs = 20 * 1000;
