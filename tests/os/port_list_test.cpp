// The port list on a fake sysfs tree made here: the machine's own ports are
// never looked at.
#include "fake_sysfs.h"
#include "os/port_name_order.h"
#include "os/posix_port_list.h"
#include "os/posix_serial_device.h"

#include <gtest/gtest.h>

#include <sys/sysmacros.h>

#include <cstdio>

namespace {

// Keeps the order the list came in, so comparing the result checks the sorting as well as which
// ports are there.
std::vector<std::string> Names(const std::vector<TPortInfo>& ports)
{
    std::vector<std::string> names;
    for (const TPortInfo& port : ports)
        names.push_back(port.Name);
    return names;
}

// A machine with a USB adapter, a modem-class board, a real standard port,
// the kernel's placeholder ports and ttys without hardware.
class PortList : public testing::Test {
protected:
    void SetUp() override
    {
        // The paths below hang off this root: with an empty one they would turn relative and be
        // written into the current folder. A fatal failure here also keeps the test body from
        // running.
        ASSERT_FALSE(Sys.Root().empty());
        const std::string usb = "pci0000:00/0000:00:14.0/usb1/1-2";
        // The tty hangs below the interface 1-2:1.0, while the ids are written on the USB device
        // 1-2, two levels up. The board below has its tty directly on the interface, so there the
        // ids are one level up.
        Sys.AddDevice("tty", "ttyUSB0", 188, 0, usb + "/1-2:1.0/ttyUSB0");
        TFakeSysfs::Write(Sys.Root() / "devices" / usb / "idVendor", "0403");
        TFakeSysfs::Write(Sys.Root() / "devices" / usb / "idProduct", "6001");
        TFakeSysfs::Write(Sys.Root() / "devices" / usb / "manufacturer", "FTDI");
        TFakeSysfs::Write(Sys.Root() / "devices" / usb / "product", "FT232R USB UART");

        const std::string acm = "pci0000:00/0000:00:14.0/usb1/1-3";
        Sys.AddDevice("tty", "ttyACM0", 166, 0, acm + "/1-3:1.0");
        TFakeSysfs::Write(Sys.Root() / "devices" / acm / "idVendor", "2341");
        // No manufacturer or product is written for this one, so its details can show the bare ids
        // only.
        TFakeSysfs::Write(Sys.Root() / "devices" / acm / "idProduct", "0043");

        Sys.AddDevice("tty", "ttyS0", 4, 64, "pnp0/00:04/00:04:0/00:04:0.0");
        TFakeSysfs::Write(Sys.Root() / "devices/pnp0/00:04/id", "PNP0501");
        Sys.AddDevice("tty", "ttyS4", 4, 68, "pci0000:00/0000:00:1c.0/0000:02:00.0");
        // The PCI ids are stored with 0x, which the expected details "PCI 1415:c158" leave out.
        TFakeSysfs::Write(Sys.Root() / "devices/pci0000:00/0000:00:1c.0/0000:02:00.0/vendor", "0x1415");
        TFakeSysfs::Write(Sys.Root() / "devices/pci0000:00/0000:00:1c.0/0000:02:00.0/device", "0xc158");
        // Placeholders come in two shapes, directly on serial8250 and on a port device below it;
        // neither may be listed.
        Sys.AddDevice("tty", "ttyS1", 4, 65, "platform/serial8250");
        Sys.AddDevice("tty", "ttyS2", 4, 66, "platform/serial8250/serial8250:0/serial8250:0.2");
        Sys.AddDevice("tty", "tty1", 4, 1, "");
        Sys.AddDevice("tty", "console", 5, 1, "");
        Sys.AddDevice("tty", "ptmx", 5, 2, "");

        Dev = Sys.Root() / "fake-dev";
        std::filesystem::create_directories(Dev / "serial" / "by-id");
        // The target is relative to by-id: two steps up lead to fake-dev/ttyUSB0. Only this port
        // gets a link, so only its details carry a second line.
        std::filesystem::create_symlink("../../ttyUSB0",
                                        Dev / "serial" / "by-id" / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    }

    TFakeSysfs Sys;
    std::filesystem::path Dev;
};

TEST_F(PortList, ListsTheTtysWithHardwareButNotThePlaceholders)
{
    const std::vector<TPortInfo> ports = ListSerialPorts(Sys.Root(), Dev);
    EXPECT_EQ(Names(ports), (std::vector<std::string>{"ttyACM0", "ttyS0", "ttyS4", "ttyUSB0"}));
}

TEST_F(PortList, DetailsNameTheAdapterAndItsStableName)
{
    const std::vector<TPortInfo> ports = ListSerialPorts(Sys.Root(), Dev);
    // Fatal, as the indexes 0 to 3 below need all four ports. They follow the sorted names:
    // ttyACM0, ttyS0, ttyS4, ttyUSB0.
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(ports[0].Details, "USB 2341:0043");
    EXPECT_EQ(ports[1].Details, "PNP PNP0501");
    EXPECT_EQ(ports[2].Details, "PCI 1415:c158");
    EXPECT_EQ(ports[3].Details,
              "FTDI FT232R USB UART (0403:6001)\n/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
}

// What the list offers, the check before opening accepts.
TEST_F(PortList, EveryListedPortPassesTheCheckBeforeOpening)
{
    const std::vector<TPortInfo> ports = ListSerialPorts(Sys.Root(), Dev);
    // An empty list would let the loop pass without checking anything.
    ASSERT_FALSE(ports.empty());
    for (const TPortInfo& port : ports) {
        unsigned major = 0;
        unsigned minor = 0;
        // The file holds the numbers as text, 188:0 for ttyUSB0; makedev packs them into the
        // device number the check takes.
        std::FILE* dev = std::fopen((Sys.Root() / "class" / "tty" / port.Name / "dev").c_str(), "r");
        ASSERT_NE(dev, nullptr) << port.Name;
        ASSERT_EQ(std::fscanf(dev, "%u:%u", &major, &minor), 2);
        std::fclose(dev);
        EXPECT_TRUE(IsSerialDevice(Sys.Root(), makedev(major, minor))) << port.Name;
    }
}

TEST_F(PortList, AnAdapterPluggedInLaterIsFoundTheNextTime)
{
    EXPECT_EQ(ListSerialPorts(Sys.Root(), Dev).size(), 4u);
    // 10 is added before 2, so the expected order can come neither from the order of creation nor
    // from plain text comparison, which puts ttyUSB10 first.
    Sys.AddDevice("tty", "ttyUSB10", 188, 10, "pci0000:00/0000:00:14.0/usb1/1-4/1-4:1.0/ttyUSB10");
    Sys.AddDevice("tty", "ttyUSB2", 188, 2, "pci0000:00/0000:00:14.0/usb1/1-5/1-5:1.0/ttyUSB2");
    EXPECT_EQ(Names(ListSerialPorts(Sys.Root(), Dev)),
              (std::vector<std::string>{"ttyACM0", "ttyS0", "ttyS4", "ttyUSB0", "ttyUSB2", "ttyUSB10"}));
}

TEST(PortListWithoutSysfs, FindsNoPorts)
{
    EXPECT_TRUE(ListSerialPorts("/nonexistent-sysfs", "/nonexistent-dev").empty());
}

TEST(PortNameOrder, CountsTheTrailingNumber)
{
    // Each of the 144 pairs is compared both ways round, and each name with itself, which must
    // give false as std::sort requires. ttyUSB0 and ttyUSB00 both end in the number 0, yet one
    // must still come before the other.
    const std::vector<std::string> ordered = {"COM1", "COM2", "COM9", "COM10", "COM100", "ttyACM0",
                                              "ttyS0", "ttyS1", "ttyUSB0", "ttyUSB00", "ttyUSB2", "ttyUSB10"};
    for (std::size_t i = 0; i < ordered.size(); ++i)
        for (std::size_t j = 0; j < ordered.size(); ++j)
            EXPECT_EQ(PortNameLess(ordered[i], ordered[j]), i < j) << ordered[i] << " vs " << ordered[j];
}

}  // namespace
