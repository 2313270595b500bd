#pragma once

#include <cstdint>

// The MCP342x converter at bus address 0x68.
namespace Mcp342x {

constexpr std::uint8_t WriteAddress = 0xD0;  // 0x68 << 1, write
constexpr std::uint8_t ReadAddress = 0xD1;   // 0x68 << 1, read

// Ready bit set, channel 1, continuous conversion, 16-bit samples, gain 2.
constexpr std::uint8_t Configuration = 0x99;

// The status byte repeats the configuration; bit 7 is the ready flag.
constexpr std::uint8_t SettingsMask = 0x7F;

}  // namespace Mcp342x
