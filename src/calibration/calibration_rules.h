#pragma once

#include "sensor/sensor_id.h"
#include "sensor/temp_unit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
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

enum class TCalibrationRefusal {
    None,
    ReferenceOutOfRange,  // beyond what the converter reads
    TooFewReadings,
    NotSettled,           // the spread is too wide
    FarFromReference,     // the mean is too far from the reference
    GainOutOfRange,       // the line through both points is too steep or flat
    // Only of points as they are read from the store:
    NotFinite,            // its mean is no number, or none
    TooMany,              // more than two points in force
    MadeLater,            // made later than a minute from now
};

// A kept point that fails the rules, and how.
struct TRefusedPoint {
    TCalibrationRefusal Refusal = TCalibrationRefusal::None;
    TCalibrationPoint Point;
};

// The correction in force: corrected = Gain × reading + Offset. Points that
// fail the rules as they are read give none, and say which and why.
class TCorrection {
public:
    TCorrection() = default;
    // From the active points (none, one or two).
    explicit TCorrection(const std::vector<TCalibrationPoint>& active);
    // None, for the points' sake.
    static TCorrection Refused(const TRefusedPoint& refused);

    bool None() const { return !Active; }
    double Gain() const { return Slope; }
    double Offset() const { return Shift; }
    // The point that kept the calibration from being applied, if one did.
    const std::optional<TRefusedPoint>& Refusal() const { return Why; }
    // A reading corrected, rounded half away from zero to hundredths.
    std::int32_t Apply(std::int32_t hundredths) const;

    bool operator==(const TCorrection& other) const
    {
        const auto refusedPoint = [](const TCorrection& c) {
            return c.Why ? std::pair(c.Why->Refusal, c.Why->Point.Id) : std::pair(TCalibrationRefusal::None, std::int64_t{0});
        };
        return Active == other.Active && Slope == other.Slope && Shift == other.Shift &&
               refusedPoint(*this) == refusedPoint(other);
    }
    bool operator!=(const TCorrection& other) const { return !(*this == other); }

private:
    bool Active = false;
    double Slope = 1;
    double Shift = 0;
    std::optional<TRefusedPoint> Why;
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
constexpr std::int32_t LowestReference = LowestReading;
constexpr std::int32_t HighestReference = HighestReading;
// Points nearer than this replace each other; a line needs them this far apart.
constexpr std::int32_t MinApart = 500;
// The sensor is not beside the reference, or the number was mistyped.
constexpr std::int32_t MostFromReference = 500;
// Readings that move more than this over the span have not settled.
constexpr std::int32_t MostSpread = 50;
constexpr std::int32_t FewestReadings = 3;
constexpr double LowestGain = 0.9;
constexpr double HighestGain = 1.1;
// A point may be made this far ahead of a clock, in milliseconds (two
// computers' clocks apart); one made later is a clock that jumped back.
constexpr std::int64_t MostAhead = 60000;
constexpr std::size_t MostActive = 2;
// A point's note (what the reference is), in characters.
constexpr std::size_t MostNoteCharacters = 200;

// What keeping a new point would do: refused, or the points it retires and
// the correction then in force.
struct TCalibrationPlan {
    TCalibrationRefusal Refusal = TCalibrationRefusal::None;
    std::vector<std::int64_t> Retired;  // the Ids of the active points it replaces
    std::vector<TCalibrationPoint> Active;  // in force afterwards, the new one last
    TCorrection Result;
};

// A new point within MinApart of an active one (by their references)
// replaces it; of two others still active, the one kept first gives way
// (by their Ids: a point dated ahead never outlives newer ones). Active
// points that fail the rules by themselves give way to it too.
TCalibrationPlan PlanPoint(const std::vector<TCalibrationPoint>& active, const TCalibrationPoint& point);

// The points in force as read from a store, checked by the rules they were
// made by: the first that fails, or none. `now` is UTC.
std::optional<TRefusedPoint> CheckKeptPoints(const std::vector<TCalibrationPoint>& active, std::int64_t now);
// Their correction, or none when they fail (saying why).
TCorrection KeptCorrection(const std::vector<TCalibrationPoint>& active, std::int64_t now);

// True when `reference` is one the converter could read.
bool ReferenceInRange(std::int32_t reference);
