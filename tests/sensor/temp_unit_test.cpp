/*
 * Checks temperature conversion on whole hundredths of a degree, between Celsius and the unit
 * shown. Readings go through ToUnit and FromUnit, which apply the scale and the zero offset;
 * differences go through their own pair, which applies the scale alone. The remaining tests cover
 * how units are spelled and parsed, the limits of 32 bits and the range of valid readings.
 */
#include "sensor/temp_unit.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

// One pair of equal temperatures in hundredths: 2500 and 7700 are 25.00 °C and 77.00 °F. ToUnit is
// tested from Celsius to Shown, FromUnit from Shown to Celsius.
struct TUnitCase {
    std::int32_t Celsius;
    TTempUnit Unit;
    std::int32_t Shown;
};

// Every conversion rounds once, from hundredths, halves away from zero.
TEST(TempUnit, ConvertsFromHundredthsOfACelsiusRoundingOnce)
{
    // Fahrenheit is the value times 9/5 plus 3200, rounded after the sum: -1803 gives -3245.4,
    // then -45.4, then -45. Kelvin adds 27315 and is exact.
    const TUnitCase cases[] = {
        {2500, TTempUnit::Fahrenheit, 7700},   {-4000, TTempUnit::Fahrenheit, -4000},
        {0, TTempUnit::Fahrenheit, 3200},      {-1778, TTempUnit::Fahrenheit, 0},  // -0.004 °F
        {1, TTempUnit::Fahrenheit, 3202},      // 32.018
        {-1, TTempUnit::Fahrenheit, 3198},     // 31.982
        {-1800, TTempUnit::Fahrenheit, -40},   // -0.4 °F: below zero rounds away from it too
        {-1803, TTempUnit::Fahrenheit, -45},   // -0.454
        {10239, TTempUnit::Fahrenheit, 21630}, // 216.302
        {-10240, TTempUnit::Fahrenheit, -15232},
        {2500, TTempUnit::Kelvin, 29815},      {-27315, TTempUnit::Kelvin, 0},
        {-10240, TTempUnit::Kelvin, 17075},    {2537, TTempUnit::Celsius, 2537},
    };
    for (const TUnitCase& c : cases)
        EXPECT_EQ(ToUnit(c.Celsius, c.Unit), c.Shown) << c.Celsius << " in " << UnitLetter(c.Unit);
}

TEST(TempUnit, ConvertsBackToTheNearestHundredthOfACelsius)
{
    const TUnitCase cases[] = {
        {2500, TTempUnit::Fahrenheit, 7700}, {-4000, TTempUnit::Fahrenheit, -4000},
        {-1778, TTempUnit::Fahrenheit, 0},   // -17.777...
        {3000, TTempUnit::Fahrenheit, 8600}, {-2, TTempUnit::Fahrenheit, 3196},  // -0.0222 °C
        {-1, TTempUnit::Fahrenheit, 3198},   // -0.0111
        {2500, TTempUnit::Kelvin, 29815},    {-500, TTempUnit::Celsius, -500},
    };
    // The round trip holds because a hundredth of a Celsius degree is 1.8 hundredths Fahrenheit:
    // rounding is off by at most 0.5, under 0.28 Celsius, which rounds back to the start. Steps of
    // 7 still meet every remainder of the division by 5.
    for (const TUnitCase& c : cases)
        EXPECT_EQ(FromUnit(c.Shown, c.Unit), c.Celsius) << c.Shown << " " << UnitLetter(c.Unit);
    // What is shown and typed back is the same reading, across the range.
    for (std::int32_t celsius = -10240; celsius <= 10239; celsius += 7)
        for (TTempUnit unit : {TTempUnit::Fahrenheit, TTempUnit::Kelvin})
            ASSERT_EQ(FromUnit(ToUnit(celsius, unit), unit), celsius) << celsius;
}

TEST(TempUnit, ADifferenceHasNoOffset)
{
    // 50 * 9/5 is 90; with the offset of a reading it would be 3290.
    EXPECT_EQ(DifferenceToUnit(50, TTempUnit::Fahrenheit), 90);
    EXPECT_EQ(DifferenceToUnit(-50, TTempUnit::Fahrenheit), -90);
    EXPECT_EQ(DifferenceToUnit(50, TTempUnit::Kelvin), 50);
    EXPECT_EQ(DifferenceToUnit(7, TTempUnit::Fahrenheit), 13);  // 12.6
    EXPECT_EQ(DifferenceFromUnit(90, TTempUnit::Fahrenheit), 50);
    EXPECT_EQ(DifferenceFromUnit(100, TTempUnit::Fahrenheit), 56);  // 55.6
    EXPECT_EQ(DifferenceFromUnit(75, TTempUnit::Kelvin), 75);
}

TEST(TempUnit, IsNamedByALetterAWordAndASign)
{
    EXPECT_EQ(UnitFromLetter("f"), TTempUnit::Fahrenheit);
    EXPECT_EQ(UnitFromLetter("K"), TTempUnit::Kelvin);
    EXPECT_EQ(UnitFromLetter("C"), TTempUnit::Celsius);
    // Exactly one known letter is accepted, in either case for those tried above; a sign or a
    // whole word is not.
    for (const char* bad : {"", "X", "CC", "°C", "kelvin"})
        EXPECT_FALSE(UnitFromLetter(bad)) << bad;
    EXPECT_EQ(UnitWord(TTempUnit::Fahrenheit), "fahrenheit");
    // The suffix brings its own leading space, and Kelvin has no degree sign.
    EXPECT_EQ(UnitSuffix(TTempUnit::Kelvin), " K");
    EXPECT_EQ(UnitSuffix(TTempUnit::Fahrenheit), u8" °F");
    EXPECT_EQ(UnitLetter(TTempUnit::Kelvin), "K");
}

}  // namespace

// Whatever a hand-edited store or a broken correction gives, a conversion
// never overflows: beyond 32 bits it stays at the nearest end.
TEST(TempUnit, NeverOverflowsAndKnowsTheConvertersRange)
{
    // Each of these results would leave 32 bits: adding 27315 or scaling by 9/5 passes the top,
    // and FromUnit passes the bottom by subtracting 27315.
    EXPECT_EQ(ToUnit(INT32_MAX, TTempUnit::Kelvin), INT32_MAX);
    EXPECT_EQ(ToUnit(INT32_MAX, TTempUnit::Fahrenheit), INT32_MAX);
    EXPECT_EQ(ToUnit(INT32_MIN, TTempUnit::Fahrenheit), INT32_MIN);
    EXPECT_EQ(FromUnit(INT32_MIN, TTempUnit::Kelvin), INT32_MIN);
    EXPECT_EQ(DifferenceToUnit(INT32_MAX, TTempUnit::Fahrenheit), INT32_MAX);
    EXPECT_EQ(ToUnit(HighestReading, TTempUnit::Fahrenheit), 21630);
    // Both ends belong to the range; one hundredth beyond either is out.
    EXPECT_TRUE(ReadingInRange(LowestReading));
    EXPECT_TRUE(ReadingInRange(HighestReading));
    EXPECT_FALSE(ReadingInRange(LowestReading - 1));
    EXPECT_FALSE(ReadingInRange(HighestReading + 1));
}
