#include "record/history_columns.h"
#include "record/history_stats.h"
#include "record/reading_history.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t Second = 1000;
constexpr std::int64_t T0 = 1'797'000'000'000;  // a December day in 2026

// Readings one a second from T0; a value of `Gap` is a tick with no reading.
constexpr std::int32_t Gap = TReadingHistory::NoReading;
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

TEST(ReadingHistory, KeepsADayAndDropsTheOldestWhenFull)
{
    TReadingHistory history;
    EXPECT_EQ(history.Capacity(), 86'400u);
    EXPECT_TRUE(history.Empty());

    TReadingHistory small = Ticks({100, Gap, 300, 400, 500}, 3);
    ASSERT_EQ(small.Size(), 3u);
    EXPECT_EQ(small.At(0).Time, T0 + 2 * Second) << "the two oldest went";
    EXPECT_EQ(small.At(0).Hundredths, 300);
    EXPECT_EQ(small.Newest().Hundredths, 500);
    small.Add(T0 + 5 * Second, std::nullopt);
    EXPECT_EQ(small.At(0).Hundredths, 400);
    EXPECT_FALSE(small.Newest().HasReading());
    EXPECT_EQ(small.Newest().Time, T0 + 5 * Second);
}

TEST(ReadingHistory, FindsTheFirstTickFromATimeAcrossTheWrap)
{
    const TReadingHistory history = Ticks({1, 2, 3, 4, 5, 6, 7}, 5);  // keeps T0+2s ... T0+6s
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
    const THistoryStats all = StatsOf(history, T0, T0 + 8 * Second);
    ASSERT_TRUE(all.Latest && all.Lowest && all.Highest && all.MeanHundredths);
    EXPECT_EQ(all.Latest->Hundredths, 2100);
    EXPECT_EQ(all.Latest->Time, T0 + 7 * Second) << "the last tick had no reading";
    EXPECT_EQ(all.Lowest->Hundredths, 1500);
    EXPECT_EQ(all.Lowest->Time, T0 + 2 * Second) << "the first of equal lows";
    EXPECT_EQ(all.Highest->Time, T0 + 3 * Second);
    EXPECT_DOUBLE_EQ(*all.MeanHundredths, (2000 + 1500 + 2600 + 1500 + 2600 + 2100) / 6.0);
    EXPECT_EQ(all.Readings, 6u);
    EXPECT_EQ(all.Gaps, 3u);

    // The span's edges are included, and what lies outside is not.
    const THistoryStats middle = StatsOf(history, T0 + 2 * Second, T0 + 4 * Second);
    EXPECT_EQ(middle.Readings, 3u);
    EXPECT_EQ(middle.Highest->Hundredths, 2600);
    EXPECT_EQ(middle.Latest->Hundredths, 1500);

    const THistoryStats onlyGaps = StatsOf(history, T0 + 5 * Second, T0 + 5 * Second);
    EXPECT_FALSE(onlyGaps.Latest || onlyGaps.Lowest || onlyGaps.Highest || onlyGaps.MeanHundredths);
    EXPECT_EQ(onlyGaps.Gaps, 1u);
    EXPECT_EQ(StatsOf(TReadingHistory(), T0, T0 + Second).Readings, 0u);
}

TEST(HistoryColumns, EachColumnHoldsItsLowestAndHighest)
{
    // Ten seconds on five columns: two ticks a column.
    const TReadingHistory history = Ticks({100, 300, 250, 200, 500, 400, 0, -50, 700, 600});
    const std::vector<THistoryColumn> columns = ReduceToColumns(history, T0, T0 + 10 * Second, 5, 2 * Second);
    ASSERT_EQ(columns.size(), 5u);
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
        EXPECT_EQ(columns[c].BreakBefore, c == 0) << c;
    }
}

TEST(HistoryColumns, GapsAndStoppedRunsBreakTheLineAndEmptyColumnsStayEmpty)
{
    TReadingHistory history = Ticks({100, Gap, 200, 300});
    history.Add(T0 + 60 * Second, 400);  // after a Stop and a Start
    // One column a second over a minute and a bit.
    const std::vector<THistoryColumn> columns = ReduceToColumns(history, T0, T0 + 62 * Second, 62, 2 * Second);
    EXPECT_TRUE(columns[0].HasReading);
    EXPECT_FALSE(columns[1].HasReading) << "the tick with no reading draws nothing";
    EXPECT_TRUE(columns[2].BreakBefore) << "the line does not cross the gap";
    EXPECT_FALSE(columns[3].BreakBefore);
    EXPECT_FALSE(columns[30].HasReading);
    EXPECT_TRUE(columns[60].BreakBefore) << "nor the time the run was stopped";

    // More columns than ticks: the readings a second apart still join.
    const std::vector<THistoryColumn> fine = ReduceToColumns(Ticks({1, 2, 3}), T0, T0 + 2 * Second, 800, 2 * Second);
    EXPECT_TRUE(fine[0].HasReading);
    EXPECT_TRUE(fine[400].HasReading);
    EXPECT_FALSE(fine[400].BreakBefore);
    EXPECT_TRUE(fine[799].HasReading) << "the tick at the span's end is in the last column";
}

TEST(HistoryColumns, TicksOutsideTheSpanAreLeftOut)
{
    const TReadingHistory history = Ticks({9000, 100, 200, 9000});
    const std::vector<THistoryColumn> columns = ReduceToColumns(history, T0 + Second, T0 + 2 * Second, 2, 2 * Second);
    EXPECT_EQ(columns[0].Highest, 100);
    EXPECT_EQ(columns[1].Highest, 200);
    EXPECT_TRUE(ReduceToColumns(history, T0, T0, 10, Second)[0].HasReading == false) << "an empty span";
    EXPECT_TRUE(ReduceToColumns(history, T0, T0 + Second, 0, Second).empty());
}

}  // namespace
