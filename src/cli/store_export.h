#pragma once

#include "record/reading_lines.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <string>

// The readings kept by the window, written out as the command-line program
// writes its own: every stored tick from `Since` to `Until` (both included)
// of one port or of all, and of one sensor or of all, in time order, a tick
// with no reading as no number, each with its sensor's name (in text, where
// there is more than one sensor). It only reads, so the window may go on
// recording meanwhile.
struct TExportPlan {
    QString Store;
    std::string Port;    // empty: every port
    std::string Sensor;  // a sensor's name; empty: every sensor
    std::int64_t Since = 0;
    std::int64_t Until = INT64_MAX;
    TLogFormat Format = TLogFormat::Csv;
    TTempUnit Unit = TTempUnit::Celsius;
};

// Returns the exit code: 0; 1 for a file that is not a store (left as it
// is); 2 when the store cannot be read (said on `err`).
int ExportReadings(const TExportPlan& plan, std::FILE* out, std::FILE* err);
