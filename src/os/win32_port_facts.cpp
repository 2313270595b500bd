#include "port_facts.h"

#include "win32_device_path.h"
#include "win32_port_list.h"

#include <windows.h>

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

std::string StringValue(HKEY key, const char* subKey, const char* name)
{
    char data[512];
    DWORD length = sizeof data;
    if (RegGetValueA(key, subKey, name, RRF_RT_REG_SZ, nullptr, data, &length) != ERROR_SUCCESS)
        return {};
    return data;
}

// Calls `visit` with each subkey's name of `key`.
void ForEachSubkey(HKEY key, const std::function<void(const char*)>& visit)
{
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD length = sizeof name;
        const LONG result = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            return;
        if (result == ERROR_SUCCESS)
            visit(name);
    }
}

// Every device instance under HKLM\SYSTEM\CurrentControlSet\Enum names its
// port in "Device Parameters\PortName"; its own key has the name Device
// Manager shows.
std::string FriendlyName(const std::string& portName)
{
    HKEY enumKey = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Enum", 0, KEY_READ, &enumKey) != ERROR_SUCCESS)
        return {};
    std::string found;
    ForEachSubkey(enumKey, [&](const char* bus) {
        HKEY busKey = nullptr;
        if (!found.empty() || RegOpenKeyExA(enumKey, bus, 0, KEY_READ, &busKey) != ERROR_SUCCESS)
            return;
        ForEachSubkey(busKey, [&](const char* model) {
            HKEY modelKey = nullptr;
            if (!found.empty() || RegOpenKeyExA(busKey, model, 0, KEY_READ, &modelKey) != ERROR_SUCCESS)
                return;
            ForEachSubkey(modelKey, [&](const char* instance) {
                const std::string parameters = std::string(instance) + "\\Device Parameters";
                if (found.empty() && SameName(StringValue(modelKey, parameters.c_str(), "PortName"), portName))
                    found = StringValue(modelKey, instance, "FriendlyName");
            });
            RegCloseKey(modelKey);
        });
        RegCloseKey(busKey);
    });
    RegCloseKey(enumKey);
    return found;
}

}  // namespace

// Whether a port is there, and a communications device, Windows tells only
// when it is opened, which refuses anything else; the registry names the
// driver and the device of the ports their drivers announce.
TPortFacts DescribePort(const std::string& portName)
{
    TPortFacts facts;
    facts.Device = Win32DevicePath(portName);
    facts.Exists = facts.Serial = true;
    for (const auto& [driverDevice, port] : ReadSerialCommKey()) {
        if (!SameName(port, portName))
            continue;
        facts.Driver = driverDevice;
        facts.Hardware = FriendlyName(portName);
    }
    return facts;
}
