#include "posix_stable_port_name.h"

#include "posix_device_path.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

const fs::path Dev = "/dev";

// Where a path under /dev is found with /dev at `devRoot`; a path elsewhere
// stays where it is.
fs::path UnderRoot(const fs::path& path, const fs::path& devRoot)
{
    const fs::path relative = path.lexically_normal().lexically_relative(Dev);
    if (relative.empty() || *relative.begin() == "..")
        return path;
    return devRoot / relative;
}

// The device a path leads to, through every link; empty when it leads nowhere.
fs::path DeviceOf(const fs::path& path)
{
    std::error_code error;
    const fs::path device = fs::canonical(path, error);
    return error ? fs::path() : device;
}

}  // namespace

std::string ByIdPortName(const std::string& portName, const fs::path& devRoot)
{
    const fs::path device = DeviceOf(UnderRoot(PosixDevicePath(portName), devRoot));
    if (device.empty())
        return {};
    // Directory order is the file system's: the first by name is the one
    // chosen, so that the same links always give the same name.
    std::string first;
    std::error_code error;
    for (fs::directory_iterator entry(devRoot / "serial" / "by-id", error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if ((first.empty() || name < first) && DeviceOf(entry->path()) == device)
            first = name;
    }
    return first.empty() ? std::string() : (Dev / "serial" / "by-id" / first).string();
}

std::string StablePortName(const std::string& portName, const fs::path& devRoot)
{
    const std::string byId = ByIdPortName(portName, devRoot);
    if (!byId.empty())
        return byId;
    // The name the kernel gave the device, whatever link led to it.
    const fs::path given = fs::path(PosixDevicePath(portName)).lexically_normal();
    const fs::path device = DeviceOf(UnderRoot(given, devRoot));
    if (device.empty())
        return given.string();
    const fs::path relative = device.lexically_relative(DeviceOf(devRoot));
    return relative.empty() || *relative.begin() == ".." ? device.string() : (Dev / relative).string();
}

std::string StablePortName(const std::string& portName)
{
    return StablePortName(portName, Dev);
}

std::string PortLabel(const std::string& portName, const fs::path& devRoot)
{
    const std::string byId = ByIdPortName(portName, devRoot);
    return byId.empty() ? portName : fs::path(byId).filename().string();
}

std::string PortLabel(const std::string& portName)
{
    return PortLabel(portName, "/dev");
}
