#include "reading_log.h"

TReadingLog::TReadingLog(std::FILE* out, TLogFormat format) : Out(out), Format(format) {}

void TReadingLog::WriteHeader()
{
    if (const std::optional<std::string> header = HeaderLine(Format))
        WriteLine(*header);
}

void TReadingLog::WriteReading(const std::string& time, std::optional<std::int32_t> hundredths)
{
    WriteLine(ReadingLine(Format, time, hundredths));
}

void TReadingLog::WriteLine(const std::string& line)
{
    std::fputs((line + "\n").c_str(), Out);
    std::fflush(Out);
}
