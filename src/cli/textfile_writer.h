#pragma once

#include "record/textfile_metrics.h"

#include <QString>

#include <cstdio>

// Keeps node_exporter's textfile for a run up to date: the file is replaced
// whole after each tick and each change, and once more when the run ends. A
// failure to write goes to `errors`, once for each new reason.
class TTextfileWriter {
public:
    TTextfileWriter(const QString& folder, const std::string& port, const std::string& label, std::FILE* errors);

    TTextfileMetrics& Metrics() { return State; }
    // Replaces the file with the metrics as they are now.
    void Write();
    void End();

private:
    TTextfileMetrics State;
    QString File;
    std::FILE* Errors;
    QString LastFailure;
};
