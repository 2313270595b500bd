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
#include <set>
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
    TAlarmSettings Alarms;             // which alarms are set, for a sensor none are given for
};

// Publishes the thermometer to an MQTT broker from a thread of its own, with
// Home Assistant's discovery (the board a device, each sensor an entity and
// its alarms binary sensors), its availability and its alarms. The engine's
// thread only hands it ticks and alarms: that takes microseconds and never
// waits for the network. While the broker is away nothing piles up; when it
// is back (or Home Assistant starts again), everything retained is sent
// again and then the newest reading of each sensor, never a backlog. A
// broker that stops reading never holds anything up either: past a hundred
// messages not yet taken, the oldest are dropped, and counted.
class TMqttPublisher {
public:
    static constexpr std::size_t QueueLimit = 100;

    // `say` gets a line for the person (from the publisher's thread).
    TMqttPublisher(TMqttSetup setup, std::function<void(const std::string&)> say);
    ~TMqttPublisher();
    TMqttPublisher(const TMqttPublisher&) = delete;
    TMqttPublisher& operator=(const TMqttPublisher&) = delete;

    // From the engine's thread. The run's sensors, at each start before
    // its first tick, and the alarms set for each (beside them; the setup's
    // for those past its end). Nothing of the board is discovered before:
    // which sensors it has is not known.
    void SetSensors(const std::vector<TSensor>& sensors, const std::vector<TAlarmSettings>& alarms = {});
    // `tick.Sensor` and `event.Sensor` are places in that list; `alarmsOn`
    // are that sensor's alarms on after the tick or the event.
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
    void Received(const std::string& topic, const std::string& payload, bool retained);
    void Drain();
    // A sensor of the run, and what was last published of it.
    struct TSensorState {
        TSensorState(TMqttSensor sensor, const TAlarmSettings& alarms, const TMqttTopics& topics, std::int64_t floorMs)
            : Sensor(std::move(sensor)), Alarms(alarms), Celsius(topics.Celsius(Sensor.Key)),
              State(topics.State(Sensor.Key)), Rate(floorMs)
        {
        }
        TMqttSensor Sensor;
        TAlarmSettings Alarms;
        std::string Celsius;  // its topics, made once
        std::string State;
        TMqttRate Rate;
        std::optional<TTick> Latest;
        std::vector<TAlarmKind> LatestAlarms;
        std::int64_t LastStateTime = 0;  // of the state queued last
        bool GapTold = false;
    };
    // A message waiting: a state is put into words on the publisher's
    // thread, so that the engine's thread only copies the facts.
    struct TPending {
        TMqttMessage Message;  // a state's has its topic only
        bool State = false;
        std::string Name;  // the sensor's, in its state
        std::int64_t Time = 0;
        std::optional<std::int32_t> Hundredths;
        std::vector<TAlarmKind> AlarmsOn;
    };
    void Push(TPending pending);
    void PushMessage(TMqttMessage message);
    void PushState(TSensorState& sensor, std::int64_t time, const std::optional<std::int32_t>& hundredths,
                   const std::vector<TAlarmKind>& alarmsOn);
    TMqttMessage Words(TPending pending) const;
    void WakeIfIdle(bool idle);
    TMqttMessage StateMessage(const TSensorState& sensor) const;

    const TMqttSetup Setup;
    const std::function<void(const std::string&)> Say;

    mutable std::mutex Lock;  // guards what follows, down to the thread
    std::deque<TPending> Queue;  // for the connection, in order
    std::vector<TSensorState> Sensors;
    bool SensorsKnown = false;
    bool DiscoveryDue = false;  // the sensors changed while connected
    std::map<std::string, std::string> AlarmStates;  // retained: sent again at every connection
    bool Up = false;
    bool StopAsked = false;
    bool DroppingTold = false;
    std::uint64_t DroppedCount = 0;

    TThreadWaker* Waker = nullptr;  // the thread's; set before it is ready

    // The publisher's thread's own.
    std::unique_ptr<TMqttSession> Session;
    QEventLoop* Loop = nullptr;
    std::set<std::string> Cleared;  // the discovery topics cleared since it last looked
    std::promise<void> Finished;
    std::thread Worker;
};

// Removes the thermometer from Home Assistant and the broker: an empty
// retained message on every discovery and retained topic of the board, of
// every sensor it ever had (as the broker keeps them). Runs on the calling
// thread's event loop; true when the broker took all.
bool ForgetMqtt(const TMqttSetup& setup, const std::function<void(const std::string&)>& say, int ms);
