#pragma once

#include "os/job_thread.h"
#include "record/tick.h"
#include "sensor/temp_unit.h"
#include "store_recorder.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The store on a thread of its own: the window hands it each tick and never
// waits for the disk. Reads run there too, in order with the writes, and
// their results come back to the window's thread (through `wake`, then
// Deliver). Readings not yet written are not in what a read gives: the
// window has them in memory.
class TStoreThread {
public:
    // What the thread is for: a store it records into, or another
    // program's that it only reads (the system service's, shown by a window
    // watching it), which is never written, repaired, aged or upgraded.
    enum class TUse { Record, ReadOnly };
    // `resolve`: as TStoreRecorder's.
    TStoreThread(std::string path, TStoreTimes times, std::function<void()> wake, TStoreRecorder::TNotify notify,
                 TReadingStore::TPortResolver resolve = {}, TUse use = TUse::Record);
    // Writes what waits, then ends the thread.
    ~TStoreThread();

    // As TStoreRecorder's: a tick's and an alarm's Sensor is its place in
    // `sensors`. A sensor's name is brought up to date in the store; its
    // history stays with its identity.
    void BeginRun(std::int64_t run, const std::string& port, std::int64_t time, std::vector<TSensor> sensors);
    void Add(std::int64_t run, const TTick& tick);
    void EndRun(std::int64_t run, std::int64_t time);
    void AddAlarm(std::int64_t run, const TAlarmEvent& event);
    // Writes what waits, and flushes it to the disk.
    void Flush();
    // The same, waiting until it is done: at exit and when the session ends.
    void FlushAndWait();

    using TSeries = TReadingStore::TSeries;
    struct TSpan {
        // The port's first sensor's (by address, then channel).
        std::vector<THistoryBucket> Buckets;
        std::optional<std::int64_t> Oldest;  // the port's oldest stored time
        std::vector<TAlarmSpan> Alarms;      // those on in the span
        // Each sensor's the store has for the port, by address, then channel.
        std::vector<TSeries> Series;
    };
    // The port's stored history at a level, from `from` up to, not
    // including, `before`.
    void Read(const std::string& port, TStoreLevel level, std::int64_t from, std::int64_t before,
              std::function<void(const TSpan&)> done);
    // Writes the port's stored ticks from `from` up to `before`, then
    // `newer` (each tick's Sensor its place in `newerSensors`), as CSV to
    // `path` (with a column in `unit`, too, and each row's sensor), every
    // sensor's rows in time order; `done` gets the system's reason on
    // failure, an empty text on success.
    void SaveCsv(const std::string& port, std::int64_t from, std::int64_t before, std::vector<TTick> newer,
                 std::vector<TSensor> newerSensors, const QString& path, TTempUnit unit,
                 std::function<void(const QString&)> done);

    // Another program's calibration is seen this often, in milliseconds.
    static constexpr std::int64_t CalibrationLookEvery = 2000;
    // Tells `changed` the correction in force for each sensor (by its place
    // in `sensors`) at once, and again whenever it changes (a point made or
    // cleared here or by another program). Only the last sensors asked for
    // are watched. A store that cannot be read gives no correction at
    // first, and later keeps those told.
    void WatchCalibration(std::vector<TSensorId> sensors,
                          std::function<void(std::size_t index, const TCorrection&)> changed);
    // The points in force for a sensor.
    void ReadCalibration(const TSensorId& sensor, std::function<void(const std::vector<TCalibrationPoint>&)> done);
    // Keeps a new point as the rules say; `done` gets the plan, or the
    // store's failure in words (and no plan).
    void AddCalibration(const TSensorId& sensor, const TCalibrationPoint& point,
                        std::function<void(const TCalibrationPlan&, const std::string&)> done);
    // Retires the points in force; `done` gets the store's failure in words,
    // or an empty text.
    void ClearCalibration(const TSensorId& sensor, std::int64_t now, std::function<void(const std::string&)> done);

    bool Deliver() { return Jobs.Deliver(); }
    void AwaitIdle() { Jobs.AwaitIdle(); }

private:
    void Poll();
    // The open store, opening it when it is not; none when it cannot be.
    TReadingStore* OpenStore();
    // The same, or a TSqliteError saying it cannot be opened.
    TReadingStore& WritableStore();
    void LookAtCalibration(bool tellAnyway);

    // The calibration watched, on the store's thread.
    std::vector<TSensorId> Watched;
    std::function<void(std::size_t, const TCorrection&)> CalibrationChanged;
    std::vector<TCorrection> Told;
    std::int64_t NextCalibrationLook = 0;

    TUse Use;
    std::unique_ptr<TReadingStore> ReadOnly;  // the store only read, once open
    TStoreRecorder Recorder;  // only the store's thread touches it
    TJobThread Jobs;          // last: it ends before the recorder goes
};
