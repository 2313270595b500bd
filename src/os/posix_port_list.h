#pragma once

#include "port_list.h"

#include <filesystem>

// The tty devices with hardware behind them, read from sysfs under `sysRoot`,
// with their /dev/serial/by-id names from under `devRoot`. The standard ports
// that the kernel makes up on the generic serial8250 platform device are left
// out: a real one hangs off a PNP or PCI device.
std::vector<TPortInfo> ListSerialPorts(const std::filesystem::path& sysRoot, const std::filesystem::path& devRoot);

// StablePortName with /dev at `devRoot`.
std::string StablePortName(const std::string& portName, const std::filesystem::path& devRoot);
