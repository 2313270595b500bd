#pragma once

#include "serial_services.h"

#include <filesystem>

// Serial devices and the tick counter on Linux. `sysRoot` is where sysfs is
// mounted; it tells which devices are serial ports.
class TPosixServices final : public TSerialServices {
public:
    explicit TPosixServices(std::filesystem::path sysRoot = "/sys") : SysRoot(std::move(sysRoot)) {}

    TDeviceOpen OpenDevice(const std::string& portName) override;
    void CloseDevice(THandle device) override;
    TCallResult ChangeLine(THandle device, TLineChange change) override;
    TModemStatus ReadModemStatus(THandle device) override;
    std::uint32_t ReadTicks() override;

private:
    std::filesystem::path SysRoot;
};

// CLOCK_MONOTONIC_COARSE in milliseconds, wrapping at 2^32.
std::uint32_t PosixTickCount();
