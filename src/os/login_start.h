#pragma once

#include <string>

// Starts `program` when the user logs in, or no longer: on Linux an XDG
// autostart entry (~/.config/autostart/thermometer.desktop), which every
// desktop reads; on Windows a value under the current user's Run key.
// Returns an empty text on success, else the system's reason.
std::string SetLoginStart(bool on, const std::string& program);
// Whether the entry is there.
bool LoginStartSet();
