#pragma once

#include "calibration/calibration_rules.h"
#include "sensor/temp_unit.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

class TReadingLog;

// The calibration points kept in a store, as the command line shows, keeps
// and clears them. `port` is as the system names it; each returns the exit
// code, and says what went wrong on `err`.

// The correction in force for the port: none when the store is missing or
// holds none. A store that cannot be read is said on `err`, and gives none.
TCorrection LoadCorrection(const QString& store, const std::string& port, std::FILE* err);
// Lists the points in force, with their dates and notes, and the correction.
int ShowCalibration(const QString& store, const std::string& port, TTempUnit unit, std::FILE* out,
                    std::FILE* err);
// Retires every point in force: readings are uncorrected from then on.
int ClearCalibration(const QString& store, const std::string& port, std::FILE* out, std::FILE* err);
// Whether a recording (a service's, or the window's) is reading the port
// now, into this store: a run not ended with a tick in the last seconds.
bool BeingRecorded(const QString& store, const std::string& port, std::int64_t now);
// The recording's readings of the port over the next `seconds`, each written
// to `log` as it reaches the store (the converter's own), until the span is
// in or `stopped`. A recording that stops meanwhile gives what it kept.
TCalibrationSpan SpanFromRecording(const QString& store, const std::string& port, int seconds, TReadingLog& log,
                                   const std::function<bool()>& stopped);
// Keeps a point measured on the port, or says why it was refused (exit 1).
int KeepCalibrationPoint(const QString& store, const std::string& port, const TCalibrationPoint& point,
                         TTempUnit unit, std::FILE* out, std::FILE* err);
