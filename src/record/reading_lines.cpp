/*
 * Turns one tick into a line of text, CSV or JSON, and formats the time such a line carries.
 * HeaderLine and ReadingLine each build the CSV columns on their own, so their order and
 * conditions must change together, and a caller that asks for the sensor or port column in the
 * header has to pass that value with each reading. No state is kept between calls.
 */
#include "reading_lines.h"

#include "sensor/json_string.h"
#include "sensor/temp_text.h"

#include <cstdio>

namespace {

// A field that needs quotes (a port's name with a comma, say) gets them,
// its quotes doubled.
std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    // A name such as a"b comes out as "a""b", so a reader can tell an inner quote from the closing
    // one.
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace

std::optional<std::string> HeaderLine(TLogFormat format, TTempUnit unit, bool withSensor, bool withPort)
{
    if (format != TLogFormat::Csv)
        return std::nullopt;
    std::string header = "time,celsius,raw_celsius";
    // Celsius adds no column, since the second one already holds it; ReadingLine makes the same
    // test in `other`.
    if (unit != TTempUnit::Celsius)
        header += "," + UnitWord(unit);
    if (withSensor)
        header += ",sensor";
    if (withPort)
        header += ",port";
    return header;
}

std::string ReadingLine(TLogFormat format, const std::string& time, const TTick& tick, TTempUnit unit,
                        const std::optional<std::string>& sensor, const std::optional<std::string>& port)
{
    const std::optional<std::int32_t> hundredths = tick.Hundredths;
    // An empty field in CSV, null in JSON.
    const auto value = [&](std::optional<std::int32_t> number, const char* none) {
        return number ? TempText(*number) : std::string(none);
    };
    // Empty exactly when `hundredths` is, so the Text case may dereference it after testing
    // `hundredths` alone.
    const std::optional<std::int32_t> shown =
        hundredths ? std::optional<std::int32_t>(ToUnit(*hundredths, unit)) : std::nullopt;
    const bool other = unit != TTempUnit::Celsius;
    switch (format) {
    case TLogFormat::Text:
        return (sensor ? *sensor + " " : std::string()) +
               (hundredths ? TempText(*shown) + UnitSuffix(unit) : std::string("--.--"));
    case TLogFormat::Csv:
        return time + "," + value(hundredths, "") + "," + value(tick.Uncorrected(), "") +
               (other ? "," + value(shown, "") : std::string()) + (sensor ? "," + CsvField(*sensor) : std::string()) +
               (port ? "," + CsvField(*port) : std::string());
    case TLogFormat::Json:
        // Numbers and null stand unquoted; JsonString adds the quotes around the sensor and port
        // names.
        return "{\"time\":\"" + time + "\",\"celsius\":" + value(hundredths, "null") + ",\"raw_celsius\":" +
               value(tick.Uncorrected(), "null") +
               (other ? ",\"" + UnitWord(unit) + "\":" + value(shown, "null") : std::string()) +
               (sensor ? ",\"sensor\":" + JsonString(*sensor) : std::string()) +
               (port ? ",\"port\":" + JsonString(*port) : std::string()) + "}";
    }
    return {};
}

std::string Iso8601(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    const int offset = local.offsetFromUtc() / 60;
    // The sign is written apart from the digits, so both parts come from the magnitude: an offset
    // of -210 minutes gives 210 / 60 = 3 and 210 % 60 = 30, written -03:30.
    const int magnitude = offset < 0 ? -offset : offset;
    return (local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (offset < 0 ? '-' : '+') +
            QStringLiteral("%1:%2").arg(magnitude / 60, 2, 10, QLatin1Char('0')).arg(magnitude % 60, 2, 10, QLatin1Char('0')))
        .toStdString();
}
