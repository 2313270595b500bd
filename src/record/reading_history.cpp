/*
 * Keeps the newest ticks of each sensor in a ring of bounded size and hands out spans of them,
 * both ends included. TSensorHistories sends a tick to the ring of its sensor's identity;
 * BucketsOf and TicksOf find where a span begins by FirstFrom and walk on from there. That search
 * halves the ring, so ticks must be added in time order.
 */
#include "reading_history.h"

#include <algorithm>

// A capacity of 0 becomes 1, since Add divides by the limit once the ring is full.
TReadingHistory::TReadingHistory(std::size_t capacity) : Limit(capacity == 0 ? 1 : capacity) {}

void TReadingHistory::Add(std::int64_t time, std::optional<std::int32_t> hundredths, std::optional<std::int32_t> raw)
{
    // A raw value is kept only beside a reading; without one, both fields hold NoReading.
    const TEntry entry{time, hundredths ? *hundredths : NoReading, hundredths && raw ? *raw : NoReading};
    if (Count < Limit) {
        Ring.push_back(entry);
        ++Count;
        return;
    }
    // Start is the oldest entry's slot: with a limit of 3, the fourth tick overwrites slot 0 and
    // Start becomes 1.
    Ring[Start] = entry;
    Start = (Start + 1) % Limit;
}

// Gives the first of equal times, or Count when every entry is earlier: for 20 among 10, 20, 20,
// 30 it gives 1.
std::size_t TReadingHistory::FirstFrom(std::int64_t time) const
{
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
            if (entry.Raw != TReadingHistory::NoReading)
                tick.Raw = entry.Raw;
        }
        ticks.push_back(tick);
    }
    return ticks;
}

void TSensorHistories::Add(const TSensor& sensor, const TTick& tick)
{
    auto series = std::find_if(Series.begin(), Series.end(),
                               [&](const TSeries& kept) { return kept.Sensor.Id == sensor.Id; });
    if (series == Series.end())
        series = Series.insert(Series.end(), TSeries{sensor, TReadingHistory(Capacity)});
    // Sensors are matched by identity alone, so a renamed one keeps its readings and takes the
    // newest name.
    series->Sensor.Name = sensor.Name;
    series->Readings.Add(tick.Time, tick.Hundredths, tick.Raw);
}

const TReadingHistory* TSensorHistories::Find(const TSensorId& sensor) const
{
    for (const TSeries& series : Series)
        if (series.Sensor.Id == sensor)
            return &series.Readings;
    return nullptr;
}

std::vector<const TSensorHistories::TSeries*> TSensorHistories::OnPort(const std::string& port) const
{
    std::vector<const TSeries*> on;
    for (const TSeries& series : Series)
        if (series.Sensor.Id.Port == port)
            on.push_back(&series);
    return on;
}

std::vector<TTick> TicksOf(const std::vector<const TSensorHistories::TSeries*>& series, std::int64_t from,
                           std::int64_t to)
{
    std::vector<TTick> ticks;
    for (std::size_t s = 0; s < series.size(); ++s) {
        for (TTick tick : TicksOf(series[s]->Readings, from, to)) {
            // The number is the place in the list given here, so a caller must look names up in
            // that same list.
            tick.Sensor = static_cast<std::uint8_t>(s);
            ticks.push_back(tick);
        }
    }
    // Each sensor's were in time order; stable keeps the sensors' order
    // within a time.
    std::stable_sort(ticks.begin(), ticks.end(), [](const TTick& a, const TTick& b) { return a.Time < b.Time; });
    return ticks;
}
