#include "history_columns.h"

#include <algorithm>

std::vector<THistoryColumn> ReduceToColumns(const TReadingHistory& history, std::int64_t from, std::int64_t to,
                                            int columns, std::int64_t joinWithin)
{
    std::vector<THistoryColumn> result(static_cast<std::size_t>(std::max(columns, 0)));
    if (result.empty() || to <= from)
        return result;
    const std::int64_t span = to - from;
    bool gapSince = true;  // no reading yet to join to
    std::int64_t lastTime = 0;
    for (std::size_t i = history.FirstFrom(from); i < history.Size() && history.At(i).Time <= to; ++i) {
        const TReadingHistory::TEntry& entry = history.At(i);
        if (!entry.HasReading()) {
            gapSince = true;
            continue;
        }
        const std::int64_t index = std::min<std::int64_t>((entry.Time - from) * columns / span, columns - 1);
        THistoryColumn& column = result[static_cast<std::size_t>(index)];
        const bool joined = !gapSince && entry.Time - lastTime <= joinWithin;
        if (!column.HasReading) {
            column = {true, entry.Hundredths, entry.Hundredths, entry.Hundredths, entry.Hundredths, !joined};
        } else {
            column.Lowest = std::min(column.Lowest, entry.Hundredths);
            column.Highest = std::max(column.Highest, entry.Hundredths);
            column.Last = entry.Hundredths;
            // A break inside one column shows as its bar; the line joins on.
        }
        gapSince = false;
        lastTime = entry.Time;
    }
    return result;
}
