// What noting a tick for the web costs the engine's thread: a copy under the
// state's lock, while the server's threads take copies of it as fast as they
// can (the worst case: a crowd asking for the temperature and the metrics).
// A tick of the timer notes one for each sensor; the time is of one.
#include "web/web_state.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

void BM_NoteTick(benchmark::State& state)
{
    TAlarmSettings alarms;
    alarms.Upper = 3000;
    TWebState web("COM1", alarms, 1000);
    const auto sensors = static_cast<std::uint8_t>(state.range(1));
    std::vector<TSensor> list;
    for (std::uint8_t i = 0; i < sensors; ++i)
        list.push_back({{"COM1", 0x68 + i / 4, 1 + i % 4}, DefaultSensorName(0x68 + i / 4, 1 + i % 4)});
    web.SetSensors(list);
    std::atomic<bool> asking{state.range(0) > 0};
    std::vector<std::thread> askers;
    for (int i = 0; i < state.range(0); ++i)
        askers.emplace_back([&] {
            std::size_t bytes = 0;
            while (asking)
                bytes += NowJson(web.Now(), web.Port()).size() + web.MetricsText().size();
            benchmark::DoNotOptimize(bytes);
        });
    std::int64_t time = 1797420000000;
    std::uint8_t sensor = 0;
    for (auto _ : state) {
        time += 1000;
        web.NoteTick({time, static_cast<std::int32_t>(2000 + time / 1000 % 100), TGapCause::None, std::nullopt, sensor},
                     {});
        sensor = static_cast<std::uint8_t>((sensor + 1) % sensors);
    }
    asking = false;
    for (std::thread& asker : askers)
        asker.join();
}
BENCHMARK(BM_NoteTick)->ArgsProduct({{0, 2}, {1, 8}})->ArgNames({"askers", "sensors"})->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
