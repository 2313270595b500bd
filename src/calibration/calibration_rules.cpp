/*
 * Builds a straight-line correction for readings from calibration points and decides which points
 * may take part. PlanPoint tests a new point and works out which old ones stay or retire, while
 * KeptCorrection checks points already active before building from them. Both run PointRefusal and
 * the gain check ahead of the TCorrection constructor, which checks no point itself.
 */
#include "calibration_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

TCorrection::TCorrection(const std::vector<TCalibrationPoint>& active)
{
    if (active.empty())
        return;
    Active = true;
    const TCalibrationPoint& first = active.front();
    if (active.size() == 1) {
        Shift = first.Reference - first.Mean;
        return;
    }
    const TCalibrationPoint& second = active.back();
    // Needs two different means, as it divides by their difference. Means 100 and 2100 with
    // references 0 and 2020 give Slope 1.01 and Shift -101, so Apply turns 1100 into 1010.
    Slope = (second.Reference - first.Reference) / (second.Mean - first.Mean);
    Shift = first.Reference - Slope * first.Mean;
}

TCorrection TCorrection::Refused(const TRefusedPoint& refused)
{
    TCorrection correction;
    correction.Why = refused;
    return correction;
}

std::int32_t TCorrection::Apply(std::int32_t hundredths) const
{
    if (!Active)
        return hundredths;
    // std::round takes halves away from zero.
    const double corrected = std::round(Slope * hundredths + Shift);
    // The clamp comes before the cast because converting a double outside the target's range is
    // undefined.
    constexpr double Lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double Highest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(corrected, Lowest, Highest));
}

void TCalibrationSpan::Add(std::int32_t hundredths)
{
    // The first reading sets both ends, so their earlier values never count.
    if (Readings == 0) {
        Lowest = Highest = hundredths;
    } else {
        Lowest = std::min(Lowest, hundredths);
        Highest = std::max(Highest, hundredths);
    }
    ++Readings;
    Sum += hundredths;
}

bool ReferenceInRange(std::int32_t reference)
{
    return reference >= LowestReference && reference <= HighestReference;
}

namespace {

// What is wrong with a point by itself, by the rules it is made by.
TCalibrationRefusal PointRefusal(const TCalibrationPoint& point)
{
    // Tested first because a NaN mean would slip through the distance check below, where a
    // comparison with NaN is false.
    if (!std::isfinite(point.Mean))
        return TCalibrationRefusal::NotFinite;
    if (!ReferenceInRange(point.Reference))
        return TCalibrationRefusal::ReferenceOutOfRange;
    if (point.Count < FewestReadings)
        return TCalibrationRefusal::TooFewReadings;
    if (point.Spread < 0 || point.Spread > MostSpread)
        return TCalibrationRefusal::NotSettled;
    if (std::fabs(point.Reference - point.Mean) > MostFromReference)
        return TCalibrationRefusal::FarFromReference;
    return TCalibrationRefusal::None;
}

// The line through two points keeps within the gains allowed (NaN fails).
bool GainInRange(const TCalibrationPoint& first, const TCalibrationPoint& second)
{
    const double measured = second.Mean - first.Mean;
    const double gain = measured == 0 ? 0 : (second.Reference - first.Reference) / measured;
    return gain >= LowestGain && gain <= HighestGain;
}

}  // namespace

TCalibrationPlan PlanPoint(const std::vector<TCalibrationPoint>& active, const TCalibrationPoint& point)
{
    TCalibrationPlan plan;
    plan.Refusal = PointRefusal(point);
    if (plan.Refusal != TCalibrationRefusal::None)
        return plan;

    std::vector<TCalibrationPoint> kept;
    for (const TCalibrationPoint& old : active) {
        // An old point retires when its reference is less than MinApart from the new one, when it
        // fails the point rules itself, or when it was made more than MostAhead after the new one.
        if (std::abs(std::int64_t{old.Reference} - point.Reference) < MinApart ||
            PointRefusal(old) != TCalibrationRefusal::None || old.Made - point.Made > MostAhead)
            plan.Retired.push_back(old.Id);
        else
            kept.push_back(old);
    }
    std::sort(kept.begin(), kept.end(),
              [](const TCalibrationPoint& a, const TCalibrationPoint& b) { return a.Id < b.Id; });
    // Leaves one place for the new point, retiring the lowest Id first.
    while (kept.size() > MostActive - 1) {
        plan.Retired.push_back(kept.front().Id);
        kept.erase(kept.begin());
    }
    kept.push_back(point);
    if (kept.size() == 2 && !GainInRange(kept[0], kept[1])) {
        // A refused plan names no points to retire, since the new one will not replace them.
        plan.Retired.clear();
        plan.Refusal = TCalibrationRefusal::GainOutOfRange;
        return plan;
    }
    plan.Active = kept;
    plan.Result = TCorrection(kept);
    return plan;
}

std::optional<TRefusedPoint> CheckKeptPoints(const std::vector<TCalibrationPoint>& active, std::int64_t now)
{
    for (const TCalibrationPoint& point : active) {
        if (point.Made > now && point.Made - now > MostAhead)
            return TRefusedPoint{TCalibrationRefusal::MadeLater, point};
        const TCalibrationRefusal refusal = PointRefusal(point);
        if (refusal != TCalibrationRefusal::None)
            return TRefusedPoint{refusal, point};
    }
    // The index is valid here because the list is longer than MostActive; it picks the first point
    // over the limit.
    if (active.size() > MostActive)
        return TRefusedPoint{TCalibrationRefusal::TooMany, active[MostActive]};
    if (active.size() == 2 && !GainInRange(active[0], active[1]))
        return TRefusedPoint{TCalibrationRefusal::GainOutOfRange, active[1]};
    return std::nullopt;
}

TCorrection KeptCorrection(const std::vector<TCalibrationPoint>& active, std::int64_t now)
{
    // One refused point drops the whole correction instead of leaving it to the others.
    if (const std::optional<TRefusedPoint> refused = CheckKeptPoints(active, now))
        return TCorrection::Refused(*refused);
    return TCorrection(active);
}
