// How much a reading costs beyond its 149 wait units, and how long a wait
// unit really is, on the real tick counter.
#include "link/sensor_link.h"
#include "os/native_services.h"
#include "sim/sim_board.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Lines that cost nothing, so only the link's own work and its waits remain.
class TNullLines final : public TSerialServices {
public:
    TDeviceOpen OpenDevice(const std::string&) override { return {1, {}}; }
    void CloseDevice(THandle) override {}
    void ChangeLine(THandle, TLineChange) override {}
    std::uint32_t ReadModemStatus(THandle) override { return MsCtsOn; }
    std::uint32_t ReadTicks() override { return Native.ReadTicks(); }

private:
    TNativeServices Native;
};

// Times one reading and, beside it, 149 bare wait units; reports the ratio.
void MeasureReading(benchmark::State& state, TSerialServices& services)
{
    TSensorLink link(services);
    link.CalibrateWait();
    link.InitSensor("COM1");
    double reading = 0;
    double waits = 0;
    for (auto _ : state) {
        const auto start = TClock::now();
        std::int16_t sample = 0;
        benchmark::DoNotOptimize(link.ReadSensor(sample));
        const auto read = TClock::now();
        for (int i = 0; i < 149; ++i)
            link.Wait();
        const auto end = TClock::now();
        reading += Seconds(read - start);
        waits += Seconds(end - read);
        state.SetIterationTime(Seconds(read - start));
    }
    link.ClosePort();
    state.counters["ratio_to_149_units"] = reading / waits;
    state.counters["overhead_pct"] = (reading / waits - 1) * 100;
    state.counters["wait_count"] = link.GetWaitCount();
}

void BM_ReadingOnSimulatedBoard(benchmark::State& state)
{
    TNativeServices native;
    TSimBoard board([&native] { return native.ReadTicks(); });
    board.Converter().SetSampleSource([] { return std::int16_t{8000}; });
    MeasureReading(state, board);
}
BENCHMARK(BM_ReadingOnSimulatedBoard)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReadingOnNullLines(benchmark::State& state)
{
    TNullLines lines;
    MeasureReading(state, lines);
}
BENCHMARK(BM_ReadingOnNullLines)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One wait unit against 1/256 of the tick counter's measured step.
void BM_WaitUnitAgainstTickStep(benchmark::State& state)
{
    TNativeServices native;
    TSensorLink link(native);
    link.CalibrateWait();

    // Measure the step over whole steps of the counter.
    constexpr int Steps = 50;
    std::uint32_t last = native.ReadTicks();
    while (native.ReadTicks() == last) {
    }
    last = native.ReadTicks();
    const auto stepsStart = TClock::now();
    for (int changes = 0; changes < Steps;) {
        const std::uint32_t now = native.ReadTicks();
        if (now != last) {
            last = now;
            ++changes;
        }
    }
    const double step = Seconds(TClock::now() - stepsStart) / Steps;

    double units = 0;
    std::int64_t count = 0;
    for (auto _ : state) {
        const auto start = TClock::now();
        link.Wait();
        const double unit = Seconds(TClock::now() - start);
        units += unit;
        ++count;
        state.SetIterationTime(unit);
    }
    const double unit = units / static_cast<double>(count);
    state.counters["tick_step_ms"] = step * 1e3;
    state.counters["unit_us"] = unit * 1e6;
    state.counters["unit_to_step_over_256"] = unit / (step / 256);
}
BENCHMARK(BM_WaitUnitAgainstTickStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
