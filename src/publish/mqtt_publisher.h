#pragma once

#include "mqtt_rules.h"
#include "mqtt_session.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QEventLoop;
class TThreadWaker;

// Everything the thermometer says over MQTT.
struct TMqttSetup {
    TMqttLogin Login;  // the will is the publisher's own
    TMqttTopics Topics;
    TMqttDevice Device;
    std::int64_t FloorMs = 10 * 1000;  // a reading goes at least this often
    TAlarmSettings Alarms;             // which alarms are set
};

// Publishes the thermometer to an MQTT broker from a thread of its own, with
// Home Assistant's discovery, its availability and its alarms. The engine's
// thread only hands it ticks and alarms: that takes microseconds and never
// waits for the network. While the broker is away nothing piles up; when it
// is back (or Home Assistant starts again), everything retained is sent
// again and then the newest reading, never a backlog. A broker that stops
// reading never holds anything up either: past a hundred messages not yet
// taken, the oldest are dropped, and counted.
class TMqttPublisher {
public:
    static constexpr std::size_t QueueLimit = 100;

    // `say` gets a line for the person (from the publisher's thread).
    TMqttPublisher(TMqttSetup setup, std::function<void(const std::string&)> say);
    ~TMqttPublisher();
    TMqttPublisher(const TMqttPublisher&) = delete;
    TMqttPublisher& operator=(const TMqttPublisher&) = delete;

    // From the engine's thread. `alarmsOn` are the alarms on after the tick
    // or the event.
    void NoteTick(const TTick& tick, const std::vector<TAlarmKind>& alarmsOn);
    void NoteAlarm(const TAlarmEvent& event, const std::vector<TAlarmKind>& alarmsOn);
    // Says "offline" and closes, within `ms`.
    void Stop(int ms);
    std::uint64_t Dropped() const;

private:
    void Run(std::promise<void>& ready);
    // On the publisher's thread.
    void Connected();
    void SendDiscovery();
    void Drain();
    // A message waiting: a state is put into words on the publisher's
    // thread, so that the engine's thread only copies the facts.
    struct TPending {
        TMqttMessage Message;  // when not a state
        bool State = false;
        std::int64_t Time = 0;
        std::optional<std::int32_t> Hundredths;
        std::vector<TAlarmKind> AlarmsOn;
    };
    void Push(TPending pending);
    void PushMessage(TMqttMessage message);
    void PushState(std::int64_t time, const std::optional<std::int32_t>& hundredths,
                   const std::vector<TAlarmKind>& alarmsOn);
    TMqttMessage Words(TPending pending) const;
    void WakeIfIdle(bool idle);
    TMqttMessage StateMessage(std::int64_t time, const std::optional<std::int32_t>& hundredths,
                              const std::vector<TAlarmKind>& alarmsOn) const;

    const TMqttSetup Setup;
    const std::function<void(const std::string&)> Say;

    mutable std::mutex Lock;  // guards what follows, down to the thread
    std::deque<TPending> Queue;  // for the connection, in order
    std::map<std::string, std::string> AlarmStates;  // retained: sent again at every connection
    std::optional<TTick> Latest;
    std::vector<TAlarmKind> LatestAlarms;
    std::int64_t LastStateTime = 0;  // of the state queued last
    TMqttRate Rate;
    bool Up = false;
    bool GapTold = false;
    bool StopAsked = false;
    bool DroppingTold = false;
    std::uint64_t DroppedCount = 0;

    TThreadWaker* Waker = nullptr;  // the thread's; set before it is ready

    // The publisher's thread's own.
    std::unique_ptr<TMqttSession> Session;
    QEventLoop* Loop = nullptr;
    std::promise<void> Finished;
    std::thread Worker;
};

// Removes the thermometer from Home Assistant and the broker: an empty
// retained message on every discovery and retained topic it publishes.
// Runs on the calling thread's event loop; true when the broker took all.
bool ForgetMqtt(const TMqttSetup& setup, const std::function<void(const std::string&)>& say, int ms);
