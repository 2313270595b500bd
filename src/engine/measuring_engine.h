#pragma once

#include "alarm/alarm_rules.h"
#include "engine_listener.h"
#include "link_thread.h"
#include "os/port_facts.h"
#include "sensor/sensor_id.h"
#include "store/live_writer.h"
#include "store/store_thread.h"
#include "thread_waker.h"
#include "timer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TSerialServices;

// What a measuring run is, under the window and the command-line program
// alike: the port opened and the converter set up on the link's thread, a
// reading every tick of the timer, every tick kept in the store (on the
// store's thread), the alarms watched, and a lost port either ending the run
// or looked for by its name until it is back. It lives on the thread that
// made it, which needs a Qt event loop, and never waits there for the bus or
// the disk; what happens is told to the listener on that thread.
class TMeasuringEngine {
public:
    // UTC, in milliseconds since 1970: the time a tick or an alarm is given.
    using TClock = std::function<std::int64_t()>;
    using TPortDescriber = std::function<TPortFacts(const std::string&)>;
    // A lost port's name is looked for this often, in milliseconds.
    static constexpr std::int64_t LookEvery = 3000;

    // Every tick is kept in the store at `storePath`, on the schedule of
    // `times`; with an empty path nothing is kept and no store is touched.
    // The link is calibrated at once, on its own thread.
    TMeasuringEngine(TSerialServices& services, const std::string& storePath, TEngineListener& listener,
                     TStoreTimes times = {});
    TMeasuringEngine(const TMeasuringEngine&) = delete;
    TMeasuringEngine& operator=(const TMeasuringEngine&) = delete;
    // Closes, as Close does, telling nothing: the listener may be gone.
    ~TMeasuringEngine();

    // The clock ticks and alarms are timed by (by default the system's).
    void UseClock(TClock wall) { Wall = std::move(wall); }
    std::int64_t Now() const { return Wall(); }

    // How the run goes. The interval is the timer's; the window's first
    // reading comes one interval after the start, the command line's at once.
    void SetInterval(int milliseconds)
    {
        Asked = milliseconds;
        Timer.SetInterval(milliseconds);
    }
    void SetFirstTickAtOnce(bool atOnce) { FirstTickAtOnce = atOnce; }
    // The sensors read on the port from the next start, in this order; with
    // none there is one, 0x68 channel 1, named after the port. The list is
    // checked by SensorListProblem before it comes here.
    void SetSensors(std::vector<TSensorPick> picks) { Picks = std::move(picks); }
    const std::vector<TSensorPick>& SensorPicks() const { return Picks; }
    // The run's sensors, with the port's stable name in their identity: a
    // tick's and an alarm's Sensor is a place in this list. Made at each
    // start; before the first, the list the next start will read.
    const std::vector<TSensor>& Sensors() const { return RunSensors; }
    // New alarm settings take effect at once; alarms they end are told. The
    // first applies to every sensor, dropping those set for one; the second
    // to the sensor of that name alone, from the next start where the run
    // has none of that name.
    void SetAlarms(const TAlarmSettings& settings);
    void SetSensorAlarms(const std::string& name, const TAlarmSettings& settings);
    // The alarms of the run's sensor at `sensor` (of the first before a run).
    const TAlarmWatch& Alarms(std::size_t sensor = 0) const;
    bool AnyAlarmOn() const;
    // The time one tick of every sensor takes on this port, as measured at
    // the start, and the interval the run reads at: the one set, or longer
    // where the sensors need longer (told by PaceSlowed).
    int NeededMs() const { return Needed; }
    int PaceMs() const { return Timer.Interval(); }
    // A lost port: wait for it to come back (the run goes on), or end the run.
    void SetKeepGoing(bool keepGoing) { KeepGoing = keepGoing; }
    // What the system says of a port by its name, without opening it: asked
    // whether a lost port is back. By default every port exists.
    void DescribePortsWith(TPortDescriber describe)
    {
        const std::lock_guard<std::mutex> hold(DescribeLock);
        Describe = std::move(describe);
    }
    const TPortDescriber& PortDescriber() const { return Describe; }
    // The corrections for an engine that keeps no store, by sensor name
    // (a sensor without one reads uncorrected); one that keeps a store takes
    // each sensor's calibration from it, at the start and whenever it changes.
    void SetCorrections(std::map<std::string, TCorrection> corrections) { GivenCorrections = std::move(corrections); }
    // The correction in force for the run's sensor at `sensor`.
    const TCorrection& CorrectionOf(std::size_t sensor) const;
    // The port's name as the store keeps it: its stable name where the
    // system gives one (described by `describe`), in UTF-8.
    static std::string StablePort(const std::string& port, const TPortDescriber& describe);

    // Who the run's live file says records (see store/live_file.h): by
    // default the service for a run into the system store, else the user.
    void SetRecorder(TLiveRecorder recorder) { Recorder = recorder; }

    // Runs on the link's thread before each reading, with its number in the
    // run from 0 (the demo board's script).
    void BeforeEachReading(std::function<void(std::uint64_t)> before) { BeforeReading = std::move(before); }

    // Opens `port` (as the system names it) and sets the converter up; the
    // result is told. False, and nothing done, while a start or a run is
    // under way.
    bool Start(const std::string& port);
    // Ends the run: its alarms end, its end is written and the port is
    // closed once the reading under way has finished.
    void Stop();
    // One tick of the timer: a reading, or while the port is lost a gap and
    // from time to time a look for it. A tick that comes while the reading
    // before it is still under way is skipped, not queued.
    void Tick();
    // At exit: stops, waits for the bus to finish and writes what the store
    // has waiting. No line call comes after it.
    void Close();

    bool Running() const { return Run; }
    bool Starting() const { return StartPending; }
    bool Reconnecting() const { return Lost; }
    // The port of the run under way, or of the last one, as the person named
    // it, and as the store keeps it (its stable name, in UTF-8).
    const std::string& Port() const { return RunPort; }
    std::string StoredPort() const { return RunSensors.empty() ? std::string() : RunSensors.front().Id.Port; }
    std::int64_t RunNumber() const { return StoreRun; }

    TTimer& RunTimer() { return Timer; }
    TLinkThread& Link() { return Bus; }
    // The store, when the engine keeps the ticks.
    TStoreThread* Store() { return Disk.get(); }

private:
    void StartDone(const TLinkThread::TStartResult& result);
    void CorrectionFound(std::size_t sensor, const TCorrection& correction);
    void ReadingDone(const TLinkThread::TTickResult& result, std::int64_t tickTime);
    // Reads at a pace the sensors can keep, telling it when it is slower
    // than the interval set.
    void KeepPace(std::chrono::microseconds needed);
    // Keeps a tick and watches it for its sensor's alarms.
    void Keep(const TTick& tick);
    void Tell(const std::vector<TAlarmEvent>& events, std::size_t sensor);
    const TAlarmSettings& AlarmsFor(const std::string& name) const;
    void EndRun();
    void LookForPort(std::int64_t now);
    void ResumeDone(const TLinkThread::TStartResult& result);
    // The tick's readings and alarms, for a window on the same machine.
    void WriteLive();

    TEngineListener* Listener;
    TEngineListener Silence;  // the listener while the engine is destroyed
    TClock Wall;
    TPortDescriber Describe;
    // The store's thread asks it too: for the stable names of the ports an
    // earlier version kept readings under.
    mutable std::mutex DescribeLock;
    std::function<void(std::uint64_t)> BeforeReading;
    // What the run watches and corrects for each of its sensors.
    struct TSensorState {
        TAlarmWatch Watch{TAlarmSettings{}};
        TCorrection Correction;
        bool CorrectionTold = false;
    };
    std::vector<TSensorPick> Picks;
    std::vector<TSensor> RunSensors;
    std::vector<TSensorState> States;  // beside RunSensors
    TAlarmSettings AllAlarms;
    std::map<std::string, TAlarmSettings> SensorAlarms;
    std::map<std::string, TCorrection> GivenCorrections;
    TAlarmWatch IdleWatch;  // before the first run
    TTimer Timer;
    int Asked = 1000;   // the interval set
    int Needed = 0;     // what a tick of every sensor takes, in ms
    bool FirstTickAtOnce = false;
    bool KeepGoing = false;

    bool Run = false;
    bool StartPending = false;
    bool ReadPending = false;
    bool Lost = false;
    std::string RunPort;
    std::int64_t StoreRun = 0;  // the run's number in the store
    std::uint64_t Readings = 0;  // sent in this run
    std::int64_t NextLook = 0;
    // The store has not yet said which calibration is in force for every
    // sensor: a run that started waits for it, so that no reading goes out
    // uncorrected.
    bool CorrectionPending = false;
    std::optional<TLinkThread::TStartResult> StartWaiting;

    // The run's latest readings beside the store, for a window watching
    // it; only with a store.
    std::string StorePath;
    TLiveRecorder Recorder = TLiveRecorder::User;
    TLiveState LiveNow;
    std::string LivePath;
    std::unique_ptr<TLiveWriter> Live;

    // Wakes this thread when the link's or the store's thread has results
    // for it; made before both threads, gone after them.
    TThreadWaker Waker;
    TLinkThread Bus;
    std::unique_ptr<TStoreThread> Disk;
};
