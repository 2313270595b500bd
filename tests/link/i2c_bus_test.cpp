/*
 * Checks the two-wire bus that the sensor link drives over a serial port's modem lines, from
 * single line calls up to whole byte transfers. The lowest level is compared with a log of raw
 * calls; the rest runs on the simulated board, either as a trace of steps or as the bytes its
 * converter exchanged. Taking a trace also empties it, so the tests take and drop one after
 * opening the port, to leave only the steps under test.
 */
#include "board_fixture.h"
#include "call_log.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(BusLines, EveryLevelIsOneInvertedLineCall)
{
    TCallLog os;
    TSensorLink link(os);
    link.SetScl(1);
    link.SetScl(0);
    link.SetScl(2);  // any non-zero level is high
    link.SetSda(1);
    link.SetSda(0);
    link.SetSda(0);  // the same level again is another call
    using C = TLineChange;
    // DTR carries the clock and RTS the data, both inverted: clearing a line gives level 1,
    // setting it gives level 0.
    EXPECT_EQ(os.Changes, (std::vector<C>{C::ClrDtr, C::SetDtr, C::ClrDtr, C::ClrRts, C::SetRts, C::SetRts}));

    os.Status = MsCtsOn;
    EXPECT_EQ(link.GetSda(), 0);
    os.Status = ~MsCtsOn;  // the other modem lines do not count
    EXPECT_EQ(link.GetSda(), 1);
}

// The bus primitives step by step, as the timing diagram gives them.
TEST(BusSequences, FollowTheTimingDiagram)
{
    TBoardFixture fixture;
    TSensorLink& link = fixture.Link;
    // With no converter nothing pulls the data line low, so each sample in the traces below is S1.
    fixture.Board.SetFault(TSimBoard::TFault::NoConverter);
    ASSERT_TRUE(link.OpenPort("COM1"));
    fixture.TakeTrace();

    link.I2CStart();
    EXPECT_EQ(fixture.TakeTrace(), "C1 D1 W D0 W C0");
    link.I2CStop();
    EXPECT_EQ(fixture.TakeTrace(), "C0 D0 W C1 W D1 W");

    link.I2CWrite(0x80);
    // 0x80 is 1000 0000: one clock with D1, then seven with D0. The last row releases the data
    // line and samples it in the ninth clock.
    EXPECT_EQ(fixture.TakeTrace(),
              "C0 "
              "W D1 W C1 W W C0 "
              "W D0 W C1 W W C0 W D0 W C1 W W C0 W D0 W C1 W W C0 "
              "W D0 W C1 W W C0 W D0 W C1 W W C0 W D0 W C1 W W C0 W D0 W C1 W W C0 "
              "C0 D1 W W C1 W S1 W C0");

    link.I2CRead(1);
    const std::string readBit = "W W C1 W S1 W C0 ";
    std::string bits;
    for (int i = 0; i < 8; ++i)
        bits += readBit;
    // The argument is the level sent in the ninth clock: 1 leaves the line high and refuses more
    // bytes, 0 acknowledges.
    EXPECT_EQ(fixture.TakeTrace(), "C0 D1 " + bits + "C0 W D1 W C1 W W C0");
    link.I2CRead(0);
    EXPECT_EQ(fixture.TakeTrace(), "C0 D1 " + bits + "C0 W D0 W C1 W W C0");
    link.ClosePort();
}

// The data level at each rising clock edge of a trace.
std::vector<int> BitsClocked(const std::string& trace)
{
    // The line counts as released until the first D step. A start or stop in the trace would add a
    // bit too, since each holds a C1.
    std::vector<int> bits;
    int sda = 1;
    for (std::size_t i = 0; i + 1 < trace.size(); ++i) {
        if (trace[i] == 'D' && (i == 0 || trace[i - 1] == ' '))
            sda = trace[i + 1] - '0';
        if (trace.compare(i, 2, "C1") == 0)
            bits.push_back(sda);
    }
    return bits;
}

TEST(BusSequences, WriteShowsTheBitsMostSignificantFirstThenReleasesForTheAcknowledge)
{
    TBoardFixture fixture;
    fixture.Board.SetFault(TSimBoard::TFault::NoConverter);
    ASSERT_TRUE(fixture.Link.OpenPort("COM1"));
    fixture.TakeTrace();
    fixture.Link.I2CWrite(0xD0);
    // 0xD0 is 1101 0000; the ninth 1 is the released line.
    EXPECT_EQ(BitsClocked(fixture.TakeTrace()), (std::vector<int>{1, 1, 0, 1, 0, 0, 0, 0, 1}));
    fixture.Link.ClosePort();
}

TEST(BusSequences, AcknowledgeIsSdaLowInTheNinthClock)
{
    TBoardFixture fixture;
    TSensorLink& link = fixture.Link;
    ASSERT_TRUE(link.OpenPort("COM1"));

    link.I2CStart();
    EXPECT_TRUE(link.I2CWrite(0xD0));   // the converter's address: held low
    link.I2CStop();
    link.I2CStart();
    EXPECT_FALSE(link.I2CWrite(0xA0));  // nobody there: the line floats high
    link.I2CStop();

    fixture.Board.SetFault(TSimBoard::TFault::SdaStuckLow);
    link.I2CStart();
    // Only the level counts, so a line stuck low passes for an acknowledge even at an address
    // where nobody answers.
    EXPECT_TRUE(link.I2CWrite(0xA0));
    EXPECT_EQ(link.I2CRead(1), 0x00);
    link.I2CStop();

    fixture.Board.SetFault(TSimBoard::TFault::NoConverter);
    link.I2CStart();
    EXPECT_FALSE(link.I2CWrite(0xD1));
    EXPECT_EQ(link.I2CRead(1), 0xFF);
    link.I2CStop();
    link.ClosePort();
}

TEST(BusSequences, ReadAssemblesTheBitsAndAcknowledgesAsAsked)
{
    TBoardFixture fixture;
    TSensorLink& link = fixture.Link;
    // The converter's clock moved by hand past the conversion the write starts.
    TMcp342xModel::TClock::time_point now{};
    fixture.Board.SetConversionClock([&now] { return now; });
    fixture.Board.Converter().SetSampleSource([] { return std::int16_t{0x1F40}; });
    ASSERT_TRUE(link.OpenPort("COM1"));
    link.I2CStart();
    link.I2CWrite(0xD0);
    link.I2CWrite(0x99);
    link.I2CStop();
    // The clock reads this variable by reference, so the conversion ends without any real waiting.
    now += TMcp342xModel::ConversionTime(0x99);
    link.I2CStart();
    link.I2CWrite(0xD1);
    EXPECT_EQ(link.I2CRead(0), 0x1F);
    EXPECT_EQ(link.I2CRead(0), 0x40);
    // 0x99 with its top bit cleared is 0x19. The 1 refuses a further byte and ends the read.
    EXPECT_EQ(link.I2CRead(1), 0x19);  // the settings, ready bit clear
    link.I2CStop();
    link.ClosePort();

    const std::vector<TBusTransaction>& log = fixture.Board.Converter().Transactions();
    ASSERT_EQ(log.size(), 2u);
    // Entry 0 is the write of the settings. Here the second field is the acknowledge, false only
    // for the last byte.
    EXPECT_EQ(log[1], (TBusTransaction{{0xD1, true, true}, {0x1F, true, false}, {0x40, true, false}, {0x19, false, false}}));
}

}  // namespace
