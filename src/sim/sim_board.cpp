#include "sim_board.h"

#include <algorithm>
#include <random>
#include <utility>

TSimBoard::TSimBoard(std::function<std::uint32_t()> tickCounter) : Ticks(std::move(tickCounter))
{
    Chips.emplace_back(TMcp342xModel::DefaultAddress, 2, ConversionClock);
}

namespace {

// How Linux answers on a USB-serial device whose adapter was pulled out.
const char* const RemovedDevice = "Input/output error";

}  // namespace

TDeviceOpen TSimBoard::OpenDevice(const std::string& portName)
{
    ++Opens;
    if (Unplugged() && Listed())
        PlugIn();  // the time it was away for has passed
    if (Unplugged())
        return {InvalidHandle, TOpenRefusal::System, portName, "No such file or directory"};
    if (!OpenFailure.empty())
        return {InvalidHandle, OpenRefusal, portName, OpenFailure};
    if (Open)
        return {InvalidHandle, TOpenRefusal::Busy, portName, "Device or resource busy"};
    Open = true;
    if (Recording)
        Opened.push_back(portName);
    // Like a Linux serial driver, opening raises DTR and RTS: both bus lines low.
    SetLines(true, true);
    return {BoardHandle, TOpenRefusal::None, portName, {}};
}

void TSimBoard::CloseDevice(THandle device)
{
    ++Closes;
    if (device != BoardHandle || !Open)
        return;
    // Closing drops DTR and RTS again, which releases the bus.
    SetLines(false, false);
    Open = false;
}

TCallResult TSimBoard::ChangeLine(THandle device, TLineChange change)
{
    if (device != BoardHandle || !Open)
        return {true, false, "Bad file descriptor"};
    TCallResult call = NextCall();
    if (call.Failed)
        return call;
    const bool dtr = change == TLineChange::SetDtr || change == TLineChange::ClrDtr;
    const bool asserted = change == TLineChange::SetDtr || change == TLineChange::SetRts;
    if (dtr)
        SetLines(asserted, Rts);
    else
        SetLines(Dtr, asserted);
    Note(dtr ? TEvent::Scl : TEvent::Sda, !asserted);  // the interface inverts
    return call;
}

TModemStatus TSimBoard::ReadModemStatus(THandle device)
{
    if (device != BoardHandle || !Open)
        return {0, {true, false, "Bad file descriptor"}};
    TCallResult call = NextCall();
    if (call.Failed)
        return {0, std::move(call)};
    const bool sda = CtsSda();
    Note(TEvent::Sample, sda);
    return {sda ? 0 : MsCtsOn, {}};
}

std::uint32_t TSimBoard::ReadTicks()
{
    Note(TEvent::Tick, true);
    return Ticks();
}

void TSimBoard::UnplugAfter(std::size_t callsFromNow)
{
    UnplugCall = CallsMade + callsFromNow;
}

void TSimBoard::Unplug()
{
    UnplugAfter(0);
    AwayUntil = std::numeric_limits<TClock::rep>::max();
}

void TSimBoard::UnplugFor(TClock::duration away)
{
    UnplugAfter(0);
    AwayUntil = (TClock::now() + away).time_since_epoch().count();
}

void TSimBoard::PlugIn()
{
    if (Unplugged()) {
        for (TMcp342xModel& chip : Chips)
            chip.PowerCycle();
    }
    UnplugCall.reset();
    AwayUntil = std::numeric_limits<TClock::rep>::min();
}

void TSimBoard::FailLineCall(std::size_t callsFromNow, std::string reason)
{
    FailingCall = CallsMade + callsFromNow;
    FailingReason = std::move(reason);
}

TCallResult TSimBoard::NextCall()
{
    if (std::find(Callers.begin(), Callers.end(), std::this_thread::get_id()) == Callers.end())
        Callers.push_back(std::this_thread::get_id());
    const std::size_t call = CallsMade++;
    TClock::duration delay = CallDelay;
    if (call >= FirstHeldCall && call < EndHeldCall)
        delay += HeldFor;
    if (delay != TClock::duration::zero()) {
        // Where the system sleeps only in whole milliseconds (Windows), a
        // shorter sleep ends at once: the rest is yielded away.
        const TClock::time_point due = TClock::now() + delay;
        std::this_thread::sleep_for(delay);
        while (TClock::now() < due)
            std::this_thread::yield();
    }
    if (UnplugCall && call >= *UnplugCall)
        return {true, true, RemovedDevice};
    if (!FailingReason.empty() && call == FailingCall)
        return {true, false, std::exchange(FailingReason, {})};
    return {};
}

void TSimBoard::HoldLineCalls(std::size_t callsFromNow, std::size_t count, TClock::duration extra)
{
    FirstHeldCall = CallsMade + callsFromNow;
    EndHeldCall = FirstHeldCall + count;
    HeldFor = extra;
}

void TSimBoard::SetRecording(bool on)
{
    Recording = on;
    for (TMcp342xModel& chip : Chips)
        chip.SetLogging(on);
}

void TSimBoard::ClearRecord()
{
    Record.clear();
    Opened.clear();
    Closes = 0;
}

void TSimBoard::SetCtsLag(TClock::duration lag)
{
    CtsLag = lag;
    SeedSdaHistory();
}

void TSimBoard::SetCtsPolling(TClock::duration period)
{
    PollPeriod = period;
    // The adapter's fetches keep their own rhythm, whenever the port is opened.
    std::minstd_rand phase(std::random_device{}());
    FirstPoll = TClock::now() - std::chrono::microseconds(phase() % 20000);
    SeedSdaHistory();
}

// The line as it has been since long before: what a late copy of CTS shows
// until the first change has caught up.
void TSimBoard::SeedSdaHistory()
{
    SdaHistory.clear();
    if (CtsLag != TClock::duration::zero() || PollPeriod != TClock::duration::zero())
        SdaHistory.push_back({TClock::time_point{}, BusSda()});
}

void TSimBoard::SetLines(bool dtr, bool rts)
{
    Dtr = dtr;
    Rts = rts;
    if (Fault != TFault::NoConverter)
        UpdateConverters();
    if (!SdaHistory.empty() && SdaHistory.back().Level != BusSda())
        SdaHistory.push_back({TClock::now(), BusSda()});
}

bool TSimBoard::CtsSda()
{
    if (Cts != TCts::Echo)
        return Cts == TCts::StuckOff;  // the interface inverts
    if (SdaHistory.empty())
        return BusSda();  // CTS follows at once
    // The newest change old enough to show; the ones before it are done with.
    TClock::time_point fetched = TClock::now();
    if (PollPeriod != TClock::duration::zero())
        fetched -= (fetched - FirstPoll) % PollPeriod;
    const TClock::time_point shown = fetched - CtsLag;
    while (SdaHistory.size() > 1 && SdaHistory[1].At <= shown)
        SdaHistory.pop_front();
    return SdaHistory.front().Level;
}

bool TSimBoard::OthersSda() const
{
    return !Rts && Fault != TFault::SdaStuckLow;
}

bool TSimBoard::BusSda() const
{
    return OthersSda() && (Fault == TFault::NoConverter || ConvertersReleased());
}

bool TSimBoard::ConvertersReleased(const TMcp342xModel* except) const
{
    return std::all_of(Chips.begin(), Chips.end(),
                       [except](const TMcp342xModel& chip) { return &chip == except || chip.SdaReleased(); });
}

// Each converter sees SDA as the master and the others leave it. One that
// lets go or pulls in its turn changes what those before it saw, so they
// look again until no converter's output changes.
void TSimBoard::UpdateConverters()
{
    for (std::size_t round = 0; round <= Chips.size(); ++round) {
        bool changed = false;
        for (TMcp342xModel& chip : Chips) {
            const bool released = chip.SdaReleased();
            chip.Update(!Dtr, OthersSda() && ConvertersReleased(&chip));
            changed = changed || chip.SdaReleased() != released;
        }
        if (!changed)
            return;
    }
}

TMcp342xModel* TSimBoard::ConverterAt(std::uint8_t address)
{
    const auto chip = std::find_if(Chips.begin(), Chips.end(),
                                   [address](const TMcp342xModel& c) { return c.Address() == address; });
    return chip == Chips.end() ? nullptr : &*chip;
}

TMcp342xModel& TSimBoard::AddConverter(std::uint8_t address, int channels)
{
    TMcp342xModel added(address, channels, ConversionClock);
    added.SetLogging(Recording);
    // Plugged in as the lines are now, it powers up on them.
    added.SetPresent(false);
    added.Update(!Dtr, BusSda());
    added.SetPresent(true);
    if (TMcp342xModel* present = ConverterAt(address))
        return *present = std::move(added);
    return Chips.emplace_back(std::move(added));
}

void TSimBoard::SetConversionClock(TMcp342xModel::TClockSource clock)
{
    ConversionClock = std::move(clock);
    for (TMcp342xModel& chip : Chips)
        chip.SetClock(ConversionClock);
}

void TSimBoard::Note(TEvent::TKind kind, bool level)
{
    if (Recording)
        Record.push_back({kind, level});
}
