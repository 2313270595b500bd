#pragma once

#include <string>

// Port names in the order people count them: "ttyUSB2" before "ttyUSB10",
// "COM9" before "COM10".
bool PortNameLess(const std::string& a, const std::string& b);
