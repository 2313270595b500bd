#pragma once

#include "record/reading_lines.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <string>

// The readings kept by the window, written out as the command-line program
// writes its own: every stored tick from `Since` to `Until` (both included)
// of one port or of all, in time order, a tick with no reading as no
// number. It only reads, so the window may go on recording meanwhile.
struct TExportPlan {
    QString Store;
    std::string Port;  // empty: every port
    std::int64_t Since = 0;
    std::int64_t Until = INT64_MAX;
    TLogFormat Format = TLogFormat::Csv;
    TTempUnit Unit = TTempUnit::Celsius;
};

// Returns the exit code: 0, or 2 when the store cannot be read (said on `err`).
int ExportReadings(const TExportPlan& plan, std::FILE* out, std::FILE* err);
