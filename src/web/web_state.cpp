/*
 * Keeps the newest state of a run for the web and writes it as JSON. The engine's calls take the
 * lock, change Current and Metrics together and finish with Touch, which raises the change count
 * and wakes the waiters; a sensor index out of range changes nothing. Readers take a copy with Now
 * and build their JSON from it without the lock, so slow clients do not hold up the engine.
 * AwaitChange joins the two sides: a reader passes the count it last saw and gets the newer one.
 */
#include "web_state.h"

#include "record/reading_lines.h"
#include "sensor/temp_text.h"

#include <chrono>
#include <cstdio>

namespace {

std::string TemperatureJson(const std::optional<std::int32_t>& hundredths)
{
    return hundredths ? TempText(*hundredths) : std::string("null");
}

std::string TimeJson(std::int64_t ms)
{
    // 0 stands for no tick yet and becomes null rather than a date in 1970.
    return ms ? '"' + Iso8601(QDateTime::fromMSecsSinceEpoch(ms)) + '"' : std::string("null");
}

std::string AlarmsOnJson(const std::vector<TAlarmKind>& on)
{
    std::string alarms;
    // The names go in without escaping, so they must hold no quotes or backslashes.
    for (const TAlarmKind kind : on)
        alarms += std::string(alarms.empty() ? "" : ",") + '"' + AlarmKindName(kind) + '"';
    return "[" + alarms + "]";
}

// "celsius", and the reading in another unit after it.
std::string CelsiusAndUnit(const std::optional<std::int32_t>& hundredths, TTempUnit unit)
{
    const std::string celsius = "\"celsius\":" + TemperatureJson(hundredths);
    if (unit == TTempUnit::Celsius)
        return celsius;
    // Both keys are there even without a reading, each then null. With one, 2150 in Fahrenheit
    // gives "celsius":21.50,"fahrenheit":70.70.
    return celsius + ",\"" + UnitWord(unit) + "\":" +
           TemperatureJson(hundredths ? std::optional<std::int32_t>(ToUnit(*hundredths, unit)) : std::nullopt);
}

// "time", "celsius", "port" and "alarms", without the braces.
std::string ReadingFields(const TWebState::TSensorNow& sensor, const std::string& port,
                          TTempUnit unit = TTempUnit::Celsius)
{
    return "\"time\":" + TimeJson(sensor.Time) + "," + CelsiusAndUnit(sensor.Hundredths, unit) +
           ",\"port\":" + JsonString(port) + ",\"alarms\":" + AlarmsOnJson(sensor.AlarmsOn);
}

}  // namespace

// `port` is moved from by the time Metrics is built, so Metrics takes PortName, which is declared
// earlier and therefore ready.
TWebState::TWebState(std::string port, const TAlarmSettings& alarms, std::int64_t intervalMs)
    : PortName(std::move(port)), Every(alarms), Interval(intervalMs), Metrics(PortName)
{
    Metrics.SetAlarms(alarms);
    SetSensors(std::vector<TSensor>(Metrics.Sensors()));  // a copy: the metrics' own list is replaced
}

// Needs Lock held by the caller. With the count at 7, Touch(1) sets it to 8 for the state and for
// sensor 1 alone, so a reader that last saw 7 finds what changed by the counts above 7.
void TWebState::Touch(std::optional<std::size_t> sensor)
{
    ++Current.Change;
    for (std::size_t i = 0; i < Current.Sensors.size(); ++i)
        if (!sensor || *sensor == i)
            Current.Sensors[i].Change = Current.Change;
    Changed.notify_all();
}

void TWebState::SetSensors(const std::vector<TSensor>& sensors)
{
    const std::lock_guard<std::mutex> hold(Lock);
    Metrics.SetSensors(sensors);
    // Only the list is emptied. The change count goes on rising, so a count seen before the new
    // list still differs from the present one.
    Current.Sensors.clear();
    for (const TSensor& sensor : sensors) {
        Current.Sensors.emplace_back();
        Current.Sensors.back().Sensor = sensor;
        Current.Sensors.back().Alarms = Every;
    }
    Touch();
}

void TWebState::SetAlarms(std::size_t sensor, const TAlarmSettings& alarms)
{
    const std::lock_guard<std::mutex> hold(Lock);
    if (sensor >= Current.Sensors.size())
        return;
    Current.Sensors[sensor].Alarms = alarms;
    Metrics.SetAlarms(sensor, alarms);
    Touch(sensor);
}

void TWebState::NoteTick(const TTick& tick, const std::vector<TAlarmKind>& alarmsOn)
{
    const std::lock_guard<std::mutex> hold(Lock);
    // Tested before anything is written, so that Current and Metrics stay in step.
    if (tick.Sensor >= Current.Sensors.size())
        return;
    TSensorNow& sensor = Current.Sensors[tick.Sensor];
    sensor.Time = tick.Time;
    sensor.Hundredths = tick.Hundredths;
    // Raw is set only along with a reading. A tick without one clears both, while Time still moves
    // on.
    sensor.Raw = tick.Hundredths ? tick.Uncorrected() : std::nullopt;
    sensor.AlarmsOn = alarmsOn;
    Metrics.NoteTick(tick);
    Touch(tick.Sensor);
}

void TWebState::NoteAlarm(const TAlarmEvent& event, const std::vector<TAlarmKind>& alarmsOn)
{
    const std::lock_guard<std::mutex> hold(Lock);
    if (event.Sensor >= Current.Sensors.size())
        return;
    TSensorNow& sensor = Current.Sensors[event.Sensor];
    sensor.AlarmsOn = alarmsOn;
    // AlarmsOn is replaced whole by the caller's list, but the start times are built up here from
    // single events, one per kind.
    if (event.Started)
        sensor.OnSince[event.Kind] = event.Time;
    else
        sensor.OnSince.erase(event.Kind);
    Metrics.SetAlarm(event);
    Touch(event.Sensor);
}

// Takes no lock, as both callers hold it already and std::mutex cannot be locked twice by one
// thread. It does not count a change either; the callers do so with Touch.
void TWebState::ForgetReadings()
{
    for (TSensorNow& sensor : Current.Sensors) {
        sensor.Hundredths.reset();
        sensor.Raw.reset();
    }
}

void TWebState::NoteConnected(bool connected)
{
    const std::lock_guard<std::mutex> hold(Lock);
    Metrics.SetConnected(connected);
    // A lost connection clears the readings but leaves the alarms and their starts on; only
    // NoteEnded clears those. After reconnecting, readings stay null until the next tick.
    if (!connected)
        ForgetReadings();
    Touch();
}

void TWebState::NoteEnded()
{
    const std::lock_guard<std::mutex> hold(Lock);
    Metrics.SetUp(false);
    ForgetReadings();
    for (TSensorNow& sensor : Current.Sensors) {
        sensor.AlarmsOn.clear();
        sensor.OnSince.clear();
    }
    Touch();
}

TWebState::TNow TWebState::Now() const
{
    const std::lock_guard<std::mutex> hold(Lock);
    return Current;
}

std::string TWebState::MetricsText() const
{
    const std::lock_guard<std::mutex> hold(Lock);
    return Metrics.Text();
}

std::uint64_t TWebState::AwaitChange(std::uint64_t seen, std::int64_t ms) const
{
    std::unique_lock<std::mutex> hold(Lock);
    // The condition is tested before the first wait, so a change made between Now and this call is
    // not missed: with 7 seen and the count at 9, it returns 9 at once. The lock is free while
    // waiting, and a timeout returns the count unchanged.
    Changed.wait_for(hold, std::chrono::milliseconds(ms), [&] { return Current.Change != seen; });
    return Current.Change;
}

std::string NowJson(const TWebState::TNow& now, const std::string& port, TTempUnit unit)
{
    // front() is undefined on an empty list, so a run without sensors shows a default one, with
    // null for time and reading.
    std::string json =
        "{" + ReadingFields(now.Sensors.empty() ? TWebState::TSensorNow() : now.Sensors.front(), port, unit) +
        ",\"sensors\":[";
    // The first sensor is told by its address, to leave out its comma. The loop variable has to
    // stay a reference, since a copy would never have that address.
    for (const TWebState::TSensorNow& sensor : now.Sensors)
        json += std::string(&sensor == &now.Sensors.front() ? "" : ",") + "{\"name\":" + JsonString(sensor.Sensor.Name) +
                ",\"address\":" + std::to_string(sensor.Sensor.Id.Address) +
                ",\"channel\":" + std::to_string(sensor.Sensor.Id.Channel) + ",\"time\":" + TimeJson(sensor.Time) +
                "," + CelsiusAndUnit(sensor.Hundredths, unit) + ",\"raw_celsius\":" + TemperatureJson(sensor.Raw) +
                ",\"alarms\":" + AlarmsOnJson(sensor.AlarmsOn) + "}";
    return json + "]}";
}

std::string SensorEventJson(const TWebState::TSensorNow& sensor, const std::string& port, std::int64_t intervalMs)
{
    // The stream passes no unit, so its readings are in Celsius alone.
    return "{" + ReadingFields(sensor, port) + ",\"interval_ms\":" + std::to_string(intervalMs) +
           ",\"sensor\":" + JsonString(sensor.Sensor.Name) + "}";
}
