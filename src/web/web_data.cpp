/*
 * Turns stored readings and alarms into the text that the web sends out. HistoryJson and
 * AlarmsJson each build a whole answer in one string from a store they are lent, while
 * TReadingsStream owns its store and hands out a span in parts, one for each call to Next. The
 * history gives its times as epoch milliseconds and its temperatures in hundredths; the alarm list
 * and the readings give ISO 8601 times. The JSON is joined by hand, so each builder works out for
 * itself when a comma is due.
 */
#include "web_data.h"

#include "record/history_columns.h"
#include "record/history_stats.h"
#include "sensor/temp_text.h"
#include "web_state.h"

#include <QDateTime>

#include <algorithm>

namespace {

// The most readings taken in one call to Next, and also its test for the end: fewer than this
// means that the span is used up.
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

std::string AlarmSpans(const std::vector<TAlarmSpan>& spans)
{
    std::string json = "[";
    for (const TAlarmSpan& span : spans) {
        // The opening bracket alone is one character, so a longer string already holds an entry
        // and needs a comma.
        if (json.size() > 1)
            json += ',';
        json += std::string("{\"kind\":\"") + AlarmKindName(span.Kind) + "\",\"start\":" + std::to_string(span.Started) +
                ",\"end\":" + (span.Ended ? std::to_string(span.Ended) : std::string("null")) +
                ",\"limit\":" + Optional(span.Limit) + "}";
    }
    return json + "]";
}

}  // namespace

// The level read depends on the length of the span. The same buckets feed the columns and the
// figures, so the store is read once for both.
std::string HistoryJson(TReadingStore& store, const TWebState& state, std::int64_t from, std::int64_t to, int columns)
{
    const std::int64_t span = to - from;
    const TStoreLevel level = LevelFor(span);
    const std::vector<THistoryBucket> buckets = store.Buckets(state.Port(), level, from, to);
    // Readings further apart than two intervals are not joined (the run
    // stopped); a second or so of lateness is no break.
    const std::int64_t joinWithin = std::max<std::int64_t>(3000, 2 * state.IntervalMs());
    std::string json = "{\"from\":" + std::to_string(from) + ",\"to\":" + std::to_string(to) + ",\"columns\":[";
    bool first = true;
    // With an interval of 1000 ms joinWithin stays at its floor of 3000; with 10000 ms it is
    // 20000.
    for (const THistoryColumn& column : ReduceToColumns(buckets, from, to, columns, joinWithin)) {
        json += first ? "" : ",";
        first = false;
        // A column without readings is still written, as null, so that those after it keep their
        // positions in the array.
        if (!column.HasReading) {
            json += "null";
            continue;
        }
        // The values carry no names, so their order is part of the format and must match what the
        // reader of this JSON expects.
        json += "[" + std::to_string(column.Lowest) + "," + std::to_string(column.Highest) + "," +
                std::to_string(column.First) + "," + std::to_string(column.Last) + "," +
                (column.Summary ? "1" : "0") + "," + (column.BreakBefore ? "1" : "0") + "]";
    }
    const THistoryStats stats = StatsOf(buckets, from, to);
    json += "],\"latest\":" + Point(stats.Latest) + ",\"lowest\":" + Point(stats.Lowest) +
            ",\"highest\":" + Point(stats.Highest) + ",\"mean\":" +
            (stats.MeanHundredths ? std::to_string(static_cast<std::int64_t>(*stats.MeanHundredths + 0.5))
                                  : std::string("null"));
    json += ",\"alarms\":" + AlarmSpans(store.Alarms(state.Port(), from, to));
    json += ",\"upper\":" + Optional(state.Alarms().Upper) + ",\"lower\":" + Optional(state.Alarms().Lower) + "}";
    return json;
}

std::string AlarmsJson(TReadingStore& store, const std::string& port, std::int64_t from, std::int64_t to)
{
    std::string json = "[";
    for (const TAlarmSpan& span : store.Alarms(port, from, to)) {
        if (json.size() > 1)
            json += ',';
        // A time of 0 stands for none and becomes null without quotes.
        const auto time = [](std::int64_t ms) {
            return ms ? '"' + Iso8601(QDateTime::fromMSecsSinceEpoch(ms)) + '"' : std::string("null");
        };
        json += std::string("\n{\"kind\":\"") + AlarmKindName(span.Kind) + "\",\"start\":" + time(span.Started) +
                ",\"end\":" + time(span.Ended) + ",\"limit\":" +
                (span.Limit ? TempText(*span.Limit) : std::string("null")) + "}";
    }
    return json + "\n]\n";
}

// Nothing is read here. The start of the span becomes a cursor that Next moves forward.
TReadingsStream::TReadingsStream(std::unique_ptr<TReadingStore> store, std::string port, std::int64_t from,
                                 std::int64_t to, TLogFormat format)
    : Store(std::move(store)), Port(std::move(port)), From(from), To(to), Format(format)
{
}

// Resumes at From, reads one batch and returns it as text. The opening goes out with the first
// part and, for JSON, the closing bracket with the last, so a span without readings still gives a
// valid empty array.
std::string TReadingsStream::Next()
{
    if (Ended)
        return {};
    std::string part;
    if (!std::exchange(Begun, true)) {
        if (Format == TLogFormat::Json)
            part = "[";
        else if (const std::optional<std::string> header = HeaderLine(Format))
            part = *header + "\n";
    }
    std::int64_t read = 0;
    Store->ForEachTick(
        Port, From, To,
        [&](const TReadingStore::TStoredTick& stored) {
            ++read;
            // One millisecond past the reading just taken, so the next batch does not repeat it:
            // after a tick at 5000 the cursor is 5001.
            From = stored.Tick.Time + 1;
            const std::string line =
                ReadingLine(Format, Iso8601(QDateTime::fromMSecsSinceEpoch(stored.Tick.Time)), stored.Tick);
            // AnyReading lasts from call to call, so the first reading of a later part still gets
            // its comma.
            if (Format == TLogFormat::Json)
                part += std::exchange(AnyReading, true) ? ",\n" + line : "\n" + line;
            else
                part += line + "\n";
        },
        Batch);
    // With exactly 1000 readings the first call leaves Ended false; the second reads none, sets
    // it, and returns the closing bracket for JSON or an empty part for the other formats.
    if (read < Batch) {
        Ended = true;
        if (Format == TLogFormat::Json)
            part += "\n]\n";
    }
    return part;
}
