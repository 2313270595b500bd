// The board reached through the ports people have: a motherboard port, a
// USB-serial adapter whose every line call is a USB transfer, one whose CTS is
// a late copy, one that cannot read CTS, and a port with no board at all.
#include "board_fixture.h"
#include "sensor/raw_to_temp.h"
#include "sim/adapter_profile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <thread>

namespace {

using namespace std::chrono_literals;

class Adapter : public testing::Test {
protected:
    Adapter() { Board.Converter().SetSampleSource([this] { return Sample; }); }

    std::size_t LineCallsIn(const std::string& trace) const
    {
        std::size_t calls = 0;
        for (std::size_t i = 0; i + 1 < trace.size(); ++i)
            calls += (i == 0 || trace[i - 1] == ' ') && (trace[i] == 'C' || trace[i] == 'D' || trace[i] == 'S');
        return calls;
    }

    std::int16_t Sample = 8000;
    TBoardFixture Fixture;
    TSimBoard& Board = Fixture.Board;
    TSensorLink& Link = Fixture.Link;
};

// A port that follows at once: the check toggles SDA under a low clock, which
// no start or stop condition can come from, times each change after the
// first, and nothing waits afterwards.
TEST_F(Adapter, TheEchoOnAPortThatFollowsAtOnceIsTimedBothWaysAndHasNoLag)
{
    ASSERT_TRUE(Link.OpenPort("COM1"));
    Fixture.TakeTrace();
    ASSERT_TRUE(Link.CheckEcho());
    EXPECT_EQ(Fixture.TakeTrace(), PromptEchoTrace());
    EXPECT_EQ(Link.CtsLag(), 0ns);
    EXPECT_EQ(Link.EchoTimes().size(), 25u);
    EXPECT_TRUE(Board.Converter().Transactions().empty()) << "the converter saw no transaction";
    Link.ClosePort();
}

// Without the board nothing follows the data line; a port whose CTS never
// moves is no board, whichever way it is stuck, and nothing is configured.
TEST_F(Adapter, CtsThatDoesNotFollowIsNoBoardAndSaysWhichWay)
{
    const struct {
        TSimBoard::TCts Cts;
        TEchoFault Fault;
    } cases[] = {{TSimBoard::TCts::StuckOn, TEchoFault::CtsStuckOn}, {TSimBoard::TCts::StuckOff, TEchoFault::CtsStuckOff}};
    for (const auto& c : cases) {
        Board.SetCts(c.Cts);
        EXPECT_FALSE(Link.InitSensor("ttyACM0"));
        EXPECT_EQ(Link.Failure().Kind, TLinkFailure::NoBoard);
        EXPECT_EQ(Link.Failure().Echo, c.Fault);
        EXPECT_EQ(Link.Failure().Where, "ttyACM0");
        EXPECT_TRUE(Board.Converter().Transactions().empty()) << "nothing was sent to a converter";
        const std::string trace = Fixture.TakeTrace();
        EXPECT_EQ(trace.substr(trace.rfind('D'), 2), "D1") << "released again";
        EXPECT_EQ(trace.substr(trace.size() - 2), "C1") << "the clock up again";
        Link.ClosePort();
    }
}

// A converter that is present needs a board whose echo works: with the echo
// right but nobody at 0x68, the converter is what does not answer.
TEST_F(Adapter, ABoardWithoutAConverterIsNotANoBoard)
{
    Board.SetFault(TSimBoard::TFault::NoConverter);
    EXPECT_FALSE(Link.InitSensor("COM1"));
    EXPECT_EQ(Link.Failure().Kind, TLinkFailure::NoConverter);
    Link.ClosePort();
}

// A CTS that lags 4 ms, not waited for: the bits read are the ones before,
// and the reading is wrong or missing.
TEST_F(Adapter, ALateCtsNotWaitedForGivesWrongBits)
{
    Board.SetCtsLag(4ms);
    ASSERT_TRUE(Link.OpenPort("COM1"));
    Link.ConfigureSensor();
    std::int16_t sample = 0;
    const TReading reading = Link.ReadSensor(sample);
    EXPECT_FALSE(reading == TReading::Sample && sample == 8000);
    Link.ClosePort();
}

// Measured at start, the lag is waited for before every read of the data
// line, and the readings are right.
TEST_F(Adapter, ALateCtsIsMeasuredAtStartAndWaitedFor)
{
    Board.SetCtsLag(4ms);
    ASSERT_TRUE(Link.InitSensor("COM1"));
    EXPECT_GE(Link.CtsLag(), 4ms);
    EXPECT_LT(Link.CtsLag(), 50ms);
    Fixture.TakeTrace();
    std::int16_t sample = 0;
    for (const std::int16_t expected : {std::int16_t{8000}, std::int16_t{-200}}) {
        Sample = expected;
        ASSERT_EQ(Link.ReadSensor(sample), TReading::Sample);
        EXPECT_EQ(sample, expected);
        EXPECT_EQ(LineCallsIn(Fixture.TakeTrace()), 128u) << "the waits add no line calls";
    }
    Link.ClosePort();
}

// A change or a look at CTS held up gives a late copy time to catch up: the
// change it hid still counts its whole time, the other changes show the lag,
// and the readings after the check, on calls that are quick again, stay
// right. The port has been open longer than the lag, so the first look after
// driving SDA low (as the open left it) sees low: calls 0 to 2 are C0 D0 S0,
// call 3 the first timed release and 4 the look after it.
TEST_F(Adapter, HeldUpCallsDoNotPassALateCtsForAPromptOne)
{
    const struct {
        std::size_t First;
        std::size_t Count;
        const char* Held;
    } cases[] = {{4, 1, "the look after the release"},
                 {3, 2, "the release and the look after it"},
                 {1, 4, "the look after driving low, the release and the look after it"},
                 {0, PromptEchoCalls, "every call of the check"}};
    for (const auto& c : cases) {
        Board.SetCtsLag(4ms);
        ASSERT_TRUE(Link.OpenPort("COM1"));
        std::this_thread::sleep_for(5ms);
        Board.HoldLineCalls(c.First, c.Count, 6ms);
        ASSERT_TRUE(Link.CheckEcho()) << c.Held;
        EXPECT_GE(Link.CtsLag(), 4ms) << c.Held;
        ASSERT_TRUE(Link.ConfigureSensor()) << c.Held;
        std::int16_t sample = 0;
        ASSERT_EQ(Link.ReadSensor(sample), TReading::Sample) << c.Held;
        EXPECT_EQ(sample, 8000) << c.Held;
        Link.ClosePort();
    }
}

// Still showing the idle bus from before the port was opened, CTS never
// shows SDA driven low.
TEST_F(Adapter, ACtsLaterThanTheLimitIsNoBoard)
{
    Board.SetCtsLag(80ms);
    EXPECT_FALSE(Link.InitSensor("COM1"));
    EXPECT_EQ(Link.Failure().Kind, TLinkFailure::NoBoard);
    EXPECT_EQ(Link.Failure().Echo, TEchoFault::CtsStuckOff);
    Link.ClosePort();
}

// The slow adapter of the benchmark: each call a 1 ms transfer, CTS 4 ms late.
TEST_F(Adapter, TheSlowAdapterReadsRightWithTheSameBusSequence)
{
    ASSERT_TRUE(UseAdapter("usb-late-cts", Board));
    ASSERT_TRUE(Link.InitSensor("ttyUSB0"));
    Fixture.TakeTrace();
    std::int16_t sample = 0;
    ASSERT_EQ(Link.ReadSensor(sample), TReading::Sample);
    EXPECT_EQ(RawToTemp(sample), 2500);
    EXPECT_EQ(LineCallsIn(Fixture.TakeTrace()), 128u);
    Link.ClosePort();
}

// The settings were lost: the echo is measured again before the
// configuration is written again.
TEST_F(Adapter, TheLagIsMeasuredAgainWhenTheSettingsAreWrittenAgain)
{
    Board.SetCtsLag(4ms);
    ASSERT_TRUE(Link.InitSensor("COM1"));
    ASSERT_GE(Link.CtsLag(), 4ms);
    Board.SetCtsLag(0ms);
    Board.Converter().PowerCycle();
    std::int16_t sample = 0;
    EXPECT_EQ(Link.ReadSensor(sample), TReading::SettingsLost);
    EXPECT_EQ(Link.CtsLag(), 0ns);
    ASSERT_EQ(Link.ReadSensor(sample), TReading::Sample);
    EXPECT_EQ(sample, 8000);
    Link.ClosePort();
}

// A failed call during the check is a line fault, not a missing board; a
// removed device ends the check at once instead of polling to the limit.
TEST_F(Adapter, AFailedCallDuringTheEchoIsALineFault)
{
    for (const std::size_t call : {0u, 2u, 3u, 5u}) {
        Board.FailLineCall(call, "Protocol error");
        EXPECT_FALSE(Link.InitSensor("COM1")) << "call " << call;
        EXPECT_EQ(Link.Failure().Kind, TLinkFailure::LineCall) << "call " << call;
        EXPECT_EQ(Link.Failure().Reason, "Protocol error");
        Link.ClosePort();
    }
    Fixture.TakeTrace();
    Board.UnplugAfter(2);
    EXPECT_FALSE(Link.InitSensor("COM1"));
    EXPECT_TRUE(Link.Failure().DeviceGone);
    EXPECT_LE(LineCallsIn(Fixture.TakeTrace()), 6u) << "no polling on a gone device";
    Link.ClosePort();
}

// A reading that fails on a port whose CTS lags has the lag measured again
// before the next one, which then waits for the lag the adapter has now; on
// a port with no lag a failed reading changes nothing.
TEST_F(Adapter, AFailedReadingOnALaggingPortMeasuresTheLagAgain)
{
    Board.SetCtsLag(4ms);
    ASSERT_TRUE(Link.InitSensor("COM1"));
    Board.SetFault(TSimBoard::TFault::NoConverter);
    std::int16_t sample = 0;
    ASSERT_EQ(Link.ReadSensor(sample), TReading::NoAnswer);
    Board.SetFault(TSimBoard::TFault::None);
    Board.SetCtsLag(10ms);
    Fixture.TakeTrace();
    ASSERT_EQ(Link.ReadSensor(sample), TReading::Sample);
    EXPECT_EQ(sample, 8000);
    EXPECT_EQ(Fixture.TakeTrace().substr(0, 5), "C0 D0") << "the echo first";
    EXPECT_GE(Link.CtsLag(), 10ms);
    Link.ClosePort();

    Board.SetCtsLag(0ms);
    ASSERT_TRUE(Link.InitSensor("COM1"));
    Board.SetFault(TSimBoard::TFault::NoConverter);
    ASSERT_EQ(Link.ReadSensor(sample), TReading::NoAnswer);
    Board.SetFault(TSimBoard::TFault::None);
    Fixture.TakeTrace();
    ASSERT_EQ(Link.ReadSensor(sample), TReading::Sample);
    EXPECT_EQ(LineCallsIn(Fixture.TakeTrace()), 68u + 128u) << "no echo: the converter set up again, then read";
    Link.ClosePort();
}

// A copy of CTS that the host fetches from the adapter now and then: its lag
// varies from one change to the next by up to the polling period, and every
// reading must be right, or be no reading; never a wrong temperature.
struct TPolledCase {
    std::chrono::microseconds Call;
    std::chrono::milliseconds Period;
};

void PrintTo(const TPolledCase& c, std::ostream* out)
{
    *out << c.Call.count() << " us a call, CTS fetched every " << c.Period.count() << " ms";
}

class PolledCts : public testing::TestWithParam<TPolledCase> {};

TEST_P(PolledCts, EveryReadingIsRight)
{
    TBoardFixture fixture;
    std::int16_t sample = 0;
    fixture.Board.Converter().SetSampleSource([&sample] { return sample; });
    fixture.Board.SetRecording(false);
    fixture.Board.SetCallDelay(GetParam().Call);
    fixture.Board.SetCtsPolling(GetParam().Period);
    ASSERT_TRUE(fixture.Link.InitSensor("ttyUSB0"));
    EXPECT_GE(fixture.Link.CtsLag(), GetParam().Period) << "waits for the longest the copy can be late";
    for (const std::int16_t expected : {12000, -5, 8000, 0x5555, -0x5556}) {
        sample = expected;
        std::int16_t read = 0;
        ASSERT_EQ(fixture.Link.ReadSensor(read), TReading::Sample);
        EXPECT_EQ(read, expected);
    }
    fixture.Link.ClosePort();
}

INSTANTIATE_TEST_SUITE_P(Adapters, PolledCts,
                         testing::Values(TPolledCase{200us, 1ms}, TPolledCase{200us, 8ms}, TPolledCase{200us, 16ms},
                                         TPolledCase{1000us, 8ms}, TPolledCase{2000us, 4ms},
                                         TPolledCase{2000us, 16ms}));

TEST(AdapterNames, OnlyKnownNamesChangeTheBoard)
{
    TSimBoard board([] { return 0u; });
    EXPECT_TRUE(UseAdapter("port", board));
    EXPECT_TRUE(UseAdapter("cdc-acm", board));
    EXPECT_FALSE(UseAdapter("ftdi", board));
    EXPECT_FALSE(UseAdapter("", board));
}

}  // namespace
