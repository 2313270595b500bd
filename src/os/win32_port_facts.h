#pragma once

#include "port_facts.h"
#include "stable_port_name.h"
#include "win32_port_list.h"

#include <windows.h>

// Where Windows keeps a key for every device it has seen, under HKLM.
inline constexpr char DeviceEnumKey[] = "SYSTEM\\CurrentControlSet\\Enum";

// A device that the registry says a port belongs to.
struct TPortDevice {
    std::string Instance;      // its instance: "FTDIBUS\VID_0403+PID_6001+A50285BIA\0000"
    std::string FriendlyName;  // the name Device Manager shows: "USB Serial Port (COM7)"
};

// The device under `enumKey` (a key laid out as DeviceEnumKey is) whose
// "Device Parameters\PortName" is `comName`, in any letter case; of several,
// the first by instance. Empty when there is none.
TPortDevice FindPortDevice(const std::string& comName, HKEY enumKey);

// DescribePort with the values of SERIALCOMM `serialComm` and the devices
// under `enumKey`.
TPortFacts DescribePort(const std::string& portName, const TSerialCommValues& serialComm, HKEY enumKey);

// StablePortName with the devices under `enumKey`.
std::string StablePortName(const std::string& portName, HKEY enumKey);
