#pragma once

#include <chrono>
#include <cstdint>

// The MCP342x converters: the MCP3422/3423 with two channels, the MCP3424
// with four, at bus addresses 0x68 to 0x6F as their address pins set them.
namespace Mcp342x {

constexpr std::uint8_t DefaultAddress = 0x68;

constexpr std::uint8_t WriteAddressOf(std::int32_t address) { return static_cast<std::uint8_t>(address << 1); }
constexpr std::uint8_t ReadAddressOf(std::int32_t address) { return static_cast<std::uint8_t>(address << 1 | 1); }
constexpr std::uint8_t WriteAddress = WriteAddressOf(DefaultAddress);  // 0xD0
constexpr std::uint8_t ReadAddress = ReadAddressOf(DefaultAddress);    // 0xD1

// Ready bit set, the channel in bits 6-5, continuous conversion, 16-bit
// samples, gain 2: 0x99 for channel 1.
constexpr std::uint8_t ConfigurationOf(std::int32_t channel)
{
    return static_cast<std::uint8_t>(0x99 | ((channel - 1) & 3) << 5);
}
constexpr std::uint8_t Configuration = ConfigurationOf(1);

// The status byte repeats the configuration; bit 7 is the ready flag, 0
// while the result is new: converted under the configuration the status
// shows and not yet read. After a configuration write the converter still
// presents its previous result, flagged old, until a conversion under the
// new one ends.
constexpr std::uint8_t SettingsMask = 0x7F;
constexpr std::uint8_t ReadyBit = 0x80;

// A 16-bit conversion takes a fifteenth of a second.
constexpr std::chrono::microseconds ConversionTime{66667};

}  // namespace Mcp342x
