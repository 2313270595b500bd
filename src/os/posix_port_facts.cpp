/*
 * Gathers what the system tells of a port from stat, the group database, sysfs and /proc, without
 * opening the device. The form that takes the roots does the work: it turns the name into a path,
 * stops early when stat finds nothing there, and otherwise fills in access, stable name, driver,
 * hardware and holders. The one-argument form runs it on the real mount points.
 */
#include "posix_port_facts.h"

#include "posix_device_path.h"
#include "posix_port_list.h"
#include "posix_serial_device.h"
#include "posix_stable_port_name.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <system_error>

namespace fs = std::filesystem;

namespace {

bool MayUseGroup(gid_t group)
{
    if (geteuid() == 0 || getegid() == group)
        return true;
    // The first call, with size 0, only asks how many groups there are; a failure (-1) is raised
    // to 0 so that the cast cannot turn it into a huge size.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
    const int count = getgroups(static_cast<int>(groups.size()), groups.data());
    for (int i = 0; i < count; ++i)
        if (groups[static_cast<std::size_t>(i)] == group)
            return true;
    return false;
}

// Every process whose open files we may read and that has `device` open.
std::vector<std::string> Holders(const fs::path& device, const fs::path& procRoot)
{
    std::vector<std::string> holders;
    std::error_code error;
    for (fs::directory_iterator process(procRoot, error), end; !error && process != end; process.increment(error)) {
        const std::string pid = process->path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos || pid == std::to_string(getpid()))
            continue;
        // A process that has exited or may not be read sets only this inner error, so the outer
        // walk goes on to the next one.
        std::error_code fdError;
        for (fs::directory_iterator fd(process->path() / "fd", fdError), fdEnd; !fdError && fd != fdEnd;
             fd.increment(fdError)) {
            std::error_code linkError;
            if (fs::read_symlink(fd->path(), linkError) == device && !linkError) {
                holders.push_back(ReadSysfsAttribute(process->path() / "comm") + " (pid " + pid + ")");
                break;
            }
        }
    }
    return holders;
}

}  // namespace

TPortFacts DescribePort(const std::string& portName, const fs::path& sysRoot, const fs::path& devRoot,
                        const fs::path& procRoot)
{
    TPortFacts facts;
    facts.Device = PosixDevicePath(portName);
    struct stat device {};
    if (stat(facts.Device.c_str(), &device) != 0)
        return facts;
    facts.Exists = true;
    // st_rdev means something only for a device node, so the file type is tested first.
    facts.Serial = S_ISCHR(device.st_mode) && IsSerialDevice(sysRoot, device.st_rdev);
    if (const group* owner = getgrgid(device.st_gid))
        facts.Group = owner->gr_name;
    facts.InGroup = device.st_uid == geteuid() || MayUseGroup(device.st_gid);
    facts.StableName = ByIdPortName(portName, devRoot);

    const fs::path node = sysRoot / "dev" / "char" /
                          (std::to_string(major(device.st_rdev)) + ":" + std::to_string(minor(device.st_rdev)));
    std::error_code error;
    const fs::path hardware = fs::canonical(node / "device", error);
    if (!error) {
        facts.Driver = fs::canonical(hardware / "driver", error).filename().string();
        facts.Hardware = PortHardware(hardware, sysRoot / "devices");
    }
    // The links under fd hold resolved paths, so a port named through a link must be resolved
    // before it can match.
    facts.Holders = Holders(fs::canonical(facts.Device, error), procRoot);
    return facts;
}

TPortFacts DescribePort(const std::string& portName)
{
    return DescribePort(portName, "/sys", "/dev", "/proc");
}
