// A repaint of the history graph with a full day of readings (86,400 ticks,
// one a second, a few gaps) at 800 × 400: the reduction to one column per
// pixel and the drawing, into an image as the window's paint would.
#include "record/reading_history.h"
#include "ui/history_graph.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

void BM_HistoryGraphFullDay(benchmark::State& state)
{
    TReadingHistory history;
    const std::int64_t start = 1'797'000'000'000;
    for (std::size_t second = 0; second < history.Capacity(); ++second) {
        const bool gap = second % 5000 < 20;
        const auto value = static_cast<std::int32_t>(2200 + 300 * std::sin(static_cast<double>(second) / 8000.0));
        history.Add(start + static_cast<std::int64_t>(second) * 1000,
                    gap ? std::nullopt : std::optional<std::int32_t>(value));
    }
    THistoryGraph graph;
    const std::int64_t end = start + 24 * 60 * 60 * 1000;
    graph.SetView(BucketsOf(history, start, end), start, end);
    graph.resize(800, 400);
    QImage image(graph.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        graph.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["ticks"] = static_cast<double>(history.Size());
}
BENCHMARK(BM_HistoryGraphFullDay)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
