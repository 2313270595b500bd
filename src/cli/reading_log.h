#pragma once

#include "record/reading_lines.h"
#include "sensor/sensor_id.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// Writes readings one complete line at a time and flushes each, so that a
// pipe or a file being followed sees every reading at once and is never cut
// mid-line. CSV and JSON name each reading's sensor; text does where the
// run has more than one.
class TReadingLog {
public:
    TReadingLog(std::FILE* out, TLogFormat format, TTempUnit unit = TTempUnit::Celsius);

    // The run's sensors: a tick's Sensor is a place in this list.
    void SetSensors(const std::vector<TSensor>& sensors) { Sensors = sensors; }
    void WriteHeader();
    // `time` is ISO 8601 with milliseconds and the UTC offset.
    void WriteReading(const std::string& time, const TTick& tick);

private:
    void WriteLine(const std::string& line);

    std::FILE* Out;
    TLogFormat Format;
    TTempUnit Unit;
    std::vector<TSensor> Sensors;
};
