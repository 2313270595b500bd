// What the alarm rules cost a tick: a day of readings a second wandering
// across both limits, with the hold time and the time without readings
// set, so that every branch is taken.
#include "alarm/alarm_rules.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>

namespace {

void BM_AlarmWatchTick(benchmark::State& state)
{
    TAlarmSettings settings;
    settings.Upper = 3000;
    settings.Lower = 1000;
    settings.HoldMs = 5000;
    settings.NoReadingMs = 10000;
    TAlarmWatch watch(settings);
    watch.Begin(0);
    std::int64_t time = 0;
    std::size_t events = 0;
    for (auto _ : state) {
        time += 1000;
        const std::int64_t second = time / 1000;
        // A slow swing from 5 to 35 degrees, with a gap of 20 s every hour.
        const std::optional<std::int32_t> reading =
            second % 3600 < 20 ? std::nullopt
                               : std::optional<std::int32_t>(500 + static_cast<std::int32_t>(second % 600) * 5);
        events += watch.Add(time, reading).size();
    }
    benchmark::DoNotOptimize(events);
    state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_AlarmWatchTick);

}  // namespace

BENCHMARK_MAIN();
