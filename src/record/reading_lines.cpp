#include "reading_lines.h"

#include "sensor/temp_text.h"

std::optional<std::string> HeaderLine(TLogFormat format)
{
    if (format == TLogFormat::Csv)
        return std::string("time,celsius");
    return std::nullopt;
}

std::string ReadingLine(TLogFormat format, const std::string& time, std::optional<std::int32_t> hundredths)
{
    const std::string value = hundredths ? TempText(*hundredths) : std::string();
    switch (format) {
    case TLogFormat::Text: return hundredths ? value + " °C" : "--.--";
    case TLogFormat::Csv: return time + "," + value;
    case TLogFormat::Json: return "{\"time\":\"" + time + "\",\"celsius\":" + (hundredths ? value : "null") + "}";
    }
    return {};
}

std::string Iso8601(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    const int offset = local.offsetFromUtc() / 60;
    const int magnitude = offset < 0 ? -offset : offset;
    return (local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (offset < 0 ? '-' : '+') +
            QStringLiteral("%1:%2").arg(magnitude / 60, 2, 10, QLatin1Char('0')).arg(magnitude % 60, 2, 10, QLatin1Char('0')))
        .toStdString();
}
