/*
 * Collects a run's counters and states as ticks and changes come in, and writes them out as
 * metrics text on request. Text() changes nothing, so it can be called after any update and gives
 * the whole file each time. Counts start at 0 with each object and only grow.
 */
#include "textfile_metrics.h"

#include "sensor/temp_text.h"

#include <utility>

namespace {

// A label value: backslash, double quote and line feed are escaped.
std::string LabelValue(const std::string& value)
{
    std::string escaped;
    for (const char c : value) {
        // A backslash or quote gets a backslash before it and is then added below, while a line
        // feed is replaced altogether, since a real one would end the sample's line.
        if (c == '\\' || c == '"')
            escaped += '\\';
        if (c == '\n') {
            escaped += "\\n";
            continue;
        }
        escaped += c;
    }
    return escaped;
}

// To be called once for each metric name, before its samples: the format allows a single HELP and
// TYPE line for a name.
void Family(std::string& text, const char* name, const char* type, const char* help)
{
    text += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

}  // namespace

void TTextfileMetrics::NoteTick(const TTick& tick)
{
    ++Readings;
    // A gap empties the current temperature but leaves LastGood, which is how the file shows the
    // age of the last good reading.
    Current = tick.Hundredths;
    if (tick.Hundredths)
        LastGood = tick.Time;
    switch (tick.Cause) {
    case TGapCause::None: break;
    case TGapCause::NoAnswer: ++NoAnswer; break;
    case TGapCause::LineFailed: ++LineFailed; break;
    case TGapCause::SettingsLost: ++SettingsLost; break;
    case TGapCause::PortLost: ++PortLost; break;
    }
}

const TTextfileMetrics::TAlarm& TTextfileMetrics::AlarmOf(TAlarmKind kind) const
{
    // Any kind but High and Low falls to the no-reading alarm.
    return kind == TAlarmKind::High ? High : kind == TAlarmKind::Low ? Low : NoReading;
}

TTextfileMetrics::TAlarm& TTextfileMetrics::AlarmOf(TAlarmKind kind)
{
    // as_const picks the const overload; without it this would call itself without end. Casting
    // const away is allowed because the object is not const here.
    return const_cast<TAlarm&>(std::as_const(*this).AlarmOf(kind));
}

void TTextfileMetrics::SetAlarms(const TAlarmSettings& settings)
{
    // Only whether each alarm is set changes here; whether it is on is left to SetAlarm.
    High.Set = settings.Upper.has_value();
    Low.Set = settings.Lower.has_value();
    NoReading.Set = settings.NoReadingMs > 0;
}

void TTextfileMetrics::SetAlarm(TAlarmKind kind, bool on)
{
    AlarmOf(kind).On = on;
}

std::string TTextfileMetrics::Text() const
{
    const std::string port = "port=\"" + LabelValue(Port) + "\"";
    std::string text;
    Family(text, "thermometer_up", "gauge", "1 while the thermometer's run goes on, 0 once it has ended.");
    text += "thermometer_up{" + port + "} " + (Up ? "1" : "0") + "\n";
    Family(text, "thermometer_port_connected", "gauge",
           "1 while the port is there, 0 while its adapter is away and the run waits for it.");
    // An ended run reports 0 here too, even if the port was there to the last.
    text += "thermometer_port_connected{" + port + "} " + (Up && Connected ? "1" : "0") + "\n";
    // Without a temperature the whole family is left out, as any number written in its place would
    // be taken for a reading.
    if (Current) {
        Family(text, "thermometer_celsius", "gauge", "The temperature at the last reading, in degrees Celsius.");
        text += "thermometer_celsius{" + port + "} " + TempText(*Current) + "\n";
    }
    if (LastGood) {
        Family(text, "thermometer_last_reading_timestamp_seconds", "gauge",
               "When the last reading with a temperature was taken, in seconds since 1970.");
        // Milliseconds become seconds with three decimals. Adding 1000 and cutting the first digit
        // keeps the leading zeros: 1700000000042 gives 1042, then "042", so "1700000000.042".
        text += "thermometer_last_reading_timestamp_seconds{" + port + "} " + std::to_string(*LastGood / 1000) + "." +
                std::to_string(1000 + *LastGood % 1000).substr(1) + "\n";
    }
    Family(text, "thermometer_readings_total", "counter", "Readings taken, with or without a temperature.");
    text += "thermometer_readings_total{" + port + "} " + std::to_string(Readings) + "\n";
    Family(text, "thermometer_failed_readings_total", "counter", "Readings that gave no temperature, by reason.");
    const struct {
        const char* Reason;
        std::uint64_t Count;
    } failures[] = {{"no_answer", NoAnswer},
                    {"line_failed", LineFailed},
                    {"settings_lost", SettingsLost},
                    {"port_lost", PortLost}};
    // Every reason is written, even at 0, so that its series exists before the first failure.
    for (const auto& failure : failures)
        text += "thermometer_failed_readings_total{" + port + ",reason=\"" + failure.Reason + "\"} " +
                std::to_string(failure.Count) + "\n";
    bool familyWritten = false;
    for (const TAlarmKind kind : AlarmKinds) {
        const TAlarm& alarm = AlarmOf(kind);
        if (!alarm.Set)
            continue;
        // exchange() gives the old value, so the heading comes before the first alarm that is set,
        // and not at all when none is.
        if (!std::exchange(familyWritten, true))
            Family(text, "thermometer_alarm", "gauge", "1 while the alarm is on, 0 while it is off; only alarms set.");
        text += "thermometer_alarm{" + port + ",kind=\"" + AlarmKindName(kind) + "\"} " + (alarm.On ? "1" : "0") + "\n";
    }
    return text;
}

QString TextfileName(const std::string& port)
{
    QString name = QStringLiteral("thermometer-");
    for (const char c : port) {
        // Compared as plain ASCII, so the locale has no say. Each byte is judged alone:
        // "/dev/ttyUSB0" gives "thermometer-_dev_ttyUSB0.prom", and a two-byte UTF-8 letter gives
        // two underscores.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_';
        name += plain ? QLatin1Char(c) : QLatin1Char('_');
    }
    return name + QStringLiteral(".prom");
}
