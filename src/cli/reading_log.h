#pragma once

#include "record/reading_lines.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

// Writes readings one complete line at a time and flushes each, so that a
// pipe or a file being followed sees every reading at once and is never cut
// mid-line.
class TReadingLog {
public:
    TReadingLog(std::FILE* out, TLogFormat format, TTempUnit unit = TTempUnit::Celsius);

    void WriteHeader();
    // `time` is ISO 8601 with milliseconds and the UTC offset.
    void WriteReading(const std::string& time, const TTick& tick);

private:
    void WriteLine(const std::string& line);

    std::FILE* Out;
    TLogFormat Format;
    TTempUnit Unit;
};
