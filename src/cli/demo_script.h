#pragma once

#include "sensor/sensor_id.h"
#include "sim/sim_board.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the simulated board does before each tick of a demo run, for trying
// the program's answers to failures and for its tests. Written as a
// comma-separated list, one entry per tick, the last one holding on:
//   a temperature ("25.00", "-0.62")  every sensor measures it;
//   temperatures apart by '/' ("4.00/-18.00/--")  one a sensor of the run,
//            in its order; "--" there: that sensor's converter is away;
//   "--"      no converter answers;
//   "reset"   the converters lose their settings, as after a power cut;
//   "lost"    the adapter is pulled out;
//   "lost:S"  the adapter is pulled out for S seconds, then put back.
class TDemoScript {
public:
    // Nothing when the text has an entry that is none of these.
    static std::optional<TDemoScript> Parse(const std::string& text);

    // Whether each entry that gives temperatures one by one gives one for
    // each of `sensors` sensors.
    bool Fits(std::size_t sensors) const;
    // Sets the board up for tick `index` of a run reading `sensors`; each
    // sensor's sample goes to its place in `samples`.
    void Apply(std::uint64_t index, TSimBoard& board, const std::vector<TSensorPick>& sensors,
               std::vector<std::int16_t>& samples) const;

private:
    struct TStep {
        enum { Measure, Absent, Reset, Lost } Kind;
        // For Measure: one sample for every sensor, or one a sensor (none:
        // its converter is away).
        std::vector<std::optional<std::int16_t>> Samples;
        double AwaySeconds;  // for Lost: 0 for good
    };
    std::vector<TStep> Steps;
};
