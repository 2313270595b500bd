#pragma once

#include "os/job_thread.h"
#include "record/tick.h"
#include "sensor/temp_unit.h"
#include "store_recorder.h"

#include <QString>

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
    TStoreThread(std::string path, TStoreTimes times, std::function<void()> wake,
                 TStoreRecorder::TNotify notify);
    // Writes what waits, then ends the thread.
    ~TStoreThread();

    void BeginRun(std::int64_t run, const std::string& port, std::int64_t time);
    void Add(std::int64_t run, const TTick& tick);
    void EndRun(std::int64_t run, std::int64_t time);
    void AddAlarm(std::int64_t run, const TAlarmEvent& event);
    // Writes what waits, and flushes it to the disk.
    void Flush();
    // The same, waiting until it is done: at exit and when the session ends.
    void FlushAndWait();

    struct TSpan {
        std::vector<THistoryBucket> Buckets;
        std::optional<std::int64_t> Oldest;  // the port's oldest stored time
        std::vector<TAlarmSpan> Alarms;      // those on in the span
    };
    // The port's stored history at a level, from `from` up to, not
    // including, `before`.
    void Read(const std::string& port, TStoreLevel level, std::int64_t from, std::int64_t before,
              std::function<void(const TSpan&)> done);
    // Writes the port's stored ticks from `from` up to `before`, then
    // `newer`, as CSV to `path` (with a column in `unit`, too); `done` gets the system's reason on failure,
    // an empty text on success.
    void SaveCsv(const std::string& port, std::int64_t from, std::int64_t before, std::vector<TTick> newer,
                 const QString& path, TTempUnit unit, std::function<void(const QString&)> done);

    // Another program's calibration is seen this often, in milliseconds.
    static constexpr std::int64_t CalibrationLookEvery = 2000;
    // Tells `changed` the correction in force for the converter at once, and
    // again whenever it changes (a point made or cleared here or by another
    // program). Only the last converter asked for is watched. A store that
    // cannot be read gives no correction at first, and later keeps the one
    // told.
    void WatchCalibration(const TConverterKey& converter, std::function<void(const TCorrection&)> changed);
    // The points in force for a converter.
    void ReadCalibration(const TConverterKey& converter,
                         std::function<void(const std::vector<TCalibrationPoint>&)> done);
    // Keeps a new point as the rules say; `done` gets the plan, or the
    // store's failure in words (and no plan).
    void AddCalibration(const TConverterKey& converter, const TCalibrationPoint& point,
                        std::function<void(const TCalibrationPlan&, const std::string&)> done);
    // Retires the points in force; `done` gets the store's failure in words,
    // or an empty text.
    void ClearCalibration(const TConverterKey& converter, std::int64_t now,
                          std::function<void(const std::string&)> done);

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
    std::optional<TConverterKey> Watched;
    std::function<void(const TCorrection&)> CalibrationChanged;
    TCorrection Told;
    std::int64_t NextCalibrationLook = 0;

    TStoreRecorder Recorder;  // only the store's thread touches it
    TJobThread Jobs;          // last: it ends before the recorder goes
};
