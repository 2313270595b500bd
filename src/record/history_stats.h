#pragma once

#include "tick.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// What a span of the history says: its latest reading, its lowest and highest
// (each with its time, the first where one repeats; for a summary, the time
// it starts) and the mean of its readings. Ticks with no reading count in
// none of them. The latest is a single reading: a summary keeps its last.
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

// Over the buckets (in time order) from `from` to `to`, both included.
THistoryStats StatsOf(const std::vector<THistoryBucket>& buckets, std::int64_t from, std::int64_t to);
