#pragma once

#include <chrono>
#include <vector>

class TSerialServices;

using TLinkClock = std::chrono::steady_clock;

// One change of the data line as the echo check saw it come back through CTS.
struct TEchoTime {
    TLinkClock::duration Took;  // from before the change call to after the look that saw it
    bool AtFirstLook;           // the first look after the change already showed it
};

// How long after a change of the data line a read of it must wait, from the
// echo check's changes; zero when CTS follows at once.
//
// A copy of CTS cannot show a change sooner than its lag, so every change
// seen proves its lag no longer than its time. When every change showed at
// the first look, CTS keeps up with the calls themselves: the port on the
// machine's own bus shows it within one quick round trip and needs nothing;
// on an adapter whose every call is a USB transfer, the quickest change and
// look bound the lag (a held-up call only makes some of them longer). When some changes
// had not shown at the first look, CTS is a copy that lags, by a time that
// varies with the adapter's polling: the bound is the latest change seen plus
// the spread of the others that came late, and a millisecond at least, so
// that a copy polled now and then, whose worst case the check may have just
// missed, is still waited for.
TLinkClock::duration LagBound(const std::vector<TEchoTime>& changes);

// Waits before each read of the data line until a change made before it can
// show through CTS. On a port with no lag nothing waits and no clock is read.
class TCtsSettle {
public:
    void SetBound(TLinkClock::duration bound) { Bound = bound; }
    TLinkClock::duration GetBound() const { return Bound; }

    // After every change that can move SDA: the master's own changes of it,
    // and SCL falling, after which a device puts out its next bit. SCL rising
    // never moves SDA. A change takes effect somewhere within its call, so
    // the wait counts from the call's end: the check's times run from the
    // change call's start to the look's end, and bound the lag from any
    // moment of the one to any moment of the other.
    void NoteChange()
    {
        if (Bound != TLinkClock::duration::zero())
            LastChange = TLinkClock::now();
    }
    // Before every read of the data line: returns once the bound has passed
    // since the last such change. A millisecond or more is slept by
    // the system's timer, the rest spun.
    void AwaitSettled(TSerialServices& os) const;

private:
    TLinkClock::duration Bound{};
    TLinkClock::time_point LastChange{};
};
