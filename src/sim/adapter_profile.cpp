/*
 * Finds a port kind by name in a fixed table and copies its row onto a simulated board, or makes
 * up the port facts that go with a name. The two functions share no state, and the second accepts
 * names the table lacks.
 */
#include "adapter_profile.h"

#include <algorithm>
#include <chrono>

namespace {

using namespace std::chrono_literals;

struct TAdapter {
    const char* Name;
    std::chrono::microseconds CallDelay;
    std::chrono::microseconds CtsLag;
    // With this and CtsLag both zero, CTS follows SDA at once.
    std::chrono::microseconds CtsPolling;
    TSimBoard::TCts Cts;
};

constexpr TAdapter Adapters[] = {
    {"port", 0us, 0us, 0us, TSimBoard::TCts::Echo},
    {"usb", 1000us, 0us, 0us, TSimBoard::TCts::Echo},
    {"usb-fast", 200us, 0us, 0us, TSimBoard::TCts::Echo},
    {"usb-late-cts", 1000us, 4000us, 0us, TSimBoard::TCts::Echo},
    {"usb-polled-cts", 200us, 0us, 8000us, TSimBoard::TCts::Echo},
    {"cdc-acm", 1000us, 0us, 0us, TSimBoard::TCts::StuckOn},
    {"no-board", 0us, 0us, 0us, TSimBoard::TCts::StuckOff},
};

}  // namespace

bool UseAdapter(const std::string& name, TSimBoard& board)
{
    for (const TAdapter& adapter : Adapters) {
        if (name != adapter.Name)
            continue;
        // Zeros are set too, so no delay from an earlier adapter lingers.
        board.SetCallDelay(adapter.CallDelay);
        board.SetCtsLag(adapter.CtsLag);
        board.SetCtsPolling(adapter.CtsPolling);
        board.SetCts(adapter.Cts);
        return true;
    }
    return false;
}

// An empty name gives "simulated port", though UseAdapter refuses it.
TPortFacts SimulatedPortFacts(const std::string& adapter)
{
    TPortFacts facts;
    facts.Device = "a simulated board";
    facts.Exists = facts.Serial = true;
    // Named as the kernel names drivers, so that what is known of them shows.
    facts.Driver = "simulated " + (adapter.empty() ? std::string("port") : adapter);
    std::replace(facts.Driver.begin(), facts.Driver.end(), '-', '_');
    return facts;
}
