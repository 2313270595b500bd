#pragma once

#include "serial_services.h"

// Serial devices and the tick counter on Windows.
//
// Windows sleeps in steps of its timer's period, 15.6 ms unless asked
// otherwise, where a wait for a late CTS wants a millisecond or two. Sleeps
// use a high-resolution waitable timer where Windows has one (Windows 10
// 1803 on); elsewhere the timer's period is raised to 1 ms while a port is
// open, and only then.
class TWin32Services final : public TSerialServices {
public:
    TWin32Services();
    ~TWin32Services() override;
    TWin32Services(const TWin32Services&) = delete;
    TWin32Services& operator=(const TWin32Services&) = delete;

    TDeviceOpen OpenDevice(const std::string& portName) override;
    void CloseDevice(THandle device) override;
    TCallResult ChangeLine(THandle device, TLineChange change) override;
    TModemStatus ReadModemStatus(THandle device) override;
    std::uint32_t ReadTicks() override;
    void SleepFor(std::chrono::microseconds span) override;

    bool HighResolutionTimer() const { return Timer != nullptr; }

private:
    void* Timer = nullptr;  // the high-resolution waitable timer's handle
    int PeriodRaisedFor = 0;  // open ports that raised the timer's period
};
