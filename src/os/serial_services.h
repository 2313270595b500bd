#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

// A serial device handle as the operating system gives it: a file descriptor
// on POSIX, a HANDLE on Windows. Both fit in a pointer-sized integer and both
// use -1 for "no device".
using THandle = std::intptr_t;
constexpr THandle InvalidHandle = -1;

// The four control-line changes a port can make; one per call.
enum class TLineChange { SetDtr, ClrDtr, SetRts, ClrRts };

// Bit of the modem status word that reports CTS.
constexpr std::uint32_t MsCtsOn = 0x0010;

// Why a device did not open.
enum class TOpenRefusal {
    None,
    System,     // the system's reason says it all (no such device, ...)
    Denied,     // no permission to open it
    Busy,       // another program holds it
    NotSerial,  // it is not a serial port, so it was not opened
};

struct TDeviceOpen {
    THandle Handle = InvalidHandle;
    TOpenRefusal Refusal = TOpenRefusal::None;
    std::string Path;    // the device path as it was tried
    std::string Reason;  // the system's own words, when it refused
};

// What became of one call on an open device.
struct TCallResult {
    bool Failed = false;
    // The device itself is gone (an adapter pulled out): no later call on
    // this handle can work.
    bool DeviceGone = false;
    std::string Reason;  // the system's own words, when Failed
};

struct TModemStatus {
    std::uint32_t Lines = 0;  // 0 (all lines off) when the query failed
    TCallResult Call;
};

// Everything the sensor link needs from the operating system. Each line
// operation of the link is exactly one call here, so a native implementation
// makes exactly one system call per method.
class TSerialServices {
public:
    virtual ~TSerialServices() = default;

    // Opens the device for a port name for exclusive use, with no line
    // settings. Only a serial device is opened.
    virtual TDeviceOpen OpenDevice(const std::string& portName) = 0;
    virtual void CloseDevice(THandle device) = 0;
    virtual TCallResult ChangeLine(THandle device, TLineChange change) = 0;
    virtual TModemStatus ReadModemStatus(THandle device) = 0;
    // A coarse millisecond tick counter, only ever compared for equality.
    virtual std::uint32_t ReadTicks() = 0;
    // Sleeps at least `span`, as finely as the system's timer can.
    virtual void SleepFor(std::chrono::microseconds span) { std::this_thread::sleep_for(span); }
};
