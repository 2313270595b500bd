#include "sensor_link.h"

#include <algorithm>
#include <thread>

namespace {

using TClock = TCtsSettle::TClock;

// Longer than any adapter's copy of CTS takes; past it the line does not follow.
constexpr auto EchoLimit = std::chrono::milliseconds(50);
// Between two looks at a line that has not followed yet.
constexpr auto EchoPoll = std::chrono::microseconds(100);
// How much later than the change call's own time a first look may come, and
// how much longer than the change it may take, and still count as prompt.
constexpr auto PromptSlack = std::chrono::microseconds(200);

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
// when it did not within the limit. Zero when the first look, made right after
// the change and taking no longer than the change did, saw it. Time is counted
// from before the change, and a first look that came late or took long (the
// thread or the adapter was held up, which gives a late copy time to catch
// up) counts its whole time, so that no hold-up makes a late CTS pass for a
// prompt one. CTS is read directly, with no settle wait, so that the lag
// shows.
std::optional<TCtsSettle::TClock::duration> TSensorLink::DriveSdaAndAwait(std::uint8_t level)
{
    const TClock::time_point start = TClock::now();
    SetSda(level);
    const TClock::duration change = TClock::now() - start;
    for (bool first = true;; first = false) {
        const TClock::time_point look = TClock::now();
        const std::uint8_t sda = CtsOn() ? 0 : 1;
        const TClock::time_point seen = TClock::now();
        if (FirstLineFault.Failed)
            return std::nullopt;
        if (sda == level) {
            const bool prompt = first && look - start <= 2 * change + PromptSlack && seen - look <= change + PromptSlack;
            return prompt ? TClock::duration::zero() : seen - start;
        }
        if (seen - start > EchoLimit)
            return std::nullopt;
        std::this_thread::sleep_for(EchoPoll);
    }
}
