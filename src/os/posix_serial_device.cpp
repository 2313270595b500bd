#include "posix_serial_device.h"

#include <sys/sysmacros.h>

#include <string>
#include <system_error>

namespace {

// Pseudo-terminal slaves (/dev/pts/N) have majors 136 to 143 and no sysfs entry.
constexpr unsigned PtySlaveFirstMajor = 136;
constexpr unsigned PtySlaveMajors = 8;

}  // namespace

bool IsSerialDevice(const std::filesystem::path& sysRoot, dev_t device)
{
    const unsigned major = ::major(device);
    if (major >= PtySlaveFirstMajor && major < PtySlaveFirstMajor + PtySlaveMajors)
        return true;

    // /sys/dev/char/M:m leads to the device's own directory; a tty with
    // hardware has a `device` link there, and its subsystem is class/tty.
    const std::filesystem::path node =
        sysRoot / "dev" / "char" / (std::to_string(major) + ":" + std::to_string(::minor(device)));
    std::error_code error;
    if (!std::filesystem::exists(node / "device", error))
        return false;
    const std::filesystem::path subsystem = std::filesystem::canonical(node / "subsystem", error);
    return !error && subsystem.filename() == "tty" && subsystem.parent_path().filename() == "class";
}
