/*
 * Reads the registry's serial port values into pairs, then turns them into a list sorted by
 * PortNameLess, leaving out those without a port name. Reading and listing are separate steps, so
 * a list can also be built from values given by a caller.
 */
#include "win32_port_list.h"

#include "port_name_order.h"

#include <windows.h>

#include <algorithm>

std::vector<TPortInfo> ListComPorts(const TSerialCommValues& values)
{
    std::vector<TPortInfo> ports;
    for (const auto& [device, port] : values)
        if (!port.empty())
            ports.push_back({port, device});
    std::sort(ports.begin(), ports.end(),
              [](const TPortInfo& a, const TPortInfo& b) { return PortNameLess(a.Name, b.Name); });
    return ports;
}

TSerialCommValues ReadSerialCommKey()
{
    TSerialCommValues values;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return values;
    for (DWORD index = 0;; ++index) {
        char name[256];
        BYTE data[256];
        DWORD nameLength = sizeof name;
        // One byte is held back for the null added below, since registry strings need not be
        // stored with one.
        DWORD dataLength = sizeof data - 1;
        DWORD type = 0;
        const LONG result = RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &dataLength);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        // A value that is not a string, or too long for the buffers, is passed over and the next
        // index is tried.
        if (result != ERROR_SUCCESS || type != REG_SZ)
            continue;
        data[dataLength] = 0;
        values.emplace_back(std::string(name, nameLength), reinterpret_cast<const char*>(data));
    }
    RegCloseKey(key);
    return values;
}

std::vector<TPortInfo> ListSerialPorts()
{
    return ListComPorts(ReadSerialCommKey());
}
