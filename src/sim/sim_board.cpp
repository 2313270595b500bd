#include "sim_board.h"

#include <utility>

TSimBoard::TSimBoard(std::function<std::uint32_t()> tickCounter) : Ticks(std::move(tickCounter)) {}

namespace {

// How Linux answers on a USB-serial device whose adapter was pulled out.
const char* const RemovedDevice = "Input/output error";

}  // namespace

TDeviceOpen TSimBoard::OpenDevice(const std::string& portName)
{
    if (Unplugged())
        return {InvalidHandle, TOpenRefusal::System, portName, "No such file or directory"};
    if (!OpenFailure.empty())
        return {InvalidHandle, TOpenRefusal::System, portName, OpenFailure};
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
    const bool sda = BusSda();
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

void TSimBoard::PlugIn()
{
    if (Unplugged())
        Chip.PowerCycle();
    UnplugCall.reset();
}

void TSimBoard::FailLineCall(std::size_t callsFromNow, std::string reason)
{
    FailingCall = CallsMade + callsFromNow;
    FailingReason = std::move(reason);
}

TCallResult TSimBoard::NextCall()
{
    const std::size_t call = CallsMade++;
    if (UnplugCall && call >= *UnplugCall)
        return {true, true, RemovedDevice};
    if (!FailingReason.empty() && call == FailingCall)
        return {true, false, std::exchange(FailingReason, {})};
    return {};
}

void TSimBoard::SetRecording(bool on)
{
    Recording = on;
    Chip.SetLogging(on);
}

void TSimBoard::ClearRecord()
{
    Record.clear();
    Opened.clear();
    Closes = 0;
}

void TSimBoard::SetLines(bool dtr, bool rts)
{
    Dtr = dtr;
    Rts = rts;
    if (Fault != TFault::NoConverter)
        Chip.Update(!Dtr, OthersSda());
}

bool TSimBoard::OthersSda() const
{
    return !Rts && Fault != TFault::SdaStuckLow;
}

bool TSimBoard::BusSda() const
{
    return OthersSda() && (Fault == TFault::NoConverter || Chip.SdaReleased());
}

void TSimBoard::Note(TEvent::TKind kind, bool level)
{
    if (Recording)
        Record.push_back({kind, level});
}
