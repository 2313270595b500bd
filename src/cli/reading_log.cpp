#include "reading_log.h"

TReadingLog::TReadingLog(std::FILE* out, TLogFormat format, TTempUnit unit) : Out(out), Format(format), Unit(unit) {}

void TReadingLog::WriteHeader()
{
    if (const std::optional<std::string> header = HeaderLine(Format, Unit, true))
        WriteLine(*header);
}

void TReadingLog::WriteReading(const std::string& time, const TTick& tick)
{
    std::optional<std::string> name;
    if (tick.Sensor < Sensors.size() && (Format != TLogFormat::Text || Sensors.size() > 1))
        name = Sensors[tick.Sensor].Name;
    WriteLine(ReadingLine(Format, time, tick, Unit, name));
}

void TReadingLog::WriteLine(const std::string& line)
{
    std::fputs((line + "\n").c_str(), Out);
    std::fflush(Out);
}
