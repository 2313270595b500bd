#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// What the person asked to be told of. Temperatures are in hundredths of a
// degree, times in milliseconds.
struct TAlarmSettings {
    std::optional<std::int32_t> Upper;  // none: no high alarm
    std::optional<std::int32_t> Lower;  // none: no low alarm
    // How far back inside a limit the value must come for its alarm to end,
    // so that a value hovering at the limit starts it only once.
    std::int32_t Hysteresis = 50;
    // How long a limit must be passed before the alarm starts (0: at once).
    std::int64_t HoldMs = 0;
    // How long a run may go without a reading before it counts (0: never).
    std::int64_t NoReadingMs = 60 * 1000;
    bool Notify = true;  // a desktop notification
    bool Sound = false;

    bool operator==(const TAlarmSettings& other) const;
    bool operator!=(const TAlarmSettings& other) const { return !(*this == other); }
};

// The numbers are kept in the store: never change one, only add.
enum class TAlarmKind : std::uint8_t { High = 1, Low = 2, NoReading = 3 };
constexpr TAlarmKind AlarmKinds[] = {TAlarmKind::High, TAlarmKind::Low, TAlarmKind::NoReading};
// The kind as scripts, metrics and other programs see it: "high", "low",
// "no_reading".
const char* AlarmKindName(TAlarmKind kind);

// An alarm starting or ending, with the reading that made it so (none for a
// missing reading, or when the run or the setting ended it) and the limit it
// passed.
struct TAlarmEvent {
    TAlarmKind Kind = TAlarmKind::High;
    bool Started = true;
    std::int64_t Time = 0;
    std::optional<std::int32_t> Hundredths;
    std::optional<std::int32_t> Limit;
    // Which of the run's sensors it is of: its place in the run's list, as
    // a tick's Sensor.
    std::uint8_t Sensor = 0;

    bool operator==(const TAlarmEvent& other) const;
};

// An alarm over time, as the history shades it: from its start to its end
// (for one still on, the time it was last seen on).
struct TAlarmSpan {
    TAlarmKind Kind = TAlarmKind::High;
    std::int64_t Started = 0;
    std::int64_t Ended = 0;
    std::optional<std::int32_t> Limit;
};

// Watches the ticks of a run for the alarms. Each alarm starts once and
// ends once, however the value hovers: high when the temperature has been
// above the upper limit for the hold time, ending once it is back at or below
// the limit less the hysteresis; low the same way below the lower limit; no
// reading when the run has gone without one for the set time, ending at the
// next reading. A tick without a reading neither starts nor ends a high or
// low alarm, nor restarts its hold time.
class TAlarmWatch {
public:
    explicit TAlarmWatch(const TAlarmSettings& settings = {}) : Settings(settings) {}

    const TAlarmSettings& Current() const { return Settings; }
    // New settings take effect at once: an alarm whose limit or time was
    // taken away ends now; one still set ends by its new limit at the next
    // reading. Holds under way start again.
    std::vector<TAlarmEvent> Change(const TAlarmSettings& settings, std::int64_t now);

    // A run starts: the time without a reading counts from here.
    void Begin(std::int64_t now);
    // A tick of the run, with its reading or none.
    std::vector<TAlarmEvent> Add(std::int64_t time, std::optional<std::int32_t> hundredths);
    // The run ends, and with it every alarm on.
    std::vector<TAlarmEvent> End(std::int64_t now);

    bool On(TAlarmKind kind) const;
    bool AnyOn() const { return HighOn || LowOn || MissingOn; }

private:
    void Check(TAlarmKind kind, std::int64_t time, std::int32_t value, std::vector<TAlarmEvent>& events);
    void Finish(TAlarmKind kind, std::int64_t time, std::vector<TAlarmEvent>& events);

    TAlarmSettings Settings;
    bool Running = false;
    bool HighOn = false;
    bool LowOn = false;
    bool MissingOn = false;
    // When the limit was first passed, while it has not yet counted.
    std::optional<std::int64_t> HighSince;
    std::optional<std::int64_t> LowSince;
    std::int64_t LastReading = 0;  // or the run's start
};
