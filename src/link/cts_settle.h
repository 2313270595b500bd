#pragma once

#include <chrono>

// How long CTS takes to show a change of the data line. On a port that reads
// CTS live the answer is "at once" and nothing here waits. Some USB-serial
// adapters (CH340, PL2303) report a copy of CTS that the chip sends now and
// then, so a read right after a line change sees the line as it was before:
// there every read of the data line waits until the copy has caught up.
class TCtsSettle {
public:
    using TClock = std::chrono::steady_clock;

    // The lag as measured; zero means CTS follows at once. The wait allowed
    // is a quarter more and a millisecond more, since the copy's delay varies
    // with the adapter's polling (every millisecond at best).
    void SetLag(TClock::duration lag);
    TClock::duration Lag() const { return MeasuredLag; }
    TClock::duration Settle() const { return SettleTime; }

    // After every line change.
    void NoteChange()
    {
        if (SettleTime != TClock::duration::zero())
            LastChange = TClock::now();
    }
    // Before every read of the data line: returns once the settle time has
    // passed since the last change. A millisecond or more is slept, not spun.
    void AwaitSettled() const;

private:
    TClock::duration MeasuredLag{};
    TClock::duration SettleTime{};
    TClock::time_point LastChange{};
};
