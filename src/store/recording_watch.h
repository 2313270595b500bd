#pragma once

#include "alarm/alarm_rules.h"
#include "live_file.h"
#include "record/tick.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Whether a recording on this machine reads `port` into the store at
// `storePath` now. Where this program may write beside the store, its hold
// tells (PortHeld). Where it may only read (the system service's store, for
// a member of its group): a live file written within a few intervals by the
// program whose number the port's lock file names. With neither, an older
// recording that writes no live file: a run not ended with a tick in the
// store of the last seconds.
bool RecordingNow(const std::string& storePath, const std::string& port, std::int64_t now);
// The same where the hold cannot be asked: the live file and the lock file,
// else the store's last tick.
bool RecordingSeenWithoutAsking(const std::string& storePath, const std::string& port, std::int64_t now);

// Whether the port's lock file names the program `pid` (read, not taken).
bool LockNames(const std::string& storePath, const std::string& port, std::int64_t pid);

// A window watching a recording through its live file, look by look:
// plain code, given what each look read and the time.
class TRecordingWatch {
public:
    enum class TEnd { None, LetGo, Silent };
    struct TLook {
        // The recording ended: its hold was let go, or its file is stale.
        TEnd Ended = TEnd::None;
        // The latest good state read, when one has been.
        std::optional<TLiveState> Live;
        // The sensors differ from those of the look before (the first
        // good look too): what is shown starts again.
        bool SensorsChanged = false;
        // What is new since the look before: each sensor's tick (Sensor its
        // place in Live's list), and its alarms that started or ended.
        std::vector<TTick> Ticks;
        std::vector<TAlarmEvent> Alarms;
    };

    // Watching starts at `now`.
    explicit TRecordingWatch(std::int64_t now) : Since(now) {}
    // What a look read (none: no file, or a bad one), and whether the port
    // is held (none: not known).
    TLook Next(const std::optional<TLiveState>& read, std::optional<bool> held, std::int64_t now);

private:
    std::int64_t Since;
    std::optional<TLiveState> Last;
};

// One look of a watch on `port` in the store at `storePath`: the live file
// and the hold, read now.
TRecordingWatch::TLook LookAtRecording(TRecordingWatch& watch, const std::string& storePath, const std::string& port,
                                       std::int64_t now);

// The store whose recording holds the port: the user's own, else the system
// service's where it may be read; none when neither.
std::optional<std::string> RecordingStore(const std::string& userStore, const std::string& systemStore,
                                          const std::string& port, std::int64_t now);
