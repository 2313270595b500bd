#pragma once

#include <cstdint>
#include <string>

// A temperature in hundredths of a degree as the user reads it: the whole
// degrees, a point and two digits ("25.00", "-0.62"); zero has no sign.
std::string TempText(std::int32_t hundredths);
