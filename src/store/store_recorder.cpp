/*
 * Queues runs, ticks and alarms in memory and writes them to the store in batches, so that a store
 * that is locked or cannot be opened does not lose them at once. Poll drives the work: it opens a
 * missing store again, commits, summarises and ages out as each falls due. Items leave the queue
 * once written, or when too many ticks wait. Steady time measures the intervals; wall time goes
 * into the ageing cutoff.
 */
#include "store_recorder.h"

#include <utility>

TStoreRecorder::TStoreRecorder(std::string path, TStoreTimes times, TNotify notify,
                               TReadingStore::TPortResolver resolve)
    : FilePath(std::move(path)), Times(times), Notify(std::move(notify)), Resolve(std::move(resolve))
{
}

void TStoreRecorder::Open(std::int64_t steady, std::int64_t wall)
{
    Wanted = true;
    if (Newer)
        return;
    // Noted before the try, so that Poll waits RetryEvery after a failed opening too.
    LastOpenTry = steady;
    try {
        Db = std::make_unique<TReadingStore>(FilePath, TReadingStore::TAccess::Write, wall, Resolve);
        switch (Db->Opened()) {
        case TReadingStore::TOpened::Newer:
            Db.reset();
            Newer = true;
            Notify({TStoreNotice::Newer, FilePath, {}});
            return;
        case TReadingStore::TOpened::MovedAside:
            Notify({TStoreNotice::MovedAside, Db->MovedAsideTo(), {}});
            break;
        case TReadingStore::TOpened::Existing:
        case TReadingStore::TOpened::Created:
            break;
        }
        // One cutoff serves both: the repair leaves alone the ticks that the ageing then deletes.
        const std::int64_t cutoff = AgeingCutoff(wall, Times.KeepDays);
        Db->RepairSummaries(cutoff);
        Db->AgeOut(cutoff);
        Last = {steady, steady, steady};
        // Set for any store opened; BuildLevels clears it in Poll once nothing is left to make.
        BuildingLevels = true;
        // What was queued while there was no store is written now; Commit calls Worked itself.
        if (!Items.empty())
            Commit(steady);
        else
            Worked();
    } catch (const TSqliteError& error) {
        Db.reset();
        Failed(error, steady);
    }
}

void TStoreRecorder::BeginRun(std::int64_t run, const std::string& port, std::int64_t time,
                              std::vector<TSensor> sensors)
{
    Wanted = true;
    TReadingStore::TItem item;
    item.Kind = TReadingStore::TItem::Begin;
    item.Run = run;
    item.Port = port;
    item.Time = time;
    item.Sensors = std::move(sensors);
    Items.push_back(std::move(item));
    // The hold is made when the run begins, not when its start is written, and stays until EndRun
    // erases it.
    Holds[run] = std::make_unique<TPortHold>(FilePath, port);
}

void TStoreRecorder::Add(std::int64_t run, const TTick& tick)
{
    Wanted = true;
    TReadingStore::TItem item;
    item.Run = run;
    item.Reading = tick;
    Items.push_back(std::move(item));
    // Ticks alone count towards the limit, and each adds one, so dropping one is enough.
    if (++WaitingTicks > MaxWaiting)
        DropOldest();
}

void TStoreRecorder::EndRun(std::int64_t run, std::int64_t time)
{
    Wanted = true;
    TReadingStore::TItem item;
    item.Kind = TReadingStore::TItem::End;
    item.Run = run;
    item.Time = time;
    Items.push_back(std::move(item));
    Holds.erase(run);
}

void TStoreRecorder::AddAlarm(std::int64_t run, const TAlarmEvent& event)
{
    Wanted = true;
    TReadingStore::TItem item;
    item.Kind = TReadingStore::TItem::AlarmChange;
    item.Run = run;
    item.Alarm = event;
    Items.push_back(std::move(item));
}

// The oldest tick waiting goes; the starts and ends of runs and alarms stay, so that the
// ticks kept still have their run.
void TStoreRecorder::DropOldest()
{
    for (auto item = Items.begin(); item != Items.end(); ++item) {
        if (item->Kind == TReadingStore::TItem::Tick) {
            Items.erase(item);
            --WaitingTicks;
            return;
        }
    }
}

void TStoreRecorder::Poll(std::int64_t steady, std::int64_t wall)
{
    // Comes before the early return, so that holds are retaken even while there is no store.
    for (const auto& [run, hold] : Holds)
        hold->Retake();
    if (!Db) {
        if (Wanted && !Newer && steady - LastOpenTry >= Times.RetryEvery)
            Open(steady, wall);
        return;
    }
    const TStoreDue due = DueAt(Times, Last, steady, !Items.empty());
    if (due.Commit)
        Commit(steady);
    // The commit may have closed a damaged store, so Db is asked again. Committing first brings
    // the minutes just written into this summary.
    if (due.Checkpoint && Db) {
        Last.Checkpoint = steady;
        Summarise();
    }
    if (due.Age && Db) {
        Last.Age = steady;
        try {
            Db->AgeOut(AgeingCutoff(wall, Times.KeepDays));
        } catch (const TSqliteError& error) {
            Failed(error, steady);
        }
    }
    // An upgraded store's new summaries, a step at each look between the
    // writes, so that none of them waits long for it.
    if (BuildingLevels && Db && !due.Commit && !due.Checkpoint) {
        try {
            BuildingLevels = Db->BuildLevels();
        } catch (const TSqliteError& error) {
            Failed(error, steady);
        }
    }
}

// A store that could not be opened is tried once more, whenever it was
// last tried: what waits would otherwise be lost at exit.
void TStoreRecorder::Flush(std::int64_t steady, std::int64_t wall)
{
    if (!Db) {
        if (Wanted && !Newer)
            Open(steady, wall);
        if (!Db)
            return;
    }
    if (!Items.empty())
        Commit(steady);
    Last.Checkpoint = steady;
    Summarise();
}

void TStoreRecorder::Commit(std::int64_t steady)
{
    Last.Commit = steady;
    const std::vector<TReadingStore::TItem> batch(Items.begin(), Items.end());
    try {
        // A failed write keeps nothing, so the whole queue stays and goes again with a later
        // commit.
        Db->Write(batch, RunIds, Touched);
    } catch (const TSqliteError& error) {
        Failed(error, steady);
        return;
    }
    for (const TReadingStore::TItem& item : batch) {
        // Write has added this batch's new runs to RunIds, so a run begun and ended within one
        // batch is found too.
        if (item.Kind == TReadingStore::TItem::End)
            Finished.push_back(RunIds.at(item.Run));
    }
    Items.clear();
    WaitingTicks = 0;
    Worked();
}

void TStoreRecorder::Summarise()
{
    if (Touched.empty() && Finished.empty())
        return;
    try {
        Db->Summarise(Touched, Finished);
        Db->Checkpoint();
        // Cleared once both calls have succeeded; after a failed checkpoint the same minutes are
        // made again from the ticks.
        Touched.clear();
        Finished.clear();
    } catch (const TSqliteError& error) {
        // Tried again with the next checkpoint: the ticks are written.
        Failed(error, Last.Checkpoint);
    }
}

void TStoreRecorder::Failed(const TSqliteError& error, std::int64_t steady)
{
    if (FailingSince < 0)
        FailingSince = steady;
    // A damaged store is moved aside when it is opened again.
    if (error.IsCorrupt())
        Db.reset();
    // A row of failures is told once. A lock is borne for a while: with BusyTolerated at 60000 and
    // the first failure at 1000, a busy store is told from 61000 on, other errors at once.
    if (FailingTold || (error.IsBusy() && steady - FailingSince < Times.BusyTolerated))
        return;
    FailingTold = true;
    Notify({TStoreNotice::Failing, FilePath, error.what()});
}

void TStoreRecorder::Worked()
{
    // Failures that were not told, such as a short lock, end without a notice.
    if (FailingTold)
        Notify({TStoreNotice::Recovered, FilePath, {}});
    FailingSince = -1;
    FailingTold = false;
}
