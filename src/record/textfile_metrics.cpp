#include "textfile_metrics.h"

#include "sensor/temp_text.h"

namespace {

// A label value: backslash, double quote and line feed are escaped.
std::string LabelValue(const std::string& value)
{
    std::string escaped;
    for (const char c : value) {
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

void Family(std::string& text, const char* name, const char* type, const char* help)
{
    text += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

}  // namespace

void TTextfileMetrics::NoteReading(TReading reading, std::optional<std::int32_t> hundredths, std::int64_t time)
{
    ++Readings;
    Current.reset();
    switch (reading) {
    case TReading::Sample:
        Current = hundredths;
        LastGood = time;
        break;
    case TReading::NoAnswer: ++NoAnswer; break;
    case TReading::LineFailed: ++LineFailed; break;
    case TReading::SettingsLost: ++SettingsLost; break;
    case TReading::PortLost: break;
    }
}

std::string TTextfileMetrics::Text() const
{
    const std::string port = "port=\"" + LabelValue(Port) + "\"";
    std::string text;
    Family(text, "thermometer_up", "gauge", "1 while the thermometer's run goes on, 0 once it has ended.");
    text += "thermometer_up{" + port + "} " + (Up ? "1" : "0") + "\n";
    if (Current) {
        Family(text, "thermometer_celsius", "gauge", "The temperature at the last reading, in degrees Celsius.");
        text += "thermometer_celsius{" + port + "} " + TempText(*Current) + "\n";
    }
    if (LastGood) {
        Family(text, "thermometer_last_reading_timestamp_seconds", "gauge",
               "When the last reading with a temperature was taken, in seconds since 1970.");
        text += "thermometer_last_reading_timestamp_seconds{" + port + "} " + std::to_string(*LastGood / 1000) + "." +
                std::to_string(1000 + *LastGood % 1000).substr(1) + "\n";
    }
    Family(text, "thermometer_readings_total", "counter", "Readings taken, with or without a temperature.");
    text += "thermometer_readings_total{" + port + "} " + std::to_string(Readings) + "\n";
    Family(text, "thermometer_failed_readings_total", "counter", "Readings that gave no temperature, by reason.");
    const struct {
        const char* Reason;
        std::uint64_t Count;
    } failures[] = {{"no_answer", NoAnswer}, {"line_failed", LineFailed}, {"settings_lost", SettingsLost}};
    for (const auto& failure : failures)
        text += "thermometer_failed_readings_total{" + port + ",reason=\"" + failure.Reason + "\"} " +
                std::to_string(failure.Count) + "\n";
    return text;
}

QString TextfileName(const std::string& port)
{
    QString name = QStringLiteral("thermometer-");
    for (const char c : port) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_';
        name += plain ? QLatin1Char(c) : QLatin1Char('_');
    }
    return name + QStringLiteral(".prom");
}
