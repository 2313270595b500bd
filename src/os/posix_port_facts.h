#pragma once

#include "port_facts.h"

#include <filesystem>

// DescribePort with sysfs at `sysRoot`, /dev at `devRoot` and the processes
// under `procRoot`.
TPortFacts DescribePort(const std::string& portName, const std::filesystem::path& sysRoot,
                        const std::filesystem::path& devRoot, const std::filesystem::path& procRoot);
