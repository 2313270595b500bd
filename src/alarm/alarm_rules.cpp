/*
 * Decides when a run's high, low and no-reading alarms start and end, and returns each change as a
 * TAlarmEvent. Begin must come before Add, which otherwise returns nothing. Add deals with a
 * missing reading itself and passes a real one to Check for both limits, while Change and End
 * close alarms through Finish. Between calls the watch keeps an on flag per alarm, the start of
 * each hold and the time of the last reading.
 */
#include "alarm_rules.h"

bool TAlarmSettings::operator==(const TAlarmSettings& other) const
{
    return Upper == other.Upper && Lower == other.Lower && Hysteresis == other.Hysteresis &&
           HoldMs == other.HoldMs && NoReadingMs == other.NoReadingMs && Notify == other.Notify &&
           Sound == other.Sound;
}

bool TAlarmEvent::operator==(const TAlarmEvent& other) const
{
    return Kind == other.Kind && Started == other.Started && Time == other.Time && Sensor == other.Sensor &&
           Hundredths == other.Hundredths && Limit == other.Limit;
}

bool TAlarmWatch::On(TAlarmKind kind) const
{
    switch (kind) {
    case TAlarmKind::High:
        return HighOn;
    case TAlarmKind::Low:
        return LowOn;
    case TAlarmKind::NoReading:
        return MissingOn;
    }
    return false;
}

std::vector<TAlarmEvent> TAlarmWatch::Change(const TAlarmSettings& settings, std::int64_t now)
{
    std::vector<TAlarmEvent> events;
    // Alarms are finished before the new settings are stored, because Finish takes the limit from
    // Settings. Stored first, a limit just removed would be missing from the event that ends its
    // alarm.
    if (HighOn && !settings.Upper)
        Finish(TAlarmKind::High, now, events);
    if (LowOn && !settings.Lower)
        Finish(TAlarmKind::Low, now, events);
    if (MissingOn && settings.NoReadingMs <= 0)
        Finish(TAlarmKind::NoReading, now, events);
    Settings = settings;
    HighSince.reset();
    LowSince.reset();
    return events;
}

void TAlarmWatch::Begin(std::int64_t now)
{
    Running = true;
    LastReading = now;
    HighSince.reset();
    LowSince.reset();
}

std::vector<TAlarmEvent> TAlarmWatch::Add(std::int64_t time, std::optional<std::int32_t> hundredths)
{
    std::vector<TAlarmEvent> events;
    if (!Running)
        return events;
    if (!hundredths) {
        // LastReading stays put on a tick without a reading, so the gap adds up: with NoReadingMs
        // 60000 and the last reading at 5000, the alarm starts on the first empty tick at 65000 or
        // later.
        if (!MissingOn && Settings.NoReadingMs > 0 && time - LastReading >= Settings.NoReadingMs) {
            MissingOn = true;
            events.push_back({TAlarmKind::NoReading, true, time, std::nullopt, std::nullopt});
        }
        return events;
    }
    LastReading = time;
    if (MissingOn) {
        MissingOn = false;
        events.push_back({TAlarmKind::NoReading, false, time, hundredths, std::nullopt});
    }
    Check(TAlarmKind::High, time, *hundredths, events);
    Check(TAlarmKind::Low, time, *hundredths, events);
    return events;
}

// High and low are mirror images: for low, both the value and the limit are
// turned over.
void TAlarmWatch::Check(TAlarmKind kind, std::int64_t time, std::int32_t value, std::vector<TAlarmEvent>& events)
{
    const bool high = kind == TAlarmKind::High;
    const std::optional<std::int32_t>& limit = high ? Settings.Upper : Settings.Lower;
    bool& on = high ? HighOn : LowOn;
    std::optional<std::int64_t>& since = high ? HighSince : LowSince;
    if (!limit)
        return;
    // How far the value lies beyond the limit, in 64 bits so that the subtraction can't overflow.
    // With Upper 3000 and Hysteresis 50, 3010 gives 10 and can start the alarm, 2960 gives -40 and
    // leaves it on, and 2950 gives -50 and ends it.
    const std::int64_t beyond = high ? std::int64_t{value} - *limit : std::int64_t{*limit} - value;
    if (on) {
        if (beyond <= -std::int64_t{Settings.Hysteresis}) {
            on = false;
            events.push_back({kind, false, time, value, limit});
        }
        return;
    }
    // A value exactly at the limit counts as inside and drops the hold.
    if (beyond <= 0) {
        since.reset();
        return;
    }
    if (!since)
        since = time;
    // With HoldMs 0 the difference is already 0 on the reading that set since, so the alarm starts
    // there.
    if (time - *since >= Settings.HoldMs) {
        on = true;
        since.reset();
        events.push_back({kind, true, time, value, limit});
    }
}

std::vector<TAlarmEvent> TAlarmWatch::End(std::int64_t now)
{
    std::vector<TAlarmEvent> events;
    for (const TAlarmKind kind : {TAlarmKind::High, TAlarmKind::Low, TAlarmKind::NoReading})
        if (On(kind))
            Finish(kind, now, events);
    Running = false;
    HighSince.reset();
    LowSince.reset();
    return events;
}

// Ended by the run or the settings, not by a reading; the limit is the one
// it passed.
void TAlarmWatch::Finish(TAlarmKind kind, std::int64_t time, std::vector<TAlarmEvent>& events)
{
    (kind == TAlarmKind::High ? HighOn : kind == TAlarmKind::Low ? LowOn : MissingOn) = false;
    const std::optional<std::int32_t> limit = kind == TAlarmKind::High  ? Settings.Upper
                                              : kind == TAlarmKind::Low ? Settings.Lower
                                                                        : std::nullopt;
    events.push_back({kind, false, time, std::nullopt, limit});
}

const char* AlarmKindName(TAlarmKind kind)
{
    switch (kind) {
    case TAlarmKind::High: return "high";
    case TAlarmKind::Low: return "low";
    case TAlarmKind::NoReading: return "no_reading";
    }
    return "";
}
