#include "win32_services.h"

#include "win32_device_path.h"

#include <windows.h>

namespace {

HANDLE AsHandle(THandle device)
{
    return reinterpret_cast<HANDLE>(device);
}

// "path: the system's message", in the ANSI code page like every text here.
std::string Reason(const std::string& path, DWORD error)
{
    char* text = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length ? std::string(text, length) : "error " + std::to_string(error);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return path + ": " + message;
}

}  // namespace

TDeviceOpen TWin32Services::OpenDevice(const std::string& portName)
{
    const std::string path = Win32DevicePath(portName);
    // Share mode 0: nobody else may have the port open while we do.
    const HANDLE device = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (device == INVALID_HANDLE_VALUE)
        return {InvalidHandle, Reason(path, GetLastError())};
    return {reinterpret_cast<THandle>(device), {}};
}

void TWin32Services::CloseDevice(THandle device)
{
    CloseHandle(AsHandle(device));
}

void TWin32Services::ChangeLine(THandle device, TLineChange change)
{
    DWORD function = 0;
    switch (change) {
    case TLineChange::SetDtr: function = SETDTR; break;
    case TLineChange::ClrDtr: function = CLRDTR; break;
    case TLineChange::SetRts: function = SETRTS; break;
    case TLineChange::ClrRts: function = CLRRTS; break;
    }
    EscapeCommFunction(AsHandle(device), function);
}

std::uint32_t TWin32Services::ReadModemStatus(THandle device)
{
    DWORD status = 0;  // stays 0 (all lines off) when the query fails
    GetCommModemStatus(AsHandle(device), &status);
    return (status & MS_CTS_ON) ? MsCtsOn : 0;
}

std::uint32_t TWin32Services::ReadTicks()
{
    return GetTickCount();
}
