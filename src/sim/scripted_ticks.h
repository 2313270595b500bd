#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// A tick counter that returns `value` for `reads` reads, run after run, and
// the last value for ever after.
class TScriptedTicks {
public:
    struct TRun {
        std::uint32_t Value;
        std::uint32_t Reads;
    };

    explicit TScriptedTicks(std::vector<TRun> runs) : Runs(std::move(runs)) {}

    // A counter on which the link's calibration finds `waitCount` reads per
    // wait unit: a step to align on, then the four whole steps it counts
    // (each read once more as its reference), then one value for ever, so
    // that every later wait is exactly `waitCount` reads.
    static TScriptedTicks Calibrating(std::uint32_t waitCount)
    {
        std::vector<TRun> runs{{0, 1}};
        for (std::uint32_t step = 1; step <= 4; ++step)
            runs.push_back({step, 2 + 256 * waitCount});
        runs.push_back({5, 1});
        return TScriptedTicks(std::move(runs));
    }

    std::uint32_t operator()()
    {
        while (Current < Runs.size() && Used == Runs[Current].Reads) {
            ++Current;
            Used = 0;
        }
        if (Current == Runs.size())
            return Runs.empty() ? 0 : Runs.back().Value;
        ++Used;
        return Runs[Current].Value;
    }

    // Reads the current run still has before the next one starts.
    std::uint32_t ReadsLeftInRun() const { return Current < Runs.size() ? Runs[Current].Reads - Used : 0; }

private:
    std::vector<TRun> Runs;
    std::size_t Current = 0;
    std::uint32_t Used = 0;
};
