/*
 * Builds a JSON string literal byte by byte, using the short escapes only for quotes and
 * backslashes.
 */
#include "json_string.h"

#include <cstdio>

std::string JsonString(const std::string& text)
{
    std::string json = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': json += "\\\""; break;
        case '\\': json += "\\\\"; break;
        default:
            // Without the cast, UTF-8 bytes would be negative where char is signed and pass as
            // control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                json += escaped;
            } else {
                json += c;
            }
        }
    }
    return json + '"';
}
