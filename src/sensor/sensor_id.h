#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Which input a reading comes from: the port its board is on, by the name
// that survives re-plugging (the /dev/serial/by-id link, or on Windows the
// device's instance) where the system gives one, the converter's address on
// that board's bus (0x68 to 0x6F, as its address pins set it) and the
// converter's channel (1 to 4). A sensor is known by this, never by its
// place in a list nor by its name, which is only a label.
struct TSensorId {
    static constexpr std::int32_t FirstAddress = 0x68;
    static constexpr std::int32_t LastAddress = 0x6F;
    static constexpr std::int32_t Channels = 4;

    std::string Port;
    std::int32_t Address = FirstAddress;
    std::int32_t Channel = 1;

    bool operator==(const TSensorId& other) const
    {
        return Port == other.Port && Address == other.Address && Channel == other.Channel;
    }
    bool operator!=(const TSensorId& other) const { return !(*this == other); }
    bool operator<(const TSensorId& other) const
    {
        if (Port != other.Port)
            return Port < other.Port;
        return Address != other.Address ? Address < other.Address : Channel < other.Channel;
    }
};

// A sensor of a run: where it is read, and what the person calls it.
struct TSensor {
    TSensorId Id;
    std::string Name;
};

// What the person asked to be read on a port: an address and a channel, and
// a name where one was given.
struct TSensorPick {
    std::int32_t Address = TSensorId::FirstAddress;
    std::int32_t Channel = 1;
    std::string Name;  // empty: the default

    bool operator==(const TSensorPick& other) const
    {
        return Address == other.Address && Channel == other.Channel && Name == other.Name;
    }
};

// Names are letters, digits, '-' and '_', 1 to 32 of them.
constexpr std::size_t SensorNameMost = 32;
bool ValidSensorName(const std::string& name);
// The name of a sensor none was given: its address and channel ("0x6A-2").
std::string DefaultSensorName(std::int32_t address, std::int32_t channel);

// "0x68:1", "68:1", "0x6a:2=freezer": none for anything else. The address
// is hexadecimal, with or without 0x, from 0x68 to 0x6F; the channel 1 to 4;
// the name as ValidSensorName says.
std::optional<TSensorPick> ParseSensorPick(const std::string& text);
// The first problem with a port's sensors, or empty: the same input twice,
// or the same name twice (names are compared as written).
std::string SensorListProblem(const std::vector<TSensorPick>& picks);

// The sensors of a run on `stablePort`. With none asked for there is one:
// 0x68 channel 1, named `portName` (the port as the person named it); the
// others are named as asked, or by default.
std::vector<TSensor> SensorsOf(const std::vector<TSensorPick>& picks, const std::string& stablePort,
                               const std::string& portName);
