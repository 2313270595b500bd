/*
 * Keeps one snapshot of the run and its metrics under a single mutex and writes the snapshot out
 * as JSON. Each Note method changes what it must under the lock and ends in Touch, which raises
 * the change count and wakes the threads in AwaitChange. A waiter hands back the count it last
 * saw, so a change made between two waits is not missed.
 */
#include "web_state.h"

#include "record/reading_lines.h"
#include "sensor/temp_text.h"

#include <chrono>
#include <cstdio>

// Metrics is built from PortName, not from port, which has been moved from by then; this needs
// PortName to stay declared before Metrics.
TWebState::TWebState(std::string port, const TAlarmSettings& alarms, std::int64_t intervalMs)
    : PortName(std::move(port)), Settings(alarms), Interval(intervalMs), Metrics(PortName)
{
    Metrics.SetAlarms(alarms);
}

// Called with Lock held, since the count is a plain integer that waiters read under the same lock.
void TWebState::Touch()
{
    ++Current.Change;
    Changed.notify_all();
}

void TWebState::NoteTick(const TTick& tick, const std::vector<TAlarmKind>& alarmsOn)
{
    const std::lock_guard<std::mutex> hold(Lock);
    Current.Time = tick.Time;
    Current.Hundredths = tick.Hundredths;
    Current.AlarmsOn = alarmsOn;
    Metrics.NoteTick(tick);
    Touch();
}

void TWebState::NoteAlarm(const TAlarmEvent& event, const std::vector<TAlarmKind>& alarmsOn)
{
    const std::lock_guard<std::mutex> hold(Lock);
    Current.AlarmsOn = alarmsOn;
    Metrics.SetAlarm(event.Kind, event.Started);
    Touch();
}

void TWebState::NoteConnected(bool connected)
{
    const std::lock_guard<std::mutex> hold(Lock);
    Metrics.SetConnected(connected);
    // The time and the alarms stay; a new connection brings no reading back until the next tick.
    if (!connected)
        Current.Hundredths.reset();
    Touch();
}

void TWebState::NoteEnded()
{
    const std::lock_guard<std::mutex> hold(Lock);
    Metrics.SetUp(false);
    Current.Hundredths.reset();
    Current.AlarmsOn.clear();
    Touch();
}

TWebState::TNow TWebState::Now() const
{
    const std::lock_guard<std::mutex> hold(Lock);
    return Current;
}

std::string TWebState::MetricsText() const
{
    const std::lock_guard<std::mutex> hold(Lock);
    return Metrics.Text();
}

std::uint64_t TWebState::AwaitChange(std::uint64_t seen, std::int64_t ms) const
{
    std::unique_lock<std::mutex> hold(Lock);
    // Returns at once if the count has already moved past seen; after a timeout the returned count
    // equals seen.
    Changed.wait_for(hold, std::chrono::milliseconds(ms), [&] { return Current.Change != seen; });
    return Current.Change;
}

std::string JsonString(const std::string& text)
{
    std::string json = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': json += "\\\""; break;
        case '\\': json += "\\\\"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                json += escaped;
            } else {
                json += c;
            }
        }
    }
    return json + '"';
}

std::string NowJson(const TWebState::TNow& now, const std::string& port, std::int64_t intervalMs)
{
    std::string alarms;
    for (const TAlarmKind kind : now.AlarmsOn)
        alarms += std::string(alarms.empty() ? "" : ",") + '"' + AlarmKindName(kind) + '"';
    std::string json = "{\"time\":" +
                       (now.Time ? '"' + Iso8601(QDateTime::fromMSecsSinceEpoch(now.Time)) + '"' : std::string("null")) +
                       ",\"celsius\":" + (now.Hundredths ? TempText(*now.Hundredths) : std::string("null")) +
                       ",\"port\":" + JsonString(port) + ",\"alarms\":[" + alarms + "]";
    if (intervalMs > 0)
        json += ",\"interval_ms\":" + std::to_string(intervalMs);
    return json + "}";
}
