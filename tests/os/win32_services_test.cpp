#include "os/win32_device_path.h"
#include "os/win32_port_facts.h"
#include "os/win32_port_list.h"
#include "os/win32_registry_key.h"
#include "os/win32_services.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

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

// A key laid out as HKLM's Enum, made under HKCU for the test alone: two
// FTDI adapters, a mainboard port, a device without a port, and two devices
// that both name COM9 (an adapter unplugged long ago, and its successor).
class TFakeDeviceEnum {
public:
    TFakeDeviceEnum() : Path("Software\\thermometer-tests\\" + std::to_string(GetCurrentProcessId()))
    {
        Add("FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000", "COM7", "USB Serial Port (COM7)");
        Add("FTDIBUS\\VID_0403+PID_6001+A7000001A\\0000", "COM8", "USB Serial Port (COM8)");
        Add("ACPI\\PNP0501\\0", "COM1", "Communications Port (COM1)");
        Add("USB\\ROOT_HUB30\\4&1a2b3c4d&0&0", "", "USB Root Hub (USB 3.0)");
        Add("USB\\VID_1A86&PID_7523\\5&2f3a&0&2", "COM9", "USB-SERIAL CH340 (COM9)");
        Add("USB\\VID_1A86&PID_7523\\5&2f3a&0&1", "com9", "USB-SERIAL CH340 (COM9)");
    }
    ~TFakeDeviceEnum()
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, Path.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\thermometer-tests");
    }
    TFakeDeviceEnum(const TFakeDeviceEnum&) = delete;
    TFakeDeviceEnum& operator=(const TFakeDeviceEnum&) = delete;

    std::string EnumPath() const { return Path + "\\Enum"; }

private:
    void Add(const std::string& instance, const std::string& port, const std::string& friendlyName) const
    {
        const std::string key = EnumPath() + "\\" + instance;
        SetString(key, "FriendlyName", friendlyName);
        if (!port.empty())
            SetString(key + "\\Device Parameters", "PortName", port);
    }
    static void SetString(const std::string& key, const char* name, const std::string& value)
    {
        HKEY made = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_WRITE, nullptr,
                                  &made, nullptr),
                  ERROR_SUCCESS)
            << key;
        EXPECT_EQ(RegSetValueExA(made, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>(value.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(made);
    }

    std::string Path;
};

// The port part of a sensor's identity is the device's instance, whatever
// name the port was given, and the COM name where the registry has none.
TEST(Win32Services, APortsStableNameIsItsDevicesInstance)
{
    const TFakeDeviceEnum devices;
    const TRegistryKey enumKey(HKEY_CURRENT_USER, devices.EnumPath());
    ASSERT_NE(enumKey.Handle(), nullptr);
    const std::string first = "FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000";
    const struct {
        const char* Given;
        std::string Stable;
    } cases[] = {
        {"COM7", first},
        {"com7", first},
        {R"(\\.\COM7)", first},
        {"COM8", "FTDIBUS\\VID_0403+PID_6001+A7000001A\\0000"},
        {"COM1", "ACPI\\PNP0501\\0"},
        {"COM9", "USB\\VID_1A86&PID_7523\\5&2f3a&0&1"},  // of two, the first by instance
        {"COM5", "COM5"},
        {R"(\\.\com5)", "com5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StablePortName(c.Given, enumKey.Handle()), c.Stable) << c.Given;
        const TPortFacts facts = DescribePort(c.Given, {}, enumKey.Handle());
        EXPECT_EQ(facts.StableName, c.Stable == Win32PortName(c.Given) ? "" : c.Stable) << c.Given;
    }
    EXPECT_EQ(StablePortName("COM7", nullptr), "COM7") << "no Enum key to read";
}

// A listed port's facts name its driver's device and the device Device
// Manager shows.
TEST(Win32Services, AListedPortsFactsNameItsDevice)
{
    const TFakeDeviceEnum devices;
    const TRegistryKey enumKey(HKEY_CURRENT_USER, devices.EnumPath());
    const TSerialCommValues serialComm = {{"\\Device\\VCP0", "COM7"}, {"\\Device\\Serial0", "COM1"}};
    const TPortFacts facts = DescribePort(R"(\\.\COM7)", serialComm, enumKey.Handle());
    EXPECT_EQ(facts.Device, R"(\\.\COM7)");
    EXPECT_EQ(facts.Driver, "\\Device\\VCP0");
    EXPECT_EQ(facts.Hardware, "USB Serial Port (COM7)");
    EXPECT_EQ(facts.StableName, "FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000");

    const TPortFacts unlisted = DescribePort("COM8", serialComm, enumKey.Handle());
    EXPECT_TRUE(unlisted.Driver.empty());
    EXPECT_TRUE(unlisted.Hardware.empty()) << "only a port its driver announces";
    EXPECT_EQ(unlisted.StableName, "FTDIBUS\\VID_0403+PID_6001+A7000001A\\0000") << "an unplugged adapter keeps its";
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
