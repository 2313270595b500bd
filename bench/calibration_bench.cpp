// What a calibration costs the engine's thread each tick: the reading
// corrected by the line in force, and the tick made with the converter's own
// reading beside it. The goal is under a microsecond a tick.
#include "calibration/calibration_rules.h"
#include "record/tick.h"
#include "sensor/raw_to_temp.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

TCalibrationPoint Point(double mean, std::int32_t reference)
{
    TCalibrationPoint point;
    point.Mean = mean;
    point.Reference = reference;
    point.Count = 30;
    return point;
}

// `points`: none, one (an offset) or two (a line).
void BM_CorrectATick(benchmark::State& state)
{
    std::vector<TCalibrationPoint> active;
    if (state.range(0) >= 1)
        active.push_back(Point(2499.67, 2550));
    if (state.range(0) >= 2)
        active.push_back(Point(4012.3, 4200));
    const TCorrection correction(active);
    std::int32_t sample = -32768;
    std::int64_t time = 0;
    for (auto _ : state) {
        // Every sample the converter can give, in turn.
        sample = sample == 32767 ? -32768 : sample + 1;
        time += 1000;
        TTick tick{time, std::nullopt, TGapCause::None};
        const std::int32_t reading = RawToTemp(sample);
        tick.Hundredths = correction.Apply(reading);
        if (!correction.None())
            tick.Raw = reading;
        benchmark::DoNotOptimize(tick);
    }
}
BENCHMARK(BM_CorrectATick)->Arg(0)->Arg(1)->Arg(2);

// Making the correction from the points, as the engine does when the store
// tells it of a change.
void BM_MakeTheCorrection(benchmark::State& state)
{
    const std::vector<TCalibrationPoint> active{Point(30.5, 0), Point(4012.3, 4200)};
    for (auto _ : state) {
        const TCorrection correction(active);
        benchmark::DoNotOptimize(correction);
    }
}
BENCHMARK(BM_MakeTheCorrection);

}  // namespace

BENCHMARK_MAIN();
