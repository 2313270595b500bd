#pragma once

#include "record/textfile_metrics.h"

#include <QString>

#include <cstdio>

// Keeps node_exporter's textfile for a run up to date: the file is replaced
// whole after each reading, and once more when the run ends. A failure to
// write goes to `errors`, once for each new reason.
class TTextfileWriter {
public:
    TTextfileWriter(const QString& folder, const std::string& port, const std::string& label, std::FILE* errors);

    void NoteReading(TReading reading, std::optional<std::int32_t> hundredths, std::int64_t time);
    void End();

private:
    void Write();

    TTextfileMetrics Metrics;
    QString File;
    std::FILE* Errors;
    QString LastFailure;
};
