// Several converters on the board's one bus: each answers its own address,
// SDA is low while any of them pulls it, and one can vanish and come back.
#include "converter_bus.h"
#include "sim/adapter_profile.h"
#include "sim/demo_sensors.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace std::chrono_literals;

constexpr auto Conversion16 = 66700us;

class SimBoard : public testing::Test, protected TConverterBus {
protected:
    // Samples whose bits no two share: were two converters to send at once,
    // the wired-AND of their bits would read 0.
    SimBoard()
    {
        Board.Converter().SetSampleSource([] { return std::int16_t{0x55AA}; });
        Board.AddConverter(0x6C, 4).SetSampleSource([] { return std::int16_t{0x2A55}; });
    }

    // A 16-bit gain-2 reading: configured, converted, read.
    TBytes Reading(std::uint8_t address)
    {
        EXPECT_TRUE(Write(address, {0x99})) << "0x" << std::hex << int{address};
        Advance(Conversion16);
        return Read(address);
    }
};

TEST_F(SimBoard, ByDefaultItCarriesOneTwoChannelConverterAt0x68)
{
    TBoardFixture plain;
    EXPECT_EQ(plain.Board.Converter().Address(), 0x68);
    EXPECT_EQ(plain.Board.Converter().Channels(), 2);
    EXPECT_EQ(plain.Board.ConverterAt(0x68), &plain.Board.Converter());
    EXPECT_EQ(plain.Board.ConverterAt(0x69), nullptr);
    EXPECT_EQ(plain.Board.Converter().Config(), TMcp342xModel::PowerOnConfig);
}

TEST_F(SimBoard, EachConverterAnswersOnlyItsAddress)
{
    EXPECT_EQ(Reading(0x68), (TBytes{0x55, 0xAA, 0x19}));
    EXPECT_EQ(Reading(0x6C), (TBytes{0x2A, 0x55, 0x19}));
    for (const std::uint8_t nobody : {0x69, 0x6B, 0x6F, 0x48}) {
        EXPECT_FALSE(Write(nobody, {0x99})) << "0x" << std::hex << int{nobody};
        EXPECT_TRUE(Read(nobody).empty()) << "0x" << std::hex << int{nobody};
    }
    EXPECT_EQ(Board.ConverterAt(0x68)->Config() & 0x7F, 0x19) << "writes to others left it alone";
    EXPECT_EQ(Board.ConverterAt(0x6C)->Config() & 0x7F, 0x19);

    // Both logged every transaction, acknowledging only their own.
    const std::vector<TBusTransaction>& first = Board.ConverterAt(0x68)->Transactions();
    const std::vector<TBusTransaction>& second = Board.ConverterAt(0x6C)->Transactions();
    ASSERT_EQ(first.size(), second.size());
    ASSERT_GE(first.size(), 4u);
    EXPECT_EQ(first[0][0], (TBusByte{0xD0, true, true}));
    EXPECT_EQ(second[0][0], (TBusByte{0xD0, false, true}));
    EXPECT_EQ(first[2][0], (TBusByte{0xD8, false, true}));
    EXPECT_EQ(second[2][0], (TBusByte{0xD8, true, true}));
}

// A converter added where one is takes its place.
TEST_F(SimBoard, AConverterAddedAtATakenAddressReplacesIt)
{
    TMcp342xModel& added = Board.AddConverter(0x68, 4);
    EXPECT_EQ(&added, Board.ConverterAt(0x68));
    EXPECT_EQ(&added, &Board.Converter()) << "in the first one's place";
    EXPECT_EQ(added.Channels(), 4);
    EXPECT_EQ(Reading(0x68), (TBytes{0x00, 0x00, 0x19})) << "its own input, not the one it replaced";
    EXPECT_THROW(Board.AddConverter(0x6D, 3), std::invalid_argument);
}

// The general call: every converter acknowledges it, pulling SDA together,
// and takes its commands. A conversion starts on all of them at once; a
// reset puts all back to their power-on configuration.
TEST_F(SimBoard, EveryConverterTakesTheGeneralCallAtOnce)
{
    Reading(0x68);
    Reading(0x6C);
    ASSERT_TRUE(Write(0x00, {0x08}));
    EXPECT_EQ(Read(0x68), (TBytes{0x55, 0xAA, 0x99})) << "converting again";
    EXPECT_EQ(Read(0x6C), (TBytes{0x2A, 0x55, 0x99}));
    Advance(Conversion16);
    EXPECT_EQ(Read(0x68), (TBytes{0x55, 0xAA, 0x19}));
    EXPECT_EQ(Read(0x6C), (TBytes{0x2A, 0x55, 0x19}));

    Board.ConverterAt(0x68)->SetPresent(false);
    EXPECT_TRUE(Write(0x00, {0x06})) << "the other one alone acknowledges";
    Board.ConverterAt(0x68)->SetPresent(true);
    EXPECT_EQ(Board.ConverterAt(0x6C)->Config(), 0x90);
    EXPECT_FALSE(Write(0x00, {0x42})) << "no such command";
}

// A converter cut off lets go of the bus: its address goes unanswered and
// the other reads on untouched. Back, it has its power-on configuration and
// converts afresh, whatever was written while it was away.
TEST_F(SimBoard, AConverterThatVanishesComesBackWithItsPowerOnConfiguration)
{
    TMcp342xModel& gone = *Board.ConverterAt(0x6C);
    Reading(0x6C);
    gone.SetPresent(false);
    EXPECT_FALSE(gone.Present());
    EXPECT_TRUE(Read(0x6C).empty());
    EXPECT_FALSE(Write(0x6C, {0x99}));
    EXPECT_EQ(Reading(0x68), (TBytes{0x55, 0xAA, 0x19}));

    gone.SetPresent(true);
    EXPECT_EQ(Read(0x6C), (TBytes{0x00, 0x00, 0x90})) << "no conversion since it came back";
    Advance(4167us);
    EXPECT_EQ(Read(0x6C), (TBytes{0x01, 0x52, 0x10})) << "its 12-bit gain-1 result";
    EXPECT_EQ(Reading(0x6C), (TBytes{0x2A, 0x55, 0x19}));

    // The adapter pulled out and plugged in again powers every converter up.
    Board.Unplug();
    Board.PlugIn();
    EXPECT_EQ(Board.ConverterAt(0x68)->Config(), 0x90);
    EXPECT_EQ(gone.Config(), 0x90);
}

// The demo's board: six places, each within its own plausible range.
TEST(DemoSensors, SixChannelsOnTwoConvertersEachAtItsOwnTemperature)
{
    TConverterBus bus;
    UseDemoSensors(bus.Board);
    ASSERT_NE(bus.Board.ConverterAt(0x68), nullptr);
    ASSERT_NE(bus.Board.ConverterAt(0x69), nullptr);
    EXPECT_EQ(bus.Board.ConverterAt(0x68)->Channels(), 4);
    EXPECT_EQ(bus.Board.ConverterAt(0x69)->Channels(), 2);
    const struct {
        std::uint8_t Address;
        int Channel;
        double Low, High;
    } places[] = {{0x68, 1, 2, 6}, {0x68, 2, -21, -15}, {0x68, 3, 19, 23}, {0x68, 4, 36, 38}, {0x69, 1, 5, 13}, {0x69, 2, 12, 14}};
    for (const auto& place : places) {
        ASSERT_TRUE(bus.Write(place.Address, {static_cast<std::uint8_t>(0x99 | (place.Channel - 1) << 5)}));
        bus.Advance(Conversion16);
        const TBytes bytes = bus.Read(place.Address);
        ASSERT_EQ(bytes.size(), 3u);
        const double degrees = static_cast<std::int16_t>(bytes[0] << 8 | bytes[1]) / 320.0;
        EXPECT_GE(degrees, place.Low) << "0x" << std::hex << int{place.Address} << " channel " << place.Channel;
        EXPECT_LE(degrees, place.High) << "0x" << std::hex << int{place.Address} << " channel " << place.Channel;
    }
}

// The quick USB adapter: its echo passes and the bus reads right through it.
TEST(AdapterProfile, UsbFastCarriesTheBus)
{
    TConverterBus bus;
    ASSERT_TRUE(UseAdapter("usb-fast", bus.Board));
    ASSERT_TRUE(bus.Link.CheckEcho());
    bus.Board.Converter().SetSampleSource([] { return std::int16_t{8000}; });
    ASSERT_TRUE(bus.Write(0x68, {0x99}));
    bus.Advance(Conversion16);
    EXPECT_EQ(bus.Read(0x68), (TBytes{0x1F, 0x40, 0x19}));
    EXPECT_EQ(SimulatedPortFacts("usb-fast").Driver, "simulated usb_fast");
}

}  // namespace
