#include "link/sensor_link.h"
#include "mcp342x.h"

bool TSensorLink::InitSensor(const std::string& portName)
{
    return OpenPort(portName) && CheckEcho() && ConfigureSensor();
}

bool TSensorLink::ConfigureSensor()
{
    FirstLineFault = {};
    I2CStart();
    const bool addressAcked = I2CWrite(Mcp342x::WriteAddress);
    const bool configAcked = I2CWrite(Mcp342x::Configuration);
    I2CStop();
    if (TransactionFailed())
        return false;
    if (addressAcked && configAcked)
        return true;
    LastFailure = {TLinkFailure::NoConverter, TOpenRefusal::None, false, PortName, {}};
    return false;
}

TReading TSensorLink::ReadSensor(std::int16_t& sample)
{
    if (EchoDue) {
        if (!CheckEcho())
            return LastFailure.Kind != TLinkFailure::LineCall ? TReading::NoAnswer
                   : LastFailure.DeviceGone                 ? TReading::PortLost
                                                            : TReading::LineFailed;
        EchoDue = false;
    }
    const TReading reading = ReadTransaction(sample);
    // Lost settings had the lag measured again already; a lost port ends the run.
    EchoDue = (reading == TReading::NoAnswer || reading == TReading::LineFailed) &&
              CtsLag() != TLinkClock::duration::zero();
    return reading;
}

TReading TSensorLink::ReadTransaction(std::int16_t& sample)
{
    FirstLineFault = {};
    I2CStart();
    const bool addressAcked = I2CWrite(Mcp342x::ReadAddress);
    const std::uint8_t high = I2CRead(0);
    const std::uint8_t low = I2CRead(0);
    const std::uint8_t status = I2CRead(1);
    I2CStop();
    // One failed line call can flip any bit, the settings' echo included.
    if (TransactionFailed())
        return LastFailure.DeviceGone ? TReading::PortLost : TReading::LineFailed;
    if (!addressAcked)
        return TReading::NoAnswer;
    // A converter that lost power comes back with its defaults, and a stuck
    // data line gives bytes that look like a sample: the echo of the settings
    // tells both apart from a reading. A converter that lost power may sit on
    // an adapter that was re-plugged too, so the echo is measured again.
    if ((status & Mcp342x::SettingsMask) != (Mcp342x::Configuration & Mcp342x::SettingsMask)) {
        if (!(CheckEcho() && ConfigureSensor()) && LastFailure.DeviceGone)
            return TReading::PortLost;
        return TReading::SettingsLost;
    }
    sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(high << 8 | low));
    return TReading::Sample;
}
