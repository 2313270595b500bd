/*
 * Checks the path from stored ticks to what is drawn and summed up: ticks go into a
 * TReadingHistory, BucketsOf turns them into buckets, and StatsOf and ReduceToColumns work on the
 * buckets within a span of time. Ticks and All build that path for the tests, while MinuteOf makes
 * buckets that stand for a whole minute, so that both functions are tested on summaries too.
 * Temperatures are whole hundredths of a degree and times are milliseconds.
 */
#include "record/history_columns.h"
#include "record/history_stats.h"
#include "record/reading_history.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr std::int64_t Second = 1000;
constexpr std::int64_t T0 = 1'797'000'000'000;  // a December day in 2026

// Readings one a second from T0; a value of `Gap` is a tick with no reading.
constexpr std::int32_t Gap = TReadingHistory::NoReading;
// A Gap is handed to Add as an empty optional but still takes up its second, so the value at index
// i is at T0 + i * Second. With a capacity below the number of values, the earliest ones are
// pushed out, which is how the tests below get a history that has wrapped.
TReadingHistory Ticks(std::initializer_list<std::int32_t> values, std::size_t capacity = TReadingHistory::Day)
{
    TReadingHistory history(capacity);
    std::int64_t time = T0;
    for (const std::int32_t value : values) {
        history.Add(time, value == Gap ? std::nullopt : std::optional<std::int32_t>(value));
        time += Second;
    }
    return history;
}

// The whole history as the graph and the figures take it.
std::vector<THistoryBucket> All(const TReadingHistory& history)
{
    // The span runs to the largest 64-bit time, so it takes in whatever Ticks has made.
    return BucketsOf(history, 0, std::numeric_limits<std::int64_t>::max());
}

TEST(ReadingHistory, KeepsADayAndDropsTheOldestWhenFull)
{
    TReadingHistory history;
    // A day of ticks one second apart: 24 * 60 * 60.
    EXPECT_EQ(history.Capacity(), 86'400u);
    EXPECT_TRUE(history.Empty());

    // Five ticks in three places leave 300, 400 and 500, from seconds 2, 3 and 4. Index 0 is the
    // oldest tick kept, not a fixed place, so the Add below moves it on to 400.
    TReadingHistory small = Ticks({100, Gap, 300, 400, 500}, 3);
    ASSERT_EQ(small.Size(), 3u);
    EXPECT_EQ(small.At(0).Time, T0 + 2 * Second) << "the two oldest went";
    EXPECT_EQ(small.At(0).Hundredths, 300);
    EXPECT_EQ(small.Newest().Hundredths, 500);
    small.Add(T0 + 5 * Second, std::nullopt);
    EXPECT_EQ(small.At(0).Hundredths, 400);
    // A tick with no reading takes a place of its own and pushes out an old reading like any other
    // tick.
    EXPECT_FALSE(small.Newest().HasReading());
    EXPECT_EQ(small.Newest().Time, T0 + 5 * Second);
}

TEST(ReadingHistory, FindsTheFirstTickFromATimeAcrossTheWrap)
{
    const TReadingHistory history = Ticks({1, 2, 3, 4, 5, 6, 7}, 5);  // keeps T0+2s ... T0+6s
    // Indexes count from the oldest tick kept, the one at second 2, so second 4 is index 2. A time
    // before the oldest gives 0, one millisecond past a tick gives the next, and a time past the
    // newest gives 5, the size, which is no valid index.
    const struct {
        std::int64_t From;
        std::size_t Index;
    } cases[] = {{T0, 0}, {T0 + 2 * Second, 0}, {T0 + 2 * Second + 1, 1}, {T0 + 4 * Second, 2},
                 {T0 + 6 * Second, 4}, {T0 + 6 * Second + 1, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(history.FirstFrom(c.From), c.Index) << c.From - T0;
}

TEST(HistoryStats, LatestLowestHighestAndMeanLeaveTheGapsOut)
{
    const TReadingHistory history = Ticks({2000, Gap, 1500, 2600, 1500, Gap, 2600, 2100, Gap});
    const THistoryStats all = StatsOf(All(history), T0, T0 + 8 * Second);
    ASSERT_TRUE(all.Latest && all.Lowest && all.Highest && all.MeanHundredths);
    EXPECT_EQ(all.Latest->Hundredths, 2100);
    EXPECT_EQ(all.Latest->Time, T0 + 7 * Second) << "the last tick had no reading";
    EXPECT_EQ(all.Lowest->Hundredths, 1500);
    EXPECT_EQ(all.Lowest->Time, T0 + 2 * Second) << "the first of equal lows";
    EXPECT_EQ(all.Highest->Time, T0 + 3 * Second);
    // The six readings add up to 12300, so the mean is 2050; the three gaps must not count in the
    // divisor.
    EXPECT_DOUBLE_EQ(*all.MeanHundredths, (2000 + 1500 + 2600 + 1500 + 2600 + 2100) / 6.0);
    EXPECT_EQ(all.Readings, 6u);
    EXPECT_EQ(all.Gaps, 3u);

    // The span's edges are included, and what lies outside is not.
    const THistoryStats middle = StatsOf(All(history), T0 + 2 * Second, T0 + 4 * Second);
    // Seconds 2, 3 and 4 hold 1500, 2600 and 1500. Losing either edge would give two readings.
    EXPECT_EQ(middle.Readings, 3u);
    EXPECT_EQ(middle.Highest->Hundredths, 2600);
    EXPECT_EQ(middle.Latest->Hundredths, 1500);

    // A span whose start and end are equal still holds the tick at that time, here the gap at
    // second 5. With no reading in it the figures are empty rather than 0, which would be a real
    // temperature.
    const THistoryStats onlyGaps = StatsOf(All(history), T0 + 5 * Second, T0 + 5 * Second);
    EXPECT_FALSE(onlyGaps.Latest || onlyGaps.Lowest || onlyGaps.Highest || onlyGaps.MeanHundredths);
    EXPECT_EQ(onlyGaps.Gaps, 1u);
    EXPECT_EQ(StatsOf(All(TReadingHistory()), T0, T0 + Second).Readings, 0u);
}

TEST(HistoryColumns, EachColumnHoldsItsLowestAndHighest)
{
    // Ten seconds on five columns: two ticks a column.
    const TReadingHistory history = Ticks({100, 300, 250, 200, 500, 400, 0, -50, 700, 600});
    // Ten seconds over five columns is two seconds each, so tick i lands in column i / 2: column 3
    // gets 0 and -50.
    const std::vector<THistoryColumn> columns = ReduceToColumns(All(history), T0, T0 + 10 * Second, 5, 2 * Second);
    ASSERT_EQ(columns.size(), 5u);
    // First and Last follow time, not size: column 1 holds 250 and then 200, so the line enters it
    // at its highest and leaves at its lowest.
    const struct {
        std::int32_t Lowest, Highest, First, Last;
    } expected[] = {{100, 300, 100, 300}, {200, 250, 250, 200}, {400, 500, 500, 400}, {-50, 0, 0, -50},
                    {600, 700, 700, 600}};
    for (std::size_t c = 0; c < columns.size(); ++c) {
        EXPECT_TRUE(columns[c].HasReading) << c;
        EXPECT_EQ(columns[c].Lowest, expected[c].Lowest) << c;
        EXPECT_EQ(columns[c].Highest, expected[c].Highest) << c;
        EXPECT_EQ(columns[c].First, expected[c].First) << c;
        EXPECT_EQ(columns[c].Last, expected[c].Last) << c;
        // Nothing comes before the first column, so the line starts there with a break.
        EXPECT_EQ(columns[c].BreakBefore, c == 0) << c;
    }
}

TEST(HistoryColumns, GapsAndStoppedRunsBreakTheLineAndEmptyColumnsStayEmpty)
{
    TReadingHistory history = Ticks({100, Gap, 200, 300});
    // Nothing is stored between seconds 3 and 60, so this break has to come from the distance in
    // time, while the one at second 1 comes from a stored tick without a reading.
    history.Add(T0 + 60 * Second, 400);  // after a Stop and a Start
    // One column a second over a minute and a bit.
    const std::vector<THistoryColumn> columns = ReduceToColumns(All(history), T0, T0 + 62 * Second, 62, 2 * Second);
    // Columns are 1000 ms wide here, so column n holds the tick at second n.
    EXPECT_TRUE(columns[0].HasReading);
    EXPECT_FALSE(columns[1].HasReading) << "the tick with no reading draws nothing";
    EXPECT_TRUE(columns[2].BreakBefore) << "the line does not cross the gap";
    EXPECT_FALSE(columns[3].BreakBefore);
    EXPECT_FALSE(columns[30].HasReading);
    EXPECT_TRUE(columns[60].BreakBefore) << "nor the time the run was stopped";

    // More columns than ticks: the readings a second apart still join.
    const std::vector<THistoryColumn> fine = ReduceToColumns(All(Ticks({1, 2, 3})), T0, T0 + 2 * Second, 800, 2 * Second);
    // 2000 ms over 800 columns is 2.5 ms each. The tick at 1000 ms lands in column 400, and the
    // one at 2000 ms would land in 800, one past the end, so it has to be kept in 799.
    EXPECT_TRUE(fine[0].HasReading);
    EXPECT_TRUE(fine[400].HasReading);
    // Columns 1 to 399 are empty because they are narrow, not because a reading is missing, so
    // they must not break the line.
    EXPECT_FALSE(fine[400].BreakBefore);
    EXPECT_TRUE(fine[799].HasReading) << "the tick at the span's end is in the last column";
}

TEST(HistoryColumns, TicksOutsideTheSpanAreLeftOut)
{
    const TReadingHistory history = Ticks({9000, 100, 200, 9000});
    // The 9000s lie one second outside each end of the span; either would show up as a column's
    // Highest if it were let in.
    const std::vector<THistoryColumn> columns = ReduceToColumns(All(history), T0 + Second, T0 + 2 * Second, 2, 2 * Second);
    EXPECT_EQ(columns[0].Highest, 100);
    EXPECT_EQ(columns[1].Highest, 200);
    // An empty span still gives columns that can be indexed, with no reading in them although a
    // tick lies exactly at T0. Asking for no columns gives an empty vector.
    EXPECT_TRUE(ReduceToColumns(All(history), T0, T0, 10, Second)[0].HasReading == false) << "an empty span";
    EXPECT_TRUE(ReduceToColumns(All(history), T0, T0 + Second, 0, Second).empty());
}

// A minute's summary as the store gives it.
THistoryBucket MinuteOf(std::int64_t time, std::int32_t lowest, std::int32_t highest, std::uint32_t readings,
                        std::int64_t sum, std::uint32_t gaps = 0)
{
    THistoryBucket bucket;
    bucket.Time = time;
    bucket.Length = 60 * Second;
    bucket.Readings = readings;
    bucket.Gaps = gaps;
    bucket.Lowest = lowest;
    bucket.Highest = highest;
    // The sum is in hundredths over all the readings, so the mean is Sum / Readings: 60 * 1100
    // over 60 readings is 1100.
    bucket.Sum = sum;
    // The last reading is put at second 59 and given the highest value, so a test knows both its
    // time and its temperature.
    bucket.LastTime = time + 59 * Second;
    bucket.Last = highest;
    return bucket;
}

TEST(HistoryColumns, SummariesDrawABandWithTheMeanAndMinutesMissingBreakIt)
{
    constexpr std::int64_t M = 60 * Second;
    const std::vector<THistoryBucket> minutes = {
        MinuteOf(T0, 1000, 1200, 60, 60 * 1100),
        MinuteOf(T0 + M, 1100, 1500, 58, 58 * 1300, 2),  // some gaps inside: still joined
        // the program was closed for five minutes
        MinuteOf(T0 + 7 * M, 900, 1000, 60, 60 * 950),
        MinuteOf(T0 + 8 * M, 0, 0, 0, 0, 60),  // no reading at all that minute
        MinuteOf(T0 + 9 * M, 950, 960, 60, 60 * 955),
    };
    // One column a minute.
    const std::vector<THistoryColumn> columns = ReduceToColumns(minutes, T0, T0 + 10 * M, 10, 3 * Second);
    // Columns 2 to 6 have no bucket, while column 8 has one that holds gaps alone; both must come
    // out without a reading and break the line before the next column that has one. The two gaps
    // inside minute 1 do not break it.
    const struct {
        int Column;
        bool HasReading;
        std::int32_t Lowest, Highest, Mean;
        bool BreakBefore;
    } cases[] = {{0, true, 1000, 1200, 1100, true}, {1, true, 1100, 1500, 1300, false},
                 {2, false, 0, 0, 0, true},         {7, true, 900, 1000, 950, true},
                 {8, false, 0, 0, 0, true},         {9, true, 950, 960, 955, true}};
    for (const auto& c : cases) {
        const THistoryColumn& column = columns[static_cast<std::size_t>(c.Column)];
        EXPECT_EQ(column.HasReading, c.HasReading) << c.Column;
        // There is nothing more to compare in a column without a reading, so the rest of its row
        // in the table is not checked.
        if (!c.HasReading)
            continue;
        EXPECT_TRUE(column.Summary) << c.Column;
        EXPECT_EQ(column.Lowest, c.Lowest) << c.Column;
        EXPECT_EQ(column.Highest, c.Highest) << c.Column;
        EXPECT_EQ(column.First, c.Mean) << "the line runs through the means";
        EXPECT_EQ(column.BreakBefore, c.BreakBefore) << c.Column;
    }

    // Two minutes in one column: the band spans both, the line enters at
    // the first mean and leaves at the second.
    const std::vector<THistoryColumn> wide = ReduceToColumns(minutes, T0, T0 + 10 * M, 5, 3 * Second);
    // Five columns over ten minutes are two minutes each, so column 0 joins minutes 0 and 1.
    EXPECT_EQ(wide[0].Lowest, 1000);
    EXPECT_EQ(wide[0].Highest, 1500);
    EXPECT_EQ(wide[0].First, 1100);
    EXPECT_EQ(wide[0].Last, 1300);
}

TEST(HistoryColumns, AnotherRunBreaksTheLineEvenASecondLater)
{
    std::vector<THistoryBucket> ticks = All(Ticks({100, 200, 300, 400}));
    // The ticks stay one second apart, a distance that joins elsewhere with the same two-second
    // argument, so only the change of Run between ticks 1 and 2 can cause the break.
    for (std::size_t i = 0; i < ticks.size(); ++i)
        ticks[i].Run = i < 2 ? 1 : 2;
    const std::vector<THistoryColumn> columns = ReduceToColumns(ticks, T0, T0 + 4 * Second, 4, 2 * Second);
    EXPECT_FALSE(columns[1].BreakBefore);
    EXPECT_TRUE(columns[2].BreakBefore) << "a Stop and a Start within the second";
    EXPECT_FALSE(columns[3].BreakBefore);
}

TEST(HistoryStats, SummariesGiveTheirLowHighMeanAndLastReading)
{
    constexpr std::int64_t M = 60 * Second;
    std::vector<THistoryBucket> buckets = {MinuteOf(T0, 1000, 1200, 60, 60 * 1100),
                                           MinuteOf(T0 + M, 800, 1500, 30, 30 * 1300, 30)};
    const THistoryStats summaries = StatsOf(buckets, T0, T0 + 2 * M);
    ASSERT_TRUE(summaries.Latest && summaries.Lowest && summaries.Highest && summaries.MeanHundredths);
    EXPECT_EQ(summaries.Latest->Time, T0 + M + 59 * Second) << "the last reading the summary kept";
    EXPECT_EQ(summaries.Latest->Hundredths, 1500);
    EXPECT_EQ(summaries.Lowest->Hundredths, 800);
    EXPECT_EQ(summaries.Lowest->Time, T0 + M);
    EXPECT_EQ(summaries.Highest->Hundredths, 1500);
    // 105000 over 90 readings is about 1166.67; averaging the two minutes' means, 1100 and 1300,
    // would give 1200.
    EXPECT_DOUBLE_EQ(*summaries.MeanHundredths, (60 * 1100 + 30 * 1300) / 90.0) << "weighted by the readings";
    EXPECT_EQ(summaries.Readings, 90u);
    EXPECT_EQ(summaries.Gaps, 30u);

    // Ticks after the summaries (from memory) give the latest.
    const std::vector<THistoryBucket> recent = All(Ticks({2000}));
    buckets.insert(buckets.end(), recent.begin(), recent.end());
    // Ticks made this one at T0, so it is moved to just after the second minute, onto the span's
    // end, which is included.
    buckets.back().Time = T0 + 2 * M;
    const THistoryStats both = StatsOf(buckets, T0, T0 + 2 * M);
    ASSERT_TRUE(both.Latest);
    EXPECT_EQ(both.Latest->Hundredths, 2000);
    EXPECT_EQ(both.Highest->Hundredths, 2000);
}

}  // namespace
