#pragma once

#include "reading_history.h"

#include <cstdint>
#include <vector>

// The history of a span reduced to one column per pixel: each column holds
// the lowest and highest reading that falls in it, so a day of readings
// draws as cheaply as a few minutes.
struct THistoryColumn {
    bool HasReading = false;
    std::int32_t Lowest = 0;
    std::int32_t Highest = 0;
    std::int32_t First = 0;  // the column's first and last reading, where the
    std::int32_t Last = 0;   // line comes in and leaves
    // The line is broken before this column's first reading: a tick without
    // a reading came since the reading before, or the readings lie further
    // apart than `joinWithin` (the run was stopped).
    bool BreakBefore = true;
};

// Columns for the ticks from `from` to `to` (both included); column c covers
// from + c × (to − from) / columns onwards.
std::vector<THistoryColumn> ReduceToColumns(const TReadingHistory& history, std::int64_t from, std::int64_t to,
                                            int columns, std::int64_t joinWithin);
