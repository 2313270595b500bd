#pragma once

#include "os/serial_services.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Records every line change and every look at CTS made through it, with its
// time, as a VCD file that sigrok's I2C decoder, PulseView and GTKWave read as
// they are: `scl` and `sda` at their bus levels (the board's inversions
// undone) and `cts` as read. It passes every call on to the services it
// wraps, unchanged.
//
// The master knows SDA only as far as it drives it; what a device puts on it
// shows in the looks at CTS. A device changes SDA only while SCL is low, so
// the events from each fall of SCL are held until a look with SCL high shows
// the device's bit, which is then drawn from that fall on. Looks with SCL low
// (the echo check) tell nothing of the device and are drawn on `cts` alone.
class TLineTrace final : public TSerialServices {
public:
    // Creates the file at once; Error() says why it could not be. Past
    // `byteLimit` bytes the trace ends, complete up to there, and `onLimit`
    // is called once.
    TLineTrace(TSerialServices& inner, const std::string& path, std::uint64_t byteLimit,
               std::function<void()> onLimit);
    TLineTrace(const TLineTrace&) = delete;
    TLineTrace& operator=(const TLineTrace&) = delete;
    ~TLineTrace() override;

    const std::string& Error() const { return OpenError; }

    TDeviceOpen OpenDevice(const std::string& portName) override;
    void CloseDevice(THandle device) override;
    TCallResult ChangeLine(THandle device, TLineChange change) override;
    TModemStatus ReadModemStatus(THandle device) override;
    std::uint32_t ReadTicks() override { return Inner.ReadTicks(); }
    void SleepFor(std::chrono::microseconds span) override { Inner.SleepFor(span); }

private:
    struct TEvent {
        std::uint64_t Time;  // microseconds since the trace began
        char Wire;
        bool Level;
    };

    std::uint64_t Now();
    void Master(char wire, bool level);
    void Look(bool cts);
    // Writes the events held since SCL fell, with the device's bit as seen.
    void Flush();
    void Write(const TEvent& event);

    TSerialServices& Inner;
    struct TCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, TCloser> File;
    std::string OpenError;
    std::uint64_t Limit;
    std::uint64_t Written = 0;
    std::function<void()> OnLimit;
    std::chrono::steady_clock::time_point Began;
    std::uint64_t LastTime = 0;
    std::uint64_t WrittenTime = 0;

    bool Scl = true;
    bool MasterSda = true;  // released
    bool MasterAtFall = true;
    bool DeviceSda = true;  // released, until a look shows otherwise
    bool BusSda = true;     // as last written
    bool Holding = false;   // SCL fell and no look with SCL high has come yet
    std::vector<TEvent> Held;
};
