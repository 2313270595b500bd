#include "sensor_link.h"

#include <stdexcept>

bool TSensorLink::OpenPort(const std::string& portName)
{
    if (portName.empty())
        throw std::out_of_range("接続ポートが空です。COM1 などのポート名を入力してください。");
    const TDeviceOpen opened = Os.OpenDevice(portName);
    hComm = opened.Handle;
    LastFailure = opened.Failure;
    return PortOpened();
}

bool TSensorLink::ClosePort()
{
    if (PortOpened()) {
        Os.CloseDevice(hComm);
        hComm = InvalidHandle;
    }
    return true;
}

void TSensorLink::SetDtr(std::uint8_t on)
{
    Os.ChangeLine(hComm, on ? TLineChange::SetDtr : TLineChange::ClrDtr);
}

void TSensorLink::SetRts(std::uint8_t on)
{
    Os.ChangeLine(hComm, on ? TLineChange::SetRts : TLineChange::ClrRts);
}

bool TSensorLink::CtsOn()
{
    return (Os.ReadModemStatus(hComm) & MsCtsOn) != 0;
}
