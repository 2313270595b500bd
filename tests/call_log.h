/*
 * Gives each call a preset answer that a test may change beforehand, and keeps opens, closes and
 * line changes in the order they came.
 */
#pragma once

#include "os/serial_services.h"

#include <string>
#include <vector>

// Operating-system services that only record what the link asked of them.
class TCallLog final : public TSerialServices {
public:
    TDeviceOpen OpenDevice(const std::string& portName) override
    {
        Opened.push_back(portName);
        return OpenResult;
    }
    void CloseDevice(THandle device) override { Closed.push_back(device); }
    TCallResult ChangeLine(THandle, TLineChange change) override
    {
        Changes.push_back(change);
        return LineResult;
    }
    TModemStatus ReadModemStatus(THandle) override
    {
        ++StatusReads;
        return {Status, LineResult};
    }
    // The clock stands still, so code waiting for ticks to pass would never finish on it.
    std::uint32_t ReadTicks() override { return 0; }

    // An open succeeds unless a test replaces this.
    TDeviceOpen OpenResult{7, TOpenRefusal::None, "/dev/ttyS0", {}};
    std::uint32_t Status = 0;
    // Answers line changes and status reads alike.
    TCallResult LineResult;

    std::vector<std::string> Opened;
    std::vector<THandle> Closed;
    std::vector<TLineChange> Changes;
    int StatusReads = 0;
};
