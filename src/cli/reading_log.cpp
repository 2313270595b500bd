#include "reading_log.h"

#include "sensor/temp_text.h"

#include <QDateTime>

TReadingLog::TReadingLog(std::FILE* out, TLogFormat format) : Out(out), Format(format) {}

void TReadingLog::WriteHeader()
{
    if (Format == TLogFormat::Csv)
        WriteLine("time,celsius");
}

void TReadingLog::WriteReading(const std::string& time, std::optional<std::int32_t> hundredths)
{
    const std::string value = hundredths ? TempText(*hundredths) : std::string();
    switch (Format) {
    case TLogFormat::Text: WriteLine(hundredths ? value + " °C" : "--.--"); break;
    case TLogFormat::Csv: WriteLine(time + "," + value); break;
    case TLogFormat::Json:
        WriteLine("{\"time\":\"" + time + "\",\"celsius\":" + (hundredths ? value : "null") + "}");
        break;
    }
}

void TReadingLog::WriteLine(const std::string& line)
{
    std::fputs((line + "\n").c_str(), Out);
    std::fflush(Out);
}

std::string NowIso8601()
{
    const QDateTime now = QDateTime::currentDateTime();
    const int offset = now.offsetFromUtc() / 60;
    const int magnitude = offset < 0 ? -offset : offset;
    return (now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (offset < 0 ? '-' : '+') +
            QStringLiteral("%1:%2").arg(magnitude / 60, 2, 10, QLatin1Char('0')).arg(magnitude % 60, 2, 10, QLatin1Char('0')))
        .toStdString();
}
