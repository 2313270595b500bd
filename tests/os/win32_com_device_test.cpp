// The Windows serial services on a COM port that the test run made for this
// test alone (under Wine, a link to a pseudo-terminal; see pty_com_link).
#include "os/win32_services.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Wine's ntdll exports wine_get_version and that of Windows does not. The library is loaded in
// every process, so its handle is only looked up and needs no release.
bool UnderWine()
{
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class Win32ComDevice : public testing::Test {
protected:
    void SetUp() override
    {
        const char* port = std::getenv("THERMO_TEST_COM");
        // The assertion leaves SetUp before the assignment below, since a std::string must not be
        // made from a null pointer.
        ASSERT_NE(port, nullptr) << "THERMO_TEST_COM names the port made for this test";
        Port = port;
    }
    std::string Port;
    TWin32Services Os;
};

TEST_F(Win32ComDevice, OpensAndClosesThePort)
{
    const TDeviceOpen device = Os.OpenDevice(Port);
    ASSERT_NE(device.Handle, InvalidHandle) << device.Reason;
    EXPECT_EQ(device.Refusal, TOpenRefusal::None);
    Os.CloseDevice(device.Handle);

    // Opening a second time shows that CloseDevice let go of the port.
    const TDeviceOpen again = Os.OpenDevice(Port);
    ASSERT_NE(again.Handle, InvalidHandle) << again.Reason;
    Os.CloseDevice(again.Handle);
}

TEST_F(Win32ComDevice, SecondOpenIsRefusedWhileWeHoldThePort)
{
    // Skipped before the first open, so no handle is left to close.
    if (UnderWine())
        GTEST_SKIP() << "Wine does not enforce share mode 0 on a serial port";
    const TDeviceOpen first = Os.OpenDevice(Port);
    ASSERT_NE(first.Handle, InvalidHandle) << first.Reason;
    const TDeviceOpen second = Os.OpenDevice(Port);
    EXPECT_EQ(second.Handle, InvalidHandle);
    EXPECT_EQ(second.Refusal, TOpenRefusal::Busy) << second.Reason;
    // A refusal also carries the full device path: a port COM5 is reported as \\.\COM5.
    EXPECT_EQ(second.Path, "\\\\.\\" + Port);
    Os.CloseDevice(first.Handle);
}

}  // namespace
