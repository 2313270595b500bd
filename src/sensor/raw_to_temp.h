#pragma once

#include <cstdint>

// A sample in hundredths of a degree Celsius: 320 counts are one degree,
// truncated toward zero.
constexpr std::int32_t RawToTemp(std::int32_t raw)
{
    return raw * 100 / 320;
}
