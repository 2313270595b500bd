/*
 * Turns a port name into a device path by trying three readings in order: absolute path, COM
 * number, plain device name.
 */
#include "posix_device_path.h"

#include <cctype>

namespace {

// The number n of "COMn" when n is 1..256 written without leading zeros; 0 otherwise.
int StandardPortNumber(const std::string& name)
{
    // Leaves room for one to three digits, so the number stays below 1000 and cannot overflow.
    if (name.size() < 4 || name.size() > 6)
        return 0;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i])
            return 0;
    if (name[3] == '0')
        return 0;
    int number = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        number = number * 10 + (name[i] - '0');
    }
    return number <= 256 ? number : 0;
}

}  // namespace

std::string PosixDevicePath(const std::string& portName)
{
    if (!portName.empty() && portName.front() == '/')
        return portName;
    // COM3 gives /dev/ttyS2; COM257 and COM03 count as 0 and fall through to /dev/COM257 and
    // /dev/COM03.
    if (const int number = StandardPortNumber(portName))
        return "/dev/ttyS" + std::to_string(number - 1);
    return "/dev/" + portName;
}
