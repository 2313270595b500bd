#pragma once

#include <string>
#include <vector>

// A serial port present on this machine, found without opening any device.
struct TPortInfo {
    std::string Name;     // the short name a user types: "ttyUSB0", "COM3"
    std::string Details;  // what the system knows of it, one fact a line
};

// The serial ports present on this machine, in natural order. Nothing is
// opened to find them: opening a port raises DTR and RTS, which starts a bus
// transaction on our board and resets many others.
std::vector<TPortInfo> ListSerialPorts();
