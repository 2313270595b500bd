#pragma once

#include "sensor/temp_unit.h"

#include <QString>

#include <cstdint>
#include <optional>

// The sign the window writes after a temperature: "℃", "°F" or " K" (the
// designed fonts have no ℉).
QString UnitSign(TTempUnit unit);
// A temperature in hundredths of a degree Celsius as the window shows it in
// `unit`: "25.00℃", "77.00°F", "298.15 K"; "--.--℃" for no reading.
QString ShownTemp(std::optional<std::int32_t> celsiusHundredths, TTempUnit unit);
// A difference of temperatures in `unit`, without its sign: "0.90" for 50
// hundredths of a degree Celsius in °F.
QString ShownDifference(std::int32_t celsiusHundredths, TTempUnit unit);
