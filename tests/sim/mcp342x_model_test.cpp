// One converter as the chip behaves: conversions that take their
// resolution's time, the output register that keeps its previous result
// until a conversion under a new configuration ends, and the ready bit.
#include "converter_bus.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t At = 0x68;

class Mcp342xModel : public testing::Test, protected TConverterBus {
protected:
    Mcp342xModel() { Board.Converter().SetSampleSource([this] { return Sample; }); }
    std::int16_t Sample = 12000;  // 37.50 degrees
};

// 37.50 degrees is 12000 counts at 16 bits and gain 2, and 375 in the
// power-on configuration's 12 bits at gain 1.
TEST_F(Mcp342xModel, PowerOnResultStaysUntilAConversionUnderTheNewConfigurationEnds)
{
    EXPECT_EQ(Read(At), (TBytes{0x00, 0x00, 0x90})) << "no conversion has ended since power-on";
    Advance(4167us);  // one 12-bit conversion
    EXPECT_EQ(Read(At), (TBytes{0x01, 0x77, 0x10})) << "375, new";

    Advance(1s);
    ASSERT_TRUE(Write(At, {0x99}));
    EXPECT_EQ(Board.Converter().Config(), 0x99);
    EXPECT_EQ(Read(At), (TBytes{0x01, 0x77, 0x99})) << "the 12-bit gain-1 result, old, under the new settings";
    Advance(66ms);
    EXPECT_EQ(Read(At), (TBytes{0x01, 0x77, 0x99})) << "still converting";
    Advance(700us);
    EXPECT_EQ(Board.Converter().Config(), 0x19);
    EXPECT_EQ(Read(At), (TBytes{0x2E, 0xE0, 0x19})) << "12000, new, after 66.7 ms";
}

// A read clears the ready bit once its data bytes are out; the next
// conversion sets it again, with a new sample. A read given up after the
// high byte takes nothing.
TEST_F(Mcp342xModel, AReadMarksTheResultOldUntilTheNextConversionEnds)
{
    ASSERT_TRUE(Write(At, {0x99}));
    Advance(66700us);
    Sample = 12320;
    EXPECT_EQ(Read(At, 1), (TBytes{0x30}));
    EXPECT_EQ(Read(At), (TBytes{0x30, 0x20, 0x19})) << "still new after a read of one byte";
    EXPECT_EQ(Read(At), (TBytes{0x30, 0x20, 0x99})) << "read once";
    Sample = -200;
    Advance(30ms);
    EXPECT_EQ(Read(At), (TBytes{0x30, 0x20, 0x99})) << "the next conversion has not ended";
    Advance(37ms);
    EXPECT_EQ(Read(At), (TBytes{0xFF, 0x38, 0x19}));
    Advance(10 * 66667us);
    EXPECT_EQ(Read(At), (TBytes{0xFF, 0x38, 0x19})) << "continuous conversions go on; the last one shows";
}

// The status byte repeats while the master acknowledges, its ready bit
// telling whether a conversion has ended since the data went out; each is
// loaded as the one before it is acknowledged.
TEST_F(Mcp342xModel, TheRepeatedStatusByteShowsTheReadyBitAsItIsNow)
{
    ASSERT_TRUE(Write(At, {0x99}));
    Advance(66700us);
    Link.I2CStart();
    ASSERT_TRUE(Link.I2CWrite(0xD1));
    EXPECT_EQ(Link.I2CRead(0), 0x2E);
    EXPECT_EQ(Link.I2CRead(0), 0xE0);
    EXPECT_EQ(Link.I2CRead(0), 0x19) << "the data just read were new";
    EXPECT_EQ(Link.I2CRead(0), 0x99) << "and have been read";
    Sample = 8000;
    Advance(66700us);
    EXPECT_EQ(Link.I2CRead(0), 0x99) << "sent as it was when the byte before it was acknowledged";
    EXPECT_EQ(Link.I2CRead(1), 0x19) << "a conversion has ended";
    Link.I2CStop();
    EXPECT_EQ(Read(At), (TBytes{0x1F, 0x40, 0x19}));
}

// Every resolution and gain: the codes of 16-bit gain-2 counts, clamped to
// the resolution's range, three data bytes at 18 bits, each converted in its
// own time.
TEST_F(Mcp342xModel, EachResolutionAndGainConvertsInItsTimeToItsCode)
{
    const struct {
        std::uint8_t Config;
        std::int16_t Sample;
        std::chrono::microseconds Takes;
        TBytes Bytes;
    } cases[] = {
        {0x90, 12000, 4167us, {0x01, 0x77, 0x10}},             // 12 bits, gain 1: 375
        {0x95, 12000, 16667us, {0x0B, 0xB8, 0x15}},            // 14 bits, gain 2: 3000
        {0x9A, 12000, 66667us, {0x5D, 0xC0, 0x1A}},            // 16 bits, gain 4: 24000
        {0x9A, -12000, 66667us, {0xA2, 0x40, 0x1A}},           // -24000
        {0x9B, 12000, 66667us, {0x7F, 0xFF, 0x1B}},            // gain 8: past the range
        {0x9C, 12000, 266667us, {0x00, 0x5D, 0xC0, 0x1C}},     // 18 bits, gain 1: 24000
        {0x9C, -12000, 266667us, {0xFF, 0xA2, 0x40, 0x1C}},    // the sign fills the first byte
        {0x9F, 12000, 266667us, {0x01, 0xFF, 0xFF, 0x1F}},     // gain 8: past the range
        {0x9F, -32768, 266667us, {0xFE, 0x00, 0x00, 0x1F}},    // the lowest code
    };
    for (const auto& c : cases) {
        Sample = c.Sample;
        ASSERT_TRUE(Write(At, {c.Config}));
        Advance(c.Takes - 2us);
        EXPECT_EQ(Read(At, c.Bytes.size()).back() & 0x80, 0x80) << "config 0x" << std::hex << int{c.Config};
        Advance(2us);
        EXPECT_EQ(Read(At, c.Bytes.size()), c.Bytes) << "config 0x" << std::hex << int{c.Config};
        EXPECT_LE(TMcp342xModel::ConversionTime(c.Config), c.Takes);
        EXPECT_GT(TMcp342xModel::ConversionTime(c.Config), c.Takes - 1us);
    }
}

// One-shot mode converts once for each write with the ready bit set, and not
// for one without it.
TEST_F(Mcp342xModel, OneShotConvertsOncePerWriteWithTheReadyBitSet)
{
    ASSERT_TRUE(Write(At, {0x88}));  // one-shot, 16 bits, gain 1
    Advance(66700us);
    EXPECT_EQ(Read(At), (TBytes{0x17, 0x70, 0x08}));
    Sample = 8000;
    Advance(1s);
    EXPECT_EQ(Read(At), (TBytes{0x17, 0x70, 0x88})) << "in standby since";

    ASSERT_TRUE(Write(At, {0x08}));
    Advance(1s);
    EXPECT_EQ(Read(At), (TBytes{0x17, 0x70, 0x88})) << "no conversion without the ready bit";

    ASSERT_TRUE(Write(At, {0x88}));
    EXPECT_EQ(Read(At), (TBytes{0x17, 0x70, 0x88}));
    Advance(66700us);
    EXPECT_EQ(Read(At), (TBytes{0x0F, 0xA0, 0x08}));
}

// Each channel's own input shows only once a conversion of it has ended;
// until then the register holds the channel before it. A two-channel part
// takes channels 3 and 4 for 1 and 2.
TEST_F(Mcp342xModel, ASwitchedChannelShowsItsOwnSampleOnlyAfterItsConversion)
{
    const struct {
        std::uint8_t Address;
        int Channels;
        std::uint8_t ReadsChannel[4];
    } converters[] = {{0x6A, 4, {1, 2, 3, 4}}, {0x68, 2, {1, 2, 1, 2}}};
    for (const auto& converter : converters) {
        TMcp342xModel& chip =
            converter.Address == At ? Board.Converter() : Board.AddConverter(converter.Address, converter.Channels);
        for (int channel = 1; channel <= converter.Channels; ++channel)
            chip.SetSampleSource(channel, [channel] { return static_cast<std::int16_t>(1000 * channel); });
        TBytes held = Read(converter.Address);  // whatever it converted last
        for (int channel = 1; channel <= 4; ++channel) {
            const auto config = static_cast<std::uint8_t>(0x99 | (channel - 1) << 5);
            ASSERT_TRUE(Write(converter.Address, {config}));
            EXPECT_EQ(Read(converter.Address), (TBytes{held[0], held[1], config})) << "channel " << channel;
            Advance(66700us);
            const int input = 1000 * converter.ReadsChannel[channel - 1];
            held = {std::uint8_t(input >> 8), std::uint8_t(input), std::uint8_t(config & 0x7F)};
            EXPECT_EQ(Read(converter.Address), held) << "channel " << channel << " at 0x" << std::hex << int{converter.Address};
        }
    }
}

}  // namespace
