#pragma once

#include "tick.h"

#include <cstdint>
#include <vector>

// The history of a span reduced to one column per pixel: each column holds
// the lowest and highest reading that falls in it, so a year draws as
// cheaply as a few minutes.
struct THistoryColumn {
    bool HasReading = false;
    // Drawn from summaries of many readings: the lowest to highest as a band,
    // the means as the line.
    bool Summary = false;
    std::int32_t Lowest = 0;
    std::int32_t Highest = 0;
    std::int32_t First = 0;  // the column's first and last reading (or mean),
    std::int32_t Last = 0;   // where the line comes in and leaves
    // The line is broken before this column's first reading: a tick without
    // a reading came since the reading before, another run began, or the
    // readings lie further apart than `joinWithin` (the program was stopped
    // or closed); summaries may lie two of their lengths further.
    bool BreakBefore = true;
};

// Columns for the buckets (in time order) from `from` to `to` (both
// included); column c covers from + c × (to − from) / columns onwards.
std::vector<THistoryColumn> ReduceToColumns(const std::vector<THistoryBucket>& buckets, std::int64_t from,
                                            std::int64_t to, int columns, std::int64_t joinWithin);
