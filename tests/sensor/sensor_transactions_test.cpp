#include "board_fixture.h"
#include "sensor/raw_to_temp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace {

struct TTraceCounts {
    int WaitUnits = 0;
    int Changes = 0;
    int Samples = 0;
};

TTraceCounts Count(const std::string& trace)
{
    TTraceCounts counts;
    for (std::size_t i = 0; i < trace.size(); ++i) {
        // Looks at just the first character of each space-separated entry, so the level in C0 or
        // D1 is not taken for an entry of its own.
        if (i > 0 && trace[i - 1] != ' ')
            continue;
        switch (trace[i]) {
        case 'W': ++counts.WaitUnits; break;
        case 'C':
        case 'D': ++counts.Changes; break;
        case 'S': ++counts.Samples; break;
        // Anything else in the trace, such as ticks that do not make up a whole wait unit, fails
        // the test, but the counting goes on.
        default: ADD_FAILURE() << "stray tick reads in " << trace;
        }
    }
    return counts;
}

// Two tick reads per wait unit, so a wait that is cut short shows.
class SensorTransactions : public testing::Test {
protected:
    TBoardFixture Fixture{2};
    TSimBoard& Board = Fixture.Board;
    TSensorLink& Link = Fixture.Link;

    void SetSample(std::int16_t sample)
    {
        Board.Converter().SetSampleSource([sample] { return sample; });
    }
    const std::vector<TBusTransaction>& Bus() { return Board.Converter().Transactions(); }
};

// The board's echo is checked with SCL low first, then the configuration is
// written.
TEST_F(SensorTransactions, StartChecksTheEchoThenWritesD0Then99In77UnitsAnd68Calls)
{
    ASSERT_TRUE(Link.InitSensor("COM1"));
    EXPECT_EQ(Board.OpenedPorts(), std::vector<std::string>{"COM1"});
    const std::string trace = Fixture.TakeTrace();
    const std::string echo = PromptEchoTrace() + " ";
    ASSERT_EQ(trace.substr(0, echo.size()), echo);
    // The echo is cut off first because its calls would count as changes and samples. What is left
    // is 66 + 2 = 68 calls; the 2 samples are the acknowledge bits of 0xD0 and 0x99.
    const TTraceCounts counts = Count(trace.substr(echo.size()));
    EXPECT_EQ(counts.WaitUnits, 77);
    EXPECT_EQ(counts.Changes, 66);
    EXPECT_EQ(counts.Samples, 2);
    EXPECT_EQ(Bus(), (std::vector<TBusTransaction>{{{0xD0, true, true}, {0x99, true, true}}}));
    EXPECT_EQ(Board.Converter().Config(), 0x99);
    Link.ClosePort();
}

TEST_F(SensorTransactions, ReadingIsD1AndThreeBytesIn149UnitsAnd128Calls)
{
    ASSERT_TRUE(Link.InitSensor("COM1"));
    SetSample(8000);
    Fixture.TakeTrace();
    Board.Converter().ClearLog();

    std::int16_t sample = 0;
    ASSERT_EQ(Link.ReadSensor(sample), TReading::Sample);
    EXPECT_EQ(sample, 8000);
    EXPECT_EQ(RawToTemp(sample), 2500);
    const TTraceCounts counts = Count(Fixture.TakeTrace());
    // 103 + 25 = 128 calls. The 25 samples are the acknowledge of the address and 8 bits for each
    // of the three bytes read, 1 + 24.
    EXPECT_EQ(counts.WaitUnits, 149);
    EXPECT_EQ(counts.Changes, 103);
    EXPECT_EQ(counts.Samples, 25);
    // The last byte is left unacknowledged, which in I2C tells the converter to stop sending. It
    // is the settings byte, 0x99 as written but with the top bit clear.
    EXPECT_EQ(Bus(), (std::vector<TBusTransaction>{
                         {{0xD1, true, true}, {0x1F, true, false}, {0x40, true, false}, {0x19, false, false}}}));
    Link.ClosePort();
}

TEST_F(SensorTransactions, HighByteFirstMakesASignedSample)
{
    // A second between readings, as the timer has them: each result is new.
    TMcp342xModel::TClock::time_point now = TMcp342xModel::TClock::now();
    Board.Converter().SetClock([&now] { return now; });
    ASSERT_TRUE(Link.InitSensor("COM1"));
    const struct {
        std::int16_t Sample;
        std::uint8_t High, Low;
    } cases[] = {{8000, 0x1F, 0x40}, {-200, 0xFF, 0x38}, {-32768, 0x80, 0x00}, {32767, 0x7F, 0xFF}, {-1, 0xFF, 0xFF}, {0, 0, 0}};
    for (const auto& c : cases) {
        SetSample(c.Sample);
        now += std::chrono::seconds(1);
        Board.Converter().ClearLog();
        std::int16_t sample = 12345;
        ASSERT_EQ(Link.ReadSensor(sample), TReading::Sample);
        EXPECT_EQ(sample, c.Sample);
        ASSERT_EQ(Bus().size(), 1u);
        ASSERT_EQ(Bus()[0].size(), 4u);
        EXPECT_EQ(Bus()[0][1].Value, c.High);
        EXPECT_EQ(Bus()[0][2].Value, c.Low);
    }
    Link.ClosePort();
}

// A result the converter flags as old was read before, or was converted under
// other settings: it is looked at again for a while, then counts as no answer,
// never as a reading. Here the converter's clock stands still, so that its
// conversion never ends.
TEST_F(SensorTransactions, AnOldResultIsNeverAReading)
{
    TMcp342xModel::TClock::time_point now = TMcp342xModel::TClock::now();
    Board.Converter().SetClock([&now] { return now; });
    SetSample(-200);
    now += std::chrono::seconds(1);  // the power-on conversion ends
    ASSERT_TRUE(Link.InitSensor("COM1"));
    Board.Converter().ClearLog();
    std::int16_t sample = 4321;
    EXPECT_EQ(Link.ReadSensor(sample), TReading::NoAnswer);
    EXPECT_EQ(Link.Failure().Kind, TLinkFailure::NoConverter);
    EXPECT_EQ(sample, 4321);
    EXPECT_GT(Bus().size(), 1u) << "looked at again";

    // On a running clock the converter is set up again and read.
    Board.Converter().SetClock(&TMcp342xModel::TClock::now);
    ASSERT_EQ(Link.ReadSensor(sample), TReading::Sample);
    EXPECT_EQ(sample, -200);
    EXPECT_EQ(RawToTemp(sample), -62);
    Link.ClosePort();
}

TEST_F(SensorTransactions, PortThatDoesNotOpenSendsNothing)
{
    EXPECT_THROW(Link.InitSensor(""), std::out_of_range);
    EXPECT_TRUE(Board.OpenedPorts().empty());

    Board.SetOpenFailure("No such file or directory");
    EXPECT_FALSE(Link.InitSensor("COM7"));
    EXPECT_FALSE(Link.PortOpened());
    EXPECT_EQ(Link.Failure().Kind, TLinkFailure::Open);
    EXPECT_EQ(Link.Failure().Where, "COM7");
    EXPECT_EQ(Link.Failure().Reason, "No such file or directory");
    EXPECT_EQ(Fixture.TakeTrace(), "");
    EXPECT_TRUE(Bus().empty());
}

// Nothing answering must never pass for a temperature: without the checks an
// absent converter reads as -1 and a stuck line as 0, both shown as 0.00.
TEST_F(SensorTransactions, NoConverterMeansNoStartAndNoSample)
{
    Board.SetFault(TSimBoard::TFault::NoConverter);
    EXPECT_FALSE(Link.InitSensor("COM1"));
    EXPECT_TRUE(Link.PortOpened());  // the caller closes it
    EXPECT_EQ(Link.Failure().Kind, TLinkFailure::NoConverter);
    EXPECT_EQ(Link.Failure().Where, "COM1");
    const TTraceCounts init = Count(Fixture.TakeTrace());
    EXPECT_EQ(init.WaitUnits, 77);

    // The converter is looked for by writing its configuration again.
    std::int16_t sample = 4321;
    EXPECT_EQ(Link.ReadSensor(sample), TReading::NoAnswer);
    EXPECT_EQ(sample, 4321);
    const TTraceCounts read = Count(Fixture.TakeTrace());
    EXPECT_EQ(read.WaitUnits, 77);
    EXPECT_EQ(read.Changes + read.Samples, 68);
    Link.ClosePort();
}

TEST_F(SensorTransactions, StuckDataLineGivesNoSample)
{
    ASSERT_TRUE(Link.InitSensor("COM1"));
    SetSample(8000);
    // A line held low looks like an acknowledge, so the address seems answered. The settings byte
    // gives it away: it reads 0x00 and not 0x19.
    Board.SetFault(TSimBoard::TFault::SdaStuckLow);
    std::int16_t sample = 0;
    EXPECT_EQ(Link.ReadSensor(sample), TReading::SettingsLost);
    EXPECT_EQ(sample, 0);
    Link.ClosePort();
}

// A converter that lost power answers with its defaults; the settings are
// written again at once on the open port, so the next reading is right.
TEST_F(SensorTransactions, LostSettingsAreWrittenAgainRightAfterTheReading)
{
    ASSERT_TRUE(Link.InitSensor("COM1"));
    SetSample(8000);
    Board.Converter().PowerCycle();  // back to 12 bits at gain 1
    Board.Converter().ClearLog();
    Fixture.TakeTrace();

    std::int16_t sample = 0;
    EXPECT_EQ(Link.ReadSensor(sample), TReading::SettingsLost);
    EXPECT_EQ(sample, 0);
    const TTraceCounts counts = Count(Fixture.TakeTrace());
    EXPECT_EQ(counts.WaitUnits, 149 + 77) << "the reading, then exactly one configuration";
    EXPECT_EQ(counts.Changes + counts.Samples, 128 + PromptEchoCalls + 68) << "the reading, the echo, the configuration";
    ASSERT_EQ(Bus().size(), 2u);
    EXPECT_EQ(Bus()[0][3].Value, 0x10) << "the default settings' echo";
    EXPECT_EQ(Bus()[1], (TBusTransaction{{0xD0, true, true}, {0x99, true, true}}));
    EXPECT_TRUE(Board.OpenedPorts().empty()) << "no new open";

    EXPECT_EQ(Link.ReadSensor(sample), TReading::Sample);
    EXPECT_EQ(sample, 8000);
    Link.ClosePort();
}

// The sample 8000 (0x1F40) read with call 40 failed: that call is the sample
// of bit 6 of the high byte (start 4 calls, address 30, two to release the
// line, then three per bit), which a failed query reads as 1, giving 0x5F40,
// 76.20 degrees. No failed call may pass for a reading, wherever it falls.
TEST_F(SensorTransactions, AFailedLineCallAnywhereInAReadingIsNoReading)
{
    ASSERT_TRUE(Link.InitSensor("COM1"));
    SetSample(8000);
    // 0 and 127 are the first and last of the 128 calls, 3 ends the start and 33 the address.
    // Calls 36 to 38 are bit 7, 39 to 41 bit 6, and the sample is the middle one.
    for (const std::size_t call : {0u, 3u, 20u, 33u, 40u, 41u, 80u, 127u}) {
        Board.FailLineCall(call, "Protocol error");
        std::int16_t sample = 1234;
        EXPECT_EQ(Link.ReadSensor(sample), TReading::LineFailed) << "call " << call;
        EXPECT_EQ(sample, 1234) << "call " << call;
        EXPECT_EQ(Link.Failure().Kind, TLinkFailure::LineCall);
        EXPECT_FALSE(Link.Failure().DeviceGone);
        EXPECT_EQ(Link.Failure().Where, "COM1");
        EXPECT_EQ(Link.Failure().Reason, "Protocol error");

        // The port works on: the next reading is good.
        ASSERT_EQ(Link.ReadSensor(sample), TReading::Sample) << "after call " << call;
        EXPECT_EQ(sample, 8000);
    }
    Link.ClosePort();
}

TEST_F(SensorTransactions, AFailedLineCallDuringConfigurationIsAFailedStart)
{
    // Calls are counted from the start of InitSensor, so those of the echo check come first. Each
    // round closes the port, since a failed start can leave it open.
    for (const std::size_t call : {0u, 34u, 67u}) {
        Board.FailLineCall(call, "Protocol error");
        EXPECT_FALSE(Link.InitSensor("ttyUSB0")) << "call " << call;
        EXPECT_EQ(Link.Failure().Kind, TLinkFailure::LineCall);
        EXPECT_EQ(Link.Failure().Where, "ttyUSB0");
        EXPECT_EQ(Link.Failure().Reason, "Protocol error");
        Link.ClosePort();
    }
    EXPECT_TRUE(Link.InitSensor("ttyUSB0"));
    Link.ClosePort();
}

TEST_F(SensorTransactions, ARemovedDeviceIsALostPort)
{
    ASSERT_TRUE(Link.InitSensor("ttyUSB0"));
    Board.Unplug();
    std::int16_t sample = 1234;
    EXPECT_EQ(Link.ReadSensor(sample), TReading::PortLost);
    EXPECT_EQ(sample, 1234);
    EXPECT_TRUE(Link.Failure().DeviceGone);
    EXPECT_EQ(Link.Failure().Reason, "Input/output error");
    Link.ClosePort();

    EXPECT_FALSE(Link.InitSensor("ttyUSB0")) << "not there until plugged in";
    Board.PlugIn();
    ASSERT_TRUE(Link.InitSensor("ttyUSB0"));
    EXPECT_EQ(Link.ReadSensor(sample), TReading::Sample);
    // No sample source was set, so the converter gives 0. That is a real sample, and the 1234 from
    // before has been overwritten: the result, not the value, tells success from failure.
    EXPECT_EQ(sample, 0);
    Link.ClosePort();
}

// The reading found the settings lost, and the port went away before they
// could be written again.
TEST_F(SensorTransactions, ADeviceRemovedWhileTheSettingsAreWrittenAgainIsALostPort)
{
    ASSERT_TRUE(Link.InitSensor("COM1"));
    Board.Converter().PowerCycle();
    // The reading takes the first 128 calls, so the device goes away 10 calls into the echo check,
    // before any byte of the settings is sent again.
    Board.UnplugAfter(128 + 10);
    std::int16_t sample = 0;
    EXPECT_EQ(Link.ReadSensor(sample), TReading::PortLost);
    EXPECT_TRUE(Link.Failure().DeviceGone);
    EXPECT_EQ(Link.Failure().Where, "COM1");
    Link.ClosePort();
}

}  // namespace
