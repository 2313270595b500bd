/*
 * Finds the device instance recorded for a port under an enumeration key, by default the local
 * machine's, and falls back to the normalized port name when there is none.
 */
#include "win32_device_path.h"
#include "win32_port_facts.h"
#include "win32_registry_key.h"

std::string StablePortName(const std::string& portName, HKEY enumKey)
{
    const std::string name = Win32PortName(portName);
    const std::string instance = FindPortDevice(name, enumKey).Instance;
    return instance.empty() ? name : instance;
}

std::string StablePortName(const std::string& portName)
{
    const TRegistryKey enumKey(HKEY_LOCAL_MACHINE, DeviceEnumKey);
    return StablePortName(portName, enumKey.Handle());
}

std::string PortLabel(const std::string& portName)
{
    return portName;
}
