#include "history_stats.h"

THistoryStats StatsOf(const TReadingHistory& history, std::int64_t from, std::int64_t to)
{
    THistoryStats stats;
    std::int64_t sum = 0;
    for (std::size_t i = history.FirstFrom(from); i < history.Size() && history.At(i).Time <= to; ++i) {
        const TReadingHistory::TEntry& entry = history.At(i);
        if (!entry.HasReading()) {
            ++stats.Gaps;
            continue;
        }
        const THistoryStats::TPoint point{entry.Time, entry.Hundredths};
        ++stats.Readings;
        sum += entry.Hundredths;
        stats.Latest = point;
        if (!stats.Lowest || point.Hundredths < stats.Lowest->Hundredths)
            stats.Lowest = point;
        if (!stats.Highest || point.Hundredths > stats.Highest->Hundredths)
            stats.Highest = point;
    }
    if (stats.Readings > 0)
        stats.MeanHundredths = static_cast<double>(sum) / static_cast<double>(stats.Readings);
    return stats;
}
