// The store of readings: what a tick of one or eight sensors costs the
// engine's thread and the store's, what a day of recording one, four or
// eight sensors writes to the disk, how big the file is
// after 30 days and after a year, and how long the history window takes to
// read and draw its 30-day and 1-year spans at 800 × 400 from a connection
// opened for it.
//
// The long stores are generated (a reading a second for the last 30 days,
// and minute summaries for the year before them), not recorded in real time.
#include "long_store.h"
#include "record/history_stats.h"
#include "store/reading_store.h"
#include "store/store_recorder.h"
#include "store/store_thread.h"
#include "ui/history_graph.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t Second = 1000;
constexpr std::int64_t Minute = 60 * Second;
constexpr std::int64_t Day = 24 * 60 * Minute;

// Bytes the process has handed to write() so far (the log, the store file and
// the checkpoints' copies).
std::int64_t BytesWritten()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:")
            return value;
    return -1;
}

// The sensors of a run on COM1: 0x68 to 0x6F, channel 1 of each.
std::vector<TSensor> SensorsOfRun(int count)
{
    std::vector<TSensor> sensors;
    for (int i = 0; i < count; ++i)
        sensors.push_back({{"COM1", TSensorId::FirstAddress + i, 1}, "sensor" + std::to_string(i)});
    return sensors;
}

// The engine's side: handing a tick of every sensor to the store's thread,
// one Add each (the goal: 8 µs for eight sensors).
void BM_TickHandedOver(benchmark::State& state)
{
    const int sensors = static_cast<int>(state.range(0));
    QTemporaryDir folder;
    TStoreThread store(folder.filePath("readings.sqlite").toStdString(), TStoreTimes(), [] {},
                       [](const TStoreNotice&) {});
    store.BeginRun(1, "COM1", 0, SensorsOfRun(sensors));
    std::int64_t time = QDateTime::currentMSecsSinceEpoch();
    for (auto _ : state) {
        for (int s = 0; s < sensors; ++s)
            store.Add(1, {time, Temperature(time) + s, TGapCause::None, std::nullopt, static_cast<std::uint8_t>(s)});
        time += Second;
    }
    state.counters["sensors"] = sensors;
    store.FlushAndWait();
}
BENCHMARK(BM_TickHandedOver)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

// The store's side, for a day at a tick a second of 1, 4 or 8 sensors on
// simulated clocks: each tick, and the commits, summaries and checkpoints
// that fall due. Its time per iteration is all of that; what it writes a
// day grows at most as the sensors do (bytes_per_sensor_day).
void BM_RecordedDay(benchmark::State& state)
{
    const int sensors = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const std::string path = folder.filePath("readings.sqlite").toStdString();
        const std::int64_t start = QDateTime::currentMSecsSinceEpoch();
        TStoreRecorder recorder(path, TStoreTimes(), [](const TStoreNotice&) {});
        recorder.Open(0, start);
        recorder.BeginRun(1, "COM1", start, SensorsOfRun(sensors));
        const std::int64_t before = BytesWritten();
        state.ResumeTiming();
        for (std::int64_t s = 0; s < 86'400; ++s) {
            const std::int64_t wall = start + s * Second;
            for (int i = 0; i < sensors; ++i)
                recorder.Add(1, {wall, Temperature(wall) + i, TGapCause::None, std::nullopt,
                                 static_cast<std::uint8_t>(i)});
            recorder.Poll((s + 1) * Second, wall + Second);
        }
        recorder.Flush(86'401 * Second, start + 86'401 * Second);
        state.PauseTiming();
        const auto written = static_cast<double>(BytesWritten() - before);
        state.counters["sensors"] = sensors;
        state.counters["bytes_written_per_day"] = written;
        state.counters["bytes_per_sensor_day"] = written / sensors;
        state.counters["file_bytes_after_a_day"] = static_cast<double>(recorder.Store()->FileBytes());
        state.counters["ticks"] = 86'400.0 * sensors;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RecordedDay)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kSecond)->Iterations(1);

// A long store in a folder of its own, made once.
class TLongStore {
public:
    explicit TLongStore(int summaryDays)
        : Now(QDateTime::currentMSecsSinceEpoch() / Minute * Minute), Bytes(MakeLongStore(Path(), Now, summaryDays))
    {
    }
    std::string Path() const { return Folder.filePath("readings.sqlite").toStdString(); }

    QTemporaryDir Folder;
    std::int64_t Now;
    std::int64_t Bytes;
};

// What the history window does for a span: open the store, read the span at
// its level, reduce it to columns with its figures, and draw it.
void OpenSpan(benchmark::State& state, TLongStore& store, std::int64_t span)
{
    THistoryGraph graph;
    graph.resize(800, 400);
    QImage image(graph.size(), QImage::Format_ARGB32_Premultiplied);
    std::size_t rows = 0;
    for (auto _ : state) {
        TReadingStore reading(store.Path(), TReadingStore::TAccess::Read, store.Now);
        std::vector<THistoryBucket> buckets =
            reading.Buckets("COM1", LevelFor(span), store.Now - span - span / 2, store.Now);
        rows = buckets.size();
        benchmark::DoNotOptimize(StatsOf(buckets, store.Now - span, store.Now));
        graph.SetView(std::move(buckets), store.Now - span, store.Now);
        graph.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["file_bytes"] = static_cast<double>(store.Bytes);
}

void BM_HistoryOpen30Days(benchmark::State& state)
{
    static TLongStore store(0);
    OpenSpan(state, store, 30 * Day);
}
BENCHMARK(BM_HistoryOpen30Days)->Unit(benchmark::kMillisecond);

void BM_HistoryOpenYear(benchmark::State& state)
{
    static TLongStore store(335);
    OpenSpan(state, store, 365 * Day);
}
BENCHMARK(BM_HistoryOpenYear)->Unit(benchmark::kMillisecond);

}  // namespace
