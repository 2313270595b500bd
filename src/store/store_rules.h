#pragma once

#include <cstdint>

// When the recorder writes, and what the history reads: plain rules, times
// in milliseconds.

constexpr std::int64_t MinuteMs = 60 * 1000;
constexpr std::int64_t HourMs = 60 * MinuteMs;
constexpr std::int64_t DayMs = 24 * HourMs;

struct TStoreTimes {
    // A killed program loses at most this much, plus one reading.
    std::int64_t CommitEvery = 5000;
    // The log is copied into the store file and both are flushed to the disk:
    // a power cut loses at most this much and a commit. The minute summaries
    // are brought up to date at the same time.
    std::int64_t CheckpointEvery = 30000;
    // Raw ticks older than the kept days give way to their summaries.
    std::int64_t AgeEvery = HourMs;
    // A store that could not be opened or written is tried again after this.
    std::int64_t RetryEvery = 30000;
    // Another program holding the store for a moment is no failure worth
    // telling; one holding it this long is.
    std::int64_t BusyTolerated = 60000;
    int KeepDays = 30;
};

// What is due at `now`, given when each was done last.
struct TStoreDue {
    bool Commit = false;
    bool Checkpoint = false;
    bool Age = false;
};
struct TStoreLast {
    std::int64_t Commit = 0;
    std::int64_t Checkpoint = 0;
    std::int64_t Age = 0;
};
TStoreDue DueAt(const TStoreTimes& times, const TStoreLast& last, std::int64_t now, bool pending);

// Raw ticks before this time are aged out at `now` (UTC).
std::int64_t AgeingCutoff(std::int64_t now, int keepDays);

// How finely a span is read: single ticks, or the summaries of a minute,
// half an hour, an hour or six hours; a span reads at most MostBuckets of
// each sensor. At 800 columns 24 hours read 1,440 minutes, 30 days 1,440
// half hours, 60 days 1,440 hours, a year 1,460 and 400 days (the longest
// the API gives) 1,600 six hours; the hours alone would give a year 8,760
// buckets, the minutes 30 days 43,200. Half hours, not ten minutes: their
// rows are a thirtieth of the minutes' (ten minutes would be a tenth), so
// that with the six hours' (a 360th) they add less than 5 % even to a store
// of many years of minutes; a span of two to four days reads 96 to 192 half
// hours, fewer than its columns, its lowest and highest still exact.
enum class TStoreLevel { Ticks, Minutes, HalfHours, Hours, SixHours };
constexpr std::int64_t MostBuckets = 2000;
// Ticks are counted at the usual pace, a reading a second.
constexpr std::int64_t TickEvery = 1000;
// The level for a span drawn `columns` wide: the coarsest that still gives
// two buckets a column, but none giving more than MostBuckets while a
// coarser one is left.
TStoreLevel LevelFor(std::int64_t span, int columns);
std::int64_t LengthOf(TStoreLevel level);
// What a level's summaries are made from, and read in its place until they
// are (ticks for ticks).
TStoreLevel SourceOf(TStoreLevel level);
