#include "posix_services.h"

#include "posix_device_path.h"
#include "posix_serial_device.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TDeviceOpen Refused(const std::string& path, int error)
{
    const TOpenRefusal refusal = error == EACCES || error == EPERM ? TOpenRefusal::Denied
                                 : error == EBUSY                  ? TOpenRefusal::Busy
                                                                   : TOpenRefusal::System;
    return {InvalidHandle, refusal, path, std::strerror(error)};
}

// Claims the open device for us alone: refuses a port that another program
// holds (its exclusive flag or its lock), then sets both so later opens fail.
// Root passes the exclusive flag, so the flag is also checked explicitly.
int ClaimExclusive(int fd)
{
    int alreadyExclusive = 0;
    if (ioctl(fd, TIOCGEXCL, &alreadyExclusive) == 0 && alreadyExclusive)
        return EBUSY;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? EBUSY : errno;
    if (ioctl(fd, TIOCEXCL) != 0)
        return errno;
    return 0;
}

TDeviceOpen NotASerialPort(const std::string& path)
{
    return {InvalidHandle, TOpenRefusal::NotSerial, path, {}};
}

// A failed call, and whether its error means the device has gone away (an
// adapter pulled out, a device node whose hardware was removed).
TCallResult Failure(int error)
{
    return {true, error == EIO || error == ENXIO || error == ENODEV, std::strerror(error)};
}

}  // namespace

TDeviceOpen TPosixServices::OpenDevice(const std::string& portName)
{
    const std::string path = PosixDevicePath(portName);
    // Opening some devices does something by itself (a watchdog arms, a
    // terminal changes hands), so the device is checked before it is opened,
    // and checked again on the descriptor in case the path changed meanwhile.
    struct stat checked {};
    if (stat(path.c_str(), &checked) != 0)
        return Refused(path, errno);
    if (!S_ISCHR(checked.st_mode) || !IsSerialDevice(SysRoot, checked.st_rdev))
        return NotASerialPort(path);

    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Refused(path, errno);
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISCHR(opened.st_mode) || opened.st_rdev != checked.st_rdev) {
        close(fd);
        return NotASerialPort(path);
    }
    if (const int error = ClaimExclusive(fd)) {
        close(fd);
        return Refused(path, error);
    }
    return {fd, TOpenRefusal::None, path, {}};
}

void TPosixServices::CloseDevice(THandle device)
{
    const int fd = static_cast<int>(device);
    // The exclusive flag outlives our descriptor on a tty that stays allocated
    // (a pseudo-terminal whose master is open), so hand it back first.
    ioctl(fd, TIOCNXCL);
    close(fd);
}

TCallResult TPosixServices::ChangeLine(THandle device, TLineChange change)
{
    const bool set = change == TLineChange::SetDtr || change == TLineChange::SetRts;
    const int line = change == TLineChange::SetDtr || change == TLineChange::ClrDtr ? TIOCM_DTR : TIOCM_RTS;
    if (ioctl(static_cast<int>(device), set ? TIOCMBIS : TIOCMBIC, &line) != 0)
        return Failure(errno);
    return {};
}

TModemStatus TPosixServices::ReadModemStatus(THandle device)
{
    int lines = 0;
    if (ioctl(static_cast<int>(device), TIOCMGET, &lines) != 0)
        return {0, Failure(errno)};
    return {(lines & TIOCM_CTS) ? MsCtsOn : 0, {}};
}

std::uint32_t TPosixServices::ReadTicks()
{
    return PosixTickCount();
}

std::uint32_t PosixTickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}
