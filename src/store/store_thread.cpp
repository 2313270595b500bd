#include "store_thread.h"

#include "record/csv_file.h"

#include <QDateTime>
#include <QFile>

#include <chrono>
#include <memory>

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
    if (Watched && Steady() >= NextCalibrationLook)
        LookAtCalibration(false);
}

TReadingStore* TStoreThread::OpenStore()
{
    if (!Recorder.Store())
        Recorder.Open(Steady(), Wall());
    return Recorder.Store();
}

TReadingStore& TStoreThread::WritableStore()
{
    if (TReadingStore* store = OpenStore())
        return *store;
    throw TSqliteError(14 /* SQLITE_CANTOPEN */, "the store cannot be opened");
}

void TStoreThread::LookAtCalibration(bool tellAnyway)
{
    NextCalibrationLook = Steady() + CalibrationLookEvery;
    TCorrection found;
    try {
        // At a run's start the store may not be open yet: it is read apart,
        // so that the first reading never waits for the repairs and ageing
        // that opening it for writing does. No store, no calibration: none
        // is made just to look. A failing store is opened again on the
        // recorder's schedule, not here.
        TReadingStore* store = Recorder.Store();
        std::unique_ptr<TReadingStore> reader;
        if (!store && tellAnyway && QFile::exists(QString::fromUtf8(Recorder.Path().c_str()))) {
            reader = std::make_unique<TReadingStore>(Recorder.Path(), TReadingStore::TAccess::Read, Wall());
            if (reader->Opened() != TReadingStore::TOpened::Newer)
                store = reader.get();
        }
        if (store)
            found = TCorrection(store->Calibration(*Watched));
    } catch (const TSqliteError&) {
        // Busy or failing for a moment: what is in force stays.
        if (!tellAnyway)
            return;
    }
    if (!tellAnyway && found == Told)
        return;
    Told = found;
    Jobs.Reply([changed = CalibrationChanged, found] { changed(found); });
}

void TStoreThread::WatchCalibration(const TConverterKey& converter, std::function<void(const TCorrection&)> changed)
{
    Jobs.Send([this, converter, changed = std::move(changed)] {
        Watched = converter;
        CalibrationChanged = changed;
        LookAtCalibration(true);
    });
}

void TStoreThread::ReadCalibration(const TConverterKey& converter,
                                   std::function<void(const std::vector<TCalibrationPoint>&)> done)
{
    Jobs.Send([this, converter, done = std::move(done)] {
        std::vector<TCalibrationPoint> points;
        if (TReadingStore* store = OpenStore()) {
            try {
                points = store->Calibration(converter);
            } catch (const TSqliteError&) {
                points.clear();
            }
        }
        Jobs.Reply([done, points] { done(points); });
    });
}

void TStoreThread::AddCalibration(const TConverterKey& converter, const TCalibrationPoint& point,
                                  std::function<void(const TCalibrationPlan&, const std::string&)> done)
{
    Jobs.Send([this, converter, point, done = std::move(done)] {
        TCalibrationPlan plan;
        std::string failure;
        try {
            plan = WritableStore().AddCalibration(converter, point);
        } catch (const TSqliteError& error) {
            failure = error.what();
        }
        if (Watched && failure.empty())
            LookAtCalibration(false);
        Jobs.Reply([done, plan, failure] { done(plan, failure); });
    });
}

void TStoreThread::ClearCalibration(const TConverterKey& converter, std::int64_t now,
                                    std::function<void(const std::string&)> done)
{
    Jobs.Send([this, converter, now, done = std::move(done)] {
        std::string failure;
        try {
            WritableStore().ClearCalibration(converter, now);
        } catch (const TSqliteError& error) {
            failure = error.what();
        }
        if (Watched && failure.empty())
            LookAtCalibration(false);
        Jobs.Reply([done, failure] { done(failure); });
    });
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
        if (TReadingStore* store = OpenStore()) {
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
                           const QString& path, TTempUnit unit, std::function<void(const QString&)> done)
{
    Jobs.Send([this, port, from, before, newer = std::move(newer), path, unit, done = std::move(done)] {
        std::vector<TTick> ticks;
        if (TReadingStore* store = OpenStore()) {
            try {
                store->ForEachTick(port, from, before - 1,
                                   [&](const TReadingStore::TStoredTick& stored) { ticks.push_back(stored.Tick); });
            } catch (const TSqliteError&) {
                ticks.clear();  // what the window has is saved all the same
            }
        }
        ticks.insert(ticks.end(), newer.begin(), newer.end());
        const QString reason = ::SaveCsv(ticks, path, unit);
        Jobs.Reply([done, reason] { done(reason); });
    });
}
