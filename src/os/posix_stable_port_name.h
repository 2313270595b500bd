#pragma once

#include "stable_port_name.h"

#include <filesystem>

// The /dev/serial/by-id link that leads to the port's device, as a path
// under /dev, with /dev at `devRoot`; empty when none does. Of several, the
// first by name.
std::string ByIdPortName(const std::string& portName, const std::filesystem::path& devRoot);

// StablePortName with /dev at `devRoot`.
std::string StablePortName(const std::string& portName, const std::filesystem::path& devRoot);

// PortLabel with /dev at `devRoot`.
std::string PortLabel(const std::string& portName, const std::filesystem::path& devRoot);
