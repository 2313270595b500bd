#pragma once

#include "port_hold.h"
#include "reading_store.h"
#include "record/tick.h"
#include "store_rules.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// What the person is told of the store: once when it starts failing, once
// when it works again, and once for a store moved aside or left alone.
struct TStoreNotice {
    enum TKind { Failing, Recovered, MovedAside, Newer } Kind = Failing;
    std::string Path;    // the store; for MovedAside, where the damaged one went
    std::string Reason;  // the system's own words, for Failing
};

// Keeps the runs and ticks it is given in memory and writes them to the
// store in batches, on the schedule of TStoreTimes: a commit every few
// seconds, summaries and a flush to the disk every half minute, ageing every
// hour; an upgraded store's new summary levels are made a step at each look
// where nothing else is due. While the store cannot be written (not
// writable, full, busy for long, written by a newer program) the readings
// wait in memory, two days of one sensor's ticks at most, and are written
// once it can take them again.
//
// Plain code on one thread: the times are given to it. `steady` is a clock
// that never steps (for the schedule); `wall` is UTC (for ageing).
class TStoreRecorder {
public:
    using TNotify = std::function<void(const TStoreNotice&)>;
    static constexpr std::size_t MaxWaiting = 2 * 24 * 60 * 60;

    // `resolve` gives the stable names of the ports a store of an earlier
    // version holds, for its upgrade.
    TStoreRecorder(std::string path, TStoreTimes times, TNotify notify, TReadingStore::TPortResolver resolve = {});

    // Opens the store (again), repairs what a killed program left and ages
    // it. Failing is told, and tried again by Poll. Until it is first asked
    // to open, or given something to write, the store is not touched: a
    // program started and closed without measuring never opens it.
    void Open(std::int64_t steady, std::int64_t wall);

    // `run` is the caller's number for the run, given again with its ticks;
    // `port` the name it was opened by; `sensors` those it reads, each
    // tick's and alarm's Sensor its place among them (none: the one at 0x68
    // channel 1, named after the port). The run holds its port (TPortHold)
    // until it ends.
    void BeginRun(std::int64_t run, const std::string& port, std::int64_t time, std::vector<TSensor> sensors);
    void Add(std::int64_t run, const TTick& tick);
    void EndRun(std::int64_t run, std::int64_t time);
    void AddAlarm(std::int64_t run, const TAlarmEvent& event);

    // Does what is due.
    void Poll(std::int64_t steady, std::int64_t wall);
    // Writes everything now and flushes it to the disk: at Stop, at exit.
    void Flush(std::int64_t steady, std::int64_t wall);

    std::size_t Waiting() const { return Items.size(); }
    bool Failing() const { return FailingSince >= 0; }
    // The open store, for reading; none while it cannot be opened.
    TReadingStore* Store() { return Db.get(); }
    const std::string& Path() const { return FilePath; }

private:
    void Commit(std::int64_t steady);
    void Summarise();
    void Failed(const TSqliteError& error, std::int64_t steady);
    void Worked();
    void DropOldest();

    std::string FilePath;
    TStoreTimes Times;
    TNotify Notify;
    TReadingStore::TPortResolver Resolve;
    std::unique_ptr<TReadingStore> Db;
    bool Newer = false;  // never written: a newer program's store
    bool Wanted = false;  // asked to open, or given something to write
    TStoreLast Last;
    std::int64_t LastOpenTry = 0;
    std::int64_t FailingSince = -1;
    bool FailingTold = false;
    bool BuildingLevels = false;  // the store may lack some of its summaries yet

    std::deque<TReadingStore::TItem> Items;  // not yet written
    std::size_t WaitingTicks = 0;
    TReadingStore::TRunIds RunIds;
    std::vector<std::int64_t> Touched;   // minutes written since their summaries were made
    std::vector<std::int64_t> Finished;  // runs ended since then
    std::map<std::int64_t, std::unique_ptr<TPortHold>> Holds;  // of the runs under way
};
