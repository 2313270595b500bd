// What a reading costs beyond its 149 wait units, how long a wait unit really
// is against the tick counter's step, and how far calibrations spread, on the
// real tick counter.
//
// A busy 2-core machine disturbs single timings by several per cent, so every
// figure here is a median over many samples, and the reading is timed in
// pairs with its 149 bare units, alternating, so that both see the same load.
// The pairs are timed on the thread's own CPU clock as well as on the wall
// clock: a busy-wait is all CPU, and time spent preempted is not counted.
#include "link/sensor_link.h"
#include "os/native_services.h"
#include "sim/sim_board.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double Quantile(std::vector<double> values, double q)
{
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(q * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

// Lines that cost nothing, so only the link's own work and its waits remain.
class TNullLines final : public TSerialServices {
public:
    TDeviceOpen OpenDevice(const std::string&) override { return {1, TOpenRefusal::None, "null", {}}; }
    void CloseDevice(THandle) override {}
    TCallResult ChangeLine(THandle, TLineChange) override { return {}; }
    TModemStatus ReadModemStatus(THandle) override { return {MsCtsOn, {}}; }
    std::uint32_t ReadTicks() override { return Native.ReadTicks(); }

private:
    TNativeServices Native;
};

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct TTimes {
    double Wall;
    double Cpu;
};

template <typename TBody>
TTimes Time(TBody body)
{
    const double cpu = ThreadSeconds();
    const auto start = TClock::now();
    body();
    return {Seconds(TClock::now() - start), ThreadSeconds() - cpu};
}

// Each iteration times one reading and 149 bare wait units right after it;
// the reported ratio is the median of the pairs' ratios.
template <typename TRead>
void MeasureReading(benchmark::State& state, TSerialServices& services, TRead read)
{
    TSensorLink link(services);
    link.CalibrateWait();
    link.OpenPort("COM1");
    link.ConfigureSensor();
    std::vector<double> wallRatios;
    std::vector<double> cpuRatios;
    std::vector<double> readings;
    for (auto _ : state) {
        const TTimes reading = Time([&] { read(link); });
        const TTimes waits = Time([&] {
            for (int i = 0; i < 149; ++i)
                link.Wait();
        });
        state.SetIterationTime(reading.Wall);
        wallRatios.push_back(reading.Wall / waits.Wall);
        cpuRatios.push_back(reading.Cpu / waits.Cpu);
        readings.push_back(reading.Wall);
    }
    link.ClosePort();
    const double cpu = Quantile(cpuRatios, 0.5);
    state.counters["cpu_ratio_median"] = cpu;
    state.counters["cpu_overhead_pct"] = (cpu - 1) * 100;
    // Half the interquartile range of the pairs' ratios, in per cent.
    const double iqr = Quantile(cpuRatios, 0.75) - Quantile(cpuRatios, 0.25);
    state.counters["cpu_iqr_half_pct"] = iqr / 2 * 100;
    // Standard error of the median, from the spread (IQR / 1.349 is sigma for
    // a normal spread), in per cent: how finely the overhead is resolved.
    state.counters["cpu_median_se_pct"] =
        1.2533 * iqr / 1.349 / std::sqrt(static_cast<double>(cpuRatios.size())) * 100;
    state.counters["wall_ratio_median"] = Quantile(wallRatios, 0.5);
    state.counters["reading_ms_median"] = Quantile(readings, 0.5) * 1e3;
    state.counters["wait_count"] = link.GetWaitCount();
}

void BM_ReadingOnSimulatedBoard(benchmark::State& state)
{
    TNativeServices native;
    TSimBoard board([&native] { return native.ReadTicks(); });
    board.Converter().SetSampleSource([] { return std::int16_t{8000}; });
    // A second passes between readings on the converter's clock, as in a
    // run: each result is new, and each reading one transaction.
    TMcp342xModel::TClock::time_point now = TMcp342xModel::TClock::now();
    board.Converter().SetClock([&now] { return now; });
    MeasureReading(state, board, [&state, &now](TSensorLink& link) {
        now += std::chrono::seconds(1);
        std::int16_t sample = 0;
        if (link.ReadSensor(sample) != TReading::Sample)
            state.SkipWithError("the simulated converter gave no reading");
    });
}
BENCHMARK(BM_ReadingOnSimulatedBoard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1000);

void BM_ReadingOnNullLines(benchmark::State& state)
{
    TNullLines lines;
    // Nothing answers on these lines, so the reading's bus transaction is
    // timed by itself: the same 149 units and 128 calls.
    MeasureReading(state, lines, [](TSensorLink& link) {
        link.I2CStart();
        benchmark::DoNotOptimize(link.I2CWrite(0xD1));
        benchmark::DoNotOptimize(link.I2CRead(0));
        benchmark::DoNotOptimize(link.I2CRead(0));
        benchmark::DoNotOptimize(link.I2CRead(1));
        link.I2CStop();
    });
}
BENCHMARK(BM_ReadingOnNullLines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1000);

// The tick counter's step as the system states it.
double TickStep()
{
    timespec resolution{};
    clock_getres(CLOCK_MONOTONIC_COARSE, &resolution);
    return static_cast<double>(resolution.tv_sec) + static_cast<double>(resolution.tv_nsec) * 1e-9;
}

// One wait unit against 1/256 of the tick counter's step: each sample times
// 16 units, and the median sample is reported.
void BM_WaitUnitAgainstTickStep(benchmark::State& state)
{
    TNativeServices native;
    TSensorLink link(native);
    link.CalibrateWait();
    std::vector<double> units;
    for (auto _ : state) {
        const double unit = Time([&] {
                                for (int i = 0; i < 16; ++i)
                                    link.Wait();
                            }).Wall /
                            16;
        state.SetIterationTime(unit);
        units.push_back(unit);
    }
    const double step = TickStep();
    const double unit = Quantile(units, 0.5);
    state.counters["tick_step_ms"] = step * 1e3;
    state.counters["unit_us"] = unit * 1e6;
    state.counters["unit_to_step_over_256"] = unit / (step / 256);
}
BENCHMARK(BM_WaitUnitAgainstTickStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

// Calibrations one after another: how far apart their wait counts lie.
void BM_CalibrationSpread(benchmark::State& state)
{
    TNativeServices native;
    std::vector<double> counts;
    for (auto _ : state) {
        TSensorLink link(native);
        state.SetIterationTime(Time([&] { link.CalibrateWait(); }).Wall);
        counts.push_back(link.GetWaitCount());
    }
    const double median = Quantile(counts, 0.5);
    state.counters["wait_count_min"] = *std::min_element(counts.begin(), counts.end());
    state.counters["wait_count_median"] = median;
    state.counters["wait_count_max"] = *std::max_element(counts.begin(), counts.end());
    state.counters["min_below_median_pct"] = (median - Quantile(counts, 0.0)) / median * 100;
}
BENCHMARK(BM_CalibrationSpread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
