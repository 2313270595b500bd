#pragma once

#include "sensor/temp_unit.h"
#include "tick.h"

#include <QString>

#include <string>
#include <vector>

// One line of the CSV: a tick, and the name of the sensor it is of.
struct TCsvRow {
    TTick Tick;
    std::string Sensor;
};

// Writes the rows as CSV, in the command-line program's format, to a
// temporary file that is renamed into place only when all of it was written:
// a failure never leaves half a file. Returns the system's reason on failure,
// an empty text on success.
// The readings are in degrees Celsius, then before calibration, then in
// `unit` when it is another, then the sensor's name.
QString SaveCsv(const std::vector<TCsvRow>& rows, const QString& path, TTempUnit unit = TTempUnit::Celsius);
