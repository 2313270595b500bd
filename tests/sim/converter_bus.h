#pragma once

#include "board_fixture.h"

#include <chrono>
#include <cstdint>
#include <vector>

// The simulated board's converters on a clock the test moves, driven through
// the link's bus operations on an open port.
class TConverterBus {
public:
    using TClock = TMcp342xModel::TClock;

    TConverterBus()
    {
        Board.SetConversionClock([this] { return Now; });
        Link.OpenPort("COM1");
    }
    ~TConverterBus() { Link.ClosePort(); }

    void Advance(TClock::duration span) { Now += span; }

    // One write transaction; true when the address and every byte were
    // acknowledged.
    bool Write(std::uint8_t address, std::vector<std::uint8_t> bytes)
    {
        Link.I2CStart();
        bool acked = Link.I2CWrite(static_cast<std::uint8_t>(address << 1));
        for (const std::uint8_t byte : bytes)
            acked = Link.I2CWrite(byte) && acked;
        Link.I2CStop();
        return acked;
    }

    // One read transaction of `count` bytes, every one but the last
    // acknowledged; empty when the address was not.
    std::vector<std::uint8_t> Read(std::uint8_t address, std::size_t count)
    {
        Link.I2CStart();
        std::vector<std::uint8_t> bytes;
        if (Link.I2CWrite(static_cast<std::uint8_t>(address << 1 | 1))) {
            for (std::size_t i = 0; i < count; ++i)
                bytes.push_back(Link.I2CRead(i + 1 == count ? 1 : 0));
        }
        Link.I2CStop();
        return bytes;
    }
    // Two data bytes and the status byte: a reading at 12 to 16 bits.
    std::vector<std::uint8_t> Read(std::uint8_t address) { return Read(address, 3); }

    TBoardFixture Fixture;
    TSimBoard& Board = Fixture.Board;
    TSensorLink& Link = Fixture.Link;

private:
    TClock::time_point Now{};
};

using TBytes = std::vector<std::uint8_t>;
