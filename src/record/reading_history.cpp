#include "reading_history.h"

TReadingHistory::TReadingHistory(std::size_t capacity) : Limit(capacity == 0 ? 1 : capacity) {}

void TReadingHistory::Add(std::int64_t time, std::optional<std::int32_t> hundredths)
{
    const TEntry entry{time, hundredths ? *hundredths : NoReading};
    if (Count < Limit) {
        Ring.push_back(entry);
        ++Count;
        return;
    }
    Ring[Start] = entry;
    Start = (Start + 1) % Limit;
}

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
