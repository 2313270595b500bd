#pragma once

#include "record/reading_lines.h"
#include "store/reading_store.h"
#include "web_state.h"

#include <cstdint>
#include <memory>
#include <string>

// What the web reads from the store, each on a read-only connection of its
// own that the recorder never waits for (the store keeps a write-ahead log).
// Each throws TSqliteError when the store cannot be read.

// The history of a span for the page's graph, as the window draws it: for
// each of the run's sensors, a column per pixel with its lowest, highest,
// first and last (means where it holds summaries), the figures of the span,
// the alarms on in it and the limits.
std::string HistoryJson(TReadingStore& store, const TWebState& state, std::int64_t from, std::int64_t to,
                        int columns);
// The alarms on at some time in the span, by their start, each with its
// sensor's name; those of the sensor named `sensorName` alone unless it is
// empty. One that `running` (the run's sensors now) has on has no end.
std::string AlarmsJson(TReadingStore& store, const std::string& port, std::int64_t from, std::int64_t to,
                       const std::string& sensorName = {},
                       const std::vector<TWebState::TSensorNow>& running = {});

// The stored readings of a span as CSV or JSON, each with its sensor's
// name (and in `unit` beside degrees Celsius, as the command line writes
// them), read a thousand at a time so that a month of them never sits in
// memory at once; those of the sensor named `sensorName` alone unless it is
// empty.
class TReadingsStream {
public:
    TReadingsStream(std::unique_ptr<TReadingStore> store, std::string port, std::int64_t from, std::int64_t to,
                    TLogFormat format, std::string sensorName = {}, TTempUnit unit = TTempUnit::Celsius);
    // The next part; empty once everything is out.
    std::string Next();

private:
    std::unique_ptr<TReadingStore> Store;
    const std::string Port;
    const std::string SensorName;
    std::int64_t From;
    const std::int64_t To;
    const TLogFormat Format;
    const TTempUnit Unit;
    bool Begun = false;
    bool Ended = false;
    bool AnyReading = false;
};
