#include "sensor_link.h"

#include <algorithm>
#include <thread>

namespace {

using TClock = TCtsSettle::TClock;

// Longer than any adapter's copy of CTS takes; past it the line does not follow.
constexpr auto EchoLimit = std::chrono::milliseconds(50);
// Between two looks at a line that has not followed yet.
constexpr auto EchoPoll = std::chrono::microseconds(100);

}  // namespace

// The data line loops through the board: RTS drives SDA and CTS reads it back.
// With SCL low the converter ignores SDA, so toggling it here makes no start
// or stop condition.
bool TSensorLink::CheckEcho()
{
    FirstLineFault = {};
    SetScl(0);
    SetSda(1);
    const std::optional<TClock::duration> released = AwaitSda(1);
    std::optional<TClock::duration> driven;
    if (released) {
        SetSda(0);
        driven = AwaitSda(0);
    }
    SetSda(1);
    SetScl(1);
    if (TransactionFailed())
        return false;
    if (!released || !driven) {
        LastFailure = {TLinkFailure::NoBoard, TOpenRefusal::None, false, PortName, {}};
        LastFailure.Echo = released ? TEchoFault::CtsStuckOff : TEchoFault::CtsStuckOn;
        return false;
    }
    Settle.SetLag(std::max(*released, *driven));
    return true;
}

// How long after the last line change SDA read `level`: zero when the first
// look saw it. Reads CTS directly, with no settle wait, so that the lag shows.
std::optional<TCtsSettle::TClock::duration> TSensorLink::AwaitSda(std::uint8_t level)
{
    const TClock::time_point changed = TClock::now();
    for (bool first = true;; first = false) {
        const std::uint8_t sda = CtsOn() ? 0 : 1;
        const TClock::time_point seen = TClock::now();
        if (FirstLineFault.Failed)
            return std::nullopt;
        if (sda == level)
            return first ? TClock::duration::zero() : seen - changed;
        if (seen - changed > EchoLimit)
            return std::nullopt;
        std::this_thread::sleep_for(EchoPoll);
    }
}
