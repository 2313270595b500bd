#include "link/sensor_link.h"
#include "mcp342x.h"

#include <algorithm>

namespace {

// A converter's clock may run a little slow: its first look at a result comes
// this much past the nominal conversion time.
constexpr auto ConversionSlack = Mcp342x::ConversionTime / 50;
// Between two looks at a result still old.
constexpr auto LookAgainAfter = Mcp342x::ConversionTime / 16;
// How long a new result may take after a configuration write, and after a
// read of one already taken: past that the converter counts as not answering.
constexpr auto NewResultWithin = 3 * Mcp342x::ConversionTime;
constexpr auto NextResultWithin = 2 * Mcp342x::ConversionTime;

}  // namespace

bool TSensorLink::InitSensor(const std::string& portName)
{
    return OpenPort(portName) && CheckEcho() && ConfigureSensor();
}

bool TSensorLink::ConfigureSensor()
{
    return ConfigureChannel(Mcp342x::DefaultAddress, 1);
}

TReading TSensorLink::ReadSensor(std::int16_t& sample)
{
    return ReadChannel(Mcp342x::DefaultAddress, 1, sample);
}

TSensorLink::TConverterState& TSensorLink::ConverterAt(std::int32_t address)
{
    return Converters[static_cast<std::size_t>(address - Mcp342x::DefaultAddress) & 7];
}

bool TSensorLink::ConfigureChannel(std::int32_t address, std::int32_t channel)
{
    TConverterState& converter = ConverterAt(address);
    converter = {};
    FirstLineFault = {};
    const TLinkClock::time_point start = TLinkClock::now();
    I2CStart();
    const bool addressAcked = I2CWrite(Mcp342x::WriteAddressOf(address));
    const bool configAcked = I2CWrite(Mcp342x::ConfigurationOf(channel));
    I2CStop();
    if (TransactionFailed())
        return false;
    if (!(addressAcked && configAcked)) {
        LastFailure = {TLinkFailure::NoConverter, TOpenRefusal::None, false, PortName, {}};
        return false;
    }
    const TLinkClock::time_point end = TLinkClock::now();
    ConfigTook = end - start;
    converter = {channel, true, end};
    return true;
}

bool TSensorLink::ConverterAnswers(std::int32_t address)
{
    FirstLineFault = {};
    I2CStart();
    const bool acked = I2CWrite(Mcp342x::WriteAddressOf(address));
    I2CStop();
    return !TransactionFailed() && acked;
}

TReading TSensorLink::FailedReading() const
{
    if (LastFailure.Kind != TLinkFailure::LineCall)
        return TReading::NoAnswer;
    return LastFailure.DeviceGone ? TReading::PortLost : TReading::LineFailed;
}

TReading TSensorLink::ReadChannel(std::int32_t address, std::int32_t channel, std::int16_t& sample)
{
    if (EchoDue) {
        if (!CheckEcho())
            return FailedReading();
        EchoDue = false;
    }
    // A converter not seen since it went away, or last set for another
    // channel, is given this one's configuration first.
    TReading reading = ConverterAt(address).Channel == channel || ConfigureChannel(address, channel)
                           ? AwaitNewResult(address, channel, sample)
                           : FailedReading();
    // Lost settings had the lag measured again already; a lost port ends the run.
    EchoDue = (reading == TReading::NoAnswer || reading == TReading::LineFailed) &&
              CtsLag() != TLinkClock::duration::zero();
    return reading;
}

// Reads until the result is new. Right after a configuration write the
// converter still holds its previous result (of another channel, or of its
// power-on settings), and right after a read the result it has is taken, so
// the first look waits for the conversion due: the result is taken when the
// read address is acknowledged, about half a configuration write's time into
// the read.
TReading TSensorLink::AwaitNewResult(std::int32_t address, std::int32_t channel, std::int16_t& sample)
{
    TConverterState& converter = ConverterAt(address);
    // A converter kept on one channel has its next result one conversion
    // after the last one read at the latest.
    const TLinkClock::time_point from = converter.Converting ? converter.WrittenAt : converter.ReadAt;
    const TLinkClock::time_point due = from + Mcp342x::ConversionTime + ConversionSlack - ConfigTook / 2;
    const TLinkClock::time_point now = TLinkClock::now();
    if (due > now)
        Os.SleepFor(std::chrono::duration_cast<std::chrono::microseconds>(due - now));
    const TLinkClock::time_point giveUp =
        std::max(TLinkClock::now() + NextResultWithin, converter.Converting ? converter.WrittenAt + NewResultWithin
                                                                            : TLinkClock::time_point{});
    for (;;) {
        bool isNew = false;
        std::int16_t result = 0;
        const TLinkClock::time_point began = TLinkClock::now();
        const TReading reading = ReadTransaction(address, channel, result, isNew);
        if (reading == TReading::NoAnswer)
            converter.Channel = 0;  // set up again once it answers
        if (reading != TReading::Sample)
            return reading;
        if (isNew) {
            converter.Converting = false;
            converter.ReadAt = began + ConfigTook / 2;
            sample = result;
            return reading;
        }
        if (TLinkClock::now() >= giveUp) {
            converter.Channel = 0;
            LastFailure = {TLinkFailure::NoConverter, TOpenRefusal::None, false, PortName, {}};
            return TReading::NoAnswer;
        }
        Os.SleepFor(std::chrono::duration_cast<std::chrono::microseconds>(LookAgainAfter));
    }
}

TReading TSensorLink::ReadTransaction(std::int32_t address, std::int32_t channel, std::int16_t& sample, bool& isNew)
{
    FirstLineFault = {};
    I2CStart();
    const bool addressAcked = I2CWrite(Mcp342x::ReadAddressOf(address));
    const std::uint8_t high = I2CRead(0);
    const std::uint8_t low = I2CRead(0);
    const std::uint8_t status = I2CRead(1);
    I2CStop();
    // One failed line call can flip any bit, the settings' echo included.
    if (TransactionFailed())
        return LastFailure.DeviceGone ? TReading::PortLost : TReading::LineFailed;
    if (!addressAcked) {
        LastFailure = {TLinkFailure::NoConverter, TOpenRefusal::None, false, PortName, {}};
        return TReading::NoAnswer;
    }
    // A converter that lost power comes back with its defaults, and a stuck
    // data line gives bytes that look like a sample: the echo of the settings
    // tells both apart from a reading. A converter that lost power may sit on
    // an adapter that was re-plugged too, so the echo is measured again.
    if ((status & Mcp342x::SettingsMask) != (Mcp342x::ConfigurationOf(channel) & Mcp342x::SettingsMask)) {
        if (!(CheckEcho() && ConfigureChannel(address, channel)) && LastFailure.DeviceGone)
            return TReading::PortLost;
        return TReading::SettingsLost;
    }
    isNew = (status & Mcp342x::ReadyBit) == 0;
    sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(high << 8 | low));
    return TReading::Sample;
}
