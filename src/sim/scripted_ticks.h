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

private:
    std::vector<TRun> Runs;
    std::size_t Current = 0;
    std::uint32_t Used = 0;
};
