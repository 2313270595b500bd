#pragma once

#include <string>

// Device path for a port name on Windows: a name that starts with a backslash
// is a path already; any other name goes into the device namespace, "\\.\".
std::string Win32DevicePath(const std::string& portName);

// The port's own name, as the registry names it: the name without the
// device namespace's "\\.\" in front.
std::string Win32PortName(const std::string& portName);
