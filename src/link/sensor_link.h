#pragma once

#include "os/serial_services.h"

#include <cstdint>
#include <string>

// The serial port seen as three lines, the two-wire bus driven on them, and the
// converter's transactions on that bus. Line and bus operations live in
// src/link; the converter's transactions (InitSensor, ReadSensor) in src/sensor.
//
// The interface board inverts every line: SCL = not DTR, SDA out = not RTS,
// SDA in = not CTS.
class TSensorLink {
public:
    explicit TSensorLink(TSerialServices& services) : Os(services) {}
    TSensorLink(const TSensorLink&) = delete;
    TSensorLink& operator=(const TSensorLink&) = delete;
    // Leaves the port alone: its owner closes it.
    ~TSensorLink() = default;

    // Port. OpenPort throws std::out_of_range for an empty name, before any
    // device is touched.
    bool OpenPort(const std::string& portName);
    bool PortOpened() const { return hComm != InvalidHandle; }
    bool ClosePort();
    void SetDtr(std::uint8_t on);
    void SetRts(std::uint8_t on);
    bool CtsOn();

    // Why the last OpenPort or InitSensor failed: the device path and the
    // system's reason, or that the converter did not answer.
    const std::string& FailReason() const { return LastFailure; }

    // Timing: one wait unit is about 1/256 of a tick-counter step.
    void CalibrateWait();
    void Wait();
    std::uint32_t GetWaitCount() const { return WaitCount; }

    // Bus (levels: 0 low, any other value high).
    void SetScl(std::uint8_t level);
    void SetSda(std::uint8_t level);
    std::uint8_t GetSda();
    void I2CStart();
    void I2CStop();
    bool I2CWrite(std::uint8_t byte);           // true when the device acknowledged
    std::uint8_t I2CRead(std::uint8_t nack);    // nack 0 acknowledges, 1 ends the read

    // Converter transactions.
    bool InitSensor(const std::string& portName);
    bool ReadSensor(std::int16_t& sample);

private:
    TSerialServices& Os;
    THandle hComm = InvalidHandle;
    std::uint32_t WaitCount = 1;
    std::string LastFailure;
};
