#include "win32_port_facts.h"

#include "win32_device_path.h"
#include "win32_registry_key.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace {

bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

std::string StringValue(HKEY key, const std::string& subKey, const char* name)
{
    char data[512];
    DWORD length = sizeof data;
    if (RegGetValueA(key, subKey.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &length) != ERROR_SUCCESS)
        return {};
    return data;
}

// Calls `visit` with each subkey's name of `key`; none of a key that did not
// open.
void ForEachSubkey(HKEY key, const std::function<void(const std::string&)>& visit)
{
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD length = sizeof name;
        const LONG result = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_SUCCESS)
            visit(std::string(name, length));
        else if (result != ERROR_MORE_DATA)
            return;
    }
}

}  // namespace

// Every device instance, at <bus>\<model>\<instance> under the Enum key,
// names its port in "Device Parameters\PortName"; its own key has the name
// Device Manager shows. An unplugged adapter's key stays.
TPortDevice FindPortDevice(const std::string& comName, HKEY enumKey)
{
    TPortDevice found;
    ForEachSubkey(enumKey, [&](const std::string& bus) {
        const TRegistryKey busKey(enumKey, bus);
        ForEachSubkey(busKey.Handle(), [&](const std::string& model) {
            const TRegistryKey modelKey(busKey.Handle(), model);
            ForEachSubkey(modelKey.Handle(), [&](const std::string& instance) {
                const std::string id = bus + "\\" + model + "\\" + instance;
                if ((found.Instance.empty() || id < found.Instance) &&
                    SameName(StringValue(modelKey.Handle(), instance + "\\Device Parameters", "PortName"), comName))
                    found = {id, StringValue(modelKey.Handle(), instance, "FriendlyName")};
            });
        });
    });
    return found;
}

// Whether a port is there, and a communications device, Windows tells only
// when it is opened, which refuses anything else; the registry names the
// driver and the device of the ports their drivers announce.
TPortFacts DescribePort(const std::string& portName, const TSerialCommValues& serialComm, HKEY enumKey)
{
    TPortFacts facts;
    facts.Device = Win32DevicePath(portName);
    facts.Exists = facts.Serial = true;
    const std::string name = Win32PortName(portName);
    const TPortDevice device = FindPortDevice(name, enumKey);
    facts.StableName = device.Instance;
    for (const auto& [driverDevice, port] : serialComm) {
        if (!SameName(port, name))
            continue;
        facts.Driver = driverDevice;
        facts.Hardware = device.FriendlyName;
    }
    return facts;
}

TPortFacts DescribePort(const std::string& portName)
{
    const TRegistryKey enumKey(HKEY_LOCAL_MACHINE, DeviceEnumKey);
    return DescribePort(portName, ReadSerialCommKey(), enumKey.Handle());
}
