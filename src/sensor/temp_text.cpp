/*
 * Formats the magnitude and puts the sign in front, since -62 / 100 is 0 and would lose the minus.
 */
#include "temp_text.h"

#include <cstdio>

std::string TempText(std::int32_t hundredths)
{
    const bool negative = hundredths < 0;
    // Widened before negating: the lowest 32-bit value has no positive counterpart in 32 bits.
    const std::int64_t magnitude = negative ? -std::int64_t{hundredths} : hundredths;
    char text[32];
    std::snprintf(text, sizeof text, negative ? "-%lld.%02lld" : "%lld.%02lld",
                  static_cast<long long>(magnitude / 100), static_cast<long long>(magnitude % 100));
    return text;
}
