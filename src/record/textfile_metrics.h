#pragma once

#include "alarm/alarm_rules.h"
#include "tick.h"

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

    // One tick of the run: a reading, or a gap with its cause.
    void NoteTick(const TTick& tick);
    // Whether the run goes on; once it has ended there is no current reading.
    void SetUp(bool up)
    {
        Up = up;
        if (!up)
            Current.reset();
    }
    // Whether the port is there: while it is lost the run goes on without
    // a temperature.
    void SetConnected(bool connected)
    {
        Connected = connected;
        if (!connected)
            Current.reset();
    }
    // The alarms that are set, each told as on or off.
    void SetAlarms(const TAlarmSettings& settings);
    void SetAlarm(TAlarmKind kind, bool on);
    std::string Text() const;

private:
    std::string Port;
    bool Up = true;
    bool Connected = true;
    std::optional<std::int32_t> Current;
    std::optional<std::int64_t> LastGood;
    std::uint64_t Readings = 0;
    std::uint64_t NoAnswer = 0;
    std::uint64_t LineFailed = 0;
    std::uint64_t SettingsLost = 0;
    std::uint64_t PortLost = 0;
    struct TAlarm {
        bool Set = false;
        bool On = false;
    } High, Low, NoReading;
    TAlarm& AlarmOf(TAlarmKind kind);
    const TAlarm& AlarmOf(TAlarmKind kind) const;
};

// The file a port's metrics go to: "thermometer-<port>.prom", with every
// character of the port name that is not a letter, digit, '.', '-' or '_'
// made a '_'.
QString TextfileName(const std::string& port);
