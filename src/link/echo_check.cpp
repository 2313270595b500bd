#include "sensor_link.h"

#include <algorithm>
#include <thread>

namespace {

using TClock = TCtsSettle::TClock;

// Longer than any adapter's copy of CTS takes; past it the line does not follow.
constexpr auto EchoLimit = std::chrono::milliseconds(50);
// Between two looks at a line that has not followed yet.
constexpr auto EchoPoll = std::chrono::microseconds(100);
// A change and a look at CTS after it, both done within this, can only be a
// port on the machine's own bus: two USB transfers take longer (125 us each
// at the least, a millisecond on most adapters), and only a USB adapter keeps
// a copy of CTS that can lag.
constexpr auto PromptRoundTrip = std::chrono::microseconds(200);

}  // namespace

// The data line loops through the board: RTS drives SDA and CTS reads it back.
// With SCL low the converter ignores SDA, so toggling it here makes no start
// or stop condition.
//
// SDA is driven low first and released second. A late copy of CTS may still
// show the line from before the port was opened (released) or from the open
// itself (driven low); once the low has been seen, though, the first high
// seen after the release is the release itself, so its lag is the true one.
// (Only a port closed and opened again within the lag could still show an
// older high; a person's Stop and Start are far slower than that.)
bool TSensorLink::CheckEcho()
{
    FirstLineFault = {};
    SetScl(0);
    const std::optional<TClock::duration> driven = DriveSdaAndAwait(0);
    std::optional<TClock::duration> released;
    if (driven)
        released = DriveSdaAndAwait(1);
    else
        SetSda(1);
    SetScl(1);
    if (TransactionFailed())
        return false;
    if (!released || !driven) {
        LastFailure = {TLinkFailure::NoBoard, TOpenRefusal::None, false, PortName, {}};
        LastFailure.Echo = driven ? TEchoFault::CtsStuckOn : TEchoFault::CtsStuckOff;
        return false;
    }
    Settle.SetLag(std::max(*released, *driven));
    return true;
}

// Drives SDA to `level` and returns how long CTS took to show it, or nothing
// when it did not within the limit. Time is counted from before the change to
// after the look that saw it: a late copy shows the change only once its lag
// has passed, so the lag is never longer than that. Zero only when the first
// look saw it within the round trip of a port with no copy; a change or a
// look held up (a busy USB bus, a thread that lost its processor) gives a
// late copy time to catch up, and then the whole time counts. CTS is read
// directly, with no settle wait, so that the lag shows.
std::optional<TCtsSettle::TClock::duration> TSensorLink::DriveSdaAndAwait(std::uint8_t level)
{
    const TClock::time_point start = TClock::now();
    SetSda(level);
    for (bool first = true;; first = false) {
        const std::uint8_t sda = CtsOn() ? 0 : 1;
        const TClock::duration taken = TClock::now() - start;
        if (FirstLineFault.Failed)
            return std::nullopt;
        if (sda == level)
            return first && taken <= PromptRoundTrip ? TClock::duration::zero() : taken;
        if (taken > EchoLimit)
            return std::nullopt;
        std::this_thread::sleep_for(EchoPoll);
    }
}
