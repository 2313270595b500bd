#pragma once

#include "port_list.h"

#include <functional>
#include <utility>

// The values of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, the key every serial
// driver writes a line into: the driver's device name and the port's name.
using TSerialCommValues = std::vector<std::pair<std::string, std::string>>;

// The ports that key lists, with the driver's device name as their details.
std::vector<TPortInfo> ListComPorts(const TSerialCommValues& values);

// Reads the key from the registry; nothing when it is not there.
TSerialCommValues ReadSerialCommKey();
