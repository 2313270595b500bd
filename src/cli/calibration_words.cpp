/*
 * Turns temperatures, corrections and refused points into English text for the command line.
 * Values arrive as hundredths of a degree Celsius and are converted to the shown unit only while
 * the text is made. DegreesIn and DifferenceIn do that for RefusalText, while CorrectionText stays
 * on Celsius.
 */
#include "calibration_words.h"

#include "sensor/temp_text.h"

#include <cmath>
#include <cstdio>

std::string DegreesIn(std::int32_t celsiusHundredths, TTempUnit unit)
{
    return TempText(ToUnit(celsiusHundredths, unit)) + UnitSuffix(unit);
}

// Kept apart from DegreesIn because a difference takes no shift of zero in °F: a spread of 0.50 °C
// is 0.90 °F, not 32.90 °F.
std::string DifferenceIn(std::int32_t celsiusHundredths, TTempUnit unit)
{
    return TempText(DifferenceToUnit(celsiusHundredths, unit)) + UnitSuffix(unit);
}

// The line is given on degrees Celsius whatever the unit shown: in °F it
// would move both the gain's meaning and the offset.
std::string CorrectionText(const TCorrection& correction, TTempUnit)
{
    if (correction.None())
        return "none";
    const std::int32_t offset = static_cast<std::int32_t>(std::lround(correction.Offset()));
    // The sign is written apart from the magnitude so that it reads as an operator: an offset of
    // -31 gives "- 0.31 °C".
    const std::string shift = (offset < 0 ? "- " : "+ ") + TempText(offset < 0 ? -offset : offset) + " °C";
    // Only a gain of exactly 1 drops the factor; one merely close to it still prints, as "1.0000 ×
    // reading".
    if (correction.Gain() == 1)
        return "reading " + shift;
    char gain[32];
    std::snprintf(gain, sizeof gain, "%.4f", correction.Gain());
    return std::string(gain) + " × reading " + shift + " (on °C)";
}

std::string RefusalText(TCalibrationRefusal refusal, const TCalibrationPoint& point, TTempUnit unit)
{
    // The mean can hold fractions of a hundredth; it is rounded here, for the text alone.
    const std::int32_t mean = static_cast<std::int32_t>(std::lround(point.Mean));
    switch (refusal) {
    case TCalibrationRefusal::None: return {};
    case TCalibrationRefusal::ReferenceOutOfRange:
        return "the reference must be from " + DegreesIn(LowestReference, unit) + " to " +
               DegreesIn(HighestReference, unit) + ", what the converter reads";
    case TCalibrationRefusal::TooFewReadings:
        return "only " + std::to_string(point.Count) + " readings were taken; a point needs " +
               std::to_string(FewestReadings) + " or more";
    case TCalibrationRefusal::NotSettled:
        return "the readings moved by " + DifferenceIn(point.Spread, unit) + ", more than " +
               DifferenceIn(MostSpread, unit) + ": not settled; keep the sensor and the reference together until they "
               "settle";
    case TCalibrationRefusal::FarFromReference:
        return "the mean reading " + DegreesIn(mean, unit) + " is more than " + DifferenceIn(MostFromReference, unit) +
               " from the reference " + DegreesIn(point.Reference, unit) +
               ": check the number typed, and that the sensor is beside the reference";
    case TCalibrationRefusal::GainOutOfRange: {
        char range[64];
        std::snprintf(range, sizeof range, "%.1f to %.1f", LowestGain, HighestGain);
        return "with the other point in force the line's gain would fall outside " + std::string(range) +
               "; measure one of them again, or clear the calibration first";
    }
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}
