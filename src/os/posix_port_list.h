#pragma once

#include "port_list.h"

#include <filesystem>

// The tty devices with hardware behind them, read from sysfs under `sysRoot`,
// with their /dev/serial/by-id names from under `devRoot`. The standard ports
// that the kernel makes up on the generic serial8250 platform device are left
// out: a real one hangs off a PNP or PCI device.
std::vector<TPortInfo> ListSerialPorts(const std::filesystem::path& sysRoot, const std::filesystem::path& devRoot);

// What the hardware at `dir` (below sysfs's `devices`) says of itself: a USB
// device its vendor, model and ids; a PCI card its ids; a mainboard port its
// PNP id. Empty when none of these is found.
std::string PortHardware(std::filesystem::path dir, const std::filesystem::path& devices);

// The first line of a file of sysfs (or /proc): an attribute's value.
std::string ReadSysfsAttribute(const std::filesystem::path& file);
