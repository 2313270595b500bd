#include "cts_settle.h"

#include "os/serial_services.h"

#include <algorithm>

namespace {

using namespace std::chrono_literals;

// A change and a look within this can only be a port on the machine's own
// bus: two USB transfers take longer (125 us each at the least, a millisecond
// on most adapters), and only a USB adapter keeps a copy of CTS that can lag.
constexpr auto PromptRoundTrip = 200us;
// The least margin over a late copy: one frame of a full-speed USB bus, the
// step of most adapters' polling.
constexpr auto LeastMargin = 1ms;

}  // namespace

TLinkClock::duration LagBound(const std::vector<TEchoTime>& changes)
{
    std::vector<TLinkClock::duration> late;
    std::vector<TLinkClock::duration> prompt;
    for (const TEchoTime& change : changes)
        (change.AtFirstLook ? prompt : late).push_back(change.Took);
    if (late.empty()) {
        if (prompt.empty())
            return {};
        const TLinkClock::duration quickest = *std::min_element(prompt.begin(), prompt.end());
        return quickest <= PromptRoundTrip ? TLinkClock::duration::zero() : quickest;
    }
    // The spread leaves out the latest, which may be one held-up call: the
    // bound has it already, and doubling it would cost every read.
    std::sort(late.begin(), late.end());
    const TLinkClock::duration spread =
        late.size() < 2 ? TLinkClock::duration::zero() : late[late.size() - 2] - late.front();
    return late.back() + std::max<TLinkClock::duration>(spread, LeastMargin);
}

void TCtsSettle::AwaitSettled(TSerialServices& os) const
{
    if (Bound == TLinkClock::duration::zero())
        return;
    const TLinkClock::time_point due = LastChange + Bound;
    const TLinkClock::duration left = due - TLinkClock::now();
    if (left >= 1ms)
        os.SleepFor(std::chrono::duration_cast<std::chrono::microseconds>(left));
    while (TLinkClock::now() < due) {
    }
}
