#include "board_fixture.h"

#include <gtest/gtest.h>

namespace {

struct TCalibrationCase {
    std::uint32_t SameReads;  // reads that still return the reference value
    std::uint32_t WaitCount;
};

class CalibrateWait : public testing::TestWithParam<TCalibrationCase> {};

TEST_P(CalibrateWait, DividesTheReadsOfOneTickStepBy256WithAFloorOfOne)
{
    // A partial step first (calibration starts anywhere in a step), then the
    // whole step that is counted, then the next step.
    TScriptedTicks ticks({{40, 7}, {41, 1 + 1 + GetParam().SameReads}, {42, 1}, {43, 1000}});
    TSimBoard board(std::ref(ticks));
    TSensorLink link(board);
    link.CalibrateWait();
    EXPECT_EQ(link.GetWaitCount(), GetParam().WaitCount);
    // Calibration stops at the first read of the next step.
    EXPECT_EQ(ticks(), 43u);
}

INSTANTIATE_TEST_SUITE_P(Table, CalibrateWait,
                         testing::Values(TCalibrationCase{0, 1}, TCalibrationCase{100, 1}, TCalibrationCase{255, 1},
                                         TCalibrationCase{256, 1}, TCalibrationCase{511, 1},
                                         TCalibrationCase{512, 2}, TCalibrationCase{600, 2},
                                         TCalibrationCase{25600, 100}));

TEST(Wait, ReadsTheTickCounterWaitCountTimesAndTouchesNoLine)
{
    TBoardFixture fixture(3);
    fixture.Link.Wait();
    fixture.Link.Wait();
    EXPECT_EQ(fixture.Board.Events().size(), 6u);
    EXPECT_EQ(fixture.TakeTrace(), "W W");
}

}  // namespace
