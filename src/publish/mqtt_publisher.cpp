#include "mqtt_publisher.h"

#include "engine/thread_waker.h"
#include "os/thread_name.h"
#include "record/reading_lines.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

namespace {

TMqttMessage Retained(std::string topic, std::string payload)
{
    return {std::move(topic), std::move(payload), 1, true};
}

}  // namespace

TMqttPublisher::TMqttPublisher(TMqttSetup setup, std::function<void(const std::string&)> say)
    : Setup(std::move(setup)), Say(std::move(say)), Rate(Setup.FloorMs)
{
    for (const TAlarmKind kind : AlarmKinds)
        if (AlarmSet(Setup.Alarms, kind))
            AlarmStates[Setup.Topics.Alarm(kind)] = "OFF";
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
    listener.Received = [this](const std::string& topic, const std::string& payload) {
        // Home Assistant started again: it learns of the thermometer anew.
        if (topic == Setup.Topics.HomeAssistantStatus() && payload == "online")
            SendDiscovery();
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

TMqttMessage TMqttPublisher::StateMessage(std::int64_t time, const std::optional<std::int32_t>& hundredths,
                                          const std::vector<TAlarmKind>& alarmsOn) const
{
    return {Setup.Topics.State(),
            StatePayload(Iso8601(QDateTime::fromMSecsSinceEpoch(time)), hundredths, Setup.Device.Port, alarmsOn), 0,
            false};
}

TMqttMessage TMqttPublisher::Words(TPending pending) const
{
    return pending.State ? StateMessage(pending.Time, pending.Hundredths, pending.AlarmsOn) : std::move(pending.Message);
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
void TMqttPublisher::PushState(std::int64_t time, const std::optional<std::int32_t>& hundredths,
                               const std::vector<TAlarmKind>& alarmsOn)
{
    LastStateTime = time;
    TPending state;
    state.State = true;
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

void TMqttPublisher::NoteTick(const TTick& tick, const std::vector<TAlarmKind>& alarmsOn)
{
    const std::lock_guard<std::mutex> guard(Lock);
    Latest = tick;
    LatestAlarms = alarmsOn;
    if (!Up)
        return;  // no backlog: the newest goes when the broker is back
    const bool idle = Queue.empty();
    if (Rate.Take(tick)) {
        GapTold = false;
        PushMessage({Setup.Topics.Celsius(), CelsiusPayload(*tick.Hundredths), 0, false});
        // An alarm that this tick started or ended has told its state already.
        if (tick.Time != LastStateTime)
            PushState(tick.Time, tick.Hundredths, alarmsOn);
    } else if (!tick.Hundredths && !GapTold) {
        // The state says there is no reading; the temperature says nothing.
        GapTold = true;
        PushState(tick.Time, std::nullopt, alarmsOn);
    }
    WakeIfIdle(idle);
}

void TMqttPublisher::NoteAlarm(const TAlarmEvent& event, const std::vector<TAlarmKind>& alarmsOn)
{
    const std::lock_guard<std::mutex> guard(Lock);
    const std::string topic = Setup.Topics.Alarm(event.Kind);
    AlarmStates[topic] = event.Started ? "ON" : "OFF";
    LatestAlarms = alarmsOn;
    if (!Up)
        return;
    const bool idle = Queue.empty();
    PushMessage(Retained(topic, AlarmStates[topic]));
    PushState(event.Time, event.Hundredths, alarmsOn);
    WakeIfIdle(idle);
}

// On every connection: what is retained (the broker may have lost it), then
// the newest reading. What waited while the broker was away is not sent.
void TMqttPublisher::Connected()
{
    std::vector<TMqttMessage> first = {Retained(Setup.Topics.Availability(), "online")};
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Queue.clear();
        DroppingTold = false;
        for (const auto& [topic, state] : AlarmStates)
            first.push_back(Retained(topic, state));
        if (Latest) {
            Rate.Forget();
            if (Rate.Take(*Latest))
                first.push_back({Setup.Topics.Celsius(), CelsiusPayload(*Latest->Hundredths), 0, false});
            first.push_back(StateMessage(Latest->Time, Latest->Hundredths, LatestAlarms));
        }
        Up = true;
    }
    Session->Send(first.front());
    SendDiscovery();
    for (std::size_t i = 1; i < first.size(); ++i)
        Session->Send(first[i]);
    Session->Subscribe(Setup.Topics.HomeAssistantStatus());
}

// An alarm no longer set has its entity removed.
void TMqttPublisher::SendDiscovery()
{
    Session->Send(Retained(Setup.Topics.TemperatureConfig(),
                           TemperatureConfigPayload(Setup.Topics, Setup.Device, Setup.FloorMs)));
    for (const TAlarmKind kind : AlarmKinds)
        Session->Send(Retained(Setup.Topics.AlarmConfig(kind), AlarmSet(Setup.Alarms, kind)
                                                                   ? AlarmConfigPayload(Setup.Topics, Setup.Device, kind)
                                                                   : std::string()));
}

// Hands the connection what waits, as fast as its socket takes it.
void TMqttPublisher::Drain()
{
    for (;;) {
        TPending next;
        {
            const std::lock_guard<std::mutex> guard(Lock);
            if (StopAsked) {
                Loop->quit();
                return;
            }
            if (Queue.empty() || !Session->Connected() || Session->Busy())
                return;
            next = std::move(Queue.front());
            Queue.pop_front();
        }
        Session->Send(Words(std::move(next)));
    }
}

bool ForgetMqtt(const TMqttSetup& setup, const std::function<void(const std::string&)>& say, int ms)
{
    std::vector<TMqttMessage> empties = {Retained(setup.Topics.TemperatureConfig(), ""),
                                         Retained(setup.Topics.Availability(), "")};
    for (const TAlarmKind kind : AlarmKinds) {
        empties.push_back(Retained(setup.Topics.AlarmConfig(kind), ""));
        empties.push_back(Retained(setup.Topics.Alarm(kind), ""));
    }
    QEventLoop loop;
    std::size_t taken = 0;
    TMqttSession::TListener listener;
    std::unique_ptr<TMqttSession> session;
    listener.Said = say;
    listener.Connected = [&] {
        for (const TMqttMessage& empty : empties)
            session->Send(empty);
    };
    listener.Acknowledged = [&] {
        if (++taken == empties.size())
            loop.quit();
    };
    session = std::make_unique<TMqttSession>(setup.Login, listener);
    session->Open();
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    session->Close(1000);
    return taken == empties.size();
}
