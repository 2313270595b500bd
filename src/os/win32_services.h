#pragma once

#include "serial_services.h"

// Serial devices and the tick counter on Windows.
class TWin32Services final : public TSerialServices {
public:
    TDeviceOpen OpenDevice(const std::string& portName) override;
    void CloseDevice(THandle device) override;
    TCallResult ChangeLine(THandle device, TLineChange change) override;
    TModemStatus ReadModemStatus(THandle device) override;
    std::uint32_t ReadTicks() override;
};
