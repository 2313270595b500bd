#include "board_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>

namespace {

struct TCalibrationCase {
    std::array<std::uint32_t, 4> SameReads;  // per counted step: reads that still return its reference
    std::uint32_t WaitCount;
};

void PrintTo(const TCalibrationCase& c, std::ostream* out)
{
    *out << "steps of " << c.SameReads[0] << ", " << c.SameReads[1] << ", " << c.SameReads[2] << ", "
         << c.SameReads[3] << " reads";
}

class CalibrateWait : public testing::TestWithParam<TCalibrationCase> {};

TEST_P(CalibrateWait, KeepsTheLargestOfFourWholeStepsDividedBy256WithAFloorOfOne)
{
    // A partial step first (calibration starts anywhere in a step), then the
    // four whole steps that are counted, then the next step.
    std::vector<TScriptedTicks::TRun> runs{{40, 7}};
    std::uint32_t value = 41;
    for (const std::uint32_t same : GetParam().SameReads)
        runs.push_back({value++, 1 + 1 + same});
    runs.push_back({value, 1000});
    TScriptedTicks ticks(runs);
    TSimBoard board(std::ref(ticks));
    TSensorLink link(board);
    link.CalibrateWait();
    EXPECT_EQ(link.GetWaitCount(), GetParam().WaitCount);
    // Calibration stops at the first read of the step after the fourth.
    EXPECT_EQ(ticks(), value);
    EXPECT_EQ(ticks.ReadsLeftInRun(), 998u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CalibrateWait,
    testing::Values(TCalibrationCase{{0, 0, 0, 0}, 1}, TCalibrationCase{{255, 255, 255, 255}, 1},
                    TCalibrationCase{{256, 256, 256, 256}, 1}, TCalibrationCase{{511, 511, 511, 511}, 1},
                    TCalibrationCase{{512, 512, 512, 512}, 2}, TCalibrationCase{{600, 600, 600, 600}, 2},
                    TCalibrationCase{{25600, 25600, 25600, 25600}, 100},
                    // A step cut short by preemption, wherever it falls, does not count.
                    TCalibrationCase{{4, 2800, 2790, 2805}, 10}, TCalibrationCase{{2800, 18, 2800, 2800}, 10},
                    TCalibrationCase{{2800, 2800, 204, 2800}, 10}, TCalibrationCase{{2800, 2800, 2800, 4}, 10},
                    // Every step disturbed: the least disturbed one is used.
                    TCalibrationCase{{300, 1000, 700, 900}, 3}));

TEST(Wait, ReadsTheTickCounterWaitCountTimesAndTouchesNoLine)
{
    TBoardFixture fixture(3);
    fixture.Link.Wait();
    fixture.Link.Wait();
    EXPECT_EQ(fixture.Board.Events().size(), 6u);
    EXPECT_EQ(fixture.TakeTrace(), "W W");
}

}  // namespace
