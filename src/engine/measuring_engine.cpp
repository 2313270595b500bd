/*
 * Runs the measuring on the engine's thread, between a bus thread that reads and a store thread
 * that keeps. Start asks for the port and the kept corrections at once, and the run begins when
 * both have come; from then each timer tick sends one reading, whose result passes through
 * ReadingDone and Keep to the store, the alarms, the live file and the listener. RunSensors and
 * States are parallel lists, and a tick's Sensor is the place in both. The listener may stop the
 * run from inside a call, which is why Run is looked at again after many of them.
 */
#include "measuring_engine.h"

#include "sensor/raw_to_temp.h"
#include "store/store_path.h"

#include <QCoreApplication>

#include <QDateTime>

#include <algorithm>
#include <QString>

namespace {

// There is no default case, so a compiler that checks enum switches can point out a new TReading
// left out here; the return after the switch serves values outside the enum.
TGapCause GapCauseOf(TReading reading)
{
    switch (reading) {
    case TReading::Sample:
        return TGapCause::None;
    case TReading::NoAnswer:
        return TGapCause::NoAnswer;
    case TReading::SettingsLost:
        return TGapCause::SettingsLost;
    case TReading::LineFailed:
        return TGapCause::LineFailed;
    case TReading::PortLost:
        return TGapCause::PortLost;
    }
    return TGapCause::NoAnswer;
}

// The store keeps port names in UTF-8; the system takes them in its own
// encoding.
std::string StoredPortName(const std::string& port)
{
    return QString::fromLocal8Bit(port.c_str()).toUtf8().toStdString();
}

// A pace a little slower than the ticks need, in whole tenths of a second.
int PaceFor(std::chrono::microseconds needed)
{
    // Adds 5% and rounds up to whole milliseconds, then to the next 100. With 1,234,000
    // microseconds needed: 1,295,700 with the 5%, 1296 ms, and a pace of 1300 ms.
    const std::int64_t ms = (needed.count() * 105 / 100 + 999) / 1000;
    return static_cast<int>((ms + 99) / 100 * 100);
}

}  // namespace

TMeasuringEngine::TMeasuringEngine(TSerialServices& services, const std::string& storePath,
                                   TEngineListener& listener, TStoreTimes times)
    : Listener(&listener),
      Wall([] { return QDateTime::currentMSecsSinceEpoch(); }),
      Describe([](const std::string& portName) {
          // The stand-by description says that every port exists, so without a real describer a
          // lost port is simply tried again at each look.
          TPortFacts facts;
          facts.Device = portName;
          facts.Exists = facts.Serial = true;
          return facts;
      }),
      Waker([this] {
          // Results of both threads are run here, on the engine's thread. Disk is null when no
          // store path was given.
          Bus.Deliver();
          if (Disk)
              Disk->Deliver();
      }),
      Bus(services, [this] { Waker.Wake(); })
{
    if (!storePath.empty()) {
        StorePath = storePath;
        Live = std::make_unique<TLiveWriter>();
        // The store's own path tells the service's recordings from the others in the live file.
        if (QString::fromUtf8(storePath.c_str()) == SystemStoreFilePath())
            Recorder = TLiveRecorder::Service;
    }
    Timer.SetInterval(1000);
    Timer.OnTimer = [this] { Tick(); };
    if (!storePath.empty())
        Disk = std::make_unique<TStoreThread>(
            storePath, times, [this] { Waker.Wake(); },
            [this](const TStoreNotice& notice) { Listener->StoreNoticed(notice); },
            [this](const std::string& stored) {
                // The describer is copied under the lock and called outside it, so that a slow
                // look at the port does not hold up a change of Describe.
                TPortDescriber describe;
                {
                    const std::lock_guard<std::mutex> hold(DescribeLock);
                    describe = Describe;
                }
                const std::string stable = describe(stored).StableName;
                return stable.empty() ? stable : StoredPortName(stable);
            });
    // The front end appears at once; a start asked for meanwhile waits its
    // turn on the link's thread.
    Bus.Calibrate();
}

TMeasuringEngine::~TMeasuringEngine()
{
    // Closing ends the alarms and would tell them to a front end that may be half gone, so the
    // calls go to a listener that ignores them.
    Listener = &Silence;
    Close();
}

const TAlarmSettings& TMeasuringEngine::AlarmsFor(const std::string& name) const
{
    // A sensor without settings of its own follows AllAlarms.
    const auto own = SensorAlarms.find(name);
    return own != SensorAlarms.end() ? own->second : AllAlarms;
}

void TMeasuringEngine::SetAlarms(const TAlarmSettings& settings)
{
    // Drops the settings made for single sensors, so SetSensorAlarms has to come after this call.
    // The change can start or end alarms at once, and those are told.
    AllAlarms = settings;
    SensorAlarms.clear();
    IdleWatch.Change(settings, Now());
    for (std::size_t i = 0; i < States.size(); ++i)
        Tell(States[i].Watch.Change(settings, Now()), i);
}

void TMeasuringEngine::SetSensorAlarms(const std::string& name, const TAlarmSettings& settings)
{
    // Kept by name even when no such sensor is running; Start looks the name up again.
    SensorAlarms[name] = settings;
    for (std::size_t i = 0; i < States.size(); ++i) {
        if (RunSensors[i].Name == name)
            Tell(States[i].Watch.Change(settings, Now()), i);
    }
}

const TAlarmWatch& TMeasuringEngine::Alarms(std::size_t sensor) const
{
    // Without a sensor at that place, the idle watch still answers with the current settings. The
    // States of an ended run stay until the next Start.
    return sensor < States.size() ? States[sensor].Watch : IdleWatch;
}

bool TMeasuringEngine::AnyAlarmOn() const
{
    return std::any_of(States.begin(), States.end(), [](const TSensorState& state) { return state.Watch.AnyOn(); });
}

const TCorrection& TMeasuringEngine::CorrectionOf(std::size_t sensor) const
{
    // Static, since a reference to it is returned.
    static const TCorrection none;
    return sensor < States.size() ? States[sensor].Correction : none;
}

std::string TMeasuringEngine::StablePort(const std::string& port, const TPortDescriber& describe)
{
    // The port's lasting name is preferred, so that its readings stay together when the system
    // numbers the port anew; without one, the name given is used.
    const std::string stable = describe ? describe(port).StableName : std::string();
    return StoredPortName(stable.empty() ? port : stable);
}

bool TMeasuringEngine::Start(const std::string& port)
{
    // A run that rides out a lost port still counts as Run, so a second start is refused then too.
    if (StartPending || Run)
        return false;
    StartPending = true;
    RunPort = port;
    RunSensors = SensorsOf(Picks, StablePort(port, Describe), StoredPortName(port));
    // Fresh states forget the last run's alarms and corrections, and set CorrectionTold back for
    // each sensor.
    States.assign(RunSensors.size(), TSensorState{});
    std::vector<TSensorRound::TInput> inputs;
    std::vector<TSensorId> ids;
    for (std::size_t i = 0; i < RunSensors.size(); ++i) {
        const TSensor& sensor = RunSensors[i];
        States[i].Watch = TAlarmWatch(AlarmsFor(sensor.Name));
        // A correction given by hand holds until the store tells its own for that sensor.
        const auto given = GivenCorrections.find(sensor.Name);
        if (given != GivenCorrections.end())
            States[i].Correction = given->second;
        inputs.push_back({sensor.Id.Address, sensor.Id.Channel});
        ids.push_back(sensor.Id);
    }
    if (Disk) {
        // Makes StartDone hold a started port back until every sensor's correction is known, so
        // that no first tick goes out uncorrected by mistake.
        CorrectionPending = true;
        Disk->WatchCalibration(ids, [this](std::size_t sensor, const TCorrection& correction) {
            CorrectionFound(sensor, correction);
        });
    }
    Bus.Start(port, std::move(inputs), [this](const TLinkThread::TStartResult& result) { StartDone(result); });
    return true;
}

// Serves two times: while CorrectionPending it gathers the first answer for each sensor and then
// lets the waiting start go on; afterwards it passes on changes made during the run. Refused
// points are told in both, possibly before RunStarted.
void TMeasuringEngine::CorrectionFound(std::size_t sensor, const TCorrection& correction)
{
    if (sensor >= States.size())
        return;
    TSensorState& state = States[sensor];
    const bool changed = correction != state.Correction;
    const bool first = !state.CorrectionTold;
    state.Correction = correction;
    state.CorrectionTold = true;
    // Points that fail the rules are said once, at the start too.
    const bool refused = correction.Refusal() && (first || changed);
    if (refused)
        Listener->CalibrationChanged(sensor, state.Correction);
    if (CorrectionPending) {
        if (std::any_of(States.begin(), States.end(), [](const TSensorState& s) { return !s.CorrectionTold; }))
            return;
        CorrectionPending = false;
        // Empty when the bus has not answered yet; StartDone then finds CorrectionPending false
        // and goes straight on. The result is copied out and cleared first, as StartDone may set
        // StartWaiting itself.
        if (StartWaiting) {
            const TLinkThread::TStartResult result = *StartWaiting;
            StartWaiting.reset();
            StartDone(result);
        }
        return;
    }
    if (changed && !first && !refused)
        Listener->CalibrationChanged(sensor, state.Correction);
}

void TMeasuringEngine::StartDone(const TLinkThread::TStartResult& result)
{
    // Only a start that worked waits for the corrections; a failure is told at once.
    if (result.Started && CorrectionPending) {
        StartWaiting = result;
        return;
    }
    StartPending = false;
    if (!result.Started) {
        Listener->StartFailed(result.Error, result.Failure);
        return;
    }
    Run = true;
    Lost = false;
    Readings = 0;
    const std::int64_t now = Now();
    // A new number for each run goes with every tick and alarm sent to the store, so that they are
    // matched to their run.
    ++StoreRun;
    if (Disk)
        Disk->BeginRun(StoreRun, RunSensors.front().Id.Port, now, RunSensors);
    if (Live) {
        LivePath = PortLivePath(StorePath, RunSensors.front().Id.Port);
        LiveNow = TLiveState{};
        LiveNow.Port = RunSensors.front().Id.Port;
        LiveNow.By = Recorder;
        LiveNow.Pid = QCoreApplication::applicationPid();
        LiveNow.Started = now;
        for (const TSensor& sensor : RunSensors) {
            TLiveSensor live;
            live.Address = sensor.Id.Address;
            live.Channel = sensor.Id.Channel;
            live.Name = sensor.Name;
            LiveNow.Sensors.push_back(live);
        }
    }
    for (TSensorState& state : States)
        state.Watch.Begin(now);
    // Undoes a slower pace left from the last run; KeepPace slows it again if this one needs it.
    Timer.SetInterval(Asked);
    Needed = 0;
    Listener->RunStarted();
    if (!Run)
        return;  // stopped by the listener
    KeepPace(result.Needed);
    if (!Timer.SetEnabled(true)) {
        Listener->TimerFailed();
        return;
    }
    if (FirstTickAtOnce)
        Tick();
}

// Only ever slows the run down. Needed is the longest time seen so far: at an interval of 1000 ms,
// a need of 1234 ms sets 1300; a later 1280 raises Needed but fits, and is not told; 1310 sets
// 1400.
void TMeasuringEngine::KeepPace(std::chrono::microseconds needed)
{
    const int ms = static_cast<int>((needed.count() + 999) / 1000);
    if (ms <= Needed)
        return;
    Needed = ms;
    if (ms <= Timer.Interval())
        return;
    Timer.SetInterval(PaceFor(needed));
    Listener->PaceSlowed(Timer.Interval());
}

void TMeasuringEngine::Tick()
{
    if (!Run)
        return;
    if (Lost) {
        LookForPort(Now());
        return;
    }
    // A tick that comes while a reading is under way is dropped, so requests do not pile up. At
    // 1000 ms, a reading of 2300 ms begun at 0 drops the ticks at 1000 and 2000, and the next one
    // is read at 3000.
    if (ReadPending)
        return;
    ReadPending = true;
    // Taken when the reading is asked for, not when it comes back; every sensor of the tick gets
    // this one time.
    const std::int64_t tickTime = Now();
    std::function<void()> before;
    // The hook is copied with the reading's index, counted from 0, as it runs on the link's thread
    // while Readings goes on changing here.
    if (BeforeReading)
        before = [before = BeforeReading, index = Readings] { before(index); };
    ++Readings;
    Bus.Read([this, tickTime](const TLinkThread::TTickResult& result) { ReadingDone(result, tickTime); },
             std::move(before));
}

void TMeasuringEngine::ReadingDone(const TLinkThread::TTickResult& result, std::int64_t tickTime)
{
    // Cleared before the look at Run, or a run stopped during a reading would leave the next one
    // unable to read.
    ReadPending = false;
    if (!Run)
        return;  // the run ended while the reading was under way
    const TLinkFailure* lostBy = nullptr;
    for (std::size_t i = 0; i < result.Sensors.size() && i < States.size() && Run; ++i) {
        const TLinkThread::TReadResult& reading = result.Sensors[i];
        TTick tick{tickTime, std::nullopt, GapCauseOf(reading.Reading)};
        tick.Sensor = static_cast<std::uint8_t>(i);
        if (reading.Reading == TReading::Sample) {
            const std::int32_t celsius = RawToTemp(reading.Sample);
            const TCorrection& correction = States[i].Correction;
            tick.Hundredths = correction.Apply(celsius);
            // Raw is kept only where a correction applies; without it, Hundredths is already the
            // uncorrected value.
            if (!correction.None())
                tick.Raw = celsius;
        }
        // The first failure is the one told. The pointer is into `result`, which lives until this
        // call returns.
        if (reading.Reading == TReading::PortLost && !lostBy)
            lostBy = &reading.Failure;
        Keep(tick);
    }
    if (!Run)
        return;
    WriteLive();
    Listener->TickDone();
    // The first tick waited for the conversions the start began.
    if (Readings > 1)
        KeepPace(result.Took);
    if (!lostBy || !Run)
        return;
    // Run stays true while Lost, so the ticks go on and Tick turns to LookForPort.
    if (KeepGoing) {
        Lost = true;
        NextLook = Now() + LookEvery;
        Listener->PortLost(*lostBy);
        return;
    }
    // The run is closed first, so the ends of its alarms are told and stored before RunLost.
    EndRun();
    Listener->RunLost(*lostBy);
}

void TMeasuringEngine::Keep(const TTick& tick)
{
    // The order matters: the store gets the tick ahead of the alarms it causes, and the listener
    // hears of those alarms before the tick itself.
    if (Disk)
        Disk->Add(StoreRun, tick);
    Tell(States[tick.Sensor].Watch.Add(tick.Time, tick.Hundredths), tick.Sensor);
    if (Live && tick.Sensor < LiveNow.Sensors.size()) {
        TLiveSensor& live = LiveNow.Sensors[tick.Sensor];
        live.Time = tick.Time;
        live.Hundredths = tick.Hundredths;
        live.Raw = tick.Raw;
        live.Cause = tick.Hundredths ? TGapCause::None : tick.Cause;
    }
    Listener->Ticked(tick);
}

// Called once all sensors of a tick have been kept, so that the live file shows a whole tick. It
// carries the timer's real interval, which may be slower than the one asked for.
void TMeasuringEngine::WriteLive()
{
    if (!Live)
        return;
    for (std::size_t i = 0; i < LiveNow.Sensors.size() && i < States.size(); ++i) {
        std::uint8_t alarms = 0;
        // One bit for each kind, at the place of its enum value: kinds 0 and 2 on give 1 + 4 = 5.
        // The byte has room for values up to 7.
        for (const TAlarmKind kind : AlarmKinds)
            if (States[i].Watch.On(kind))
                alarms = static_cast<std::uint8_t>(alarms | (1 << static_cast<int>(kind)));
        LiveNow.Sensors[i].Alarms = alarms;
    }
    LiveNow.IntervalMs = Timer.Interval();
    LiveNow.Written = Now();
    Live->Write(LivePath, LiveNow);
}

void TMeasuringEngine::Tell(const std::vector<TAlarmEvent>& events, std::size_t sensor)
{
    // Copied, since the watch does not know which sensor it serves and the place is filled in
    // here.
    for (TAlarmEvent event : events) {
        event.Sensor = static_cast<std::uint8_t>(sensor);
        if (Disk)
            Disk->AddAlarm(StoreRun, event);
        Listener->AlarmChanged(event);
    }
}

void TMeasuringEngine::Stop()
{
    EndRun();
}

void TMeasuringEngine::EndRun()
{
    if (Run) {
        // Set before the alarms are told, so that a listener that calls Stop in answer does not
        // end the run twice.
        Run = false;
        const std::int64_t now = Now();
        // The last alarm events must reach the store before its EndRun, while the run is still
        // open there.
        for (std::size_t i = 0; i < States.size(); ++i)
            Tell(States[i].Watch.End(now), i);
        if (Disk) {
            Disk->EndRun(StoreRun, now);
            Disk->Flush();
        }
        if (Live)
            Live->Remove(LivePath);
    }
    // Done without a run as well: a start still queued may open the port, and this Close runs
    // behind it.
    Lost = false;
    Timer.SetEnabled(false);
    Bus.Close();
}

// The port is closed once the reading under way has finished, and no tick
// may send another after it.
void TMeasuringEngine::Close()
{
    // EndRun only queues its work; the two waits after it block until the port is closed and the
    // store and live file are written.
    EndRun();
    Bus.AwaitIdle();
    if (Disk)
        Disk->FlushAndWait();
    if (Live)
        Live->AwaitIdle();
}

// The gaps are kept, tick by tick, until the port is back. The port is
// opened again only once the system lists its name: nothing else is ever
// opened.
void TMeasuringEngine::LookForPort(std::int64_t now)
{
    for (std::size_t i = 0; i < States.size() && Run; ++i) {
        TTick gap{now, std::nullopt, TGapCause::PortLost};
        gap.Sensor = static_cast<std::uint8_t>(i);
        Keep(gap);
    }
    if (!Run)
        return;
    WriteLive();
    Listener->TickDone();
    // The gap is kept on each tick, but the port is looked for only every LookEvery, and not while
    // an earlier try is still out.
    if (StartPending || now < NextLook)
        return;
    NextLook = now + LookEvery;
    if (!Describe(RunPort).Exists)
        return;
    StartPending = true;
    std::vector<TSensorRound::TInput> inputs;
    // Built in the order of RunSensors, so that the results fall on the same places as before the
    // loss.
    for (const TSensor& sensor : RunSensors)
        inputs.push_back({sensor.Id.Address, sensor.Id.Channel});
    Bus.Start(RunPort, std::move(inputs), [this](const TLinkThread::TStartResult& result) { ResumeDone(result); });
}

// The run goes on under its old number, with its alarms, corrections and count of readings; only
// the port was started anew.
void TMeasuringEngine::ResumeDone(const TLinkThread::TStartResult& result)
{
    StartPending = false;
    // A failed try was closed by the link's thread, and after a stop EndRun's Close is queued
    // behind this start, so neither leaves the port open.
    if (!Lost || !result.Started)
        return;  // stopped meanwhile, or not back yet: looked for again
    Lost = false;
    Listener->PortBack();
}
