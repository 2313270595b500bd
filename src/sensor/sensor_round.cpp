#include "sensor_round.h"

#include "mcp342x.h"

#include <algorithm>

namespace {

// A read transaction makes 128 line calls in 149 wait units, a configuration
// write 68 in 77; the read's 25 samples of the data line wait for CTS where
// the write's 2 do. A read takes about twice as long.
constexpr double ReadPerConfig = 2.0;

}  // namespace

TSensorRound::TSensorRound(std::vector<TInput> inputs) : Inputs(std::move(inputs))
{
    for (std::size_t i = 0; i < Inputs.size(); ++i) {
        auto converter = std::find_if(Converters.begin(), Converters.end(),
                                      [&](const TConverter& c) { return c.Address == Inputs[i].Address; });
        if (converter == Converters.end())
            converter = Converters.insert(Converters.end(), TConverter{Inputs[i].Address, {}});
        converter->Inputs.push_back(i);
        Rounds = std::max(Rounds, converter->Inputs.size());
    }
}

bool TSensorRound::Start(TSensorLink& link, const std::string& portName)
{
    if (!(link.OpenPort(portName) && link.CheckEcho()))
        return false;
    bool anyAnswered = false;
    TLinkClock::duration configTook{};
    for (const TConverter& converter : Converters) {
        const TLinkClock::time_point start = TLinkClock::now();
        if (link.ConfigureChannel(converter.Address, Inputs[converter.Inputs.front()].Channel))
            anyAnswered = true;
        else if (link.Failure().Kind == TLinkFailure::LineCall)
            return false;
        configTook = std::max(configTook, TLinkClock::now() - start);
    }
    if (!anyAnswered)
        return false;

    // Each round writes the configuration of every converter with several
    // channels, reads those with one meanwhile, waits for the first written
    // to convert (less what the later writes took, and the read's start
    // before the converter hands its result over) and reads each of them.
    const auto readTook = std::chrono::duration_cast<TLinkClock::duration>(configTook * ReadPerConfig);
    TLinkClock::duration needed{};
    for (std::size_t round = 0; round < Rounds; ++round) {
        long writes = 0;
        long singles = 0;
        for (const TConverter& converter : Converters) {
            if (round < converter.Inputs.size())
                ++(converter.Inputs.size() > 1 ? writes : singles);
        }
        TLinkClock::duration conversion{};
        if (writes > 0)
            conversion = Mcp342x::ConversionTime - configTook * (writes - 1) - configTook / 2;
        needed += configTook * writes + std::max(conversion, readTook * singles) + readTook * writes;
    }
    Needed = std::chrono::duration_cast<std::chrono::microseconds>(needed);
    return true;
}

std::vector<TSensorRound::TResult> TSensorRound::ReadAll(TSensorLink& link)
{
    std::vector<TResult> results(Inputs.size());
    std::vector<bool> done(Inputs.size(), false);
    // A converter that did not answer is not asked again in the same tick.
    std::vector<const TResult*> silent(Converters.size(), nullptr);
    for (std::size_t round = 0; round < Rounds; ++round) {
        // Every converter with several channels starts its conversion first.
        for (std::size_t c = 0; c < Converters.size(); ++c) {
            const TConverter& converter = Converters[c];
            if (round >= converter.Inputs.size() || converter.Inputs.size() == 1)
                continue;
            const std::size_t input = converter.Inputs[round];
            if (silent[c]) {
                results[input] = *silent[c];
                done[input] = true;
            } else if (!link.ConfigureChannel(converter.Address, Inputs[input].Channel)) {
                const TLinkFailure failure = link.Failure();
                results[input] = {failure.Kind != TLinkFailure::LineCall ? TReading::NoAnswer
                                  : failure.DeviceGone                 ? TReading::PortLost
                                                                       : TReading::LineFailed,
                                  0, failure};
                done[input] = true;
                if (results[input].Reading == TReading::NoAnswer)
                    silent[c] = &results[input];
            }
        }
        // Those with one channel are read while the others convert.
        for (const bool converting : {false, true}) {
            for (std::size_t c = 0; c < Converters.size(); ++c) {
                const TConverter& converter = Converters[c];
                if (round >= converter.Inputs.size() || (converter.Inputs.size() > 1) != converting)
                    continue;
                const std::size_t input = converter.Inputs[round];
                if (!done[input]) {
                    TResult& result = results[input];
                    result.Reading = link.ReadChannel(converter.Address, Inputs[input].Channel, result.Sample);
                    if (result.Reading != TReading::Sample)
                        result.Failure = link.Failure();
                    done[input] = true;
                    if (result.Reading == TReading::NoAnswer)
                        silent[c] = &result;
                }
                if (results[input].Reading == TReading::PortLost) {
                    for (std::size_t other = 0; other < Inputs.size(); ++other) {
                        if (!done[other])
                            results[other] = results[input];
                    }
                    return results;
                }
            }
        }
    }
    return results;
}
