/*
 * Turns stored readings and alarms into text for web clients. Two functions build a whole JSON
 * document in one string: one joins the store's history with a snapshot of the running sensors,
 * the other lists alarms by start time and corrects their ends from the run. The stream class
 * instead yields a long export piece by piece, keeping its place between calls by moving its own
 * start time forward. In both JSON documents a missing value is written as null, so that it can't
 * be mistaken for a real zero.
 */
#include "web_data.h"

#include "record/history_columns.h"
#include "record/history_stats.h"
#include "sensor/temp_text.h"
#include "web_state.h"

#include <QDateTime>

#include <algorithm>
#include <utility>

namespace {

// Bounds how many readings one call of Next holds in memory, and doubles as its end test: a
// shorter batch means the range is used up.
constexpr std::int64_t Batch = 1000;

std::string Optional(const std::optional<std::int32_t>& value)
{
    return value ? std::to_string(*value) : std::string("null");
}

std::string Point(const std::optional<THistoryStats::TPoint>& point)
{
    return point ? "[" + std::to_string(point->Time) + "," + std::to_string(point->Hundredths) + "]"
                 : std::string("null");
}

// An end time of 0 means the alarm has no end yet and becomes null. Limits go out as the raw
// stored integers here, while AlarmsJson passes them through TempText.
std::string AlarmSpans(const std::vector<TAlarmSpan>& spans)
{
    std::string json = "[";
    for (const TAlarmSpan& span : spans) {
        if (json.size() > 1)
            json += ',';
        json += std::string("{\"kind\":\"") + AlarmKindName(span.Kind) + "\",\"start\":" + std::to_string(span.Started) +
                ",\"end\":" + (span.Ended ? std::to_string(span.Ended) : std::string("null")) +
                ",\"limit\":" + Optional(span.Limit) + "}";
    }
    return json + "]";
}

}  // namespace

// The run's sensors decide what is listed and in which order: a stored series that matches none of
// them is left out, and a sensor without a stored series still gets an entry, with no readings.
std::string HistoryJson(TReadingStore& store, const TWebState& state, std::int64_t from, std::int64_t to, int columns)
{
    // The width of the range and the number of columns together choose the level of detail read
    // from the store. For the joining distance below, an interval of 1000 ms gives 3000, the
    // floor, and one of 10000 ms gives 20000.
    const std::int64_t span = to - from;
    // Readings further apart than two intervals are not joined (the run
    // stopped); a second or so of lateness is no break.
    const std::int64_t joinWithin = std::max<std::int64_t>(3000, 2 * state.IntervalMs());
    const std::vector<TReadingStore::TSeries> stored = store.Series(state.Port(), LevelFor(span, columns), from, to);
    std::string json = "{\"from\":" + std::to_string(from) + ",\"to\":" + std::to_string(to) + ",\"series\":[";
    // One copy serves the whole loop, so names and limits agree with each other even if the run
    // changes meanwhile. The comma test below compares addresses within this copy, so the loop
    // must go by reference.
    const TWebState::TNow now = state.Now();
    for (const TWebState::TSensorNow& sensor : now.Sensors) {
        // The run's sensor as the store has it: by its identity, or by its
        // name where the store knows the port by another name.
        auto found = std::find_if(stored.begin(), stored.end(), [&](const TReadingStore::TSeries& series) {
            return series.Sensor.Id == sensor.Sensor.Id;
        });
        if (found == stored.end())
            found = std::find_if(stored.begin(), stored.end(), [&](const TReadingStore::TSeries& series) {
                return series.Sensor.Name == sensor.Sensor.Name;
            });
        const TReadingStore::TSeries none;
        const TReadingStore::TSeries& series = found == stored.end() ? none : *found;
        json += std::string(&sensor == &now.Sensors.front() ? "" : ",") +
                "{\"name\":" + JsonString(sensor.Sensor.Name) + ",\"columns\":[";
        bool first = true;
        for (const THistoryColumn& column : ReduceToColumns(series.Buckets, from, to, columns, joinWithin)) {
            json += std::exchange(first, false) ? "" : ",";
            if (!column.HasReading) {
                json += "null";
                continue;
            }
            // The order is the format: lowest, highest, first, last, then 1 for a summary and 1
            // for a break before it, as in [2040,2110,2050,2100,0,1]. An empty column keeps its
            // place as null, so position still tells the time.
            json += "[" + std::to_string(column.Lowest) + "," + std::to_string(column.Highest) + "," +
                    std::to_string(column.First) + "," + std::to_string(column.Last) + "," +
                    (column.Summary ? "1" : "0") + "," + (column.BreakBefore ? "1" : "0") + "]";
        }
        // Taken from the stored buckets, not from the columns just written.
        const THistoryStats stats = StatsOf(series.Buckets, from, to);
        json += "],\"latest\":" + Point(stats.Latest) + ",\"lowest\":" + Point(stats.Lowest) +
                ",\"highest\":" + Point(stats.Highest) + ",\"mean\":" +
                (stats.MeanHundredths ? std::to_string(static_cast<std::int64_t>(*stats.MeanHundredths + 0.5))
                                      : std::string("null"));
        json += ",\"alarms\":" + AlarmSpans(series.Alarms) + ",\"upper\":" + Optional(sensor.Alarms.Upper) +
                ",\"lower\":" + Optional(sensor.Alarms.Lower) + "}";
    }
    return json + "]}";
}

std::string AlarmsJson(TReadingStore& store, const std::string& port, std::int64_t from, std::int64_t to,
                       const std::string& sensorName, const std::vector<TWebState::TSensorNow>& running)
{
    // The store ends an alarm still on at its sensor's last tick; the run
    // knows it is on.
    const auto stillOn = [&running](const std::string& name, const TAlarmSpan& span) {
        // The start must match as well as name and kind, so an earlier, finished alarm of the same
        // kind keeps its end.
        return std::any_of(running.begin(), running.end(), [&](const TWebState::TSensorNow& sensor) {
            const auto since = sensor.OnSince.find(span.Kind);
            return sensor.Sensor.Name == name && since != sensor.OnSince.end() && since->second == span.Started;
        });
    };
    // Name points into the sensors vector below, which must stay unchanged until the JSON is
    // written.
    struct TNamed {
        const std::string* Name;
        TAlarmSpan Span;
    };
    std::vector<TSensor> sensors = store.Sensors(port);
    std::vector<TNamed> spans;
    for (const TSensor& sensor : sensors)
        if (sensorName.empty() || sensor.Name == sensorName)
            for (const TAlarmSpan& span : store.Alarms(port, from, to, sensor.Name))
                spans.push_back({&sensor.Name, span});
    // Alarms are gathered sensor by sensor, so they need sorting; those that start together keep
    // the store's sensor order.
    std::stable_sort(spans.begin(), spans.end(),
                     [](const TNamed& a, const TNamed& b) { return a.Span.Started < b.Span.Started; });
    const auto time = [](std::int64_t ms) {
        return ms ? '"' + Iso8601(QDateTime::fromMSecsSinceEpoch(ms)) + '"' : std::string("null");
    };
    std::string json = "[";
    for (const TNamed& named : spans) {
        const TAlarmSpan& span = named.Span;
        json += std::string(json.size() > 1 ? "," : "") + "\n{\"kind\":\"" + AlarmKindName(span.Kind) +
                "\",\"start\":" + time(span.Started) +
                ",\"end\":" + time(stillOn(*named.Name, span) ? 0 : span.Ended) + ",\"limit\":" +
                (span.Limit ? TempText(*span.Limit) : std::string("null")) + ",\"sensor\":" + JsonString(*named.Name) +
                "}";
    }
    return json + "\n]\n";
}

TReadingsStream::TReadingsStream(std::unique_ptr<TReadingStore> store, std::string port, std::int64_t from,
                                 std::int64_t to, TLogFormat format, std::string sensorName, TTempUnit unit)
    : Store(std::move(store)), Port(std::move(port)), SensorName(std::move(sensorName)), From(from), To(to),
      Format(format), Unit(unit)
{
}

// Call until it returns an empty string, which happens only when nothing is left. The opening
// bracket or header goes out with the first part, the closing bracket with the last.
std::string TReadingsStream::Next()
{
    if (Ended)
        return {};
    std::string part;
    if (!std::exchange(Begun, true)) {
        if (Format == TLogFormat::Json)
            part = "[";
        else if (const std::optional<std::string> header = HeaderLine(Format, Unit, true))
            part = *header + "\n";
    }
    // Measured after the header, so that the header is not taken for readings when the batch is
    // cut.
    const std::size_t batchStart = part.size();
    std::int64_t read = 0;
    // Where the ticks of the last time read begin: a batch may end among
    // the sensors of one time, and those are then read again with the rest.
    std::int64_t lastTime = 0;
    std::size_t lastStart = part.size();
    bool anyBeforeLast = AnyReading;
    Store->ForEachTick(
        Port, From, To,
        [&](const TReadingStore::TStoredTick& stored) {
            // The mark is set before the line and its leading JSON comma are added, so cutting
            // there removes both.
            if (read++ == 0 || stored.Tick.Time != lastTime) {
                lastTime = stored.Tick.Time;
                lastStart = part.size();
                anyBeforeLast = AnyReading;
            }
            const std::string line = ReadingLine(Format, Iso8601(QDateTime::fromMSecsSinceEpoch(stored.Tick.Time)),
                                                 stored.Tick, Unit, stored.Sensor.Name);
            if (Format == TLogFormat::Json)
                part += std::exchange(AnyReading, true) ? ",\n" + line : "\n" + line;
            else
                part += line + "\n";
        },
        Batch, SensorName);
    if (read < Batch) {
        Ended = true;
        if (Format == TLogFormat::Json)
            part += "\n]\n";
    } else if (lastStart > batchStart) {
        // With three sensors, 1000 readings are 333 full times and one reading of the next. That
        // one is cut off and From set to its time, so the next call reads all three together,
        // without a gap or a repeat.
        part.resize(lastStart);
        AnyReading = anyBeforeLast;
        From = lastTime;
    } else {
        // Cutting here would leave no readings, and an unmoved From would fetch the same batch
        // forever.
        From = lastTime + 1;  // a whole batch at one time: nothing more is there at it
    }
    return part;
}
