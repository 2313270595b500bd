// What noting a tick for the web costs the engine's thread: a copy under the
// state's lock, while the server's threads take copies of it as fast as they
// can (the worst case: a crowd asking for the temperature and the metrics).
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
    for (auto _ : state) {
        time += 1000;
        web.NoteTick({time, static_cast<std::int32_t>(2000 + time / 1000 % 100), TGapCause::None}, {});
    }
    asking = false;
    for (std::thread& asker : askers)
        asker.join();
}
BENCHMARK(BM_NoteTick)->Arg(0)->Arg(2)->ArgName("askers")->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
