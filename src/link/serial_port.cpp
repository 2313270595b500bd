#include "sensor_link.h"

#include <stdexcept>

bool TSensorLink::OpenPort(const std::string& portName)
{
    if (portName.empty())
        throw std::out_of_range("接続ポートが空です。COM1 などのポート名を入力してください。");
    const TDeviceOpen opened = Os.OpenDevice(portName);
    hComm = opened.Handle;
    PortName = portName;
    Converters = {};  // a port opened anew may carry another board
    LastFailure = PortOpened() ? TLinkFailure{}
                               : TLinkFailure{TLinkFailure::Open, opened.Refusal, false, opened.Path, opened.Reason};
    return PortOpened();
}

bool TSensorLink::ClosePort()
{
    if (PortOpened()) {
        Os.CloseDevice(hComm);
        // Resetting the handle makes a second call do nothing.
        hComm = InvalidHandle;
    }
    return true;
}

void TSensorLink::SetDtr(std::uint8_t on)
{
    NoteLineCall(Os.ChangeLine(hComm, on ? TLineChange::SetDtr : TLineChange::ClrDtr));
}

void TSensorLink::SetRts(std::uint8_t on)
{
    NoteLineCall(Os.ChangeLine(hComm, on ? TLineChange::SetRts : TLineChange::ClrRts));
}

bool TSensorLink::CtsOn()
{
    const TModemStatus status = Os.ReadModemStatus(hComm);
    NoteLineCall(status.Call);
    return (status.Lines & MsCtsOn) != 0;
}

// A failed call still has its defined result (a failed query reads all lines
// off); the fault is kept so that the transaction's result is not trusted.
void TSensorLink::NoteLineCall(const TCallResult& call)
{
    // Later faults do not replace the first, so the reason reported is that of the call that
    // failed first.
    if (call.Failed && !FirstLineFault.Failed)
        FirstLineFault = call;
}

bool TSensorLink::TransactionFailed()
{
    // The fault is read, not cleared: asking again gives the same answer.
    if (!FirstLineFault.Failed)
        return false;
    LastFailure = {TLinkFailure::LineCall, TOpenRefusal::None, FirstLineFault.DeviceGone, PortName,
                   FirstLineFault.Reason};
    return true;
}
