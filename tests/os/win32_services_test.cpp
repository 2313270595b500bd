#include "os/win32_services.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Win32Services, MissingPortSaysWhichAndWhy)
{
    TWin32Services os;
    const TDeviceOpen missing = os.OpenDevice("COM199");
    EXPECT_EQ(missing.Handle, InvalidHandle);
    EXPECT_EQ(missing.Failure.rfind("\\\\.\\COM199: ", 0), 0u) << missing.Failure;
    EXPECT_GT(missing.Failure.size(), std::string("\\\\.\\COM199: ").size());
}

TEST(Win32Services, FailedModemStatusQueryReadsAllLinesOff)
{
    TWin32Services os;
    EXPECT_EQ(os.ReadModemStatus(reinterpret_cast<THandle>(INVALID_HANDLE_VALUE)), 0u);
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

}  // namespace
