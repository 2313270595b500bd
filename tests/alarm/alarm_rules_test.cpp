/*
 * Plays scripted runs through TAlarmWatch and compares the events that come back with a short
 * expected text. Limits builds the settings of a case, Play feeds its steps to a watch between
 * Begin and End, and Describe turns the collected events into the text. Two further tests look at
 * the fields of single events and at calls made outside a run.
 */
#include "alarm/alarm_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Cases are written in seconds, while the watch takes its times in milliseconds.
constexpr std::int64_t S = 1000;
const std::optional<std::int32_t> None;

// A step of a case: a tick at `At` seconds with a reading in hundredths (or
// none), or, where `Change` is set, new settings.
struct TStep {
    std::int64_t At;
    std::optional<std::int32_t> Reading;
    // Defaulted so that a plain reading is written {1, 3100}. A step with new settings must still
    // fill Reading, with 0 in the table, and Play ignores it.
    std::optional<TAlarmSettings> Change = std::nullopt;
};

// What a step made: "+high@3" starts the high alarm at 3 s, "-low@9" ends it.
std::string Describe(const std::vector<TAlarmEvent>& events)
{
    std::string text;
    for (const TAlarmEvent& event : events) {
        if (!text.empty())
            text += ' ';
        text += event.Started ? '+' : '-';
        text += event.Kind == TAlarmKind::High ? "high" : event.Kind == TAlarmKind::Low ? "low" : "none";
        // The division drops parts of a second, so steps should stay on whole seconds to be told
        // apart.
        text += '@' + std::to_string(event.Time / S);
    }
    return text;
}

// An empty limit turns its alarm off, and so does a noReadingS of 0. The default of 60 s keeps the
// no-reading alarm out of the short cases on limits.
TAlarmSettings Limits(std::optional<std::int32_t> upper, std::optional<std::int32_t> lower, std::int64_t holdS = 0,
                      std::int64_t noReadingS = 60)
{
    TAlarmSettings settings;
    settings.Upper = upper;
    settings.Lower = lower;
    settings.HoldMs = holdS * S;
    settings.NoReadingMs = noReadingS * S;
    return settings;
}

struct TCase {
    const char* Name;
    TAlarmSettings Settings;
    std::vector<TStep> Steps;
    std::string Expected;  // every event of the run, then of its end at 1000 s
};

std::string Play(const TCase& test)
{
    TAlarmWatch watch(test.Settings);
    // The run starts at 0, so until a first reading the time without one counts from there: with
    // 10 s allowed, an empty tick at 10 s starts the alarm.
    watch.Begin(0);
    std::vector<TAlarmEvent> all;
    for (const TStep& step : test.Steps) {
        const auto events = step.Change ? watch.Change(*step.Change, step.At * S) : watch.Add(step.At * S, step.Reading);
        all.insert(all.end(), events.begin(), events.end());
    }
    // End closes the alarms still on and starts none: a last reading at 3 s gives no "+none" here,
    // although 997 s have passed.
    const auto ended = watch.End(1000 * S);
    all.insert(all.end(), ended.begin(), ended.end());
    return Describe(all);
}

// An alarm starts strictly beyond its limit and ends only 50 hundredths back inside it: with an
// upper limit of 3000, 3001 starts it, 2951 keeps it and 2950 ends it. A hold of 5 s from a
// reading at 1 s is not over at 5 s but is at 6 s, and a reading of 2999 within the hold starts
// the count afresh. A tick without a reading neither restarts a hold nor ends a high alarm.
const TCase Cases[] = {
    {"NoLimitsNothing", Limits(None, None), {{1, 9999}, {2, -9999}}, ""},
    {"HighAtOnceEndsWithTheRun", Limits(3000, None), {{1, 2900}, {2, 3001}, {3, 3500}}, "+high@2 -high@1000"},
    {"AtTheLimitIsNotAbove", Limits(3000, None), {{1, 3000}}, ""},
    {"HoveringStartsOnce", Limits(3000, None),
     {{1, 3010}, {2, 2990}, {3, 3010}, {4, 2960}, {5, 3020}, {6, 2951}, {7, 2950}, {8, 3010}},
     "+high@1 -high@7 +high@8 -high@1000"},
    {"LowMirrorsHigh", Limits(None, 500), {{1, 499}, {2, 540}, {3, 550}, {4, 600}}, "+low@1 -low@3"},
    {"HoldMustPassWholly", Limits(3000, None, 5),
     {{1, 3100}, {5, 3100}, {6, 3100}, {10, 2900}, {11, 3100}, {14, 2999}, {15, 3100}, {19, 3100}, {20, 3100}},
     "+high@6 -high@10 +high@20 -high@1000"},
    {"GapDoesNotRestartHold", Limits(3000, None, 5), {{1, 3100}, {3, None}, {6, 3100}}, "+high@6 -high@1000"},
    {"GapDoesNotEndHigh", Limits(3000, None, 0, 0), {{1, 3100}, {2, None}, {3, 2000}}, "+high@1 -high@3"},
    {"NoReadingAfterItsTime", Limits(None, None, 0, 60),
     {{1, 2000}, {30, None}, {60, None}, {61, None}, {62, None}, {90, 2100}, {91, None}},
     "+none@61 -none@90"},
    {"NoReadingFromTheRunStart", Limits(None, None, 0, 10), {{5, None}, {10, None}, {11, 2000}},
     "+none@10 -none@11"},
    {"NoReadingOff", Limits(None, None, 0, 0), {{100, None}, {500, None}}, ""},
    {"NoReadingEndsWithTheRun", Limits(None, None, 0, 10), {{20, None}}, "+none@20 -none@1000"},
    {"RaisedLimitEndsAtNextReading", Limits(3000, None),
     {{1, 3100}, {2, 0, Limits(4000, None)}, {3, 3100}}, "+high@1 -high@3"},
    {"RemovedLimitEndsAtOnce", Limits(3000, 500), {{1, 3100}, {2, 0, Limits(None, 500)}, {3, 3100}},
     "+high@1 -high@2"},
    {"NoReadingTurnedOffEndsAtOnce", Limits(None, None, 0, 10), {{20, None}, {25, 0, Limits(None, None, 0, 0)}},
     "+none@20 -none@25"},
    {"ChangeRestartsHold", Limits(3000, None, 5), {{1, 3100}, {4, 0, Limits(3000, None, 5)}, {6, 3100}, {11, 3100}},
     "+high@11 -high@1000"},
    {"HighThenLowInOneSwing", Limits(3000, 1000), {{1, 3100}, {2, 900}, {3, 2000}}, "+high@1 -high@2 +low@2 -low@3"},
};

class AlarmRules : public testing::TestWithParam<TCase> {};

TEST_P(AlarmRules, StartsAndEndsOnce)
{
    EXPECT_EQ(Play(GetParam()), GetParam().Expected);
}

// The names become part of the test names, where GoogleTest takes only letters, digits and
// underscores, and no name twice.
INSTANTIATE_TEST_SUITE_P(Cases, AlarmRules, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<TCase>& param) { return std::string(param.param.Name); });

// What a notification and the store are given: the reading that made it and
// the limit passed.
TEST(AlarmEvent, CarriesReadingAndLimit)
{
    TAlarmWatch watch(Limits(3000, 1000));
    watch.Begin(0);
    EXPECT_EQ(watch.Add(S, 3123), (std::vector<TAlarmEvent>{{TAlarmKind::High, true, S, 3123, 3000}}));
    EXPECT_TRUE(watch.On(TAlarmKind::High));
    EXPECT_TRUE(watch.AnyOn());
    // The end of an alarm carries the reading that ended it, but still the limit that was passed
    // at its start.
    EXPECT_EQ(watch.Add(2 * S, 2500), (std::vector<TAlarmEvent>{{TAlarmKind::High, false, 2 * S, 2500, 3000}}));
    EXPECT_FALSE(watch.AnyOn());
    EXPECT_EQ(watch.Add(3 * S, 900), (std::vector<TAlarmEvent>{{TAlarmKind::Low, true, 3 * S, 900, 1000}}));
    // Removing the lower limit ends the alarm without a tick, so the event has no reading; its
    // limit is the old 1000, as the new settings hold none.
    EXPECT_EQ(watch.Change(Limits(3000, None), 4 * S),
              (std::vector<TAlarmEvent>{{TAlarmKind::Low, false, 4 * S, None, 1000}}));
}

TEST(AlarmEvent, NothingOutsideARun)
{
    TAlarmWatch watch(Limits(3000, None, 0, 1));
    EXPECT_TRUE(watch.Add(S, 5000).empty());
    EXPECT_TRUE(watch.Add(100 * S, None).empty());
    watch.Begin(200 * S);
    // The empty time before Begin does not count. This reading comes just as the 1 s without one
    // is up, and only the high alarm starts.
    EXPECT_EQ(watch.Add(201 * S, 5000).size(), 1u);
    EXPECT_EQ(watch.End(202 * S).size(), 1u);
    EXPECT_TRUE(watch.Add(203 * S, 5000).empty());
}

}  // namespace
