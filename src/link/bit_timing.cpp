#include "sensor_link.h"

#include <algorithm>

namespace {

// Whole tick steps counted. A step cut short by preemption counts too few
// reads; the largest of several is the one that ran undisturbed.
constexpr int CalibrationSteps = 4;

}  // namespace

void TSensorLink::CalibrateWait()
{
    // Align to the start of a tick step, then count the reads that each of
    // the following whole steps takes.
    const std::uint32_t first = Os.ReadTicks();
    while (Os.ReadTicks() == first) {
    }
    std::uint32_t most = 0;
    for (int step = 0; step < CalibrationSteps; ++step) {
        const std::uint32_t reference = Os.ReadTicks();
        std::uint32_t reads = 0;
        while (Os.ReadTicks() == reference)
            ++reads;
        most = std::max(most, reads);
    }
    WaitCount = most / 256 != 0 ? most / 256 : 1;
}

void TSensorLink::Wait()
{
    for (std::uint32_t i = 0; i < WaitCount; ++i)
        Os.ReadTicks();
}
