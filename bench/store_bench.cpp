// The store of readings: what a tick of one or eight sensors costs the
// engine's thread and the store's, what a day of recording one, four or
// eight sensors writes to the disk; and, on one long store, how long the
// history window takes to read and draw 24 hours, 30 days and a year of one
// sensor and 30 days of eight at 800 × 400 from a connection opened for it,
// each against another span in the same run (ratio_to_day, ratio_to_one),
// how much the half-hour and six-hour summaries add to the file, what the
// page's 30 days cost, and how an upgraded store gains those summaries.
//
// The long store is generated (a reading a second for the last 30 days, and
// minute summaries for the 11 months before them; seven more sensors'
// summaries for the whole year), not recorded in real time.
#include "long_store.h"
#include "record/history_stats.h"
#include "store/reading_store.h"
#include "store/store_recorder.h"
#include "store/store_thread.h"
#include "ui/history_graph.h"
#include "web/web_data.h"
#include "web/web_state.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// The long store, in a folder of its own, made once: a year of COM1's first
// sensor and seven more sensors.
class TLongStore {
public:
    static constexpr int Sensors = 8;
    TLongStore()
        : Now(QDateTime::currentMSecsSinceEpoch() / Minute * Minute), Bytes(MakeLongStore(Path(), Now, 335, Sensors))
    {
        TSqliteDb db(Path(), TSqliteDb::TMode::ReadOnly);
        LevelBytes = db.IntOf("SELECT sum(pgsize) FROM dbstat WHERE name IN "
                              "('half_hours', 'six_hours', 'unbuilt_levels', 'sqlite_autoindex_unbuilt_levels_1')")
                         .value_or(0);
    }
    std::string Path() const { return Folder.filePath("readings.sqlite").toStdString(); }

    QTemporaryDir Folder;
    std::int64_t Now;
    std::int64_t Bytes;
    std::int64_t LevelBytes = 0;
};

TLongStore& LongStore()
{
    static TLongStore store;
    return store;
}

using TClock = std::chrono::steady_clock;

// What the history window does for a span: open the store, read the span at
// the level for its 800 columns from half a span before it (as the window
// asks), the first sensor's (`all` false) or all eight's, reduce them to
// columns with the first one's figures, and draw them. Gives the buckets
// read and the time until the drawing.
struct TOpened {
    std::size_t Rows = 0;
    TClock::duration Read{};
};
TOpened OpenSpan(const TLongStore& store, std::int64_t span, bool all, THistoryGraph& graph, QImage& image)
{
    const TClock::time_point start = TClock::now();
    TReadingStore reading(store.Path(), TReadingStore::TAccess::Read, store.Now);
    const TStoreLevel level = LevelFor(span, graph.width());
    const std::int64_t from = store.Now - span - span / 2;
    std::vector<TReadingStore::TSeries> series;
    if (all)
        series = reading.Series("COM1", level, from, store.Now);
    else
        series.push_back({{}, reading.Buckets("COM1", level, from, store.Now, "COM1"),
                          reading.Alarms("COM1", from, store.Now, "COM1")});
    TOpened opened;
    std::vector<THistoryGraph::TSeries> drawn;
    for (TReadingStore::TSeries& one : series) {
        opened.Rows += one.Buckets.size();
        drawn.push_back({std::move(one.Buckets), THistoryGraph::SeriesColour(drawn.size())});
    }
    benchmark::DoNotOptimize(StatsOf(drawn.front().Buckets, store.Now - span, store.Now));
    opened.Read = TClock::now() - start;
    graph.SetView(std::move(drawn), store.Now - span, store.Now);
    graph.render(&image);
    benchmark::DoNotOptimize(image.bits());
    return opened;
}

struct TSpanAsked {
    std::int64_t Span;
    bool All;
};

double Ratio(TClock::duration a, TClock::duration b)
{
    return std::chrono::duration<double>(a) / std::chrono::duration<double>(b);
}

// A span's time, and its time over another's (`ratio`) opened in turn with
// it in the same run; read_`ratio` compares the reads alone (the store,
// the columns and the figures, not the drawing).
void OpenAgainst(benchmark::State& state, TSpanAsked span, TSpanAsked other, const std::string& ratio)
{
    TLongStore& store = LongStore();
    THistoryGraph graph;
    graph.resize(800, 400);
    QImage image(graph.size(), QImage::Format_ARGB32_Premultiplied);
    TClock::duration own{};
    TClock::duration others{};
    TClock::duration ownRead{};
    TClock::duration otherRead{};
    std::size_t rows = 0;
    for (auto _ : state) {
        const TClock::time_point start = TClock::now();
        const TOpened opened = OpenSpan(store, span.Span, span.All, graph, image);
        own += TClock::now() - start;
        ownRead += opened.Read;
        rows = opened.Rows;
        state.PauseTiming();
        const TClock::time_point otherStart = TClock::now();
        otherRead += OpenSpan(store, other.Span, other.All, graph, image).Read;
        others += TClock::now() - otherStart;
        state.ResumeTiming();
    }
    const int sensors = span.All ? TLongStore::Sensors : 1;
    state.counters["sensors"] = sensors;
    state.counters["rows_per_sensor"] = static_cast<double>(rows) / sensors;
    if (!ratio.empty()) {
        state.counters[ratio] = Ratio(own, others);
        state.counters["read_" + ratio] = Ratio(ownRead, otherRead);
    }
    state.counters["file_bytes"] = static_cast<double>(store.Bytes);
    // What the half-hour and six-hour summaries add to the rest of the file.
    state.counters["levels_add_pct"] =
        100.0 * static_cast<double>(store.LevelBytes) / static_cast<double>(store.Bytes - store.LevelBytes);
}

constexpr TSpanAsked DayOfOne{Day, false};

void BM_HistoryOpen24Hours(benchmark::State& state)
{
    OpenAgainst(state, DayOfOne, DayOfOne, {});
}
BENCHMARK(BM_HistoryOpen24Hours)->Unit(benchmark::kMillisecond);

void BM_HistoryOpen30Days(benchmark::State& state)
{
    OpenAgainst(state, {30 * Day, false}, DayOfOne, "ratio_to_day");
}
BENCHMARK(BM_HistoryOpen30Days)->Unit(benchmark::kMillisecond);

void BM_HistoryOpenYear(benchmark::State& state)
{
    OpenAgainst(state, {365 * Day, false}, DayOfOne, "ratio_to_day");
}
BENCHMARK(BM_HistoryOpenYear)->Unit(benchmark::kMillisecond);

void BM_HistoryOpen30DaysEightSensors(benchmark::State& state)
{
    OpenAgainst(state, {30 * Day, true}, {30 * Day, false}, "ratio_to_one");
}
BENCHMARK(BM_HistoryOpen30DaysEightSensors)->Unit(benchmark::kMillisecond);

// A store of the version before the half hours and six hours, the long one
// taken back to it, opened to write and given its new levels a step at a
// time as the recorder does between writes: the longest step (the most a
// write can wait for one) and how many a year of eight sensors takes.
void BM_UpgradedStoreLevelSteps(benchmark::State& state)
{
    TLongStore& store = LongStore();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("readings.sqlite"));
        QFile::copy(QString::fromStdString(store.Path()), path);
        {
            TSqliteDb db(path.toStdString(), TSqliteDb::TMode::ReadWriteCreate);
            db.Exec("DROP TABLE half_hours; DROP TABLE six_hours; DROP TABLE unbuilt_levels; "
                    "PRAGMA user_version = 4;");
        }
        TReadingStore upgraded(path.toStdString(), TReadingStore::TAccess::Write, store.Now);
        state.ResumeTiming();
        int steps = 0;
        double longest = 0;
        for (bool more = true; more; ++steps) {
            const TClock::time_point start = TClock::now();
            more = upgraded.BuildLevels();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(TClock::now() - start).count());
        }
        state.counters["steps"] = steps;
        state.counters["longest_step_ms"] = longest;
    }
}
BENCHMARK(BM_UpgradedStoreLevelSteps)->Unit(benchmark::kSecond)->Iterations(1);

// The page's 30 days of the eight sensors, 1000 columns, from a connection
// opened for it, as the web server answers /api/v1/history.
void BM_PageHistory30DaysEightSensors(benchmark::State& state)
{
    TLongStore& store = LongStore();
    TWebState web("COM1", TAlarmSettings(), 1000);
    std::vector<TSensor> sensors;
    for (int i = 0; i < TLongStore::Sensors; ++i)
        sensors.push_back({{"COM1", TSensorId::FirstAddress + i, 1}, i == 0 ? "COM1" : "sensor" + std::to_string(i)});
    web.SetSensors(sensors);
    std::size_t bytes = 0;
    for (auto _ : state) {
        TReadingStore reading(store.Path(), TReadingStore::TAccess::Read, store.Now);
        bytes = HistoryJson(reading, web, store.Now - 30 * Day, store.Now, 1000).size();
    }
    state.counters["json_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PageHistory30DaysEightSensors)->Unit(benchmark::kMillisecond);

}  // namespace
