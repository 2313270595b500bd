/*
 * Takes readings from the link in one loop and logs each, until the planned count is reached, a
 * stop is asked for or the port is lost. Due times are counted from one steady-clock start, so a
 * slow reading does not shift later ones. Unanswered readings are counted on the way and decide
 * the exit code at the end.
 */
#include "measurement_run.h"

#include "sensor/failure_text.h"
#include "sensor/raw_to_temp.h"

#include <optional>

namespace {

void Report(std::FILE* errors, const std::string& what, const TSensorLink& link)
{
    std::fprintf(errors, "thermometer-cli: %s: %s\n", what.c_str(),
                 FailureText(link.Failure(), TLanguage::English).c_str());
}

}  // namespace

int RunMeasurement(TSensorLink& link, const TRunPlan& plan, TReadingLog& log, TStopSignal& stop,
                   std::FILE* errors)
{
    if (!link.InitSensor(plan.Port)) {
        link.ClosePort();
        Report(errors, StartFailureTitle(link.Failure()), link);
        return ExitNoStart;
    }
    log.WriteHeader();
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t unanswered = 0;
    std::uint64_t taken = 0;
    // The tick counts slots and `taken` counts readings, so a skipped slot does not use up the
    // planned count.
    for (std::uint64_t tick = 0; plan.Count == 0 || taken < plan.Count; ++tick) {
        // With an interval of 1 s and a first reading that ends at 2.5 s, slot 1 is skipped (2.5 >
        // 2), slot 2 is still read, late, and slot 3 is due at 3 s again.
        const auto due = start + plan.Interval * tick;
        // A reading that came too late for its slot does not make the next
        // ones crowd in: the schedule skips the slots already past.
        if (std::chrono::steady_clock::now() > due + plan.Interval)
            continue;
        if (stop.WaitUntil(due))
            break;
        if (plan.BeforeReading)
            plan.BeforeReading(taken);
        std::int16_t sample = 0;
        const TReading reading = link.ReadSensor(sample);
        if (reading == TReading::PortLost) {
            link.ClosePort();
            Report(errors, "connection lost", link);
            return ExitLost;
        }
        // Stays empty when no answer came; the gap is logged too.
        std::optional<std::int32_t> hundredths;
        if (reading == TReading::Sample)
            hundredths = RawToTemp(sample);
        else
            ++unanswered;
        const QDateTime now = QDateTime::currentDateTime();
        log.WriteReading(Iso8601(now), hundredths);
        if (plan.AfterReading)
            plan.AfterReading(reading, hundredths, now.toMSecsSinceEpoch());
        ++taken;
    }
    link.ClosePort();
    if (unanswered == 0)
        return ExitAllRead;
    std::fprintf(errors, "thermometer-cli: %llu of %llu readings got no answer\n",
                 static_cast<unsigned long long>(unanswered), static_cast<unsigned long long>(taken));
    return ExitSomeUnanswered;
}
