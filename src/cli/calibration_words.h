#pragma once

#include "calibration/calibration_rules.h"
#include "sensor/temp_unit.h"

#include <string>

// Calibration as the command-line program says it, in English.

// The correction in force, on degrees Celsius: "+0.29 °C" for an offset,
// "1.0500 × reading - 0.31 °C" for a line, "none".
std::string CorrectionText(const TCorrection& correction, TTempUnit unit);
// Why a point was refused, and what to do.
std::string RefusalText(TCalibrationRefusal refusal, const TCalibrationPoint& point, TTempUnit unit);
// Why a kept point fails the rules, naming it by its time and reference:
// "the point of 2027-01-02T10:00:00.000Z (reference 700.00 °C): ...".
std::string KeptRefusalText(const TRefusedPoint& refused, TTempUnit unit);
// A temperature in the unit, "25.30 °C"; one beyond what the converter
// reads is given as it is, in °C.
std::string DegreesIn(std::int32_t celsiusHundredths, TTempUnit unit);
// A point's mean in the unit, or "no number".
std::string MeanIn(double celsiusHundredths, TTempUnit unit);
// A difference in the unit, "0.50 °C".
std::string DifferenceIn(std::int32_t celsiusHundredths, TTempUnit unit);
