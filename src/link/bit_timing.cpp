#include "sensor_link.h"

void TSensorLink::CalibrateWait()
{
    // Align to the start of a tick step, then count the reads that one whole
    // step takes.
    const std::uint32_t first = Os.ReadTicks();
    while (Os.ReadTicks() == first) {
    }
    const std::uint32_t reference = Os.ReadTicks();
    std::uint32_t reads = 0;
    while (Os.ReadTicks() == reference)
        ++reads;
    WaitCount = reads / 256 != 0 ? reads / 256 : 1;
}

void TSensorLink::Wait()
{
    for (std::uint32_t i = 0; i < WaitCount; ++i)
        Os.ReadTicks();
}
