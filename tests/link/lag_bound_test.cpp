// How long a read of the data line waits after a change, from the echo
// check's timed changes.
#include "link/cts_settle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;

// A change whose echo was already right at the first look, after a call that took this long.
TEchoTime AtOnce(TLinkClock::duration took)
{
    return {took, true};
}

// A change whose echo was not yet right at the first look and showed only after this time.
TEchoTime Late(TLinkClock::duration took)
{
    return {took, false};
}

// With no late change the bound is the shortest time, or zero when that is only microseconds.
// Otherwise it is the longest late time plus a margin of at least 1 ms: the second longest late
// time minus the shortest. For 4300, 4100, 5200 and 6100 us that is 6100 + (5200 - 4100).
TEST(LagBound, FromTheChangesTheCheckTimed)
{
    const struct {
        const char* Port;
        std::vector<TEchoTime> Changes;
        TLinkClock::duration Bound;
    } cases[] = {
        {"nothing timed", {}, 0ns},
        {"the machine's own port", {AtOnce(30us), AtOnce(25us), AtOnce(40us)}, 0ns},
        {"its own port, one look held up", {AtOnce(30us), AtOnce(9ms), AtOnce(40us)}, 0ns},
        {"a 1 ms adapter with live CTS", {AtOnce(2100us), AtOnce(2000us), AtOnce(2200us)}, 2000us},
        {"a live adapter, one pair held up",
         {AtOnce(2100us), AtOnce(9ms), AtOnce(2000us), AtOnce(2200us), AtOnce(2050us)},
         2000us},
        {"every call held up", {AtOnce(14ms), AtOnce(16ms), AtOnce(15ms)}, 14ms},
        {"a copy 4 ms late", {Late(4300us), Late(4100us), Late(5200us), Late(6100us)}, 6100us + 1100us},
        {"steady within the least margin", {Late(4100us), Late(4300us)}, 4300us + 1ms},
        {"a copy 4 ms late, one call held up", {Late(4100us), Late(4300us), Late(12ms), Late(4200us)}, 12ms + 1ms},
        {"a copy polled every 8 ms",
         {Late(600us), AtOnce(400us), Late(8200us), Late(3100us), Late(7900us)},
         8200us + 7300us},
        {"one change late", {AtOnce(400us), Late(5ms), AtOnce(400us)}, 6ms},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LagBound(c.Changes), c.Bound) << c.Port;
}

}  // namespace
