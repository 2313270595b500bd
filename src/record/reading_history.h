#pragma once

#include "sensor/sensor_id.h"
#include "tick.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// Every tick of the runs since the program started, with its time: a
// temperature, or no reading (kept as a gap, never as a number). When full,
// the oldest go first. A day at one reading a second takes 1.4 MB.
class TReadingHistory {
public:
    struct TEntry {
        std::int64_t Time;  // milliseconds since 1970 (UTC)
        std::int32_t Hundredths;
        // Before calibration; NoReading when none was in force. It fills
        // what would be padding.
        std::int32_t Raw;
        bool HasReading() const { return Hundredths != NoReading; }
    };
    static constexpr std::int32_t NoReading = std::numeric_limits<std::int32_t>::min();
    static constexpr std::size_t Day = 24 * 60 * 60;

    explicit TReadingHistory(std::size_t capacity = Day);

    // `raw`: the reading before calibration, when one was in force.
    void Add(std::int64_t time, std::optional<std::int32_t> hundredths, std::optional<std::int32_t> raw = std::nullopt);
    std::size_t Size() const { return Count; }
    std::size_t Capacity() const { return Limit; }
    bool Empty() const { return Count == 0; }
    // 0 is the oldest kept.
    const TEntry& At(std::size_t index) const { return Ring[(Start + index) % Limit]; }
    const TEntry& Newest() const { return At(Count - 1); }
    // The first entry at `time` or later (Size() when there is none). The
    // ticks come in time order, so this is a binary search.
    std::size_t FirstFrom(std::int64_t time) const;

private:
    std::size_t Limit;
    std::vector<TEntry> Ring;
    std::size_t Start = 0;  // the oldest, once the ring is full
    std::size_t Count = 0;
};

// The entries from `from` to `to` (both included), as single-tick buckets and
// as ticks. A gap's cause is not kept in memory.
std::vector<THistoryBucket> BucketsOf(const TReadingHistory& history, std::int64_t from, std::int64_t to);
std::vector<TTick> TicksOf(const TReadingHistory& history, std::int64_t from, std::int64_t to);

// The same for every sensor heard since the program started, each by its
// identity (a run with other sensors, or the same in another order, adds to
// the right one), a day of each; its name is the one it was last heard by.
class TSensorHistories {
public:
    struct TSeries {
        TSensor Sensor;
        TReadingHistory Readings;
    };

    explicit TSensorHistories(std::size_t capacity = TReadingHistory::Day) : Capacity(capacity) {}

    // A tick of `sensor`.
    void Add(const TSensor& sensor, const TTick& tick);
    // In the order first heard.
    const std::vector<TSeries>& All() const { return Series; }
    const TReadingHistory* Find(const TSensorId& sensor) const;
    // Those of the sensors on `port` (its stable name).
    std::vector<const TSeries*> OnPort(const std::string& port) const;
    bool Empty() const { return Series.empty(); }

private:
    std::size_t Capacity;
    std::vector<TSeries> Series;
};

// The ticks of `series` from `from` to `to` (both included) in time order,
// each sensor's in the order of `series` within a time, with Sensor its
// place there.
std::vector<TTick> TicksOf(const std::vector<const TSensorHistories::TSeries*>& series, std::int64_t from,
                           std::int64_t to);
