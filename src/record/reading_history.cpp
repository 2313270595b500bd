/*
 * Keeps ticks in a vector that grows up to its limit and is then overwritten in a circle, the
 * oldest first. Readers go through At(), which counts from the oldest, so they need not know where
 * the circle starts. BucketsOf and TicksOf find their first entry by binary search and walk on
 * until `to` is passed, which relies on ticks being added in time order.
 */
#include "reading_history.h"

// At least 1, because positions are taken modulo the limit.
TReadingHistory::TReadingHistory(std::size_t capacity) : Limit(capacity == 0 ? 1 : capacity) {}

void TReadingHistory::Add(std::int64_t time, std::optional<std::int32_t> hundredths, std::optional<std::int32_t> raw)
{
    // A raw value that comes without a temperature is dropped, so a gap holds the marker in both
    // fields.
    const TEntry entry{time, hundredths ? *hundredths : NoReading, hundredths && raw ? *raw : NoReading};
    if (Count < Limit) {
        Ring.push_back(entry);
        ++Count;
        return;
    }
    // The oldest entry gives way and the one after it becomes the oldest: with a limit of 3 and
    // Start at 2, slot 2 is overwritten and Start returns to 0.
    Ring[Start] = entry;
    Start = (Start + 1) % Limit;
}

std::size_t TReadingHistory::FirstFrom(std::int64_t time) const
{
    // Entries before `low` are earlier than `time`, those from `high` on are not; the search ends
    // where the two meet.
    std::size_t low = 0;
    std::size_t high = Count;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (At(middle).Time < time)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

std::vector<THistoryBucket> BucketsOf(const TReadingHistory& history, std::int64_t from, std::int64_t to)
{
    std::vector<THistoryBucket> buckets;
    for (std::size_t i = history.FirstFrom(from); i < history.Size() && history.At(i).Time <= to; ++i) {
        const TReadingHistory::TEntry& entry = history.At(i);
        THistoryBucket bucket;
        bucket.Time = entry.Time;
        if (entry.HasReading()) {
            bucket.Readings = 1;
            bucket.Lowest = bucket.Highest = entry.Hundredths;
            bucket.Sum = entry.Hundredths;
            bucket.LastTime = entry.Time;
            bucket.Last = entry.Hundredths;
        } else {
            bucket.Gaps = 1;
        }
        buckets.push_back(bucket);
    }
    return buckets;
}

std::vector<TTick> TicksOf(const TReadingHistory& history, std::int64_t from, std::int64_t to)
{
    std::vector<TTick> ticks;
    for (std::size_t i = history.FirstFrom(from); i < history.Size() && history.At(i).Time <= to; ++i) {
        const TReadingHistory::TEntry& entry = history.At(i);
        TTick tick;
        tick.Time = entry.Time;
        if (entry.HasReading()) {
            tick.Hundredths = entry.Hundredths;
            // The marker stays inside the history: without a raw value the tick's field is left
            // alone.
            if (entry.Raw != TReadingHistory::NoReading)
                tick.Raw = entry.Raw;
        }
        ticks.push_back(tick);
    }
    return ticks;
}
