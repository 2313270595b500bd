#include "cts_settle.h"

#include <thread>

void TCtsSettle::SetLag(TClock::duration lag)
{
    using namespace std::chrono_literals;
    MeasuredLag = lag;
    SettleTime = lag == TClock::duration::zero() ? TClock::duration::zero()
                                                 : std::chrono::duration_cast<TClock::duration>(lag + lag / 4 + 1ms);
}

void TCtsSettle::AwaitSettled() const
{
    if (SettleTime == TClock::duration::zero())
        return;
    const TClock::time_point due = LastChange + SettleTime;
    const TClock::duration left = due - TClock::now();
    if (left >= std::chrono::milliseconds(1))
        std::this_thread::sleep_for(left);
    while (TClock::now() < due) {
    }
}
