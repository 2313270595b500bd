/*
 * Sorts time-ordered buckets into a fixed number of columns in one pass, after a binary search for
 * the first. Between buckets it carries the last one with readings and whether a gap came since,
 * which decide where the line breaks. Columns that no reading falls in keep their defaults.
 */
#include "history_columns.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds to the nearest, halves away from zero: a sum of -5 over 2 readings gives -3. The bucket
// must hold at least one reading.
std::int32_t MeanOf(const THistoryBucket& bucket)
{
    return static_cast<std::int32_t>(std::llround(static_cast<double>(bucket.Sum) / bucket.Readings));
}

}  // namespace

std::vector<THistoryColumn> ReduceToColumns(const std::vector<THistoryBucket>& buckets, std::int64_t from,
                                            std::int64_t to, int columns, std::int64_t joinWithin)
{
    std::vector<THistoryColumn> result(static_cast<std::size_t>(std::max(columns, 0)));
    if (result.empty() || to <= from)
        return result;
    const std::int64_t span = to - from;
    bool gapSince = true;  // no reading yet to join to
    const THistoryBucket* last = nullptr;
    const auto first = std::lower_bound(buckets.begin(), buckets.end(), from,
                                        [](const THistoryBucket& bucket, std::int64_t time) { return bucket.Time < time; });
    for (auto bucket = first; bucket != buckets.end() && bucket->Time <= to; ++bucket) {
        if (bucket->Readings == 0) {
            gapSince = true;
            continue;
        }
        // A bucket exactly at `to` would land one past the end, so it goes to the last column:
        // from 0 to 100 in 10 columns, time 100 gives 10 and is put in 9.
        const std::int64_t index = std::min<std::int64_t>((bucket->Time - from) * columns / span, columns - 1);
        THistoryColumn& column = result[static_cast<std::size_t>(index)];
        // A run of 0 on either side matches any other run.
        const bool sameRun = !last || bucket->Run == 0 || last->Run == 0 || bucket->Run == last->Run;
        // Times are bucket starts, so long buckets need more room: with `joinWithin` 5000 and
        // lengths of 60000, starts up to 125000 apart still join.
        const bool joined =
            !gapSince && sameRun && bucket->Time - last->Time <= joinWithin + 2 * std::max(last->Length, bucket->Length);
        const std::int32_t value = MeanOf(*bucket);
        if (!column.HasReading) {
            column.HasReading = true;
            column.Lowest = bucket->Lowest;
            column.Highest = bucket->Highest;
            column.First = column.Last = value;
            column.BreakBefore = !joined;
        } else {
            column.Lowest = std::min(column.Lowest, bucket->Lowest);
            column.Highest = std::max(column.Highest, bucket->Highest);
            column.Last = value;
            // A break inside one column shows as its bar; the line joins on.
        }
        column.Summary = column.Summary || bucket->Length > 0;
        gapSince = false;
        last = &*bucket;
    }
    return result;
}
