// Several sensors on one bus, on the simulated board with converters that
// convert as the chips do: a reading is only ever a new result of its own
// channel, each sensor's reading stays under its own place, and a converter
// that goes away leaves gaps for its own sensors alone.
#include "board_fixture.h"
#include "sensor/raw_to_temp.h"
#include "sensor/sensor_round.h"
#include "sim/adapter_profile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr std::int16_t Counts(double celsius)
{
    return static_cast<std::int16_t>(celsius * 320);
}

// An MCP3424 at 0x68 and an MCP3422 at 0x6A, every channel at its own
// temperature, so that a reading under another's place shows.
struct TTwoConverters : TBoardFixture {
    TTwoConverters()
    {
        Board.SetRecording(false);
        Board.Converter().SetLogging(false);
        TMcp342xModel& first = *Board.ConverterAt(0x68);
        first = TMcp342xModel(0x68, 4);
        Board.AddConverter(0x6A, 2);
        for (int channel = 1; channel <= 4; ++channel)
            first.SetSampleSource(channel, [channel] { return Counts(10.0 * channel); });
        for (int channel = 1; channel <= 2; ++channel)
            Board.ConverterAt(0x6A)->SetSampleSource(channel, [channel] { return Counts(-5.5 * channel); });
    }
};

const std::vector<TSensorRound::TInput> FiveInputs = {{0x68, 1}, {0x68, 2}, {0x6A, 2}, {0x68, 3}, {0x68, 4}};
const double FiveValues[] = {10, 20, -11, 30, 40};

void ExpectReadings(const std::vector<TSensorRound::TResult>& results, const std::vector<bool>& answering)
{
    ASSERT_EQ(results.size(), answering.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (!answering[i]) {
            EXPECT_EQ(results[i].Reading, TReading::NoAnswer) << "input " << i;
            continue;
        }
        ASSERT_EQ(results[i].Reading, TReading::Sample) << "input " << i;
        EXPECT_EQ(RawToTemp(results[i].Sample), static_cast<std::int32_t>(FiveValues[i] * 100)) << "input " << i;
    }
}

}  // namespace

// Right after the configuration is written the converter still holds the
// result of its power-on settings (12 bits at gain 1: a thirty-second of the
// counts), flagged old; taken as a reading it showed 1.17 degrees for 37.50.
TEST(SensorReadings, TheFirstReadingIsANewResultNeverThePowerOnOne)
{
    TBoardFixture fixture;
    fixture.Board.Converter().SetSampleSource([] { return Counts(37.5); });
    std::this_thread::sleep_for(10ms);  // the power-on conversion has ended
    ASSERT_TRUE(fixture.Link.InitSensor("COM1"));
    std::int16_t sample = 0;
    ASSERT_EQ(fixture.Link.ReadSensor(sample), TReading::Sample);
    EXPECT_EQ(RawToTemp(sample), 3750);
    fixture.Link.ClosePort();
}

// A result new at the first look is one read transaction: 128 line calls.
TEST(SensorReadings, ANewResultTakesOneReadTransaction)
{
    TBoardFixture fixture;
    ASSERT_TRUE(fixture.Link.InitSensor("COM1"));
    std::this_thread::sleep_for(80ms);  // the conversion the configuration started
    fixture.TakeTrace();
    std::int16_t sample = 0;
    ASSERT_EQ(fixture.Link.ReadSensor(sample), TReading::Sample);
    const std::string trace = fixture.TakeTrace();
    std::size_t calls = 0;
    for (std::size_t i = 0; i < trace.size(); ++i)
        calls += (i == 0 || trace[i - 1] == ' ') && trace[i] != 'W' && trace[i] != 't';
    EXPECT_EQ(calls, 128u);
    fixture.Link.ClosePort();
}

// Every input of a tick under its own place, tick after tick, on a port
// with lines that cost nothing and on a USB adapter whose CTS is a late copy,
// where each change of channel must still wait for its own conversion.
TEST(SensorReadings, EachChannelIsReadUnderItsOwnPlaceOnEveryAdapter)
{
    for (const char* adapter : {"port", "usb-late-cts"}) {
        SCOPED_TRACE(adapter);
        TTwoConverters fixture;
        ASSERT_TRUE(UseAdapter(adapter, fixture.Board));
        TSensorRound round(FiveInputs);
        ASSERT_TRUE(round.Start(fixture.Link, "COM1"));
        EXPECT_GT(round.Estimate(), 4 * 60ms) << "four conversions one after another";
        for (int tick = 0; tick < 2; ++tick)
            ExpectReadings(round.ReadAll(fixture.Link), {true, true, true, true, true});
        fixture.Link.ClosePort();
    }
}

// The converter at 0x6A goes: its sensor has gaps, the others none. It comes
// back with its power-on settings and is set up again at the next tick.
TEST(SensorReadings, AVanishedConverterLeavesGapsForItsOwnSensorsAlone)
{
    TTwoConverters fixture;
    TSensorRound round(FiveInputs);
    ASSERT_TRUE(round.Start(fixture.Link, "COM1"));
    ExpectReadings(round.ReadAll(fixture.Link), {true, true, true, true, true});

    fixture.Board.ConverterAt(0x6A)->SetPresent(false);
    ExpectReadings(round.ReadAll(fixture.Link), {true, true, false, true, true});
    ExpectReadings(round.ReadAll(fixture.Link), {true, true, false, true, true});

    fixture.Board.ConverterAt(0x6A)->SetPresent(true);
    EXPECT_EQ(fixture.Board.ConverterAt(0x6A)->Config() & 0x7F, 0x10) << "powered up with its defaults";
    ExpectReadings(round.ReadAll(fixture.Link), {true, true, true, true, true});
    fixture.Link.ClosePort();
}

// The whole MCP3424 goes, then the start finds neither converter.
TEST(SensorReadings, AStartNeedsOneConverterThatAnswers)
{
    TTwoConverters fixture;
    fixture.Board.ConverterAt(0x68)->SetPresent(false);
    TSensorRound round(FiveInputs);
    ASSERT_TRUE(round.Start(fixture.Link, "COM1"));
    ExpectReadings(round.ReadAll(fixture.Link), {false, false, true, false, false});
    fixture.Link.ClosePort();

    fixture.Board.ConverterAt(0x6A)->SetPresent(false);
    EXPECT_FALSE(round.Start(fixture.Link, "COM1"));
    EXPECT_EQ(fixture.Link.Failure().Kind, TLinkFailure::NoConverter);
    fixture.Link.ClosePort();
}

// A port that goes in the middle of a tick takes the inputs not yet read
// with it.
TEST(SensorReadings, ALostPortEndsTheTick)
{
    TTwoConverters fixture;
    TSensorRound round(FiveInputs);
    ASSERT_TRUE(round.Start(fixture.Link, "COM1"));
    fixture.Board.UnplugAfter(400);  // within the second round
    const std::vector<TSensorRound::TResult> results = round.ReadAll(fixture.Link);
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[0].Reading, TReading::Sample);
    EXPECT_EQ(results[2].Reading, TReading::Sample);
    for (const std::size_t lost : {1u, 3u, 4u})
        EXPECT_EQ(results[lost].Reading, TReading::PortLost) << lost;
    fixture.Link.ClosePort();
}
