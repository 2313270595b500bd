#pragma once

#include "alarm/alarm_rules.h"
#include "record/textfile_metrics.h"
#include "record/tick.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The run as the web sees it: the newest tick, the alarms on and the
// metrics. The engine's thread notes what happens (a copy under a lock, a
// few microseconds); the server's threads take copies, and may wait for the
// next change.
class TWebState {
public:
    struct TNow {
        std::int64_t Time = 0;  // 0: no tick yet
        std::optional<std::int32_t> Hundredths;
        std::vector<TAlarmKind> AlarmsOn;
        std::uint64_t Change = 0;  // counts every change
    };

    TWebState(std::string port, const TAlarmSettings& alarms, std::int64_t intervalMs);

    const std::string& Port() const { return PortName; }
    const TAlarmSettings& Alarms() const { return Settings; }
    std::int64_t IntervalMs() const { return Interval; }

    // From the engine's thread.
    void NoteTick(const TTick& tick, const std::vector<TAlarmKind>& alarmsOn);
    void NoteAlarm(const TAlarmEvent& event, const std::vector<TAlarmKind>& alarmsOn);
    void NoteConnected(bool connected);
    void NoteEnded();

    TNow Now() const;
    std::string MetricsText() const;
    // Waits up to `ms` for a change after `seen`; returns the change count.
    std::uint64_t AwaitChange(std::uint64_t seen, std::int64_t ms) const;
    // Wakes every waiter (the server as it stops).
    void WakeAll() const { Changed.notify_all(); }

private:
    void Touch();

    const std::string PortName;
    const TAlarmSettings Settings;
    const std::int64_t Interval;
    mutable std::mutex Lock;
    mutable std::condition_variable Changed;
    TNow Current;
    TTextfileMetrics Metrics;
};

// {"time": "...", "celsius": 21.50 or null, "port": "...", "alarms": ["high"]}
// and the run's interval ("interval_ms") when one is given.
std::string NowJson(const TWebState::TNow& now, const std::string& port, std::int64_t intervalMs = 0);
// A JSON string, escaped.
std::string JsonString(const std::string& text);
