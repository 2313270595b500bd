#pragma once

#include "link/sensor_link.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// A run's state as a file for node_exporter's textfile collector, in
// Prometheus's text exposition format. The temperature is there only while
// the last reading gave one; when the last good reading was taken is always
// there once there was one, so that alerts can tell a stale value.
class TTextfileMetrics {
public:
    explicit TTextfileMetrics(std::string port) : Port(std::move(port)) {}

    // One reading, taken at `time` (milliseconds since 1970).
    void NoteReading(TReading reading, std::optional<std::int32_t> hundredths, std::int64_t time);
    // Whether the run goes on; once it has ended there is no current reading.
    void SetUp(bool up)
    {
        Up = up;
        if (!up)
            Current.reset();
    }
    std::string Text() const;

private:
    std::string Port;
    bool Up = true;
    std::optional<std::int32_t> Current;
    std::optional<std::int64_t> LastGood;
    std::uint64_t Readings = 0;
    std::uint64_t NoAnswer = 0;
    std::uint64_t LineFailed = 0;
    std::uint64_t SettingsLost = 0;
};

// The file a port's metrics go to: "thermometer-<port>.prom", with every
// character of the port name that is not a letter, digit, '.', '-' or '_'
// made a '_'.
QString TextfileName(const std::string& port);
