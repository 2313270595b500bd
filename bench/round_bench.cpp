// What a tick of several sensors costs against its floor: the line calls of
// its transactions plus the conversion waits that nothing can overlap. The
// floor is measured on the same adapter: a configuration write, a read, and
// the part of each that lies inside a conversion (the read's start and
// address, before the converter hands its result over; the write's stop,
// after the conversion has begun). Each sensor is at its own temperature, so
// a reading under another's place fails the run.
#include "link/sensor_link.h"
#include "os/native_services.h"
#include "sensor/mcp342x.h"
#include "sensor/raw_to_temp.h"
#include "sensor/sensor_round.h"
#include "sim/adapter_profile.h"
#include "sim/sim_board.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double Ms(TClock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

template <typename TBody>
double TimeMs(TBody body)
{
    const TClock::time_point start = TClock::now();
    body();
    return Ms(TClock::now() - start);
}

// The converters' inputs: `channels` of an MCP3424 at 0x68, and channel 1 of
// an MCP3422 at 0x69 when `other`.
struct TBench {
    TNativeServices Native;
    TSimBoard Board{[this] { return Native.ReadTicks(); }};
    TSensorLink Link{Board};
    std::vector<TSensorRound::TInput> Inputs;

    TBench(const std::string& adapter, int channels, bool other)
    {
        *Board.ConverterAt(0x68) = TMcp342xModel(0x68, 4);
        for (int channel = 1; channel <= 4; ++channel)
            Board.ConverterAt(0x68)->SetSampleSource(channel, [channel] { return Expected(0x68, channel); });
        for (int channel = 1; channel <= channels; ++channel)
            Inputs.push_back({0x68, channel});
        if (other) {
            Board.AddConverter(0x69, 2).SetSampleSource([] { return Expected(0x69, 1); });
            Inputs.push_back({0x69, 1});
        }
        UseAdapter(adapter, Board);
        Link.CalibrateWait();
    }
    static std::int16_t Expected(std::int32_t address, std::int32_t channel)
    {
        return static_cast<std::int16_t>((address - 0x60) * 1000 + channel * 100);
    }
};

// The floor of one tick of `inputs`, from bare transactions timed on `link`
// (at an address nobody answers: the same line calls).
double FloorMs(TSensorLink& link, const std::vector<TSensorRound::TInput>& inputs)
{
    std::vector<double> config, read, lead, stop;
    for (int i = 0; i < 5; ++i) {
        config.push_back(TimeMs([&] {
            link.I2CStart();
            link.I2CWrite(0xDE);
            link.I2CWrite(0x99);
            link.I2CStop();
        }));
        read.push_back(TimeMs([&] {
            link.I2CStart();
            link.I2CWrite(0xDF);
            link.I2CRead(0);
            link.I2CRead(0);
            link.I2CRead(1);
            link.I2CStop();
        }));
        lead.push_back(TimeMs([&] {
            link.I2CStart();
            link.I2CWrite(0xDF);
        }));
        link.I2CStop();
        stop.push_back(TimeMs([&] { link.I2CStop(); }));
    }
    const auto least = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    const double tc = least(config), tr = least(read), overlap = least(lead) + least(stop);
    const double conversion = std::chrono::duration<double, std::milli>(Mcp342x::ConversionTime).count();

    // The inputs by converter, as the round goes through them.
    std::vector<std::pair<std::int32_t, int>> converters;
    for (const TSensorRound::TInput& input : inputs) {
        auto found = std::find_if(converters.begin(), converters.end(), [&](const auto& c) { return c.first == input.Address; });
        if (found == converters.end())
            converters.push_back({input.Address, 1});
        else
            ++found->second;
    }
    int rounds = 0;
    for (const auto& c : converters)
        rounds = std::max(rounds, c.second);
    double floor = 0;
    for (int round = 0; round < rounds; ++round) {
        int writes = 0, singles = 0;
        for (const auto& c : converters) {
            if (round < c.second)
                ++(c.second > 1 ? writes : singles);
        }
        // The first conversion begun overlaps the later writes, the reads of
        // the converters that need no write, and its own read's start.
        const double wait = writes == 0 ? 0 : std::max(0.0, conversion - overlap - tc * (writes - 1) - tr * singles);
        floor += tc * writes + tr * (writes + singles) + wait;
    }
    return floor;
}

void BM_TickOfSensors(benchmark::State& state, const std::string& adapter, int channels, bool other)
{
    TBench bench(adapter, channels, other);
    TSensorRound round(bench.Inputs);
    if (!round.Start(bench.Link, "ttyUSB0")) {
        state.SkipWithError("the start failed");
        return;
    }
    state.counters["estimate_ms"] = std::chrono::duration<double, std::milli>(round.Estimate()).count();
    round.ReadAll(bench.Link);  // the first tick waits for the start's conversions
    std::vector<double> ticks;
    for (auto _ : state) {
        // A converter read alone keeps converting its channel: as in a run,
        // its next result has ended before the next tick.
        std::this_thread::sleep_for(Mcp342x::ConversionTime);
        const TClock::time_point start = TClock::now();
        const std::vector<TSensorRound::TResult> results = round.ReadAll(bench.Link);
        const double took = Ms(TClock::now() - start);
        state.SetIterationTime(took / 1e3);
        ticks.push_back(took);
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (results[i].Reading != TReading::Sample ||
                results[i].Sample != TBench::Expected(bench.Inputs[i].Address, bench.Inputs[i].Channel))
                state.SkipWithError("a wrong or missing reading");
        }
    }
    std::sort(ticks.begin(), ticks.end());
    const double median = ticks[ticks.size() / 2];
    const double floor = FloorMs(bench.Link, bench.Inputs);
    state.counters["sensors"] = static_cast<double>(bench.Inputs.size());
    state.counters["tick_ms_median"] = median;
    state.counters["floor_ms"] = floor;
    state.counters["ratio_to_floor"] = median / floor;
    state.counters["fits_one_second"] = median < 1000 ? 1 : 0;
    bench.Link.ClosePort();
}

#define TICK_BENCH(name, adapter, channels, other, iterations)                                           \
    BENCHMARK_CAPTURE(BM_TickOfSensors, name, std::string(adapter), channels, other)                  \
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations)

TICK_BENCH(port_one_sensor, "port", 1, false, 20);
TICK_BENCH(port_four_channels_and_another, "port", 4, true, 10);
TICK_BENCH(usb_fast_four_channels, "usb-fast", 4, false, 5);
TICK_BENCH(usb_fast_four_channels_and_another, "usb-fast", 4, true, 5);
TICK_BENCH(usb_four_channels, "usb", 4, false, 3);
TICK_BENCH(usb_four_channels_and_another, "usb", 4, true, 3);

}  // namespace

BENCHMARK_MAIN();
