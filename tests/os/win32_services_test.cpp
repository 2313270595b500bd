#include "os/port_facts.h"
#include "os/win32_port_list.h"
#include "os/win32_services.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

TEST(Win32Services, MissingPortSaysWhichAndWhy)
{
    TWin32Services os;
    const TDeviceOpen missing = os.OpenDevice("COM199");
    EXPECT_EQ(missing.Handle, InvalidHandle);
    EXPECT_EQ(missing.Refusal, TOpenRefusal::System);
    EXPECT_EQ(missing.Path, "\\\\.\\COM199");
    EXPECT_FALSE(missing.Reason.empty());
}

TEST(Win32Services, FailedLineCallsSayWhyAndReadAllLinesOff)
{
    TWin32Services os;
    const THandle invalid = reinterpret_cast<THandle>(INVALID_HANDLE_VALUE);
    const TModemStatus status = os.ReadModemStatus(invalid);
    EXPECT_EQ(status.Lines, 0u);
    EXPECT_TRUE(status.Call.Failed);
    EXPECT_FALSE(status.Call.DeviceGone) << "a bad handle is not a removed device";
    EXPECT_FALSE(status.Call.Reason.empty());
    const TCallResult change = os.ChangeLine(invalid, TLineChange::SetDtr);
    EXPECT_TRUE(change.Failed);
    EXPECT_FALSE(change.DeviceGone);
}

// A file or another kind of device opens with CreateFileA, but is not a
// communications device: it is closed again at once and refused.
TEST(Win32Services, RefusesWhatIsNotASerialPort)
{
    char folder[MAX_PATH] = {};
    ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
    const std::string file = std::string(folder) + "thermometer-test.txt";
    const HANDLE created = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    CloseHandle(created);

    TWin32Services os;
    for (const std::string& name : {std::string(R"(\\?\)") + file, std::string("NUL")}) {
        const TDeviceOpen refused = os.OpenDevice(name);
        EXPECT_EQ(refused.Handle, InvalidHandle) << name;
        EXPECT_EQ(refused.Refusal, TOpenRefusal::NotSerial) << name;
    }
    // Closed again: the file can be deleted, which an open handle with share mode 0 forbids.
    EXPECT_TRUE(DeleteFileA(file.c_str()));
}

TEST(Win32Services, TickCounterMoves)
{
    TWin32Services os;
    const std::uint32_t first = os.ReadTicks();
    std::uint32_t now = first;
    for (int spins = 0; spins < 100000000 && now == first; ++spins)
        now = os.ReadTicks();
    EXPECT_NE(now, first);
}

// What the registry says of a port, without opening it: the driver of one it
// lists; nothing of one it does not, which only opening it can tell apart.
TEST(Win32Services, APortsFactsComeFromTheRegistry)
{
    const TPortFacts unlisted = DescribePort("COM199");
    EXPECT_EQ(unlisted.Device, "\\\\.\\COM199");
    EXPECT_TRUE(unlisted.Driver.empty());
    EXPECT_TRUE(unlisted.Hardware.empty());
    for (const auto& [driver, port] : ReadSerialCommKey()) {
        const TPortFacts listed = DescribePort(port);
        EXPECT_TRUE(listed.Exists) << port;
        EXPECT_TRUE(listed.Serial) << port;
        EXPECT_EQ(listed.Driver, driver) << port;
    }
}

// A sleep never ends early, short or long, with the high-resolution timer
// or without; says which one this Windows gives.
TEST(Win32Services, SleepsAtLeastAsLongAsAsked)
{
    TWin32Services os;
    std::printf("high-resolution waitable timer: %s\n", os.HighResolutionTimer() ? "yes" : "no");
    for (const auto span : {std::chrono::microseconds(100), std::chrono::microseconds(1500),
                            std::chrono::microseconds(4000)}) {
        const auto began = std::chrono::steady_clock::now();
        os.SleepFor(span);
        EXPECT_GE(std::chrono::steady_clock::now() - began, span) << span.count() << " us";
    }
}

}  // namespace
