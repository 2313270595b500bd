#pragma once

#include "sensor/sensor_id.h"

#include <cstddef>
#include <cstdint>
#include <string>

// What a store holds is checked as it is read: another program, an older
// one, or a damaged page may have left anything there.

// Port names are at most this long, in bytes.
constexpr std::size_t StoredPortMost = 1024;

// A converter address and channel a sensor can have.
bool SensorInRange(std::int64_t address, std::int64_t channel);
// Printable text of at most StoredPortMost bytes: what a port may be called.
bool PlausiblePortName(const std::string& name);
// The name as kept when a sensor may be called so (ValidSensorName, or for
// the sensor at 0x68 channel 1 a port's name, which it is called by
// default); otherwise its default name.
std::string CheckedSensorName(std::int32_t address, std::int32_t channel, const std::string& name);
