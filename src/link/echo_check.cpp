#include "sensor_link.h"

namespace {

// Longer than any adapter's copy of CTS takes; past it the line does not follow.
constexpr auto EchoLimit = std::chrono::milliseconds(50);
// Between two looks at a line that has not followed yet.
constexpr auto EchoPoll = std::chrono::microseconds(100);
// Changes measured each way: enough to see how a polled copy's lag spreads.
constexpr int EchoPairs = 12;

}  // namespace

// The data line loops through the board: RTS drives SDA and CTS reads it back.
// With SCL low the converter ignores SDA, so toggling it here makes no start
// or stop condition.
//
// SDA is driven low first, and that first change is not timed: a late copy of
// CTS may still show the line from before the port was opened (released) or
// from the open itself (driven low). Once the low has been seen, each later
// change is the newest the copy can show, so its time is the true one. (Only
// a port closed and opened again within the lag could still show an older
// high; a person's Stop and Start are far slower than that.)
bool TSensorLink::CheckEcho()
{
    FirstLineFault = {};
    Echoes.clear();
    SetScl(0);
    TEchoFault fault = DriveSdaAndAwait(0) ? TEchoFault::None : TEchoFault::CtsStuckOff;
    for (int pair = 0; pair < EchoPairs && fault == TEchoFault::None; ++pair) {
        if (!DriveSdaAndAwait(1))
            fault = TEchoFault::CtsStuckOn;
        else if (!DriveSdaAndAwait(0))
            fault = TEchoFault::CtsStuckOff;
    }
    if (fault == TEchoFault::None && !DriveSdaAndAwait(1))
        fault = TEchoFault::CtsStuckOn;
    if (fault == TEchoFault::CtsStuckOff)
        SetSda(1);
    SetScl(1);
    if (TransactionFailed())
        return false;
    if (fault != TEchoFault::None) {
        LastFailure = {TLinkFailure::NoBoard, TOpenRefusal::None, false, PortName, {}};
        LastFailure.Echo = fault;
        return false;
    }
    Echoes.erase(Echoes.begin());  // the untimed first change
    Settle.SetBound(LagBound(Echoes));
    return true;
}

// Drives SDA to `level` and looks at CTS until it shows it, or the limit
// passes. Notes how long that took, from before the change to after the look
// that saw it, and whether the first look saw it. CTS is read directly, with
// no settle wait, so that the lag shows.
bool TSensorLink::DriveSdaAndAwait(std::uint8_t level)
{
    const TLinkClock::time_point start = TLinkClock::now();
    SetSda(level);
    for (bool first = true;; first = false) {
        const std::uint8_t sda = CtsOn() ? 0 : 1;
        const TLinkClock::duration taken = TLinkClock::now() - start;
        if (FirstLineFault.Failed)
            return false;
        if (sda == level) {
            Echoes.push_back({taken, first});
            return true;
        }
        if (taken > EchoLimit)
            return false;
        Os.SleepFor(EchoPoll);
    }
}
