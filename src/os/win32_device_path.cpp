/*
 * Adds or strips the device namespace prefix: COM10 becomes \\.\COM10 and back, while a name that
 * lacks the prefix comes back from Win32PortName unchanged.
 */
#include "win32_device_path.h"

namespace {

const std::string DeviceNamespace = "\\\\.\\";

}  // namespace

std::string Win32DevicePath(const std::string& portName)
{
    if (!portName.empty() && portName.front() == '\\')
        return portName;
    return DeviceNamespace + portName;
}

std::string Win32PortName(const std::string& portName)
{
    return portName.rfind(DeviceNamespace, 0) == 0 ? portName.substr(DeviceNamespace.size()) : portName;
}
