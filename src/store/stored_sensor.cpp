/*
 * Decides whether an address, a channel or a name read from a store can be used, and puts a
 * default in place of a name that cannot.
 */
#include "stored_sensor.h"

bool SensorInRange(std::int64_t address, std::int64_t channel)
{
    return address >= TSensorId::FirstAddress && address <= TSensorId::LastAddress && channel >= 1 &&
           channel <= TSensorId::Channels;
}

bool PlausiblePortName(const std::string& name)
{
    if (name.empty() || name.size() > StoredPortMost)
        return false;
    for (const char c : name) {
        // As unsigned char, the bytes of UTF-8 text from 0x80 up are not negative, and so pass.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

std::string CheckedSensorName(std::int32_t address, std::int32_t channel, const std::string& name)
{
    if (ValidSensorName(name))
        return name;
    if (address == TSensorId::FirstAddress && channel == 1 && PlausiblePortName(name))
        return name;
    return DefaultSensorName(address, channel);
}
