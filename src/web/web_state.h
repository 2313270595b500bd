#pragma once

#include "alarm/alarm_rules.h"
#include "record/textfile_metrics.h"
#include "record/tick.h"
#include "sensor/temp_unit.h"
#include "sensor/json_string.h"
#include "sensor/sensor_id.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The run as the web sees it: each sensor's newest tick and alarms on, and
// the metrics. The engine's thread notes what happens (a copy under a lock,
// a few microseconds); the server's threads take copies, and may wait for
// the next change.
class TWebState {
public:
    struct TSensorNow {
        TSensor Sensor;
        TAlarmSettings Alarms;  // its limits, for the graph
        std::int64_t Time = 0;  // 0: no tick yet
        std::optional<std::int32_t> Hundredths;
        std::optional<std::int32_t> Raw;  // the converter's own, with a reading
        std::vector<TAlarmKind> AlarmsOn;
        // The start of each alarm on, as the store keeps it, where this run
        // saw it start.
        std::map<TAlarmKind, std::int64_t> OnSince;
        std::uint64_t Change = 0;  // the state's change count when it last changed
    };
    struct TNow {
        std::vector<TSensorNow> Sensors;  // the run's, in its order
        std::uint64_t Change = 0;         // counts every change
    };

    // Until SetSensors, the run has one sensor named after the port, with
    // `alarms`.
    TWebState(std::string port, const TAlarmSettings& alarms, std::int64_t intervalMs);

    const std::string& Port() const { return PortName; }
    std::int64_t IntervalMs() const { return Interval; }

    // From the engine's thread. The run's sensors, at each start before its
    // first tick: each with the alarms given for every sensor, until it is
    // given its own.
    void SetSensors(const std::vector<TSensor>& sensors);
    void SetAlarms(std::size_t sensor, const TAlarmSettings& alarms);
    // A tick of tick.Sensor, with the alarms on for it; an alarm of
    // event.Sensor, likewise.
    void NoteTick(const TTick& tick, const std::vector<TAlarmKind>& alarmsOn);
    void NoteAlarm(const TAlarmEvent& event, const std::vector<TAlarmKind>& alarmsOn);
    void NoteConnected(bool connected);
    void NoteEnded();

    TNow Now() const;
    std::string MetricsText() const;
    // Waits up to `ms` for a change after `seen`; returns the change count.
    std::uint64_t AwaitChange(std::uint64_t seen, std::int64_t ms) const;
    // Wakes every waiter (the server as it stops).
    void WakeAll() const { Changed.notify_all(); }

private:
    // Counts a change of the sensor at `sensor`, or of every sensor.
    void Touch(std::optional<std::size_t> sensor = std::nullopt);
    void ForgetReadings();

    const std::string PortName;
    const TAlarmSettings Every;
    const std::int64_t Interval;
    mutable std::mutex Lock;
    mutable std::condition_variable Changed;
    TNow Current;
    TTextfileMetrics Metrics;
};

// The run now: the first sensor's reading as {"time": "...", "celsius":
// 21.50 or null, "port": "...", "alarms": ["high"]}, and "sensors", an
// object for each sensor with its "name", "address", "channel", "time",
// "celsius", "raw_celsius" and "alarms". For another unit, each reading in
// it follows its "celsius", named as the command line's JSON names it
// ("fahrenheit": 70.70).
std::string NowJson(const TWebState::TNow& now, const std::string& port, TTempUnit unit = TTempUnit::Celsius);
// One sensor's reading for the live stream: the first sensor's fields of
// NowJson for this one, the run's "interval_ms" and its name as "sensor".
std::string SensorEventJson(const TWebState::TSensorNow& sensor, const std::string& port, std::int64_t intervalMs);
