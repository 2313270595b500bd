#pragma once

#include "alarm/alarm_rules.h"
#include "calibration/calibration_rules.h"
#include "record/tick.h"
#include "sensor/sensor_id.h"
#include "sqlite_db.h"
#include "store_rules.h"
#include "store_schema.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The readings kept on disk: one SQLite file with write-ahead logging. It
// holds the runs (their port, start and end, and their sensors), the sensors
// (by their identity: port, converter address and channel, with the name
// they were last given), every tick of each sensor of the last days (time,
// temperature or the cause of a gap), for ever a summary of each sensor's
// minutes, half hours, hours and six hours (count, lowest, highest, sum),
// the alarms of each sensor (their start, end and limit), and each sensor's calibration points. Times
// are UTC. A store of an earlier version gains what it lacks when it is
// first written: what it holds becomes the port's sensor at 0x68 channel 1.
//
// A tick's key is its sensor and its time. Should a tick come at a
// millisecond already taken for its sensor (the clock set back, or another
// program), it is kept a millisecond later: nothing is overwritten.
class TReadingStore {
public:
    static constexpr std::int64_t SchemaVersion = 5;
    // The first versions with sensors, and with the half-hour and six-hour
    // summaries.
    static constexpr std::int64_t SensorsVersion = 4;
    static constexpr std::int64_t LevelsVersion = 5;
    // The time an upgraded store's new summaries are made for at a step.
    static constexpr std::int64_t LevelStep = 7 * DayMs;

    // Write: a file there that is not a store, or is damaged, is moved
    // aside and a new store made (a recording's). Edit: written to as well,
    // but such a file is refused (it throws) and left as it is; only where
    // there is no file is a store made (a command's). Read: nothing written.
    enum class TAccess { Write, Edit, Read };
    enum class TOpened {
        Existing,
        Created,
        // The file was not a store, or was damaged: it was renamed (see
        // MovedAsideTo) and a new one made in its place.
        MovedAside,
        // Written by a newer version of the program: left as it is, and
        // nothing is written.
        Newer,
    };

    // The stable name of a port as an earlier version stored it (the
    // /dev/serial/by-id name of "/dev/ttyUSB0"), or empty to keep it.
    using TPortResolver = ::TPortResolver;

    // Opens the store, making it (and its folder) when there is none; for
    // Read, an absent store throws. Throws TSqliteError when it cannot be
    // opened at all. `now` (UTC) names a file moved aside. A store of an
    // earlier version opened to Write is upgraded, `resolve` moving what it
    // holds of each port to the port's stable name; opened to Read it is
    // read as it is.
    TReadingStore(const std::string& path, TAccess access, std::int64_t now, TPortResolver resolve = {});

    TOpened Opened() const { return How; }
    // How long a statement waits for another program's lock before it
    // fails busy, in milliseconds: less than a reading unless set, so that
    // a recording never falls behind; seconds for a calibration point, so
    // that a finished measurement is not thrown away.
    static constexpr int ReadingBusyWaitMs = 400;
    static constexpr int PointBusyWaitMs = 10000;
    void WaitWhenBusy(int milliseconds);
    const std::string& MovedAsideTo() const { return AsideName; }
    const std::string& Path() const { return FilePath; }
    // Opened to Read, a store from before sensors, whose ports a writer
    // will move to their stable names.
    bool Earlier() const { return Version < SensorsVersion; }

    // What the recorder writes, in the order it happened.
    struct TItem {
        enum TKind { Begin, Tick, End, AlarmChange } Kind = Tick;
        std::int64_t Run = 0;  // the writer's own number for the run
        std::string Port;      // for Begin
        std::int64_t Time = 0; // for Begin and End
        TTick Reading;         // for Tick: Reading.Sensor is its place in the run's sensors
        TAlarmEvent Alarm;     // for AlarmChange: its start or its end, Alarm.Sensor likewise
        // For Begin: the run's sensors in their places. None: one, at 0x68
        // channel 1 of `Port`, named after it.
        std::vector<TSensor> Sensors;
    };
    // The runs begun in this store so far: the writer's number to the store's.
    using TRunIds = std::map<std::int64_t, std::int64_t>;
    // Writes the items in one transaction. On success the runs begun are
    // added to `runs` and the minutes touched (their numbers since 1970)
    // to `touched`; on failure nothing is written and it throws. A sensor
    // given a name another of the port's sensors had takes it from that
    // one, which goes back to its default name: names on a port stay apart.
    // A tick or alarm of a place the run has no sensor at is left out.
    void Write(const std::vector<TItem>& items, TRunIds& runs, std::vector<std::int64_t>& touched);
    // Makes the summaries of these minutes (and of the half hours, hours
    // and six hours they are in) again from the
    // ticks, and marks the runs given as summarised to their end.
    void Summarise(const std::vector<std::int64_t>& minutes, const std::vector<std::int64_t>& finishedRuns = {});
    // Runs that ended without their summaries (the program was killed) get
    // them; ticks before `cutoff` are left alone.
    void RepairSummaries(std::int64_t cutoff);
    // Makes a step (LevelStep of time, newest first) of the half-hour and
    // six-hour summaries an upgraded store lacks; returns whether any are
    // left. Until they are made, spans that need them read their sources.
    bool BuildLevels();
    // Deletes the ticks before `cutoff`, an hour of them per transaction;
    // their summaries stay. Returns how many went.
    std::int64_t AgeOut(std::int64_t cutoff);
    // Copies the log into the store file, flushing both to the disk.
    void Checkpoint();

    // Reading. `port` empty: every port. A port's sensors are those on it
    // and those of the runs begun on it (by the name the port was opened
    // by). `sensorName` empty: every sensor of those.

    // The sensors the store has, by port, address and channel.
    std::vector<TSensor> Sensors(const std::string& port = {});
    struct TStoredTick {
        std::int64_t Run;
        TTick Tick;  // Tick.Sensor: its place in its run's sensors
        TSensor Sensor;
    };
    // The ticks from `from` to `to`, both included, in time order (at one
    // time, in the order of Sensors); the first `limit` of them when it is
    // not negative.
    void ForEachTick(const std::string& port, std::int64_t from, std::int64_t to,
                     const std::function<void(const TStoredTick&)>& visit, std::int64_t limit = -1,
                     const std::string& sensorName = {});
    // The span read at a level: single ticks, or the summaries that start in
    // it (those of the level's source while the level is not made for all
    // of the span). Several sensors' summaries of one time are
    // summed up; their ticks come one by one.
    std::vector<THistoryBucket> Buckets(const std::string& port, TStoreLevel level, std::int64_t from,
                                        std::int64_t to, const std::string& sensorName = {});
    // The alarms on at some time from `from` to `to`, by their start.
    std::vector<TAlarmSpan> Alarms(const std::string& port, std::int64_t from, std::int64_t to,
                                   const std::string& sensorName = {});
    // One sensor's readings over a span, and its alarms.
    struct TSeries {
        TSensor Sensor;
        std::vector<THistoryBucket> Buckets;
        std::vector<TAlarmSpan> Alarms;
    };
    // Each of the port's sensors' (as Sensors gives them), read in one pass.
    std::vector<TSeries> Series(const std::string& port, TStoreLevel level, std::int64_t from, std::int64_t to);
    std::optional<std::int64_t> Oldest(const std::string& port, const std::string& sensorName = {});
    // The time of the last tick kept of a run that has not ended (a
    // recording under way, or one killed since) of the port's sensors, of
    // those dated up to `notAfter`.
    std::optional<std::int64_t> LastTickOfOpenRun(const std::string& port, const std::string& sensorName = {},
                                                  std::int64_t notAfter = INT64_MAX);
    // The calibration points in force for a sensor, in the order they were
    // kept, as they are: a row a hand or a fault has changed comes with a
    // mean that is no number (NaN) where its mean is none or no number, and
    // a reference beyond the converter's range where its reference is.
    std::vector<TCalibrationPoint> Calibration(const TSensorId& sensor);
    // Keeps a new point as PlanPoint says, retiring those it replaces; a
    // refused point changes nothing. The plan's new point gets its Id. A
    // point is retired no earlier than it was made.
    TCalibrationPlan AddCalibration(const TSensorId& sensor, const TCalibrationPoint& point);
    // Retires every point in force at `now` (a point dated later: at its
    // own time); returns how many there were.
    std::int64_t ClearCalibration(const TSensorId& sensor, std::int64_t now);

    // Bytes in the store file (without its log).
    std::int64_t FileBytes();

    TSqliteDb& Db() { return *Connection; }

private:
    // A sensor as the store numbers it.
    struct TRow {
        std::int64_t Id;
        TSensor Sensor;
    };
    using TRunSensors = std::map<std::int64_t, std::vector<std::int64_t>>;

    void Open(TAccess access, std::int64_t now, const TPortResolver& resolve);
    bool Create();
    void Check();
    void MoveAside(std::int64_t now);
    std::int64_t PortId(const std::string& port);
    std::int64_t SensorId(const TSensor& sensor);
    std::vector<std::int64_t> BeginSensors(std::int64_t run, const std::string& port,
                                           const std::vector<TSensor>& sensors);
    const std::vector<std::int64_t>& SensorsOfRun(std::int64_t run, TRunSensors& begun);
    void SummariseSpan(std::int64_t fromMinute, std::int64_t toMinute);
    // The port's sensors (every one for an empty port), and of them those
    // named so (every one for an empty name).
    std::vector<TRow> Rows(const std::string& port, const std::string& sensorName = {});
    std::optional<std::int64_t> RowOf(const TSensorId& sensor);
    // Every bucket of the sensors, each told with its sensor's number.
    void ForEachBucket(const std::vector<TRow>& rows, TStoreLevel level, std::int64_t from, std::int64_t to,
                       const std::function<void(std::int64_t, const THistoryBucket&)>& visit);
    void ForEachAlarm(const std::vector<TRow>& rows, std::int64_t from, std::int64_t to,
                      const std::function<void(std::int64_t, const TAlarmSpan&)>& visit);

    std::string FilePath;
    bool Existed = false;  // a file was there when it was opened
    std::string AsideName;
    TOpened How = TOpened::Existing;
    std::int64_t Version = SchemaVersion;
    std::unique_ptr<TSqliteDb> Connection;
    // The store's numbers for the sensors of the runs written, by place.
    TRunSensors RunSensors;
};
