#include "link/sensor_link.h"
#include "mcp342x.h"

bool TSensorLink::InitSensor(const std::string& portName)
{
    if (!OpenPort(portName))
        return false;
    I2CStart();
    const bool addressAcked = I2CWrite(Mcp342x::WriteAddress);
    const bool configAcked = I2CWrite(Mcp342x::Configuration);
    I2CStop();
    if (addressAcked && configAcked)
        return true;
    LastFailure = portName + ": 温度センサーが応答しません（接続とインターフェースの電源を確認してください）";
    return false;
}

bool TSensorLink::ReadSensor(std::int16_t& sample)
{
    I2CStart();
    const bool addressAcked = I2CWrite(Mcp342x::ReadAddress);
    const std::uint8_t high = I2CRead(0);
    const std::uint8_t low = I2CRead(0);
    const std::uint8_t status = I2CRead(1);
    I2CStop();
    // A stuck data line or a converter that lost its settings gives bytes
    // that look like a sample; its echo of the settings tells them apart.
    if (!addressAcked || (status & Mcp342x::SettingsMask) != (Mcp342x::Configuration & Mcp342x::SettingsMask))
        return false;
    sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(high << 8 | low));
    return true;
}
