/*
 * Turns a text of comma-separated entries into steps and plays them on a simulated board, one step
 * a tick. Parse refuses the whole text at its first bad entry, so a script it returns has at least
 * one step, and each Measure step at least one sample. Apply indexes on the strength of that, and
 * needs Fits to have passed for the number of samples it fills.
 */
#include "demo_script.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

namespace {

// The smallest sample the program shows as exactly these hundredths of a
// degree (it truncates toward zero, 320 counts a degree).
std::int16_t SampleFor(long hundredths)
{
    // Rounds hundredths × 3.2 up, so that truncation gives them back: 62 gives (1984 + 9) / 10 =
    // 199 counts, and 199 / 3.2 = 62.2 shows as 62, where 198 would show as 61.
    const long magnitude = (std::labs(hundredths) * 32 + 9) / 10;
    return static_cast<std::int16_t>(hundredths < 0 ? -magnitude : magnitude);
}

std::optional<std::int16_t> Temperature(const std::string& text)
{
    char* end = nullptr;
    const double celsius = std::strtod(text.c_str(), &end);
    // On an empty text strtod leaves end at the '\0', which would pass as 0, so that case has its
    // own test. The negated range also refuses NaN. Its uneven ends are what 16 bits hold: 10239
    // gives 32765, and -10240 gives -32768.
    if (text.empty() || *end != '\0' || !(celsius >= -102.40 && celsius <= 102.39))
        return std::nullopt;
    return SampleFor(std::lround(celsius * 100));
}

}  // namespace

std::optional<TDemoScript> TDemoScript::Parse(const std::string& text)
{
    TDemoScript script;
    std::istringstream entries(text);
    for (std::string entry; std::getline(entries, entry, ',');) {
        if (entry == "--") {
            script.Steps.push_back({TStep::Absent, {}, 0});
        } else if (entry == "reset") {
            script.Steps.push_back({TStep::Reset, {}, 0});
        } else if (entry == "lost") {
            script.Steps.push_back({TStep::Lost, {}, 0});
        } else if (entry.rfind("lost:", 0) == 0) {
            char* end = nullptr;
            const double seconds = std::strtod(entry.c_str() + 5, &end);
            // A bare "lost:" reads as 0 and is refused here, since 0 in a step means gone for
            // good.
            if (*end != '\0' || !(seconds > 0 && seconds <= 86400))
                return std::nullopt;
            script.Steps.push_back({TStep::Lost, {}, seconds});
        } else if (entry.find('/') == std::string::npos) {
            const std::optional<std::int16_t> sample = Temperature(entry);
            if (!sample)
                return std::nullopt;
            script.Steps.push_back({TStep::Measure, {sample}, 0});
        } else {
            TStep step{TStep::Measure, {}, 0};
            std::istringstream parts(entry);
            for (std::string part; std::getline(parts, part, '/');) {
                const std::optional<std::int16_t> sample = Temperature(part);
                if (!sample && part != "--")
                    return std::nullopt;
                step.Samples.push_back(sample);
            }
            script.Steps.push_back(step);
        }
    }
    if (script.Steps.empty())
        return std::nullopt;
    return script;
}

bool TDemoScript::Fits(std::size_t sensors) const
{
    // One sample serves every sensor, and the other kinds of step have none, so only longer lists
    // must match.
    for (const TStep& step : Steps)
        if (step.Samples.size() > 1 && step.Samples.size() != sensors)
            return false;
    return true;
}

void TDemoScript::Apply(std::uint64_t index, TSimBoard& board, const std::vector<TSensorPick>& sensors,
                        std::vector<std::int16_t>& samples) const
{
    // Past the end the last step holds: with 3 steps, index 7 uses Steps[2].
    const TStep& step = Steps[index < Steps.size() ? index : Steps.size() - 1];
    board.SetFault(step.Kind == TStep::Absent ? TSimBoard::TFault::NoConverter : TSimBoard::TFault::None);
    if (step.Kind == TStep::Measure) {
        // Presence belongs to a converter, not to a channel: with sensors on channels 1 and 2 of
        // 0x68, "4.00/--" takes both away.
        std::set<std::int32_t> away;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const std::optional<std::int16_t>& sample = step.Samples[step.Samples.size() == 1 ? 0 : i];
            if (sample)
                samples[i] = *sample;
            else if (i < sensors.size())
                away.insert(sensors[i].Address);
        }
        for (const TSensorPick& sensor : sensors) {
            TMcp342xModel* converter = board.ConverterAt(static_cast<std::uint8_t>(sensor.Address));
            const bool present = away.count(sensor.Address) == 0;
            if (converter && converter->Present() != present)
                converter->SetPresent(present);
        }
    } else if (step.Kind == TStep::Reset && index < Steps.size()) {
        // Happens at the step's own tick only; held on as the last step, it would power-cycle the
        // converter again before every later reading.
        board.Converter().PowerCycle();
    } else if (step.Kind == TStep::Lost && step.AwaySeconds > 0) {
        board.UnplugFor(std::chrono::duration_cast<TSimBoard::TClock::duration>(
            std::chrono::duration<double>(step.AwaySeconds)));
    } else if (step.Kind == TStep::Lost) {
        board.Unplug();
    }
}
