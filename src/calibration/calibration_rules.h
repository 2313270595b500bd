#pragma once

#include "sensor/sensor_id.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Calibration against a reference thermometer: plain rules, temperatures in
// hundredths of a degree Celsius. One point gives an offset; two points at
// least MinApart apart give a straight line through both.

// Which sensor a calibration belongs to: its port, converter address and
// channel.
using TConverterKey = TSensorId;

// A measured point: the converter's readings over a span beside the
// reference, and what the reference said.
struct TCalibrationPoint {
    std::int64_t Id = 0;      // the store's number for it; 0 before it is kept
    std::int64_t Made = 0;    // UTC, ms since 1970
    double Mean = 0;          // the converter's mean over the span (uncorrected)
    std::int32_t Spread = 0;  // its highest reading less its lowest
    std::int32_t Count = 0;   // readings in the span
    std::int32_t Reference = 0;
    std::string Note;         // what the reference was, as the person named it
};

// The correction in force: corrected = Gain × reading + Offset.
class TCorrection {
public:
    TCorrection() = default;
    // From the active points (none, one or two).
    explicit TCorrection(const std::vector<TCalibrationPoint>& active);

    bool None() const { return !Active; }
    double Gain() const { return Slope; }
    double Offset() const { return Shift; }
    // A reading corrected, rounded half away from zero to hundredths.
    std::int32_t Apply(std::int32_t hundredths) const;

    bool operator==(const TCorrection& other) const
    {
        return Active == other.Active && Slope == other.Slope && Shift == other.Shift;
    }
    bool operator!=(const TCorrection& other) const { return !(*this == other); }

private:
    bool Active = false;
    double Slope = 1;
    double Shift = 0;
};

// The readings of a measuring span, as they come.
class TCalibrationSpan {
public:
    void Add(std::int32_t hundredths);
    std::int32_t Count() const { return Readings; }
    double Mean() const { return Readings ? static_cast<double>(Sum) / Readings : 0.0; }
    std::int32_t Spread() const { return Readings ? Highest - Lowest : 0; }

private:
    std::int32_t Readings = 0;
    std::int64_t Sum = 0;
    std::int32_t Lowest = 0;
    std::int32_t Highest = 0;
};

// What the converter can read, and so what a reference may be.
constexpr std::int32_t LowestReference = -10240;
constexpr std::int32_t HighestReference = 10239;
// Points nearer than this replace each other; a line needs them this far apart.
constexpr std::int32_t MinApart = 500;
// The sensor is not beside the reference, or the number was mistyped.
constexpr std::int32_t MostFromReference = 500;
// Readings that move more than this over the span have not settled.
constexpr std::int32_t MostSpread = 50;
constexpr std::int32_t FewestReadings = 3;
constexpr double LowestGain = 0.9;
constexpr double HighestGain = 1.1;

enum class TCalibrationRefusal {
    None,
    ReferenceOutOfRange,  // beyond what the converter reads
    TooFewReadings,
    NotSettled,           // the spread is too wide
    FarFromReference,     // the mean is too far from the reference
    GainOutOfRange,       // the line through both points is too steep or flat
};

// What keeping a new point would do: refused, or the points it retires and
// the correction then in force.
struct TCalibrationPlan {
    TCalibrationRefusal Refusal = TCalibrationRefusal::None;
    std::vector<std::int64_t> Retired;  // the Ids of the active points it replaces
    std::vector<TCalibrationPoint> Active;  // in force afterwards, the new one last
    TCorrection Result;
};

// A new point within MinApart of an active one (by their references)
// replaces it; of two others still active, the older gives way.
TCalibrationPlan PlanPoint(const std::vector<TCalibrationPoint>& active, const TCalibrationPoint& point);

// True when `reference` is one the converter could read.
bool ReferenceInRange(std::int32_t reference);
