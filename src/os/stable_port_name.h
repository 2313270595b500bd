#pragma once

#include <string>

// The name of a port that stays with its device, whichever way the port was
// named: on Linux the device's /dev/serial/by-id link, on Windows the
// device's instance ("FTDIBUS\VID_0403+PID_6001+A50285BIA\0000"), where the
// system gives one; otherwise the port as the system names it (its device
// path on Linux, the COM name on Windows). Nothing is opened.
std::string StablePortName(const std::string& portName);

// The name other programs know a port's readings by (the MQTT device's id,
// the metrics' port label): on Linux the name of its /dev/serial/by-id link
// where it has one, otherwise the port as named. Those programs keep their
// history by it, so it stays as it always was.
std::string PortLabel(const std::string& portName);
