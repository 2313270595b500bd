#pragma once

#include "os/job_thread.h"
#include "textfile_metrics.h"

#include <QString>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

// Keeps node_exporter's textfile for a run up to date: the file is replaced
// whole after each tick and each change, and once more when the run ends.
// The disk is written on a thread of its own, so that a slow disk never
// holds up the engine's thread; while it is slow, only the newest metrics
// are written. A failure to write goes to `errors`, once for each new
// reason.
class TTextfileWriter {
public:
    TTextfileWriter(const QString& folder, const std::string& port, const std::string& label, std::FILE* errors);

    TTextfileMetrics& Metrics() { return State; }
    // The run's sensors, at each start before its first tick: a series each.
    void SetSensors(const std::vector<TSensor>& sensors) { State.SetSensors(sensors); }
    // Has the file replaced with the metrics as they are now.
    void Write();
    // The run has ended: the last file is written before it returns.
    void End();

private:
    void Replace();

    TTextfileMetrics State;
    const QString File;
    std::FILE* const Errors;
    std::mutex Lock;
    std::string Newest;       // not yet written; empty once it has been
    QString LastFailure;      // the writing thread's own
    TJobThread Disk;          // last: it ends before what it writes goes
};
