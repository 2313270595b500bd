/*
 * Pure arithmetic on the times passed in: nothing here reads a clock or keeps state, so the caller
 * must update TStoreLast itself.
 */
#include "store_rules.h"

TStoreDue DueAt(const TStoreTimes& times, const TStoreLast& last, std::int64_t now, bool pending)
{
    TStoreDue due;
    // Only a commit depends on waiting items; the other two fall due by time alone.
    due.Commit = pending && now - last.Commit >= times.CommitEvery;
    due.Checkpoint = now - last.Checkpoint >= times.CheckpointEvery;
    due.Age = now - last.Age >= times.AgeEvery;
    return due;
}

std::int64_t AgeingCutoff(std::int64_t now, int keepDays)
{
    return now - static_cast<std::int64_t>(keepDays) * DayMs;
}

TStoreLevel LevelFor(std::int64_t span)
{
    if (span <= DayMs)
        return TStoreLevel::Ticks;
    // The limit is included: exactly 31 days reads up to 44640 minute rows for one port, a
    // millisecond more reads hours.
    if (span <= 31 * DayMs)
        return TStoreLevel::Minutes;
    return TStoreLevel::Hours;
}

std::int64_t LengthOf(TStoreLevel level)
{
    switch (level) {
    case TStoreLevel::Ticks:
        return 0;
    case TStoreLevel::Minutes:
        return MinuteMs;
    case TStoreLevel::Hours:
        return HourMs;
    }
    return 0;
}
