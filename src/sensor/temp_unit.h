#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The unit a temperature is shown in. Readings are kept and compared in
// hundredths of a degree Celsius; a unit is only how they are shown and
// typed, each conversion rounding once, from hundredths.
enum class TTempUnit { Celsius, Fahrenheit, Kelvin };

// What the converter can read, in hundredths of a degree Celsius.
constexpr std::int32_t LowestReading = -10240;
constexpr std::int32_t HighestReading = 10239;
bool ReadingInRange(std::int64_t celsiusHundredths);

// Hundredths of a degree Celsius in hundredths of the unit, and back, each
// rounded half away from zero; worked out in 64 bits, and a result beyond
// 32 bits held at the nearest end, so that nothing overflows.
std::int32_t ToUnit(std::int32_t celsiusHundredths, TTempUnit unit);
std::int32_t FromUnit(std::int32_t unitHundredths, TTempUnit unit);
// A difference of temperatures (a hysteresis): no offset, only the scale.
std::int32_t DifferenceToUnit(std::int32_t celsiusHundredths, TTempUnit unit);
std::int32_t DifferenceFromUnit(std::int32_t unitHundredths, TTempUnit unit);

// "C", "F" or "K", as the command line and the settings name a unit.
std::string UnitLetter(TTempUnit unit);
// Any case; none for anything else.
std::optional<TTempUnit> UnitFromLetter(const std::string& letter);
// The word a CSV column or a JSON field is named by: "celsius", "fahrenheit"
// or "kelvin".
std::string UnitWord(TTempUnit unit);
// The sign after a number in plain text, in UTF-8: " °C", " °F" or " K".
std::string UnitSuffix(TTempUnit unit);
