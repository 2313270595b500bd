#include "store_thread.h"

#include "record/csv_file.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

// A point measured is not thrown away for a commit of another program's:
// the store waits seconds for it, then again less than a reading.
class TWaitingForAPoint {
public:
    explicit TWaitingForAPoint(TReadingStore& store) : Store(store)
    {
        Store.WaitWhenBusy(TReadingStore::PointBusyWaitMs);
    }
    TWaitingForAPoint(const TWaitingForAPoint&) = delete;
    TWaitingForAPoint& operator=(const TWaitingForAPoint&) = delete;
    ~TWaitingForAPoint()
    {
        try {
            Store.WaitWhenBusy(TReadingStore::ReadingBusyWaitMs);
        } catch (const TSqliteError&) {
            // The connection failed meanwhile: it is opened again, as it was.
        }
    }

private:
    TReadingStore& Store;
};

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
                           TStoreRecorder::TNotify notify, TReadingStore::TPortResolver resolve, TUse use)
    : Use(use),
      Recorder(
          std::move(path), times,
          [this, notify = std::move(notify)](const TStoreNotice& notice) {
              Jobs.Reply([notify, notice] { notify(notice); });
          },
          std::move(resolve)),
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
    if (Use == TUse::ReadOnly)
        return;
    Recorder.Poll(Steady(), Wall());
    if (!Watched.empty() && Steady() >= NextCalibrationLook)
        LookAtCalibration(false);
}

TReadingStore* TStoreThread::OpenStore()
{
    if (Use == TUse::ReadOnly) {
        // Another program's store, as it is: none until there is one.
        if (!ReadOnly && QFile::exists(QString::fromStdString(Recorder.Path()))) {
            try {
                auto opened = std::make_unique<TReadingStore>(Recorder.Path(), TReadingStore::TAccess::Read, Wall());
                if (opened->Opened() != TReadingStore::TOpened::Newer)
                    ReadOnly = std::move(opened);
            } catch (const TSqliteError&) {
                // Not readable now: looked at again at the next read.
            }
        }
        return ReadOnly.get();
    }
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
    std::vector<TCorrection> found(Watched.size());
    try {
        // At a run's start the store may not be open yet: it is read apart,
        // so that the first reading never waits for the repairs and ageing
        // that opening it for writing does. No store, no calibration: none
        // is made just to look. A failing store is opened again on the
        // recorder's schedule, not here. A store of an earlier version is
        // upgraded first: its points may move to the port's stable name.
        TReadingStore* store = Recorder.Store();
        std::unique_ptr<TReadingStore> reader;
        if (!store && tellAnyway && QFile::exists(QString::fromUtf8(Recorder.Path().c_str()))) {
            reader = std::make_unique<TReadingStore>(Recorder.Path(), TReadingStore::TAccess::Read, Wall());
            if (reader->Opened() != TReadingStore::TOpened::Newer)
                store = reader.get();
            if (reader->Earlier()) {
                reader.reset();
                store = OpenStore();
            }
        }
        if (store)
            for (std::size_t i = 0; i < Watched.size(); ++i)
                found[i] = KeptCorrection(store->Calibration(Watched[i]), Wall());
    } catch (const TSqliteError&) {
        // Busy or failing for a moment: what is in force stays.
        if (!tellAnyway)
            return;
        found.assign(Watched.size(), TCorrection());
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (tellAnyway || found[i] != Told[i])
            Jobs.Reply([changed = CalibrationChanged, i, correction = found[i]] { changed(i, correction); });
    }
    Told = std::move(found);
}

void TStoreThread::WatchCalibration(std::vector<TSensorId> sensors,
                                    std::function<void(std::size_t, const TCorrection&)> changed)
{
    Jobs.Send([this, sensors = std::move(sensors), changed = std::move(changed)] {
        Watched = sensors;
        Told.assign(Watched.size(), TCorrection());
        CalibrationChanged = changed;
        LookAtCalibration(true);
    });
}

void TStoreThread::ReadCalibration(const TSensorId& sensor,
                                   std::function<void(const std::vector<TCalibrationPoint>&)> done)
{
    Jobs.Send([this, sensor, done = std::move(done)] {
        std::vector<TCalibrationPoint> points;
        if (TReadingStore* store = OpenStore()) {
            try {
                points = store->Calibration(sensor);
            } catch (const TSqliteError&) {
                points.clear();
            }
        }
        Jobs.Reply([done, points] { done(points); });
    });
}

void TStoreThread::AddCalibration(const TSensorId& sensor, const TCalibrationPoint& point,
                                  std::function<void(const TCalibrationPlan&, const std::string&)> done)
{
    Jobs.Send([this, sensor, point, done = std::move(done)] {
        TCalibrationPlan plan;
        std::string failure;
        try {
            TReadingStore& store = WritableStore();
            const TWaitingForAPoint waiting(store);
            plan = store.AddCalibration(sensor, point);
        } catch (const TSqliteError& error) {
            failure = error.what();
        }
        if (!Watched.empty() && failure.empty())
            LookAtCalibration(false);
        Jobs.Reply([done, plan, failure] { done(plan, failure); });
    });
}

void TStoreThread::ClearCalibration(const TSensorId& sensor, std::int64_t now,
                                    std::function<void(const std::string&)> done)
{
    Jobs.Send([this, sensor, now, done = std::move(done)] {
        std::string failure;
        try {
            WritableStore().ClearCalibration(sensor, now);
        } catch (const TSqliteError& error) {
            failure = error.what();
        }
        if (!Watched.empty() && failure.empty())
            LookAtCalibration(false);
        Jobs.Reply([done, failure] { done(failure); });
    });
}

void TStoreThread::BeginRun(std::int64_t run, const std::string& port, std::int64_t time,
                            std::vector<TSensor> sensors)
{
    // The store is opened here, not at start: what is wrong with it is told
    // as measuring begins.
    Jobs.Send([this, run, port, time, sensors = std::move(sensors)]() mutable {
        Recorder.BeginRun(run, port, time, std::move(sensors));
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
                span.Series = store->Series(port, level, from, before - 1);
                span.Oldest = store->Oldest(port);
                if (!span.Series.empty()) {
                    span.Buckets = span.Series.front().Buckets;
                    span.Alarms = span.Series.front().Alarms;
                }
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
                           std::vector<TSensor> newerSensors, const QString& path, TTempUnit unit,
                           std::function<void(const QString&)> done)
{
    Jobs.Send([this, port, from, before, newer = std::move(newer), newerSensors = std::move(newerSensors), path, unit,
               done = std::move(done)] {
        std::vector<TCsvRow> rows;
        if (TReadingStore* store = OpenStore()) {
            try {
                store->ForEachTick(port, from, before - 1, [&](const TReadingStore::TStoredTick& stored) {
                    rows.push_back({stored.Tick, stored.Sensor.Name});
                });
            } catch (const TSqliteError&) {
                rows.clear();  // what the window has is saved all the same
            }
        }
        for (const TTick& tick : newer)
            rows.push_back({tick, tick.Sensor < newerSensors.size() ? newerSensors[tick.Sensor].Name : std::string()});
        std::stable_sort(rows.begin(), rows.end(),
                         [](const TCsvRow& a, const TCsvRow& b) { return a.Tick.Time < b.Tick.Time; });
        const QString reason = ::SaveCsv(rows, path, unit);
        Jobs.Reply([done, reason] { done(reason); });
    });
}
