/*
 * Tests how calibration points become a correction for a sensor's readings, with temperatures in
 * hundredths of a degree. TCorrection is tried by itself first, then PlanPoint, which takes in a
 * new point beside those in force, and last CheckKeptPoints and KeptCorrection, which judge points
 * read back from a store. Most tests walk a table whose cases sit on both sides of a limit, and
 * print the case's name on failure. Ids matter, as they tell which point was retired or refused.
 */
#include "calibration/calibration_rules.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

// The default spread and count pass the checks, so a case names them only where they are what it
// tests. New points are given the Id 0 below, kept ones an Id of their own.
TCalibrationPoint Point(std::int64_t id, std::int64_t made, double mean, std::int32_t reference,
                        std::int32_t spread = 10, std::int32_t count = 30)
{
    TCalibrationPoint point;
    point.Id = id;
    point.Made = made;
    point.Mean = mean;
    point.Reference = reference;
    point.Spread = spread;
    point.Count = count;
    return point;
}

struct TApplyCase {
    const char* Name;
    std::vector<TCalibrationPoint> Active;
    std::int32_t Reading;
    std::int32_t Corrected;
};

TEST(CalibrationRules, CorrectsByAnOffsetOrALineRoundingHalvesAwayFromZero)
{
    // One point gives an offset, its reference less its mean: 2500 - 2450 adds 50 to each reading.
    const std::vector<TCalibrationPoint> offset{Point(1, 0, 2450, 2500)};     // +0.50
    const std::vector<TCalibrationPoint> half{Point(1, 0, 2499.5, 2500)};     // +0.005
    const std::vector<TCalibrationPoint> minusHalf{Point(1, 0, 2500.5, 2500)}; // -0.005
    // Reads 0.00 at 0 °C and 40.00 at 42 °C: a gain of 1.05.
    const std::vector<TCalibrationPoint> line{Point(1, 0, 0, 0), Point(2, 1, 4000, 4200)};
    // Reads 1.00 high at -20 °C and 0.50 high at 30 °C.
    const std::vector<TCalibrationPoint> cold{Point(1, 0, -1900, -2000), Point(2, 1, 3050, 3000)};
    // The halves below zero tell rounding away from zero apart from rounding up: -2001 + 0.5 is
    // -2000.5 and has to give -2001, where rounding up would give -2000. "line beyond" shows that
    // the line goes on outside its two points, -1000 * 1.05 being -1050.
    const TApplyCase cases[] = {
        {"none", {}, 2537, 2537},
        {"none, below zero", {}, -1234, -1234},
        {"offset", offset, 2537, 2587},
        {"offset, below zero", offset, -1234, -1184},
        {"half up", half, 2000, 2001},         // 2000.5
        {"half, below zero", half, -2001, -2001},  // -2000.5 away from zero
        {"minus half", minusHalf, 2000, 2000}, // 1999.5 -> 2000
        {"minus half, below zero", minusHalf, -2000, -2001},  // -2000.5
        {"line at its points", line, 4000, 4200},
        {"line between", line, 2000, 2100},
        {"line, half", line, 10, 11},          // 10.5
        {"line, below zero", line, -10, -11},  // -10.5
        {"line beyond", line, -1000, -1050},
        {"cold line at its points", cold, -1900, -2000},
        {"cold line", cold, 3050, 3000},
        {"cold line midway", cold, 575, 500},  // 0.75 high there
    };
    for (const TApplyCase& c : cases)
        EXPECT_EQ(TCorrection(c.Active).Apply(c.Reading), c.Corrected) << c.Name;
    EXPECT_TRUE(TCorrection().None());
    EXPECT_FALSE(TCorrection(offset).None());
    EXPECT_DOUBLE_EQ(TCorrection(line).Gain(), 1.05);
}

TEST(CalibrationRules, ASpanKeepsItsMeanSpreadAndCount)
{
    TCalibrationSpan span;
    // An empty span has to give a spread of 0; its mean is not asked for.
    EXPECT_EQ(span.Count(), 0);
    EXPECT_EQ(span.Spread(), 0);
    for (std::int32_t reading : {-10, 5, 20, 1})
        span.Add(reading);
    EXPECT_EQ(span.Count(), 4);
    // The sum is 16 over 4 readings, and the spread is the highest less the lowest, 20 - (-10).
    EXPECT_DOUBLE_EQ(span.Mean(), 4);
    EXPECT_EQ(span.Spread(), 30);
}

struct TRefusalCase {
    const char* Name;
    std::vector<TCalibrationPoint> Active;
    TCalibrationPoint Point;
    TCalibrationRefusal Refusal;
};

TEST(CalibrationRules, RefusesAPointThatCannotBeRight)
{
    // Each limit is tried at its last accepted value and, in most cases, one step past it:
    // references from -10240 to 10239, 3 readings, a spread of 50, 500 between mean and reference.
    // The gain cases keep within those 500 so that the gain alone decides: 1200 over 1000 is 1.2
    // and refused, 5500 over 5000 is 1.1 and accepted. With both means at 3000 the line would have
    // no finite gain.
    const TRefusalCase cases[] = {
        {"reference above the range", {}, Point(0, 9, 10200, 10240), TCalibrationRefusal::ReferenceOutOfRange},
        {"reference below the range", {}, Point(0, 9, -10200, -10241), TCalibrationRefusal::ReferenceOutOfRange},
        {"reference at the top", {}, Point(0, 9, 10200, 10239), TCalibrationRefusal::None},
        {"reference at the bottom", {}, Point(0, 9, -10200, -10240), TCalibrationRefusal::None},
        {"two readings", {}, Point(0, 9, 2500, 2500, 0, 2), TCalibrationRefusal::TooFewReadings},
        {"three readings", {}, Point(0, 9, 2500, 2500, 0, 3), TCalibrationRefusal::None},
        {"not settled", {}, Point(0, 9, 2500, 2500, 51), TCalibrationRefusal::NotSettled},
        {"just settled", {}, Point(0, 9, 2500, 2500, 50), TCalibrationRefusal::None},
        {"far above the reading", {}, Point(0, 9, 2000, 2501), TCalibrationRefusal::FarFromReference},
        {"far below the reading", {}, Point(0, 9, 2000, 1499), TCalibrationRefusal::FarFromReference},
        {"5 degrees off", {}, Point(0, 9, 2000, 2500), TCalibrationRefusal::None},
        {"gain too steep", {Point(1, 1, 0, 0)}, Point(0, 9, 1000, 1200), TCalibrationRefusal::GainOutOfRange},
        {"gain too flat", {Point(1, 1, 0, 0)}, Point(0, 9, 1000, 800), TCalibrationRefusal::GainOutOfRange},
        {"gain 1.1", {Point(1, 1, 0, 0)}, Point(0, 9, 5000, 5500), TCalibrationRefusal::None},
        {"gain 0.9", {Point(1, 1, 0, 0)}, Point(0, 9, 5000, 4500), TCalibrationRefusal::None},
        {"both means the same", {Point(1, 1, 3000, 2600)}, Point(0, 9, 3000, 3400),
         TCalibrationRefusal::GainOutOfRange},
    };
    for (const TRefusalCase& c : cases) {
        const TCalibrationPlan plan = PlanPoint(c.Active, c.Point);
        EXPECT_EQ(plan.Refusal, c.Refusal) << c.Name;
        // A refused plan must change nothing: it retires no point and carries no correction, so
        // the points in force can stay as they are.
        if (plan.Refusal != TCalibrationRefusal::None) {
            EXPECT_TRUE(plan.Retired.empty()) << c.Name;
            EXPECT_TRUE(plan.Result.None()) << c.Name;
        }
    }
}

struct TReplaceCase {
    const char* Name;
    std::vector<TCalibrationPoint> Active;
    TCalibrationPoint Point;
    std::vector<std::int64_t> Retired;
    std::size_t Left;
};

TEST(CalibrationRules, ANearPointReplacesAndTwoAtMostStay)
{
    const TCalibrationPoint ice = Point(1, 100, 30, 0);
    const TCalibrationPoint warm = Point(2, 200, 3020, 3000);
    // Near means references less than 500 apart: 499 from the ice point replaces it, 500 stays
    // beside it. The gain is judged only over the points that remain: 30 to 450 against 0 to 499
    // would be a gain of about 1.19, yet the plan is accepted because the ice point is retired. A
    // new point at 250 is near both 0 and 500 and so retires the two of them.
    const TReplaceCase cases[] = {
        {"first point", {}, Point(0, 900, 2500, 2500), {}, 1},
        {"second, far enough", {ice}, Point(0, 900, 530, 500), {}, 2},
        {"second, too near", {ice}, Point(0, 900, 450, 499), {1}, 1},
        {"third, near the older", {ice, warm}, Point(0, 900, 410, 400), {1}, 2},
        {"third, near the newer", {ice, warm}, Point(0, 900, 2620, 2600), {2}, 2},
        {"third, near neither: the older goes", {ice, warm}, Point(0, 900, 1520, 1500), {1}, 2},
        {"third, near both", {Point(1, 100, 0, 0), Point(2, 200, 500, 500)}, Point(0, 900, 250, 250), {1, 2}, 1},
    };
    for (const TReplaceCase& c : cases) {
        const TCalibrationPlan plan = PlanPoint(c.Active, c.Point);
        ASSERT_EQ(plan.Refusal, TCalibrationRefusal::None) << c.Name;
        EXPECT_EQ(plan.Retired, c.Retired) << c.Name;
        // ASSERT rather than EXPECT, because back() on an empty list is undefined. It leaves the
        // whole test, so the cases after a failed one do not run.
        ASSERT_EQ(plan.Active.size(), c.Left) << c.Name;
        // The new point has to come last, since the order of the list tells which point is older
        // when a later one needs room.
        EXPECT_EQ(plan.Active.back().Made, 900) << c.Name;
        // The correction in force goes through the new point.
        EXPECT_EQ(plan.Result.Apply(static_cast<std::int32_t>(c.Point.Mean)), c.Point.Reference) << c.Name;
    }
}

struct TKeptCase {
    const char* Name;
    std::vector<TCalibrationPoint> Active;
    TCalibrationRefusal Refusal;
    std::int64_t Point;  // the Id of the point that fails
};

// Points read from a store are held to the rules they were made by; the
// first that fails keeps the sensor's calibration from being applied.
TEST(CalibrationRules, KeptPointsAreCheckedAsTheyAreRead)
{
    // A fixed time, so that the cases on points dated ahead do not depend on the clock of the
    // machine.
    constexpr std::int64_t Now = 1'000'000;
    const TCalibrationPoint ice = Point(1, 100, 30, 0);
    const TCalibrationPoint warm = Point(2, 200, 3020, 3000);
    // Points that break a rule by themselves are named by their own Id; where the points fail
    // together, the later one is named, as with the third of three or the second of a line too
    // steep (3400 over 2970, about 1.14). The reference of 70000 equals its mean, so only the
    // range can refuse it. INT32_MIN is far from its mean too, so the range has to be judged
    // before the distance. A spread of -1 is refused like one that is too wide.
    const TKeptCase cases[] = {
        {"none", {}, TCalibrationRefusal::None, 0},
        {"one", {ice}, TCalibrationRefusal::None, 0},
        {"two", {ice, warm}, TCalibrationRefusal::None, 0},
        {"a mean that is no number", {ice, Point(2, 200, std::nan(""), 3000)}, TCalibrationRefusal::NotFinite, 2},
        {"an infinite mean", {Point(1, 100, HUGE_VAL, 0)}, TCalibrationRefusal::NotFinite, 1},
        {"reference of 700 °C", {Point(1, 100, 70000, 70000)}, TCalibrationRefusal::ReferenceOutOfRange, 1},
        {"reference at the lowest int", {Point(1, 100, 0, INT32_MIN)}, TCalibrationRefusal::ReferenceOutOfRange, 1},
        {"mean 5.01 from the reference", {Point(1, 100, 2000, 2501)}, TCalibrationRefusal::FarFromReference, 1},
        {"mean 5.00 from the reference", {Point(1, 100, 2000, 2500)}, TCalibrationRefusal::None, 0},
        {"two readings", {Point(1, 100, 2000, 2000, 0, 2)}, TCalibrationRefusal::TooFewReadings, 1},
        {"a negative spread", {Point(1, 100, 2000, 2000, -1)}, TCalibrationRefusal::NotSettled, 1},
        {"three in force", {ice, warm, Point(3, 300, 6000, 6000)}, TCalibrationRefusal::TooMany, 3},
        {"a line too steep", {ice, Point(2, 200, 3000, 3400)}, TCalibrationRefusal::GainOutOfRange, 2},
        {"two at one mean", {Point(1, 100, 3000, 2600), Point(2, 200, 3000, 3400)}, TCalibrationRefusal::GainOutOfRange, 2},
        {"made a minute ahead", {Point(1, Now + MostAhead, 30, 0)}, TCalibrationRefusal::None, 0},
        {"made later", {Point(1, Now + MostAhead + 1, 30, 0)}, TCalibrationRefusal::MadeLater, 1},
    };
    for (const TKeptCase& c : cases) {
        const std::optional<TRefusedPoint> refused = CheckKeptPoints(c.Active, Now);
        // CheckKeptPoints returns nothing when all is well, which the table writes as None, so one
        // comparison serves both outcomes.
        EXPECT_EQ(refused ? refused->Refusal : TCalibrationRefusal::None, c.Refusal) << c.Name;
        const TCorrection correction = KeptCorrection(c.Active, Now);
        if (c.Refusal == TCalibrationRefusal::None) {
            EXPECT_FALSE(correction.Refusal()) << c.Name;
            EXPECT_EQ(correction, TCorrection(c.Active)) << c.Name;
            // What follows reads the refused point, which exists only in the failing cases.
            continue;
        }
        // Has to stop the test here, as the next line reads through the optional.
        ASSERT_TRUE(refused) << c.Name;
        EXPECT_EQ(refused->Point.Id, c.Point) << c.Name;
        EXPECT_TRUE(correction.None()) << c.Name;
        ASSERT_TRUE(correction.Refusal()) << c.Name;
        // A refused calibration leaves readings as they came instead of applying the points that
        // are still good.
        EXPECT_EQ(correction.Apply(2537), 2537) << c.Name << ": uncorrected";
        EXPECT_NE(correction, TCorrection()) << c.Name << ": a refusal is told apart from no calibration";
    }
}

// Which of two points gives way goes by the order they were kept, not by
// the dates they carry: one dated ahead gives way all the same. A kept
// point that fails by itself gives way to a new one.
TEST(CalibrationRules, APointDatedAheadOrBrokenNeverOutlivesANewerOne)
{
    const TCalibrationPoint ahead = Point(1, 5'000'000, 30, 0);  // dated after the next two
    const TCalibrationPoint warm = Point(2, 200, 3020, 3000);
    // By the dates, the point made at 200 would be the older and would go. Being first in the list
    // decides instead, so Id 1 is retired.
    TCalibrationPlan plan = PlanPoint({ahead, warm}, Point(0, 900, 1520, 1500));
    ASSERT_EQ(plan.Refusal, TCalibrationRefusal::None);
    EXPECT_EQ(plan.Retired, (std::vector<std::int64_t>{1}));

    // The broken point goes first, which leaves room for the new one. The ice point therefore
    // stays, although it is the oldest and would have gone had both been sound.
    plan = PlanPoint({Point(1, 100, 30, 0), Point(2, 200, std::nan(""), 3000)}, Point(0, 900, 6020, 6000));
    ASSERT_EQ(plan.Refusal, TCalibrationRefusal::None);
    EXPECT_EQ(plan.Retired, (std::vector<std::int64_t>{2}));
    EXPECT_EQ(plan.Active.size(), 2u);

    // More than a minute ahead of the new point: it goes, however far.
    plan = PlanPoint({Point(1, 900 + MostAhead + 1, 30, 0)}, Point(0, 900, 6020, 6000));
    // The references are 6000 apart and there is room for two, so only the date, one step past the
    // limit, can retire this point.
    EXPECT_EQ(plan.Retired, (std::vector<std::int64_t>{1}));
    // A new point gets no such leniency: a mean that is no number refuses the plan, whereas a kept
    // point like that just gives way.
    EXPECT_EQ(PlanPoint({}, Point(0, 900, std::nan(""), 0)).Refusal, TCalibrationRefusal::NotFinite);
}

}  // namespace
