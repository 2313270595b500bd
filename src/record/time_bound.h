#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// A time on the command line, as ISO 8601: a date ("2026-12-15"), a local
// time ("2026-12-15T09:30", seconds optional, a space for the T allowed) or
// one with its offset ("2026-12-15T00:30:00Z", "...+09:00"). A date alone
// is its whole day: its start for a start, its last millisecond for an end.
// Milliseconds since 1970 (UTC), or none when it is no such time.
std::optional<std::int64_t> ParseTimeBound(const QString& text, bool end);
