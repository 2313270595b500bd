/*
 * Turns calibration values into English phrases for the command line. Temperatures travel as
 * hundredths of a degree Celsius and change unit only as they become text: DegreesIn takes a
 * temperature, DifferenceIn a span between two, and MeanIn a floating mean that it rounds and
 * hands to DegreesIn. The refusal texts draw on these three, and KeptRefusalText falls back on
 * RefusalText where the same wording suits both. The functions keep no state, so they can be
 * called in any order.
 */
#include "calibration_words.h"

#include "record/reading_lines.h"
#include "sensor/temp_text.h"

#include <QDateTime>

#include <cmath>
#include <cstdio>

std::string DegreesIn(std::int32_t celsiusHundredths, TTempUnit unit)
{
    // The unit is replaced before both the conversion and the suffix, so the number and its unit
    // agree.
    if (!ReadingInRange(celsiusHundredths))
        unit = TTempUnit::Celsius;
    return TempText(ToUnit(celsiusHundredths, unit)) + UnitSuffix(unit);
}

std::string MeanIn(double celsiusHundredths, TTempUnit unit)
{
    // NaN and infinity are caught before lround, which has no defined result for them.
    if (!std::isfinite(celsiusHundredths))
        return "no number";
    // 2e9 lies below the int32 limit of 2147483647, so what passes here still fits the cast after
    // rounding. A mean of 3e9 prints as "3e+07 °C" instead, in Celsius whatever the unit.
    if (std::fabs(celsiusHundredths) >= 2e9) {
        char text[64];
        std::snprintf(text, sizeof text, "%.6g °C", celsiusHundredths / 100);
        return text;
    }
    return DegreesIn(static_cast<std::int32_t>(std::lround(celsiusHundredths)), unit);
}

std::string DifferenceIn(std::int32_t celsiusHundredths, TTempUnit unit)
{
    // A difference scales without the 32 degree shift of a temperature: 50 hundredths on Celsius
    // are 90 on Fahrenheit.
    return TempText(DifferenceToUnit(celsiusHundredths, unit)) + UnitSuffix(unit);
}

// The line is given on degrees Celsius whatever the unit shown: in °F it
// would move both the gain's meaning and the offset.
std::string CorrectionText(const TCorrection& correction, TTempUnit)
{
    if (correction.None())
        return "none";
    const std::int32_t offset = static_cast<std::int32_t>(std::lround(correction.Offset()));
    // The sign is written apart from the magnitude: an offset of -31.2 rounds to -31 and gives "-
    // 0.31 °C".
    const std::string shift = (offset < 0 ? "- " : "+ ") + TempText(offset < 0 ? -offset : offset) + " °C";
    // A gain of exactly 1 is a pure shift, so the factor is left out: "reading + 0.29 °C".
    if (correction.Gain() == 1)
        return "reading " + shift;
    char gain[32];
    std::snprintf(gain, sizeof gain, "%.4f", correction.Gain());
    return std::string(gain) + " × reading " + shift + " (on °C)";
}

std::string RefusalText(TCalibrationRefusal refusal, const TCalibrationPoint& point, TTempUnit unit)
{
    // None gives an empty text, as does a value outside the enumeration.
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
        return "the mean reading " + MeanIn(point.Mean, unit) + " is more than " + DifferenceIn(MostFromReference, unit) +
               " from the reference " + DegreesIn(point.Reference, unit) +
               ": check the number typed, and that the sensor is beside the reference";
    case TCalibrationRefusal::GainOutOfRange: {
        char range[64];
        std::snprintf(range, sizeof range, "%.1f to %.1f", LowestGain, HighestGain);
        return "with the other point in force the line's gain would fall outside " + std::string(range) +
               "; measure one of them again, or clear the calibration first";
    }
    case TCalibrationRefusal::NotFinite: return "its mean reading is no number";
    case TCalibrationRefusal::TooMany:
        return "more than " + std::to_string(MostActive) + " points are in force";
    case TCalibrationRefusal::MadeLater: return "it is dated more than a minute from now";
    }
    return {};
}

std::string KeptRefusalText(const TRefusedPoint& refused, TTempUnit unit)
{
    const TCalibrationPoint& point = refused.Point;
    std::string why;
    // These cases describe a point already kept, so they leave out the advice on what to do next.
    // None, NotFinite, TooMany and MadeLater take the default and share RefusalText's words.
    switch (refused.Refusal) {
    case TCalibrationRefusal::ReferenceOutOfRange:
        why = "its reference is beyond what the converter reads (" + DegreesIn(LowestReference, unit) + " to " +
              DegreesIn(HighestReference, unit) + ")";
        break;
    case TCalibrationRefusal::TooFewReadings:
        why = "it was measured from " + std::to_string(point.Count) + " readings, fewer than " +
              std::to_string(FewestReadings);
        break;
    case TCalibrationRefusal::NotSettled:
        // Both ends of the range are named, so the sentence also holds for a kept spread below 0.
        why = "its readings' spread " + DifferenceIn(point.Spread, unit) + " is not from 0 to " +
              DifferenceIn(MostSpread, unit);
        break;
    case TCalibrationRefusal::FarFromReference:
        why = "its mean reading " + MeanIn(point.Mean, unit) + " is more than " +
              DifferenceIn(MostFromReference, unit) + " from its reference";
        break;
    case TCalibrationRefusal::GainOutOfRange: {
        char range[64];
        std::snprintf(range, sizeof range, "%.1f to %.1f", LowestGain, HighestGain);
        why = "with the other point in force the line's gain falls outside " + std::string(range);
        break;
    }
    default: why = RefusalText(refused.Refusal, point, unit); break;
    }
    return "the point of " + Iso8601(QDateTime::fromMSecsSinceEpoch(point.Made)) + " (reference " +
           DegreesIn(point.Reference, unit) + ") fails: " + why;
}
