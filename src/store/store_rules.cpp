/*
 * These are stateless rules: the caller passes in the clock and the times of its last work, and
 * gets back what is due or which level to read. LevelFor counts a span's buckets by LengthOf,
 * except for ticks, whose length is 0 and which are counted by TickEvery instead.
 */
#include "store_rules.h"

#include <algorithm>
#include <iterator>

TStoreDue DueAt(const TStoreTimes& times, const TStoreLast& last, std::int64_t now, bool pending)
{
    TStoreDue due;
    // Only the commit waits for pending items; the checkpoint and the ageing fall due by time
    // alone.
    due.Commit = pending && now - last.Commit >= times.CommitEvery;
    due.Checkpoint = now - last.Checkpoint >= times.CheckpointEvery;
    due.Age = now - last.Age >= times.AgeEvery;
    return due;
}

std::int64_t AgeingCutoff(std::int64_t now, int keepDays)
{
    return now - static_cast<std::int64_t>(keepDays) * DayMs;
}

namespace {

constexpr TStoreLevel Levels[] = {TStoreLevel::Ticks, TStoreLevel::Minutes, TStoreLevel::HalfHours,
                                  TStoreLevel::Hours, TStoreLevel::SixHours};

std::int64_t BucketsIn(std::int64_t span, TStoreLevel level)
{
    return span / (level == TStoreLevel::Ticks ? TickEvery : LengthOf(level));
}

}  // namespace

TStoreLevel LevelFor(std::int64_t span, int columns)
{
    const std::int64_t wanted = 2 * static_cast<std::int64_t>(std::max(columns, 1));
    std::size_t i = 0;
    // At 800 columns 1,600 buckets are wanted: 60 days give 86,400 minutes and then 2,880 half
    // hours, both above MostBuckets, and stop at 1,440 hours because six hours would give only
    // 240.
    while (i + 1 < std::size(Levels) &&
           (BucketsIn(span, Levels[i]) > MostBuckets || BucketsIn(span, Levels[i + 1]) >= wanted))
        ++i;
    return Levels[i];
}

std::int64_t LengthOf(TStoreLevel level)
{
    switch (level) {
    case TStoreLevel::Ticks:
        return 0;
    case TStoreLevel::Minutes:
        return MinuteMs;
    case TStoreLevel::HalfHours:
        return 30 * MinuteMs;
    case TStoreLevel::Hours:
        return HourMs;
    case TStoreLevel::SixHours:
        return 6 * HourMs;
    }
    return 0;
}

TStoreLevel SourceOf(TStoreLevel level)
{
    switch (level) {
    case TStoreLevel::Ticks:
    case TStoreLevel::Minutes:
        return TStoreLevel::Ticks;
    case TStoreLevel::HalfHours:
    case TStoreLevel::Hours:
        return TStoreLevel::Minutes;
    case TStoreLevel::SixHours:
        return TStoreLevel::Hours;
    }
    return TStoreLevel::Ticks;
}
