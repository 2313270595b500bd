/*
 * Converts temperatures and their differences between hundredths of a degree Celsius and
 * hundredths of a shown unit, and gives each unit its letter, word and suffix. Conversions that
 * scale or shift a value work in 64 bits, with DivideRounded for the fractions and Held where the
 * result may outgrow 32 bits. The texts come from one table indexed by the unit.
 */
#include "temp_unit.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace {

// numerator / denominator (denominator > 0), rounded half away from zero.
std::int64_t DivideRounded(std::int64_t numerator, std::int64_t denominator)
{
    // Integer division truncates toward zero, so half is added to the magnitude and the sign put
    // back: -9 / 5 gives -((9 + 2) / 5) = -2.
    const std::int64_t half = denominator / 2;
    return numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
}

// In the order of TTempUnit. The suffixes are UTF-8 on every system, as the
// command line writes them.
const struct TUnitNames {
    const char* Letter;
    const char* Word;
    const char* Suffix;
} Names[] = {{"C", "celsius", u8" °C"}, {"F", "fahrenheit", u8" °F"}, {"K", "kelvin", " K"}};

const TUnitNames& NamesOf(TTempUnit unit)
{
    // The enum's value is the index, so a new unit needs its row at the same place in the table.
    return Names[static_cast<int>(unit)];
}

std::int32_t Held(std::int64_t value)
{
    constexpr std::int64_t Lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t Highest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(value, Lowest, Highest));
}

constexpr std::int32_t KelvinOffset = 27315;  // 0 °C in hundredths of a kelvin
constexpr std::int32_t FahrenheitOffset = 3200;

}  // namespace

bool ReadingInRange(std::int64_t celsiusHundredths)
{
    return celsiusHundredths >= LowestReading && celsiusHundredths <= HighestReading;
}

std::int32_t ToUnit(std::int32_t celsiusHundredths, TTempUnit unit)
{
    switch (unit) {
    case TTempUnit::Celsius: return celsiusHundredths;
    // The offset is multiplied by 5 to share the one division: 2500 gives (22500 + 16000) / 5 =
    // 7700, so 25 °C is 77 °F.
    case TTempUnit::Fahrenheit: return Held(DivideRounded(std::int64_t{celsiusHundredths} * 9 + FahrenheitOffset * 5, 5));
    case TTempUnit::Kelvin: return Held(std::int64_t{celsiusHundredths} + KelvinOffset);
    }
    return celsiusHundredths;
}

std::int32_t FromUnit(std::int32_t unitHundredths, TTempUnit unit)
{
    switch (unit) {
    case TTempUnit::Celsius: return unitHundredths;
    case TTempUnit::Fahrenheit: return Held(DivideRounded((std::int64_t{unitHundredths} - FahrenheitOffset) * 5, 9));
    case TTempUnit::Kelvin: return Held(std::int64_t{unitHundredths} - KelvinOffset);
    }
    return unitHundredths;
}

std::int32_t DifferenceToUnit(std::int32_t celsiusHundredths, TTempUnit unit)
{
    // A kelvin is as large as a degree Celsius, so only Fahrenheit scales: 50 becomes 90.
    return unit == TTempUnit::Fahrenheit ? Held(DivideRounded(std::int64_t{celsiusHundredths} * 9, 5))
                                         : celsiusHundredths;
}

std::int32_t DifferenceFromUnit(std::int32_t unitHundredths, TTempUnit unit)
{
    // Five ninths of a 32-bit value always fits 32 bits, so Held is not needed.
    return unit == TTempUnit::Fahrenheit ? static_cast<std::int32_t>(DivideRounded(std::int64_t{unitHundredths} * 5, 9))
                                         : unitHundredths;
}

std::string UnitLetter(TTempUnit unit)
{
    return NamesOf(unit).Letter;
}

std::optional<TTempUnit> UnitFromLetter(const std::string& letter)
{
    if (letter.size() != 1)
        return std::nullopt;
    // toupper is undefined for a negative char, hence the cast.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
    for (const TTempUnit unit : {TTempUnit::Celsius, TTempUnit::Fahrenheit, TTempUnit::Kelvin})
        if (NamesOf(unit).Letter[0] == upper)
            return unit;
    return std::nullopt;
}

std::string UnitWord(TTempUnit unit)
{
    return NamesOf(unit).Word;
}

std::string UnitSuffix(TTempUnit unit)
{
    return NamesOf(unit).Suffix;
}
