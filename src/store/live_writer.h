#pragma once

#include "live_file.h"
#include "os/job_thread.h"

#include <mutex>
#include <optional>
#include <string>

// Replaces a recording's live file on a thread of its own, so that neither
// the bus nor the store ever waits for it. Only the latest state is
// written: one that comes while the one before is being written replaces
// it in the queue.
class TLiveWriter {
public:
    TLiveWriter();
    // Writes what waits, then ends the thread.
    ~TLiveWriter();
    void Write(const std::string& path, const TLiveState& state);
    // The recording ended: its file goes (after any write still waiting).
    void Remove(const std::string& path);
    void AwaitIdle() { Jobs.AwaitIdle(); }

private:
    void WriteWaiting();

    std::mutex Lock;
    std::optional<std::pair<std::string, TLiveState>> Waiting;
    TJobThread Jobs;  // last: it ends before what it writes goes
};
