/*
 * Finds serial ports by reading sysfs and describes the hardware behind them. ListSerialPorts
 * walks class/tty, resolves each entry to its hardware directory, drops placeholders and whatever
 * IsSerialDevice rejects, then has Details build the text from PortHardware and the by-id links.
 * ReadSysfsAttribute underlies these lookups and gives an empty string, not an error, when a file
 * cannot be read.
 */
#include "posix_port_list.h"

#include "port_name_order.h"
#include "posix_serial_device.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

std::string ReadSysfsAttribute(const fs::path& file)
{
    std::ifstream in(file);
    std::string value;
    std::getline(in, value);
    return value;
}

namespace {

// The placeholder ports of the 8250 driver hang off platform/serial8250 (or
// off its port devices below it, on newer kernels).
bool IsPlaceholder(const fs::path& hardware)
{
    fs::path previous;
    for (const fs::path& part : hardware) {
        // Neighbouring path components are compared whole: platform/serial8250/tty matches, while
        // pnp0/00:05/tty does not.
        if (previous == "platform" && part == "serial8250")
            return true;
        previous = part;
    }
    return false;
}

std::string StripHex(const std::string& id)
{
    return id.rfind("0x", 0) == 0 ? id.substr(2) : id;
}

}  // namespace

// What the hardware a port hangs off says of itself: a USB device its vendor,
// model and ids; a PCI card its ids; a mainboard port its PNP id.
std::string PortHardware(fs::path dir, const fs::path& devices)
{
    // Climbs from the port towards `devices`, and the nearest directory with an identity wins, so
    // a USB adapter is reported rather than the PCI controller it is plugged into. Comparing
    // lengths is enough to end the climb only while `dir` starts below `devices`.
    for (; dir.string().size() > devices.string().size(); dir = dir.parent_path()) {
        if (fs::exists(dir / "idVendor")) {
            std::string text = ReadSysfsAttribute(dir / "manufacturer");
            const std::string product = ReadSysfsAttribute(dir / "product");
            // The space goes in only when both parts are there; with neither, the ids stand alone,
            // as in "USB 1234:abcd".
            text += (text.empty() || product.empty() ? "" : " ") + product;
            const std::string ids = ReadSysfsAttribute(dir / "idVendor") + ":" + ReadSysfsAttribute(dir / "idProduct");
            return text.empty() ? "USB " + ids : text + " (" + ids + ")";
        }
        if (fs::exists(dir / "id"))
            return "PNP " + ReadSysfsAttribute(dir / "id");
        if (fs::exists(dir / "vendor") && fs::exists(dir / "device"))
            return "PCI " + StripHex(ReadSysfsAttribute(dir / "vendor")) + ":" +
                   StripHex(ReadSysfsAttribute(dir / "device"));
    }
    return {};
}

namespace {

std::string Details(const std::string& name, const fs::path& hardware, const fs::path& sysRoot,
                    const fs::path& devRoot)
{
    std::string details = PortHardware(hardware, sysRoot / "devices");
    const fs::path byId = devRoot / "serial" / "by-id";
    std::error_code error;
    for (fs::directory_iterator entry(byId, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code linkError;
        // Only the last part of the link's target is compared, so ../../ttyUSB0 matches ttyUSB0
        // without being resolved; several links to one port each add a line.
        if (fs::read_symlink(entry->path(), linkError).filename() == name && !linkError)
            details += (details.empty() ? "" : "\n") + ("/dev/serial/by-id/" + entry->path().filename().string());
    }
    return details;
}

}  // namespace

std::vector<TPortInfo> ListSerialPorts(const fs::path& sysRoot, const fs::path& devRoot)
{
    std::vector<TPortInfo> ports;
    std::error_code error;
    for (fs::directory_iterator entry(sysRoot / "class" / "tty", error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code entryError;
        const fs::path own = fs::canonical(entry->path(), entryError);
        // canonical fails where there is no `device` link, which drops ttys without hardware, such
        // as virtual consoles.
        const fs::path hardware = fs::canonical(own / "device", entryError);
        if (entryError || IsPlaceholder(hardware.lexically_relative(sysRoot / "devices")))
            continue;
        unsigned major = 0;
        unsigned minor = 0;
        const std::string numbers = ReadSysfsAttribute(own / "dev");
        // The text "188:0" gives 188 and 0; an entry that does not yield both numbers is skipped.
        if (std::sscanf(numbers.c_str(), "%u:%u", &major, &minor) != 2 ||
            !IsSerialDevice(sysRoot, makedev(major, minor)))
            continue;
        const std::string name = entry->path().filename().string();
        ports.push_back({name, Details(name, hardware, sysRoot, devRoot)});
    }
    std::sort(ports.begin(), ports.end(),
              [](const TPortInfo& a, const TPortInfo& b) { return PortNameLess(a.Name, b.Name); });
    return ports;
}

std::vector<TPortInfo> ListSerialPorts()
{
    return ListSerialPorts("/sys", "/dev");
}
