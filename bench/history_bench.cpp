// A repaint of the history graph with a full day of readings (86,400 ticks,
// one a second, a few gaps) at 800 × 400: the reduction to one column per
// pixel and the drawing, into an image as the window's paint would; then the
// same for the six sensors of the demo board, a line each.
#include "record/reading_history.h"
#include "ui/history_graph.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// A day of one sensor's readings, about `degrees`.
TReadingHistory FullDay(std::int64_t start, double degrees)
{
    TReadingHistory history;
    for (std::size_t second = 0; second < history.Capacity(); ++second) {
        const bool gap = second % 5000 < 20;
        const auto value =
            static_cast<std::int32_t>(degrees * 100 + 300 * std::sin(static_cast<double>(second) / 8000.0 + degrees));
        history.Add(start + static_cast<std::int64_t>(second) * 1000,
                    gap ? std::nullopt : std::optional<std::int32_t>(value));
    }
    return history;
}

void Render(benchmark::State& state, THistoryGraph& graph)
{
    graph.resize(800, 400);
    QImage image(graph.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        graph.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}

constexpr std::int64_t Start = 1'797'000'000'000;
constexpr std::int64_t End = Start + 24 * 60 * 60 * 1000;

void BM_HistoryGraphFullDay(benchmark::State& state)
{
    const TReadingHistory history = FullDay(Start, 22);
    THistoryGraph graph;
    graph.SetView(BucketsOf(history, Start, End), Start, End);
    Render(state, graph);
    state.counters["ticks"] = static_cast<double>(history.Size());
}
BENCHMARK(BM_HistoryGraphFullDay)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_HistoryGraphSixSensorsFullDay(benchmark::State& state)
{
    std::vector<THistoryGraph::TSeries> series;
    std::size_t ticks = 0;
    for (const double degrees : {4.0, -18.0, 21.0, 37.0, 9.0, 13.0}) {
        const TReadingHistory history = FullDay(Start, degrees);
        ticks += history.Size();
        series.push_back({BucketsOf(history, Start, End), THistoryGraph::SeriesColour(series.size())});
    }
    THistoryGraph graph;
    graph.SetView(std::move(series), Start, End);
    Render(state, graph);
    state.counters["ticks"] = static_cast<double>(ticks);
}
BENCHMARK(BM_HistoryGraphSixSensorsFullDay)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
