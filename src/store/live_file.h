#pragma once

#include "record/tick.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A recording's latest readings, kept beside its store in a small file per
// port (next to the port's lock file), replaced whole after every tick: the
// store commits every few seconds, and a window on the same machine shows
// the recording from this file within a second or two. What is read from
// one is checked field by field: a file that is bad, cut short, too big or
// of another version gives nothing, never a wrong reading.

// Who records: the person's own command line, a window, or the system's
// service (a recording into the system store).
enum class TLiveRecorder { User, Window, Service };

struct TLiveSensor {
    std::int32_t Address = 0x68;
    std::int32_t Channel = 1;
    std::string Name;
    // The latest tick: its time (0: none yet), its reading as shown
    // (corrected), the converter's own where a calibration corrected it,
    // and the cause of a gap.
    std::int64_t Time = 0;
    std::optional<std::int32_t> Hundredths;
    std::optional<std::int32_t> Raw;
    TGapCause Cause = TGapCause::None;
    // The alarms on, as TAlarmKind bits (1 << kind).
    std::uint8_t Alarms = 0;

    bool operator==(const TLiveSensor& other) const;
};

struct TLiveState {
    static constexpr int Version = 1;
    static constexpr std::size_t MostSensors = 32;  // eight addresses, four channels each
    static constexpr std::size_t MostBytes = 64 * 1024;

    std::string Port;  // as the store keeps it (its stable name, UTF-8)
    TLiveRecorder By = TLiveRecorder::User;
    std::int64_t Pid = 0;
    std::int32_t IntervalMs = 1000;
    std::int64_t Started = 0;  // the run's start (UTC, ms)
    std::int64_t Written = 0;  // when this was written
    std::vector<TLiveSensor> Sensors;

    bool operator==(const TLiveState& other) const;
};

// The port's live file beside the store at `storePath`.
std::string PortLivePath(const std::string& storePath, const std::string& port);

// The file's text, and what a text holds: none when anything in it is
// missing, out of range or not of this version.
std::string LiveText(const TLiveState& state);
std::optional<TLiveState> ParseLive(const std::string& text);
// Reads at most MostBytes (a bigger file gives none); none when missing.
std::optional<TLiveState> ReadLiveFile(const std::string& path);

// A recording writes after every tick: a file not written for a few of its
// intervals is a recording that ended or hangs.
std::int64_t LiveStaleAfter(std::int32_t intervalMs);
bool LiveFresh(const TLiveState& state, std::int64_t now);
