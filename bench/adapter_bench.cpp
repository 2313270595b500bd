// What the ports people have cost: a reading on the simulated USB-serial
// adapters (each line call a 1 ms transfer with CTS live or a copy 4 ms late;
// 0.2 ms calls with CTS fetched every 8 ms), and the start's echo check with
// the lag it measured. line_calls_ms is the reading's 128 line calls alone,
// so the ratio to it is what waiting for CTS costs.
#include "link/sensor_link.h"
#include "os/native_services.h"
#include "sim/adapter_profile.h"
#include "sim/sim_board.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

using TClock = std::chrono::steady_clock;

double Milliseconds(TClock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_ReadingOnAdapter(benchmark::State& state, const std::string& adapter)
{
    TNativeServices native;
    TSimBoard board([&native] { return native.ReadTicks(); });
    board.Converter().SetSampleSource([] { return std::int16_t{8000}; });
    // A second passes between readings on the converter's clock, as in a
    // run: each result is new.
    TMcp342xModel::TClock::time_point now = TMcp342xModel::TClock::now();
    board.Converter().SetClock([&now] { return now; });
    UseAdapter(adapter, board);
    TSensorLink link(board);
    link.CalibrateWait();
    const TClock::time_point startBegan = TClock::now();
    if (!link.InitSensor("ttyUSB0")) {
        state.SkipWithError("the start failed");
        return;
    }
    state.counters["start_ms"] = Milliseconds(TClock::now() - startBegan);
    state.counters["cts_lag_ms"] = Milliseconds(link.CtsLag());
    const TClock::time_point callsBegan = TClock::now();
    for (int call = 0; call < 128; ++call)
        link.CtsOn();
    state.counters["line_calls_ms"] = Milliseconds(TClock::now() - callsBegan);
    // The first reading waits for the conversion the start began.
    std::int16_t first = 0;
    now += std::chrono::seconds(1);
    link.ReadSensor(first);
    double longest = 0;
    for (auto _ : state) {
        now += std::chrono::seconds(1);
        const TClock::time_point began = TClock::now();
        std::int16_t sample = 0;
        if (link.ReadSensor(sample) != TReading::Sample || sample != 8000)
            state.SkipWithError("a wrong reading");
        const double took = Milliseconds(TClock::now() - began);
        state.SetIterationTime(took / 1e3);
        longest = took > longest ? took : longest;
    }
    state.counters["longest_reading_ms"] = longest;

    link.ClosePort();
}
BENCHMARK_CAPTURE(BM_ReadingOnAdapter, port, std::string("port"))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK_CAPTURE(BM_ReadingOnAdapter, usb, std::string("usb"))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_ReadingOnAdapter, usb_late_cts, std::string("usb-late-cts"))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_ReadingOnAdapter, usb_polled_cts, std::string("usb-polled-cts"))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
