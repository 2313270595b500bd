#include "store_thread.h"

#include "record/csv_file.h"

#include <QDateTime>

#include <chrono>

namespace {

std::int64_t Steady()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t Wall()
{
    return QDateTime::currentMSecsSinceEpoch();
}

}  // namespace

TStoreThread::TStoreThread(std::string path, TStoreTimes times, std::function<void()> wake,
                           TStoreRecorder::TNotify notify)
    : Recorder(std::move(path), times,
               [this, notify = std::move(notify)](const TStoreNotice& notice) {
                   Jobs.Reply([notify, notice] { notify(notice); });
               }),
      Jobs("thermometer-db", std::move(wake), std::chrono::milliseconds(1000), [this] { Poll(); })
{
}

TStoreThread::~TStoreThread()
{
    Flush();
    Jobs.AwaitIdle();
}

void TStoreThread::Poll()
{
    Recorder.Poll(Steady(), Wall());
}

void TStoreThread::BeginRun(std::int64_t run, const std::string& port, std::int64_t time)
{
    // The store is opened here, not at start: what is wrong with it is told
    // as measuring begins.
    Jobs.Send([this, run, port, time] {
        Recorder.BeginRun(run, port, time);
        Poll();
    });
}

// A tick waits for the store's next look, at most a second: it is written
// with the next commit, seconds later, in any case.
void TStoreThread::Add(std::int64_t run, const TTick& tick)
{
    Jobs.Post([this, run, tick] { Recorder.Add(run, tick); });
}

void TStoreThread::EndRun(std::int64_t run, std::int64_t time)
{
    Jobs.Send([this, run, time] { Recorder.EndRun(run, time); });
}

void TStoreThread::AddAlarm(std::int64_t run, const TAlarmEvent& event)
{
    Jobs.Send([this, run, event] { Recorder.AddAlarm(run, event); });
}

void TStoreThread::Flush()
{
    Jobs.Send([this] { Recorder.Flush(Steady(), Wall()); });
}

void TStoreThread::FlushAndWait()
{
    Flush();
    Jobs.AwaitIdle();
}

void TStoreThread::Read(const std::string& port, TStoreLevel level, std::int64_t from, std::int64_t before,
                        std::function<void(const TSpan&)> done)
{
    Jobs.Send([this, port, level, from, before, done = std::move(done)] {
        TSpan span;
        if (!Recorder.Store())
            Recorder.Open(Steady(), Wall());
        if (TReadingStore* store = Recorder.Store()) {
            try {
                span.Buckets = store->Buckets(port, level, from, before - 1);
                span.Oldest = store->Oldest(port);
                span.Alarms = store->Alarms(port, from, before - 1);
            } catch (const TSqliteError&) {
                // The history shows what the window has; a failing store is
                // told by the writes.
                span = {};
            }
        }
        Jobs.Reply([done, span] { done(span); });
    });
}

void TStoreThread::SaveCsv(const std::string& port, std::int64_t from, std::int64_t before, std::vector<TTick> newer,
                           const QString& path, std::function<void(const QString&)> done)
{
    Jobs.Send([this, port, from, before, newer = std::move(newer), path, done = std::move(done)] {
        std::vector<TTick> ticks;
        if (!Recorder.Store())
            Recorder.Open(Steady(), Wall());
        if (TReadingStore* store = Recorder.Store()) {
            try {
                store->ForEachTick(port, from, before - 1,
                                   [&](const TReadingStore::TStoredTick& stored) { ticks.push_back(stored.Tick); });
            } catch (const TSqliteError&) {
                ticks.clear();  // what the window has is saved all the same
            }
        }
        ticks.insert(ticks.end(), newer.begin(), newer.end());
        const QString reason = ::SaveCsv(ticks, path);
        Jobs.Reply([done, reason] { done(reason); });
    });
}
