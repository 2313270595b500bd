#pragma once

#include "sim/sim_board.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the simulated board does before each reading of a demo run, for
// trying the program's answers to failures and for its tests. Written as a
// comma-separated list, one entry per reading, the last one holding on:
//   a temperature ("25.00", "-0.62")  the converter measures it;
//   "--"      no converter answers;
//   "reset"   the converter loses its settings, as after a power cut;
//   "lost"    the adapter is pulled out;
//   "lost:S"  the adapter is pulled out for S seconds, then put back.
class TDemoScript {
public:
    // Nothing when the text has an entry that is none of these.
    static std::optional<TDemoScript> Parse(const std::string& text);

    // Sets the board up for reading `index`; the sample goes to `sample`.
    void Apply(std::uint64_t index, TSimBoard& board, std::int16_t& sample) const;

private:
    struct TStep {
        enum { Measure, Absent, Reset, Lost } Kind;
        std::int16_t Sample;
        double AwaySeconds;  // for Lost: 0 for good
    };
    std::vector<TStep> Steps;
};
