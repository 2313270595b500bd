/*
 * Prefixes bare names: COM10 becomes \\.\COM10, which ports above COM9 need.
 */
#include "win32_device_path.h"

std::string Win32DevicePath(const std::string& portName)
{
    if (!portName.empty() && portName.front() == '\\')
        return portName;
    return "\\\\.\\" + portName;
}
