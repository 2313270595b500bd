/*
 * Gathers the figures in one pass over time-ordered buckets, after a binary search for the first.
 * A bucket without readings adds only its gaps, and with no reading at all the optional figures
 * stay empty.
 */
#include "history_stats.h"

#include <algorithm>

THistoryStats StatsOf(const std::vector<THistoryBucket>& buckets, std::int64_t from, std::int64_t to)
{
    THistoryStats stats;
    std::int64_t sum = 0;
    const auto first = std::lower_bound(buckets.begin(), buckets.end(), from,
                                        [](const THistoryBucket& bucket, std::int64_t time) { return bucket.Time < time; });
    for (auto bucket = first; bucket != buckets.end() && bucket->Time <= to; ++bucket) {
        stats.Gaps += bucket->Gaps;
        if (bucket->Readings == 0)
            continue;
        stats.Readings += bucket->Readings;
        // Sums are added rather than means, so each bucket weighs by its readings: 100 over 1 and
        // 600 over 3 give 175, not 150.
        sum += bucket->Sum;
        stats.Latest = THistoryStats::TPoint{bucket->LastTime, bucket->Last};
        if (!stats.Lowest || bucket->Lowest < stats.Lowest->Hundredths)
            stats.Lowest = THistoryStats::TPoint{bucket->Time, bucket->Lowest};
        if (!stats.Highest || bucket->Highest > stats.Highest->Hundredths)
            stats.Highest = THistoryStats::TPoint{bucket->Time, bucket->Highest};
    }
    if (stats.Readings > 0)
        stats.MeanHundredths = static_cast<double>(sum) / static_cast<double>(stats.Readings);
    return stats;
}
