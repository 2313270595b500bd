/*
 * Works out the straight-line correction for a converter from its reference points, and decides
 * whether a new point may join them. TCalibrationSpan gathers the readings of a measurement;
 * PlanPoint judges the resulting point against the active ones and only returns a plan, changing
 * nothing itself.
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
    // Means 20 and 1020 with references 0 and 1010 give a slope of 1.01 and a shift of -20.2. The
    // two means must differ; PlanPoint refuses equal ones before it builds a correction.
    Slope = (second.Reference - first.Reference) / (second.Mean - first.Mean);
    Shift = first.Reference - Slope * first.Mean;
}

std::int32_t TCorrection::Apply(std::int32_t hundredths) const
{
    if (!Active)
        return hundredths;
    // std::round takes halves away from zero.
    const double corrected = std::round(Slope * hundredths + Shift);
    constexpr double Lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double Highest = std::numeric_limits<std::int32_t>::max();
    // Clamped before the cast, since converting a double outside the range of int32 is undefined.
    return static_cast<std::int32_t>(std::clamp(corrected, Lowest, Highest));
}

void TCalibrationSpan::Add(std::int32_t hundredths)
{
    // The first reading sets both ends, or the initial zeros would count as a reading.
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

TCalibrationPlan PlanPoint(const std::vector<TCalibrationPoint>& active, const TCalibrationPoint& point)
{
    TCalibrationPlan plan;
    const auto refuse = [&plan](TCalibrationRefusal refusal) {
        plan.Refusal = refusal;
        return plan;
    };
    if (!ReferenceInRange(point.Reference))
        return refuse(TCalibrationRefusal::ReferenceOutOfRange);
    if (point.Count < FewestReadings)
        return refuse(TCalibrationRefusal::TooFewReadings);
    if (point.Spread > MostSpread)
        return refuse(TCalibrationRefusal::NotSettled);
    if (std::fabs(point.Reference - point.Mean) > MostFromReference)
        return refuse(TCalibrationRefusal::FarFromReference);

    std::vector<TCalibrationPoint> kept;
    for (const TCalibrationPoint& old : active) {
        if (std::abs(old.Reference - point.Reference) < MinApart)
            plan.Retired.push_back(old.Id);
        else
            kept.push_back(old);
    }
    std::sort(kept.begin(), kept.end(),
              [](const TCalibrationPoint& a, const TCalibrationPoint& b) { return a.Made < b.Made; });
    // Sorted oldest first, so the newest stays and makes a pair with the new point.
    while (kept.size() > 1) {
        plan.Retired.push_back(kept.front().Id);
        kept.erase(kept.begin());
    }
    kept.push_back(point);
    if (kept.size() == 2) {
        const double measured = kept[1].Mean - kept[0].Mean;
        // Equal means would divide by zero; the gain of 0 used instead falls below LowestGain and
        // is refused.
        const double gain = measured == 0 ? 0 : (kept[1].Reference - kept[0].Reference) / measured;
        if (!(gain >= LowestGain && gain <= HighestGain)) {
            // A refused plan must not name points to retire.
            plan.Retired.clear();
            return refuse(TCalibrationRefusal::GainOutOfRange);
        }
    }
    plan.Active = kept;
    plan.Result = TCorrection(kept);
    return plan;
}
