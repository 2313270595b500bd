#pragma once

#include "sensor/temp_unit.h"
#include "tick.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <string>

enum class TLogFormat { Text, Csv, Json };

// The readings as lines of text, the same wherever they are written: the
// command-line program's output and the window's saved CSV. A tick with no
// reading never gives a number.
//
// Text is the reading in `unit`. CSV and JSON always carry degrees Celsius
// (corrected), then the converter's own reading before any calibration
// (raw_celsius), then, for another unit, the reading in it (fahrenheit or
// kelvin), then, where the sensor is given, its name (sensor), and where
// the port is given (an export of every port), the port (port), last so
// that what reads today's columns by place goes on reading them. A text
// line with a sensor starts with its name; text never names the port.

// The line before the readings, or nothing where the format has none.
std::optional<std::string> HeaderLine(TLogFormat format, TTempUnit unit = TTempUnit::Celsius,
                                      bool withSensor = false, bool withPort = false);
// One reading, without the line end; `time` as Iso8601 gives it; `sensor`
// the name of the sensor it is of, where the line names it.
std::string ReadingLine(TLogFormat format, const std::string& time, const TTick& tick,
                        TTempUnit unit = TTempUnit::Celsius, const std::optional<std::string>& sensor = std::nullopt,
                        const std::optional<std::string>& port = std::nullopt);

// Local time with milliseconds and the UTC offset, "2026-12-15T09:30:01.002+09:00".
std::string Iso8601(const QDateTime& time);
