/*
 * Turns a demo script into a list of steps and plays them on the simulated board. Parse checks
 * every entry beforehand and refuses the whole text for one bad entry, so Apply has no errors to
 * report. Apply is called with the reading's number and keeps no state of its own.
 */
#include "demo_script.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// The smallest sample the program shows as exactly these hundredths of a
// degree (it truncates toward zero, 320 counts a degree).
std::int16_t SampleFor(long hundredths)
{
    // A hundredth is 3.2 counts, rounded up here: 62 gives 199 counts, shown as 0.62, where 198
    // would be cut to 0.61. The sign is put back afterwards because the cut is toward zero.
    const long magnitude = (std::labs(hundredths) * 32 + 9) / 10;
    return static_cast<std::int16_t>(hundredths < 0 ? -magnitude : magnitude);
}

}  // namespace

std::optional<TDemoScript> TDemoScript::Parse(const std::string& text)
{
    TDemoScript script;
    std::istringstream entries(text);
    // A comma at the very end adds no entry, but two in a row give an empty one, which is refused
    // below.
    for (std::string entry; std::getline(entries, entry, ',');) {
        if (entry == "--") {
            script.Steps.push_back({TStep::Absent, 0, 0});
        } else if (entry == "reset") {
            script.Steps.push_back({TStep::Reset, 0, 0});
        } else if (entry == "lost") {
            script.Steps.push_back({TStep::Lost, 0, 0});
        } else if (entry.rfind("lost:", 0) == 0) {
            char* end = nullptr;
            const double seconds = std::strtod(entry.c_str() + 5, &end);
            // "lost:" with no number parses as 0 and fails the lower bound. Written as a negated
            // range, the test refuses NaN too.
            if (*end != '\0' || !(seconds > 0 && seconds <= 86400))
                return std::nullopt;
            script.Steps.push_back({TStep::Lost, 0, seconds});
        } else {
            char* end = nullptr;
            const double celsius = std::strtod(entry.c_str(), &end);
            // The range keeps the sample within 16 bits: -102.40 becomes -32768 and 102.39 becomes
            // 32765. An empty entry needs its own test, since strtod would read it as 0.
            if (entry.empty() || *end != '\0' || !(celsius >= -102.40 && celsius <= 102.39))
                return std::nullopt;
            script.Steps.push_back({TStep::Measure, SampleFor(std::lround(celsius * 100)), 0});
        }
    }
    if (script.Steps.empty())
        return std::nullopt;
    return script;
}

void TDemoScript::Apply(std::uint64_t index, TSimBoard& board, std::int16_t& sample) const
{
    // Past the end the last step holds; Parse has refused an empty list, so there is one.
    const TStep& step = Steps[index < Steps.size() ? index : Steps.size() - 1];
    // Set anew for every reading, so a temperature after "--" brings the converter back.
    board.SetFault(step.Kind == TStep::Absent ? TSimBoard::TFault::NoConverter : TSimBoard::TFault::None);
    if (step.Kind == TStep::Measure)
        sample = step.Sample;
    else if (step.Kind == TStep::Reset && index < Steps.size())
        board.Converter().PowerCycle();
    else if (step.Kind == TStep::Lost && step.AwaySeconds > 0)
        board.UnplugFor(std::chrono::duration_cast<TSimBoard::TClock::duration>(
            std::chrono::duration<double>(step.AwaySeconds)));
    else if (step.Kind == TStep::Lost)
        board.Unplug();
}
