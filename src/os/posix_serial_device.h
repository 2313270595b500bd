#pragma once

#include <sys/types.h>

#include <filesystem>

// Whether a character device is a serial port, told from sysfs alone (a
// device is never opened to find out): a pseudo-terminal's slave side, or a
// tty with hardware behind it. `sysRoot` is /sys, or a fake tree in tests.
bool IsSerialDevice(const std::filesystem::path& sysRoot, dev_t device);
