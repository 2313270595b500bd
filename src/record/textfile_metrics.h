#pragma once

#include "alarm/alarm_rules.h"
#include "sensor/sensor_id.h"
#include "tick.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A run's state as a file for node_exporter's textfile collector, in
// Prometheus's text exposition format. Whether the run goes on and whether
// its port is there carry the port's label; every series of the readings
// carries the sensor's too. A temperature is there only while the sensor's
// last reading gave one; when its last good reading was taken is always
// there once there was one, so that alerts can tell a stale value.
class TTextfileMetrics {
public:
    // Until SetSensors, the run has one sensor named after the port.
    explicit TTextfileMetrics(std::string port);

    // The run's sensors, in the order a tick's Sensor counts them. A sensor
    // there before (the same identity) keeps its counts; the others start
    // from nothing, with the alarms set for every sensor.
    void SetSensors(const std::vector<TSensor>& sensors);
    const std::vector<TSensor>& Sensors() const { return SensorList; }
    // One tick of one sensor (tick.Sensor): a reading, or a gap with its
    // cause. A sensor the run does not have is not counted.
    void NoteTick(const TTick& tick);
    // Whether the run goes on; once it has ended there is no current reading.
    void SetUp(bool up);
    // Whether the port is there: while it is lost the run goes on without
    // a temperature.
    void SetConnected(bool connected);
    // The alarms that are set, each told as on or off: for every sensor,
    // or for the one at `sensor`.
    void SetAlarms(const TAlarmSettings& settings);
    void SetAlarms(std::size_t sensor, const TAlarmSettings& settings);
    // An alarm of event.Sensor started or ended.
    void SetAlarm(const TAlarmEvent& event);
    std::string Text() const;

private:
    struct TAlarm {
        bool Set = false;
        bool On = false;
    };
    struct TAlarms {
        TAlarm High, Low, NoReading;
        TAlarm& Of(TAlarmKind kind);
        const TAlarm& Of(TAlarmKind kind) const;
        void Set(const TAlarmSettings& settings);
    };
    struct TSensorMetrics {
        std::optional<std::int32_t> Current;
        std::optional<std::int32_t> CurrentRaw;  // the converter's own
        std::optional<std::int64_t> LastGood;
        std::uint64_t Readings = 0;
        std::uint64_t NoAnswer = 0;
        std::uint64_t LineFailed = 0;
        std::uint64_t SettingsLost = 0;
        std::uint64_t PortLost = 0;
        TAlarms Alarms;
    };
    void ForgetCurrent();

    std::string Port;
    bool Up = true;
    bool Connected = true;
    std::optional<TAlarmSettings> Every;  // the alarms of a new sensor; none: none set
    std::vector<TSensor> SensorList;
    std::vector<TSensorMetrics> Metrics;  // one a sensor, in the list's order
};

// A label value as the exposition format writes it: backslash, double quote
// and line feed escaped.
std::string PrometheusLabelValue(const std::string& value);

// The file a port's metrics go to: "thermometer-<port>.prom", with every
// character of the port name that is not a letter, digit, '.', '-' or '_'
// made a '_'.
QString TextfileName(const std::string& port);
