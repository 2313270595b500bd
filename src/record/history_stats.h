#pragma once

#include "reading_history.h"

#include <cstdint>
#include <optional>

// What a span of the history says: its latest reading, its lowest and highest
// (each with its time, the first where one repeats) and the mean of its
// readings. Ticks with no reading count in none of them.
struct THistoryStats {
    struct TPoint {
        std::int64_t Time;
        std::int32_t Hundredths;
    };
    std::optional<TPoint> Latest;
    std::optional<TPoint> Lowest;
    std::optional<TPoint> Highest;
    std::optional<double> MeanHundredths;
    std::size_t Readings = 0;
    std::size_t Gaps = 0;
};

// Over the ticks from `from` to `to`, both included.
THistoryStats StatsOf(const TReadingHistory& history, std::int64_t from, std::int64_t to);
