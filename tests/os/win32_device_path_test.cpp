/*
 * Runs tables of names through two string conversions, one that puts the device namespace before a
 * bare port name and one that takes it off again.
 */
#include "os/win32_device_path.h"

#include <gtest/gtest.h>

namespace {

TEST(Win32DevicePath, PrefixesTheDeviceNamespaceUnlessTheNameIsAPath)
{
    // COM10 shows why the prefix is needed: Windows opens only COM1 to COM9 by their bare names.
    const struct {
        const char* Name;
        const char* Path;
    } cases[] = {
        {"COM3", R"(\\.\COM3)"},
        {"COM10", R"(\\.\COM10)"},
        {R"(\\.\COM4)", R"(\\.\COM4)"},
        {R"(\Device\Serial0)", R"(\Device\Serial0)"},
        {"LPT1", R"(\\.\LPT1)"},
        {" COM1", R"(\\.\ COM1)"},  // nothing is trimmed
    };
    for (const auto& c : cases)
        EXPECT_EQ(Win32DevicePath(c.Name), c.Path) << '"' << c.Name << '"';
}

// The name the registry knows a port by: the device namespace dropped, the
// rest as typed.
TEST(Win32DevicePath, ThePortsNameDropsTheDeviceNamespace)
{
    const struct {
        const char* Given;
        const char* Name;
    } cases[] = {
        {"COM3", "COM3"},
        {"com3", "com3"},
        {R"(\\.\COM4)", "COM4"},
        {R"(\\.\)", ""},
        {R"(\Device\Serial0)", R"(\Device\Serial0)"},
        {R"(\\?\COM5)", R"(\\?\COM5)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Win32PortName(c.Given), c.Name) << '"' << c.Given << '"';
}

}  // namespace
