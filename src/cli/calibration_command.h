#pragma once

#include "calibration/calibration_rules.h"
#include "sensor/temp_unit.h"

#include <QString>

#include <cstdio>
#include <string>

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
// Keeps a point measured on the port, or says why it was refused (exit 1).
int KeepCalibrationPoint(const QString& store, const std::string& port, const TCalibrationPoint& point,
                         TTempUnit unit, std::FILE* out, std::FILE* err);
