#pragma once

#include "link/sensor_link.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// One tick of every sensor on a port. Converters at different addresses
// convert side by side: in each round every converter is given the
// configuration of its next channel before any is read, so that their
// conversions overlap and a second converter costs little more than its line
// calls. A converter with one channel keeps converting it and is only read.
//
// A converter that does not answer leaves gaps for its own sensors alone,
// and is looked for again at every tick.
class TSensorRound {
public:
    struct TInput {
        std::int32_t Address = 0x68;
        std::int32_t Channel = 1;
    };
    struct TResult {
        TReading Reading = TReading::NoAnswer;
        std::int16_t Sample = 0;
        TLinkFailure Failure;  // for a reading that is not a sample
    };

    explicit TSensorRound(std::vector<TInput> inputs);

    // Opens the port, checks the board's echo and sets every converter up
    // for its first channel. True when at least one converter answered; the
    // link's failure says why not.
    bool Start(TSensorLink& link, const std::string& portName);
    // A result for every input, in the inputs' order. Once the port is lost,
    // the inputs not yet read are lost with it.
    std::vector<TResult> ReadAll(TSensorLink& link);

    // The time a tick of every input takes, from the measured time of the
    // configuration writes at the start: line calls and the conversions
    // that cannot overlap.
    std::chrono::microseconds Estimate() const { return Needed; }

private:
    // The inputs by converter: its address and the places of its inputs.
    struct TConverter {
        std::int32_t Address;
        std::vector<std::size_t> Inputs;
    };

    std::vector<TInput> Inputs;
    std::vector<TConverter> Converters;
    std::size_t Rounds = 0;
    std::chrono::microseconds Needed{};
};
