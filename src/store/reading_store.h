#pragma once

#include "alarm/alarm_rules.h"
#include "calibration/calibration_rules.h"
#include "record/tick.h"
#include "sqlite_db.h"
#include "store_rules.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The readings kept on disk: one SQLite file with write-ahead logging. It
// holds the runs (their port, start and end), every tick of the last days
// (time, temperature or the cause of a gap), for ever a summary of each
// minute and each hour (count, lowest, highest, sum), and the alarms (their
// start, end and limit), and the calibration points of each converter.
// Times are UTC. A store of an earlier version gains
// what it lacks when it is first written.
//
// A tick's time is its key. Should a tick come at a millisecond already
// taken (the clock set back, or another program), it is kept a millisecond
// later: nothing is overwritten.
class TReadingStore {
public:
    static constexpr std::int64_t SchemaVersion = 3;

    enum class TAccess { Write, Read };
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

    // Opens the store, making it (and its folder) when there is none; for
    // Read, an absent store throws. Throws TSqliteError when it cannot be
    // opened at all. `now` (UTC) names a file moved aside.
    TReadingStore(const std::string& path, TAccess access, std::int64_t now);

    TOpened Opened() const { return How; }
    const std::string& MovedAsideTo() const { return AsideName; }
    const std::string& Path() const { return FilePath; }

    // What the recorder writes, in the order it happened.
    struct TItem {
        enum TKind { Begin, Tick, End, AlarmChange } Kind = Tick;
        std::int64_t Run = 0;  // the writer's own number for the run
        std::string Port;      // for Begin
        std::int64_t Time = 0; // for Begin and End
        TTick Reading;         // for Tick
        TAlarmEvent Alarm;     // for AlarmChange: its start or its end
    };
    // The runs begun in this store so far: the writer's number to the store's.
    using TRunIds = std::map<std::int64_t, std::int64_t>;
    // Writes the items in one transaction. On success the runs begun are
    // added to `runs` and the minutes touched (their numbers since 1970)
    // to `touched`; on failure nothing is written and it throws.
    void Write(const std::vector<TItem>& items, TRunIds& runs, std::vector<std::int64_t>& touched);
    // Makes the summaries of these minutes (and their hours) again from the
    // ticks, and marks the runs given as summarised to their end.
    void Summarise(const std::vector<std::int64_t>& minutes, const std::vector<std::int64_t>& finishedRuns = {});
    // Runs that ended without their summaries (the program was killed) get
    // them; ticks before `cutoff` are left alone.
    void RepairSummaries(std::int64_t cutoff);
    // Deletes the ticks before `cutoff`, an hour of them per transaction;
    // their summaries stay. Returns how many went.
    std::int64_t AgeOut(std::int64_t cutoff);
    // Copies the log into the store file, flushing both to the disk.
    void Checkpoint();

    // Reading. `port` empty: every port.
    struct TStoredTick {
        std::int64_t Run;
        TTick Tick;
    };
    // The ticks from `from` to `to`, both included, in time order; the first
    // `limit` of them when it is not negative.
    void ForEachTick(const std::string& port, std::int64_t from, std::int64_t to,
                     const std::function<void(const TStoredTick&)>& visit, std::int64_t limit = -1);
    // The span read at a level: single ticks, or the minute or hour
    // summaries that start in it.
    std::vector<THistoryBucket> Buckets(const std::string& port, TStoreLevel level, std::int64_t from,
                                        std::int64_t to);
    // The alarms on at some time from `from` to `to`, by their start.
    std::vector<TAlarmSpan> Alarms(const std::string& port, std::int64_t from, std::int64_t to);
    std::optional<std::int64_t> Oldest(const std::string& port);
    // The time of the last tick kept of a run of the port that has not
    // ended: a recording under way (or one killed since).
    std::optional<std::int64_t> LastTickOfOpenRun(const std::string& port);
    // The calibration points in force for a converter, oldest first.
    std::vector<TCalibrationPoint> Calibration(const TConverterKey& converter);
    // Keeps a new point as PlanPoint says, retiring those it replaces; a
    // refused point changes nothing. The plan's new point gets its Id.
    TCalibrationPlan AddCalibration(const TConverterKey& converter, const TCalibrationPoint& point);
    // Retires every point in force at `now`; returns how many there were.
    std::int64_t ClearCalibration(const TConverterKey& converter, std::int64_t now);

    // Bytes in the store file (without its log).
    std::int64_t FileBytes();

    TSqliteDb& Db() { return *Connection; }

private:
    void Open(TAccess access);
    bool Create();
    void Check();
    void MoveAside(std::int64_t now);
    std::int64_t PortId(const std::string& port);
    void SummariseSpan(std::int64_t fromMinute, std::int64_t toMinute);

    std::string FilePath;
    std::string AsideName;
    TOpened How = TOpened::Existing;
    bool HasAlarms = true;  // not in a store of version 1 only read
    bool HasCalibration = true;  // nor in one of version 2
    std::unique_ptr<TSqliteDb> Connection;
};
