#include "win32_services.h"

#include "win32_device_path.h"
#include "win32_system_message.h"

#include <windows.h>

#include <timeapi.h>

namespace {

HANDLE AsHandle(THandle device)
{
    return reinterpret_cast<HANDLE>(device);
}

// Windows refuses a port that another program has open with "access denied".
TDeviceOpen Refused(const std::string& path, DWORD error)
{
    const TOpenRefusal refusal = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION
                                     ? TOpenRefusal::Busy
                                     : TOpenRefusal::System;
    return {InvalidHandle, refusal, path, SystemMessage(error)};
}

// Not every SDK's headers name these.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif
// ERROR_NO_SUCH_DEVICE, which not every SDK's headers name.
constexpr DWORD ErrorNoSuchDevice = 433;

// Errors that the serial drivers give once the device has been removed: a
// USB adapter pulled out makes usbser and the vendor drivers fail every
// request with one of these, depending on the driver.
bool DeviceGone(DWORD error)
{
    switch (error) {
    case ERROR_BAD_COMMAND:           // 22: most USB-serial drivers
    case ERROR_GEN_FAILURE:           // 31
    case ERROR_ACCESS_DENIED:         // 5: the handle's device object was torn down
    case ERROR_OPERATION_ABORTED:     // 995
    case ERROR_DEVICE_NOT_CONNECTED:  // 1167
    case ERROR_DEVICE_REMOVED:        // 1617
    case ErrorNoSuchDevice:           // 433
    case ERROR_DEV_NOT_EXIST:         // 55
        return true;
    default:
        return false;
    }
}

TCallResult Failure(DWORD error)
{
    return {true, DeviceGone(error), SystemMessage(error)};
}

// A communications device answers GetCommProperties; a file, a pipe or
// another kind of device does not.
bool IsCommDevice(HANDLE device)
{
    COMMPROP properties{};
    return GetFileType(device) == FILE_TYPE_CHAR && GetCommProperties(device, &properties);
}

}  // namespace

TWin32Services::TWin32Services()
    : Timer(CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS))
{
}

TWin32Services::~TWin32Services()
{
    if (Timer)
        CloseHandle(Timer);
}

void TWin32Services::SleepFor(std::chrono::microseconds span)
{
    if (Timer) {
        LARGE_INTEGER due;
        due.QuadPart = -static_cast<LONGLONG>(span.count()) * 10;  // relative, in 100 ns
        if (SetWaitableTimer(Timer, &due, 0, nullptr, nullptr, FALSE) &&
            WaitForSingleObject(Timer, INFINITE) == WAIT_OBJECT_0)
            return;
    }
    Sleep(static_cast<DWORD>((span.count() + 999) / 1000));
}

TDeviceOpen TWin32Services::OpenDevice(const std::string& portName)
{
    const std::string path = Win32DevicePath(portName);
    // Share mode 0: nobody else may have the port open while we do.
    const HANDLE device = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (device == INVALID_HANDLE_VALUE)
        return Refused(path, GetLastError());
    if (!IsCommDevice(device)) {
        CloseHandle(device);
        return {InvalidHandle, TOpenRefusal::NotSerial, path, {}};
    }
    if (!Timer && PeriodRaisedFor++ == 0)
        timeBeginPeriod(1);
    return {reinterpret_cast<THandle>(device), TOpenRefusal::None, path, {}};
}

void TWin32Services::CloseDevice(THandle device)
{
    CloseHandle(AsHandle(device));
    if (PeriodRaisedFor > 0 && --PeriodRaisedFor == 0)
        timeEndPeriod(1);
}

TCallResult TWin32Services::ChangeLine(THandle device, TLineChange change)
{
    DWORD function = 0;
    switch (change) {
    case TLineChange::SetDtr: function = SETDTR; break;
    case TLineChange::ClrDtr: function = CLRDTR; break;
    case TLineChange::SetRts: function = SETRTS; break;
    case TLineChange::ClrRts: function = CLRRTS; break;
    }
    if (!EscapeCommFunction(AsHandle(device), function))
        return Failure(GetLastError());
    return {};
}

TModemStatus TWin32Services::ReadModemStatus(THandle device)
{
    DWORD status = 0;  // stays 0 (all lines off) when the query fails
    if (!GetCommModemStatus(AsHandle(device), &status))
        return {0, Failure(GetLastError())};
    return {(status & MS_CTS_ON) ? MsCtsOn : 0u, {}};
}

std::uint32_t TWin32Services::ReadTicks()
{
    return GetTickCount();
}
