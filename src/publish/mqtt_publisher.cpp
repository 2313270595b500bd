#include "mqtt_publisher.h"

#include "engine/thread_waker.h"
#include "os/thread_name.h"
#include "record/reading_lines.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

TMqttMessage Retained(std::string topic, std::string payload)
{
    return {std::move(topic), std::move(payload), 1, true};
}

}  // namespace

TMqttPublisher::TMqttPublisher(TMqttSetup setup, std::function<void(const std::string&)> say)
    : Setup(std::move(setup)), Say(std::move(say))
{
    std::promise<void> ready;
    std::future<void> started = ready.get_future();
    Worker = std::thread([this, &ready] { Run(ready); });
    started.wait();
}

TMqttPublisher::~TMqttPublisher()
{
    Stop(2000);
}

void TMqttPublisher::Run(std::promise<void>& ready)
{
    NameThisThread("thermometer-mq");
    QEventLoop loop;
    TThreadWaker waker([this] { Drain(); });
    TMqttLogin login = Setup.Login;
    // A lost connection, or the program killed, leaves "offline" behind.
    login.Will = Retained(Setup.Topics.Availability(), "offline");
    TMqttSession::TListener listener;
    listener.Connected = [this] { Connected(); };
    listener.Down = [this] {
        const std::lock_guard<std::mutex> guard(Lock);
        Up = false;
    };
    listener.Said = Say;
    listener.Received = [this](const std::string& topic, const std::string& payload, bool retained) {
        Received(topic, payload, retained);
    };
    listener.Writable = [this] { Drain(); };
    Session = std::make_unique<TMqttSession>(login, listener);
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Waker = &waker;
    }
    Loop = &loop;
    ready.set_value();
    Session->Open();
    loop.exec();
    // What the run's end told (its alarms ending) goes, then the farewell:
    // the broker sends the will only for a connection that was lost.
    std::deque<TPending> last;
    {
        const std::lock_guard<std::mutex> guard(Lock);
        last.swap(Queue);
    }
    if (Session->Connected()) {
        for (TPending& pending : last)
            Session->Send(Words(std::move(pending)));
        Session->Send(Retained(Setup.Topics.Availability(), "offline"));
    }
    Session->Close(1500);
    Session.reset();
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Waker = nullptr;
    }
    Finished.set_value();
}

void TMqttPublisher::Stop(int ms)
{
    if (!Worker.joinable())
        return;
    {
        const std::lock_guard<std::mutex> guard(Lock);
        StopAsked = true;
        if (Waker)
            Waker->Wake();
    }
    // A host name that does not answer may hold the thread in its lookup:
    // the program does not wait for it beyond the time given.
    if (Finished.get_future().wait_for(std::chrono::milliseconds(ms + 1000)) == std::future_status::ready)
        Worker.join();
    else
        Worker.detach();
}

std::uint64_t TMqttPublisher::Dropped() const
{
    const std::lock_guard<std::mutex> guard(Lock);
    return DroppedCount;
}

TMqttMessage TMqttPublisher::StateMessage(const TSensorState& sensor) const
{
    TPending state;
    state.Message.Topic = sensor.State;
    state.State = true;
    state.Name = sensor.Sensor.Name;
    state.Time = sensor.Latest->Time;
    state.Hundredths = sensor.Latest->Hundredths;
    state.AlarmsOn = sensor.LatestAlarms;
    return Words(std::move(state));
}

TMqttMessage TMqttPublisher::Words(TPending pending) const
{
    if (pending.State)
        pending.Message.Payload = StatePayload(Iso8601(QDateTime::fromMSecsSinceEpoch(pending.Time)), pending.Hundredths,
                                               Setup.Device.Port, pending.AlarmsOn, pending.Name);
    return std::move(pending.Message);
}

// Under the lock.
void TMqttPublisher::Push(TPending message)
{
    if (Queue.size() >= QueueLimit) {
        Queue.pop_front();
        ++DroppedCount;
        if (!DroppingTold) {
            DroppingTold = true;
            Say("the broker does not take the messages as fast as they come; the oldest are left out");
        }
    }
    Queue.push_back(std::move(message));
}

// Under the lock.
void TMqttPublisher::PushMessage(TMqttMessage message)
{
    TPending pending;
    pending.Message = std::move(message);
    Push(std::move(pending));
}

// Under the lock.
void TMqttPublisher::PushState(TSensorState& sensor, std::int64_t time, const std::optional<std::int32_t>& hundredths,
                               const std::vector<TAlarmKind>& alarmsOn)
{
    sensor.LastStateTime = time;
    TPending state;
    state.Message.Topic = sensor.State;
    state.State = true;
    state.Name = sensor.Sensor.Name;
    state.Time = time;
    state.Hundredths = hundredths;
    state.AlarmsOn = alarmsOn;
    Push(std::move(state));
}

// Under the lock. A queue that held messages already is being drained, or
// waits for the socket: the thread is not woken again for each message.
void TMqttPublisher::WakeIfIdle(bool idle)
{
    if (idle && !Queue.empty() && Waker)
        Waker->Wake();
}

// A run's alarms start off; one that a run before left on stays so until
// its end is told.
void TMqttPublisher::SetSensors(const std::vector<TSensor>& sensors, const std::vector<TAlarmSettings>& alarms)
{
    const std::vector<TMqttSensor> published = MqttSensorsOf(sensors);
    const std::lock_guard<std::mutex> guard(Lock);
    Sensors.clear();
    std::map<std::string, std::string> states;
    for (std::size_t i = 0; i < published.size(); ++i) {
        Sensors.emplace_back(published[i], i < alarms.size() ? alarms[i] : Setup.Alarms, Setup.Topics, Setup.FloorMs);
        for (const TAlarmKind kind : AlarmKinds)
            if (AlarmSet(Sensors.back().Alarms, kind)) {
                const std::string topic = Setup.Topics.Alarm(kind, published[i].Key);
                const auto before = AlarmStates.find(topic);
                states[topic] = before == AlarmStates.end() ? "OFF" : before->second;
            }
    }
    AlarmStates.swap(states);
    SensorsKnown = true;
    if (!Up)
        return;  // all goes at the connection
    DiscoveryDue = true;
    for (const auto& [topic, state] : AlarmStates)
        PushMessage(Retained(topic, state));
    if (Waker)
        Waker->Wake();
}

void TMqttPublisher::NoteTick(const TTick& tick, const std::vector<TAlarmKind>& alarmsOn)
{
    const std::lock_guard<std::mutex> guard(Lock);
    if (tick.Sensor >= Sensors.size())
        return;
    TSensorState& sensor = Sensors[tick.Sensor];
    sensor.Latest = tick;
    sensor.LatestAlarms = alarmsOn;
    if (!Up)
        return;  // no backlog: the newest goes when the broker is back
    const bool idle = Queue.empty();
    if (sensor.Rate.Take(tick)) {
        sensor.GapTold = false;
        PushMessage({sensor.Celsius, CelsiusPayload(*tick.Hundredths), 0, false});
        // An alarm that this tick started or ended has told its state already.
        if (tick.Time != sensor.LastStateTime)
            PushState(sensor, tick.Time, tick.Hundredths, alarmsOn);
    } else if (!tick.Hundredths && !sensor.GapTold) {
        // The state says there is no reading; the temperature says nothing.
        sensor.GapTold = true;
        PushState(sensor, tick.Time, std::nullopt, alarmsOn);
    }
    WakeIfIdle(idle);
}

void TMqttPublisher::NoteAlarm(const TAlarmEvent& event, const std::vector<TAlarmKind>& alarmsOn)
{
    const std::lock_guard<std::mutex> guard(Lock);
    if (event.Sensor >= Sensors.size())
        return;
    TSensorState& sensor = Sensors[event.Sensor];
    const std::string topic = Setup.Topics.Alarm(event.Kind, sensor.Sensor.Key);
    AlarmStates[topic] = event.Started ? "ON" : "OFF";
    sensor.LatestAlarms = alarmsOn;
    if (!Up)
        return;
    const bool idle = Queue.empty();
    PushMessage(Retained(topic, AlarmStates[topic]));
    PushState(sensor, event.Time, event.Hundredths, alarmsOn);
    WakeIfIdle(idle);
}

// On every connection: what is retained (the broker may have lost it), then
// the newest reading of each sensor. What waited while the broker was away
// is not sent.
void TMqttPublisher::Connected()
{
    std::vector<TMqttMessage> first = {Retained(Setup.Topics.Availability(), "online")};
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Queue.clear();
        DroppingTold = false;
        for (const auto& [topic, state] : AlarmStates)
            first.push_back(Retained(topic, state));
        for (TSensorState& sensor : Sensors)
            if (sensor.Latest) {
                sensor.Rate.Forget();
                if (sensor.Rate.Take(*sensor.Latest))
                    first.push_back({sensor.Celsius, CelsiusPayload(*sensor.Latest->Hundredths), 0, false});
                first.push_back(StateMessage(sensor));
            }
        DiscoveryDue = false;
        Up = true;
    }
    Session->Send(first.front());
    SendDiscovery();
    for (std::size_t i = 1; i < first.size(); ++i)
        Session->Send(first[i]);
    Session->Subscribe(Setup.Topics.HomeAssistantStatus());
}

// Each sensor's entities, once the run's sensors are known; an alarm no
// longer set has its entity removed.
// Then the board's discovery as the broker keeps it is looked at again, for
// the entities of sensors no longer read (Received clears them). The broker
// is asked, rather than a list of the sensors published before kept by the
// thermometer: what it holds is what Home Assistant sees, whatever run or
// version of the program published it, and a list of our own could say
// otherwise (a run killed between the two, a broker that lost one).
void TMqttPublisher::SendDiscovery()
{
    std::vector<std::pair<TMqttSensor, TAlarmSettings>> sensors;
    {
        const std::lock_guard<std::mutex> guard(Lock);
        if (!SensorsKnown)
            return;
        for (const TSensorState& sensor : Sensors)
            sensors.emplace_back(sensor.Sensor, sensor.Alarms);
    }
    const TMqttTopics& topics = Setup.Topics;
    for (const auto& [sensor, alarms] : sensors) {
        Session->Send(Retained(topics.TemperatureConfig(sensor.Key),
                               TemperatureConfigPayload(topics, Setup.Device, Setup.FloorMs, sensor)));
        for (const TAlarmKind kind : AlarmKinds)
            Session->Send(Retained(topics.AlarmConfig(kind, sensor.Key),
                                   AlarmSet(alarms, kind) ? AlarmConfigPayload(topics, Setup.Device, kind, sensor)
                                                          : std::string()));
    }
    // Subscribing again has the broker send what it retains again.
    Cleared.clear();
    Session->Subscribe(topics.TemperatureConfigs());
    Session->Subscribe(topics.AlarmConfigs());
}

// What the broker sends is checked: Home Assistant's word as it is, and a
// retained discovery only where it is exactly one of the board's entities
// (as a sensor's key names it). Each is cleared once a look, so that what
// comes back can never make more than the board's few entities' worth.
void TMqttPublisher::Received(const std::string& topic, const std::string& payload, bool retained)
{
    // Home Assistant started again: it learns of the thermometer anew.
    if (topic == Setup.Topics.HomeAssistantStatus()) {
        if (payload == "online")
            SendDiscovery();
        return;
    }
    if (!retained || payload.empty())
        return;  // our own discovery as it goes by, or one cleared
    const std::optional<TMqttEntity> entity = EntityOfConfig(Setup.Topics, topic);
    if (!entity)
        return;
    {
        const std::lock_guard<std::mutex> guard(Lock);
        if (std::any_of(Sensors.begin(), Sensors.end(), [&](const TSensorState& sensor) {
                return sensor.Sensor.Key == entity->Sensor;
            }))
            return;
    }
    if (!Cleared.insert(topic).second)
        return;
    Session->Send(Retained(topic, ""));
    if (entity->Alarm)
        Session->Send(Retained(Setup.Topics.Alarm(*entity->Alarm, entity->Sensor), ""));
    else
        Say("the sensor 0x" + (entity->Sensor.empty() ? std::string("68-1") : entity->Sensor) +
            " is no longer read: it is taken out of Home Assistant");
}

// Hands the connection what waits, as fast as its socket takes it; the
// discovery of a run's new sensors goes first.
void TMqttPublisher::Drain()
{
    for (;;) {
        TPending next;
        bool discover = false;
        {
            const std::lock_guard<std::mutex> guard(Lock);
            if (StopAsked) {
                Loop->quit();
                return;
            }
            if (!Session->Connected())
                return;
            discover = std::exchange(DiscoveryDue, false);
            if (!discover) {
                if (Queue.empty() || Session->Busy())
                    return;
                next = std::move(Queue.front());
                Queue.pop_front();
            }
        }
        if (discover)
            SendDiscovery();
        else
            Session->Send(Words(std::move(next)));
    }
}

// The topics of 0x68 channel 1 and the board's are cleared outright; then
// whatever else the broker retains of the board, as it sends it back to a
// subscription, until the mark sent after subscribing comes back behind it.
// A broker that sends nothing back (its rules let the thermometer write
// only) leaves those others as they are, and is said to.
bool ForgetMqtt(const TMqttSetup& setup, const std::function<void(const std::string&)>& say, int ms)
{
    // The board's entities and their states, with room to spare for
    // topics under its own that some other version left.
    constexpr std::size_t Most = 1000;
    constexpr int MarkWaitMs = 3000;
    const TMqttTopics& topics = setup.Topics;
    const std::string own = topics.Everything().substr(0, topics.Everything().size() - 1);
    QEventLoop loop;
    std::set<std::string> cleared;
    std::size_t taken = 0;  // acknowledgements, the mark's among them
    bool looked = false;    // the mark came back, or is no longer waited for
    std::unique_ptr<TMqttSession> session;
    const auto clear = [&](const std::string& topic) {
        if (cleared.size() < Most && cleared.insert(topic).second)
            session->Send(Retained(topic, ""));
    };
    const auto doneYet = [&] {
        if (looked && taken == cleared.size() + 1)
            loop.quit();
    };
    TMqttSession::TListener listener;
    listener.Said = say;
    listener.Connected = [&] {
        clear(topics.Availability());
        clear(topics.TemperatureConfig());
        for (const TAlarmKind kind : AlarmKinds) {
            clear(topics.AlarmConfig(kind));
            clear(topics.Alarm(kind));
        }
        for (const std::string& filter : {topics.TemperatureConfigs(), topics.AlarmConfigs(), topics.Everything()})
            session->Subscribe(filter);
        session->Send({topics.Mark(), "", 1, false});
        QTimer::singleShot(MarkWaitMs, &loop, [&] {
            if (looked)
                return;
            looked = true;
            say("the broker sends nothing back of what it retains: only the board's own topics and those of sensor "
                "0x68-1 are cleared");
            doneYet();
        });
    };
    listener.Received = [&](const std::string& topic, const std::string& payload, bool retained) {
        if (topic == topics.Mark()) {
            looked = true;
            doneYet();
        } else if (retained && !payload.empty() &&
                   (EntityOfConfig(topics, topic) || topic.compare(0, own.size(), own) == 0)) {
            clear(topic);
        }
    };
    listener.Acknowledged = [&] {
        ++taken;
        doneYet();
    };
    session = std::make_unique<TMqttSession>(setup.Login, listener);
    session->Open();
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    session->Close(1000);
    return looked && taken == cleared.size() + 1;
}
