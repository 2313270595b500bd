/*
 * Keeps the counters, last values and alarm states of a run's sensors in memory and prints them as
 * Prometheus metrics. SetSensors sets up one metrics record for each sensor; ticks and alarm
 * events then find theirs by its place in that list, and a place outside it is ignored. The other
 * setters change the state of the run or its alarms, and Text reads it all without changing
 * anything, so it can be called at any time between them. Nothing here locks or touches the disk.
 */
#include "textfile_metrics.h"

#include "sensor/temp_text.h"

#include <algorithm>
#include <utility>

namespace {

// The format wants these two lines once for a name, ahead of its samples, so callers write them
// before the first sample.
void Family(std::string& text, const char* name, const char* type, const char* help)
{
    text += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

// Splits the milliseconds without floating point. Adding 1000 keeps the leading zeros: for
// 1700000000005 the rest is 5, 1005 loses its first digit, and the result is 1700000000.005.
std::string Seconds(std::int64_t ms)
{
    return std::to_string(ms / 1000) + "." + std::to_string(1000 + ms % 1000).substr(1);
}

}  // namespace

std::string PrometheusLabelValue(const std::string& value)
{
    std::string escaped;
    for (const char c : value) {
        if (c == '\\' || c == '"')
            escaped += '\\';
        // A line feed would end the sample line, so it is replaced by a backslash and an n;
        // `continue` keeps the raw character out.
        if (c == '\n') {
            escaped += "\\n";
            continue;
        }
        escaped += c;
    }
    return escaped;
}

TTextfileMetrics::TTextfileMetrics(std::string port) : Port(std::move(port))
{
    // Reads the member, not the parameter, which has been moved from by now. The port serves as
    // both identity and name.
    SetSensors({TSensor{TSensorId{Port}, Port}});
}

const TTextfileMetrics::TAlarm& TTextfileMetrics::TAlarms::Of(TAlarmKind kind) const
{
    return kind == TAlarmKind::High ? High : kind == TAlarmKind::Low ? Low : NoReading;
}

TTextfileMetrics::TAlarm& TTextfileMetrics::TAlarms::Of(TAlarmKind kind)
{
    // Casting const away is allowed here because this overload is only called on an object that is
    // not const; the choice by kind stays in one place.
    return const_cast<TAlarm&>(std::as_const(*this).Of(kind));
}

// Changes only whether each alarm is set. On is left as it was, so new limits do not end an alarm
// that is on; SetAlarm does that.
void TTextfileMetrics::TAlarms::Set(const TAlarmSettings& settings)
{
    High.Set = settings.Upper.has_value();
    Low.Set = settings.Lower.has_value();
    NoReading.Set = settings.NoReadingMs > 0;
}

void TTextfileMetrics::SetSensors(const std::vector<TSensor>& sensors)
{
    // Built beside the old list, because the old SensorList and Metrics are both still needed to
    // look up what each sensor had.
    std::vector<TSensorMetrics> metrics;
    for (const TSensor& sensor : sensors) {
        const auto before = std::find_if(SensorList.begin(), SensorList.end(),
                                         [&](const TSensor& had) { return had.Id == sensor.Id; });
        if (before != SensorList.end()) {
            // The whole record moves to the sensor's new place, its own alarms included. With A, B
            // before and B, C now, B's record goes from place 1 to place 0 and C starts empty.
            metrics.push_back(Metrics[static_cast<std::size_t>(before - SensorList.begin())]);
            continue;
        }
        metrics.emplace_back();
        if (Every)
            metrics.back().Alarms.Set(*Every);
    }
    // Both lists are replaced together, which keeps them the same length and in the same order;
    // Text relies on that when it pairs labels[i] with Metrics[i].
    SensorList = sensors;
    Metrics = std::move(metrics);
}

void TTextfileMetrics::NoteTick(const TTick& tick)
{
    if (tick.Sensor >= Metrics.size())
        return;
    TSensorMetrics& sensor = Metrics[tick.Sensor];
    ++sensor.Readings;
    sensor.Current = tick.Hundredths;
    // Uncorrected gives Raw even when there are no hundredths, so this test makes a gap clear both
    // values together.
    sensor.CurrentRaw = tick.Hundredths ? tick.Uncorrected() : std::nullopt;
    if (tick.Hundredths)
        sensor.LastGood = tick.Time;
    // A cause added to TGapCause needs a case here, a counter, and a row in Text's `failures`;
    // without them its gaps count in Readings alone.
    switch (tick.Cause) {
    case TGapCause::None: break;
    case TGapCause::NoAnswer: ++sensor.NoAnswer; break;
    case TGapCause::LineFailed: ++sensor.LineFailed; break;
    case TGapCause::SettingsLost: ++sensor.SettingsLost; break;
    case TGapCause::PortLost: ++sensor.PortLost; break;
    }
}

void TTextfileMetrics::ForgetCurrent()
{
    // LastGood and the counters stay, so the time of the last good reading can still be printed
    // while the temperature is gone.
    for (TSensorMetrics& sensor : Metrics) {
        sensor.Current.reset();
        sensor.CurrentRaw.reset();
    }
}

void TTextfileMetrics::SetUp(bool up)
{
    Up = up;
    if (!up)
        ForgetCurrent();
}

void TTextfileMetrics::SetConnected(bool connected)
{
    // Connecting again brings no temperature back; the next tick with a reading does.
    Connected = connected;
    if (!connected)
        ForgetCurrent();
}

void TTextfileMetrics::SetAlarms(const TAlarmSettings& settings)
{
    // Kept for sensors that SetSensors adds later. The loop also replaces settings given earlier
    // to a single sensor, so those for one sensor have to come after this call.
    Every = settings;
    for (TSensorMetrics& sensor : Metrics)
        sensor.Alarms.Set(settings);
}

void TTextfileMetrics::SetAlarms(std::size_t sensor, const TAlarmSettings& settings)
{
    if (sensor < Metrics.size())
        Metrics[sensor].Alarms.Set(settings);
}

void TTextfileMetrics::SetAlarm(const TAlarmEvent& event)
{
    if (event.Sensor < Metrics.size())
        Metrics[event.Sensor].Alarms.Of(event.Kind).On = event.Started;
}

std::string TTextfileMetrics::Text() const
{
    const std::string port = "port=\"" + PrometheusLabelValue(Port) + "\"";
    std::vector<std::string> labels;  // each sensor's
    for (const TSensor& sensor : SensorList)
        labels.push_back(port + ",sensor=\"" + PrometheusLabelValue(sensor.Name) + "\"");
    std::string text;
    Family(text, "thermometer_up", "gauge", "1 while the thermometer's run goes on, 0 once it has ended.");
    text += "thermometer_up{" + port + "} " + (Up ? "1" : "0") + "\n";
    Family(text, "thermometer_port_connected", "gauge",
           "1 while the port is there, 0 while its adapter is away and the run waits for it.");
    // A run that has ended shows 0 here even if the port was never lost.
    text += "thermometer_port_connected{" + port + "} " + (Up && Connected ? "1" : "0") + "\n";

    // A family of one value a sensor, written for the sensors that have one.
    const auto each = [&](const char* name, const char* type, const char* help, const auto& valueOf) {
        bool familyWritten = false;
        for (std::size_t i = 0; i < Metrics.size(); ++i) {
            const std::optional<std::string> value = valueOf(Metrics[i]);
            if (!value)
                continue;
            // std::exchange returns the old value, so the heading is written just before the first
            // sample, and a family without samples leaves no heading behind.
            if (!std::exchange(familyWritten, true))
                Family(text, name, type, help);
            text += std::string(name) + "{" + labels[i] + "} " + *value + "\n";
        }
    };
    const auto temperature = [](const std::optional<std::int32_t>& value) {
        return value ? std::optional<std::string>(TempText(*value)) : std::nullopt;
    };
    each("thermometer_celsius", "gauge", "The temperature at the sensor's last reading, in degrees Celsius.",
         [&](const TSensorMetrics& sensor) { return temperature(sensor.Current); });
    each("thermometer_raw_celsius", "gauge",
         "The converter's own reading at the sensor's last reading, before any calibration, in degrees Celsius.",
         [&](const TSensorMetrics& sensor) { return temperature(sensor.CurrentRaw); });
    each("thermometer_last_reading_timestamp_seconds", "gauge",
         "When the sensor's last reading with a temperature was taken, in seconds since 1970.",
         [](const TSensorMetrics& sensor) {
             return sensor.LastGood ? std::optional<std::string>(Seconds(*sensor.LastGood)) : std::nullopt;
         });
    each("thermometer_readings_total", "counter", "Readings of the sensor taken, with or without a temperature.",
         [](const TSensorMetrics& sensor) { return std::optional<std::string>(std::to_string(sensor.Readings)); });

    Family(text, "thermometer_failed_readings_total", "counter",
           "Readings of the sensor that gave no temperature, by reason.");
    for (std::size_t i = 0; i < Metrics.size(); ++i) {
        const TSensorMetrics& sensor = Metrics[i];
        // All four reasons are written for each sensor, even at 0, so a series exists before its
        // first failure.
        const struct {
            const char* Reason;
            std::uint64_t Count;
        } failures[] = {{"no_answer", sensor.NoAnswer},
                        {"line_failed", sensor.LineFailed},
                        {"settings_lost", sensor.SettingsLost},
                        {"port_lost", sensor.PortLost}};
        for (const auto& failure : failures)
            text += "thermometer_failed_readings_total{" + labels[i] + ",reason=\"" + failure.Reason + "\"} " +
                    std::to_string(failure.Count) + "\n";
    }
    bool familyWritten = false;
    for (std::size_t i = 0; i < Metrics.size(); ++i) {
        // An alarm that is not set gives no sample, even if its On is still true.
        for (const TAlarmKind kind : AlarmKinds) {
            const TAlarm& alarm = Metrics[i].Alarms.Of(kind);
            if (!alarm.Set)
                continue;
            if (!std::exchange(familyWritten, true))
                Family(text, "thermometer_alarm", "gauge",
                       "1 while the sensor's alarm is on, 0 while it is off; only alarms set.");
            text += "thermometer_alarm{" + labels[i] + ",kind=\"" + AlarmKindName(kind) + "\"} " +
                    (alarm.On ? "1" : "0") + "\n";
        }
    }
    return text;
}

QString TextfileName(const std::string& port)
{
    QString name = QStringLiteral("thermometer-");
    // Works byte by byte with plain ASCII ranges, so the locale plays no part and a UTF-8 letter
    // of two bytes becomes two underscores. "/dev/ttyUSB0" gives "thermometer-_dev_ttyUSB0.prom".
    for (const char c : port) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_';
        name += plain ? QLatin1Char(c) : QLatin1Char('_');
    }
    return name + QStringLiteral(".prom");
}
