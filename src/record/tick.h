#pragma once

#include <cstdint>
#include <optional>

// Why a tick has no temperature. The numbers are kept in the store: never
// change one, only add.
enum class TGapCause : std::uint8_t {
    None = 0,          // a reading
    NoAnswer = 1,      // the converter did not answer
    LineFailed = 2,    // a line call failed
    SettingsLost = 3,  // the converter had lost its settings
    PortLost = 4,      // the port went away
};

// One tick of a run: its time and a temperature, or a gap with its cause.
struct TTick {
    std::int64_t Time = 0;  // milliseconds since 1970 (UTC)
    std::optional<std::int32_t> Hundredths;
    TGapCause Cause = TGapCause::None;
    // The converter's own reading, when a calibration corrected it into
    // Hundredths; none when no calibration was in force.
    std::optional<std::int32_t> Raw = std::nullopt;
    // Which of the run's sensors it is of: its place in the run's list,
    // which stays the same for the whole run.
    std::uint8_t Sensor = 0;

    // The reading as the converter gave it, before any calibration.
    std::optional<std::int32_t> Uncorrected() const { return Raw ? Raw : Hundredths; }
};

// Readings over a stretch of time, as the history draws them: one tick
// (Length 0) or a summary of many.
struct THistoryBucket {
    std::int64_t Time = 0;    // its start (UTC, ms)
    std::int64_t Length = 0;  // 0 for a single tick
    std::int64_t Run = 0;     // the run of a single tick, where known (0: not known)
    std::uint32_t Readings = 0;
    std::uint32_t Gaps = 0;
    std::int32_t Lowest = 0;
    std::int32_t Highest = 0;
    std::int64_t Sum = 0;
    // Its last reading, when it has readings: for a single tick, the tick.
    std::int64_t LastTime = 0;
    std::int32_t Last = 0;
};
