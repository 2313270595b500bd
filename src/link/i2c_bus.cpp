#include "sensor_link.h"

#include <initializer_list>

namespace {

// One step of a bus sequence. A sequence reads like the timing diagram it
// drives: clock edges, data changes, wait units and data samples in order.
enum class S : std::uint8_t {
    SclHigh,
    SclLow,
    SdaHigh,
    SdaLow,
    SdaOut,  // the bit being sent
    W,       // one wait unit
    Sample,  // read SDA
};
using TBusSequence = std::initializer_list<S>;

// Every clock is 4 units: SCL low for 2, high for 2. Data changes in the
// middle of the low phase and is sampled in the middle of the high phase.
constexpr TBusSequence StartCondition = {S::SclHigh, S::SdaHigh, S::W, S::SdaLow, S::W, S::SclLow};
constexpr TBusSequence StopCondition = {S::SclLow, S::SdaLow, S::W, S::SclHigh, S::W, S::SdaHigh, S::W};

constexpr TBusSequence WriteBit = {S::W, S::SdaOut, S::W, S::SclHigh, S::W, S::W, S::SclLow};
constexpr TBusSequence WriteAckClock = {S::SclLow, S::SdaHigh, S::W, S::W, S::SclHigh, S::W, S::Sample, S::W, S::SclLow};

constexpr TBusSequence ReadBit = {S::W, S::W, S::SclHigh, S::W, S::Sample, S::W, S::SclLow};
constexpr TBusSequence ReadAckClock = {S::SclLow, S::W, S::SdaOut, S::W, S::SclHigh, S::W, S::W, S::SclLow};

// Runs one sequence, sending `out` at SdaOut; returns the level of the last sample.
std::uint8_t Run(TSensorLink& link, TBusSequence steps, std::uint8_t out = 1)
{
    std::uint8_t sampled = 1;
    for (const S step : steps) {
        switch (step) {
        case S::SclHigh: link.SetScl(1); break;
        case S::SclLow: link.SetScl(0); break;
        case S::SdaHigh: link.SetSda(1); break;
        case S::SdaLow: link.SetSda(0); break;
        case S::SdaOut: link.SetSda(out); break;
        case S::W: link.Wait(); break;
        case S::Sample: sampled = link.GetSda(); break;
        }
    }
    return sampled;
}

}  // namespace

void TSensorLink::SetScl(std::uint8_t level)
{
    SetDtr(level ? 0 : 1);
    if (!level)
        Settle.NoteChange();  // a device puts out its next bit
}

void TSensorLink::SetSda(std::uint8_t level)
{
    SetRts(level ? 0 : 1);
    Settle.NoteChange();
}

std::uint8_t TSensorLink::GetSda()
{
    Settle.AwaitSettled(Os);
    return CtsOn() ? 0 : 1;
}

void TSensorLink::I2CStart()
{
    Run(*this, StartCondition);
}

void TSensorLink::I2CStop()
{
    Run(*this, StopCondition);
}

bool TSensorLink::I2CWrite(std::uint8_t byte)
{
    SetScl(0);
    for (int bit = 7; bit >= 0; --bit)
        Run(*this, WriteBit, (byte >> bit) & 1);
    return Run(*this, WriteAckClock) == 0;
}

std::uint8_t TSensorLink::I2CRead(std::uint8_t nack)
{
    std::uint8_t result = 0;
    SetScl(0);
    SetSda(1);
    for (int bit = 0; bit < 8; ++bit)
        result = static_cast<std::uint8_t>(result << 1 | Run(*this, ReadBit));
    Run(*this, ReadAckClock, nack ? 1 : 0);
    return result;
}
