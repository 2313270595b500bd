#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

enum class TLogFormat { Text, Csv, Json };

// Writes readings one complete line at a time and flushes each, so that a
// pipe or a file being followed sees every reading at once and is never cut
// mid-line. A tick with no reading never writes a number.
class TReadingLog {
public:
    TReadingLog(std::FILE* out, TLogFormat format);

    void WriteHeader();
    // `time` is ISO 8601 with milliseconds and the UTC offset.
    void WriteReading(const std::string& time, std::optional<std::int32_t> hundredths);

private:
    void WriteLine(const std::string& line);

    std::FILE* Out;
    TLogFormat Format;
};

// The local time now, as "2026-12-15T09:30:01.002+09:00".
std::string NowIso8601();
