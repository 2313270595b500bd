#pragma once

#include <string>
#include <vector>

// What the system says of a port, found without opening it: for the check
// that tells a person why a board does not read.
struct TPortFacts {
    std::string Device;       // the device the name leads to
    bool Exists = false;
    bool Serial = false;      // a serial device: only then is it opened
    std::string Driver;       // the driver behind it: ftdi_sio, ch341-uart, cdc_acm, serial ...
    std::string Hardware;     // the adapter's identity: USB vendor, model and ids; PNP or PCI id
    std::string StableName;   // a name that survives re-plugging, where there is one
    std::string Group;        // the group that may open it
    bool InGroup = true;      // whether this user may open it through that group
    std::vector<std::string> Holders;  // programs that have it open, where the system says
};

TPortFacts DescribePort(const std::string& portName);
