#pragma once

#include <string>

// Device path for a port name on Linux: an absolute path stays as it is,
// "COM<n>" (n = 1..256, any letter case) is the n-th standard port
// /dev/ttyS<n-1>, and anything else names a device under /dev.
std::string PosixDevicePath(const std::string& portName);
