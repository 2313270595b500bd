// What the check learns of a port before it opens it, on a fake sysfs tree
// and a fake process table, with a pseudo-terminal as the device; and the
// port's stable name, on a fake /dev.
#include "fake_sysfs.h"
#include "os/posix_port_facts.h"
#include "os/posix_stable_port_name.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Pairs a real device node with made-up facts about it: the node is the slave side of a
// pseudo-terminal, and the fake sysfs entry carries that node's own device numbers. A test that
// wants the port known to sysfs calls AddAdapter first.
class PortFacts : public testing::Test {
protected:
    void SetUp() override
    {
        // The master stays open until TearDown, since the slave's node goes away with it. The
        // slave is granted and unlocked before its name is used.
        Master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(Master, 0);
        ASSERT_EQ(grantpt(Master), 0);
        ASSERT_EQ(unlockpt(Master), 0);
        // ptsname returns a buffer that its next call may overwrite, so the name is copied into a
        // string.
        Slave = ptsname(Master);
        struct stat device {};
        ASSERT_EQ(stat(Slave.c_str(), &device), 0);
        Device = device;
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when Master may still be -1.
        if (Master >= 0)
            close(Master);
    }

    // The pseudo-terminal dressed as a CH340 adapter's port.
    void AddAdapter()
    {
        const std::string usb = "pci0000:00/0000:00:14.0/usb1/1-2";
        // The entry is called ttyUSB0 while the node has a pseudo-terminal's name, so only the
        // major and minor numbers can tie the two together.
        const fs::path port = Sys.AddDevice("tty", "ttyUSB0", major(Device.st_rdev), minor(Device.st_rdev),
                                            usb + "/1-2:1.0/ttyUSB0");
        // The identity files belong to the USB device 1-2, two folders above the port's own
        // (1-2/1-2:1.0/ttyUSB0), so they are found only by climbing from the port.
        TFakeSysfs::Write(Sys.Root() / "devices" / usb / "idVendor", "1a86");
        TFakeSysfs::Write(Sys.Root() / "devices" / usb / "idProduct", "7523");
        TFakeSysfs::Write(Sys.Root() / "devices" / usb / "product", "USB Serial");
        fs::create_directories(Sys.Root() / "bus" / "usb-serial" / "drivers" / "ch341-uart");
        // The expected driver name, ch341-uart, is the last part of this link's target.
        fs::create_directory_symlink(Sys.Root() / "bus" / "usb-serial" / "drivers" / "ch341-uart", port / "driver");
    }

    TFakeSysfs Sys;
    TFakeSysfs Proc;  // a folder of its own, as /proc
    int Master = -1;
    std::string Slave;
    struct stat Device {};
};

TEST_F(PortFacts, AnAdapterSaysItsDriverAndIdentity)
{
    AddAdapter();
    // The folder "no-dev" is never made, so there is no by-id link to find there.
    const TPortFacts facts = DescribePort(Slave, Sys.Root(), Sys.Root() / "no-dev", Proc.Root());
    EXPECT_EQ(facts.Device, Slave);
    EXPECT_TRUE(facts.Exists);
    EXPECT_TRUE(facts.Serial);
    EXPECT_EQ(facts.Driver, "ch341-uart");
    EXPECT_EQ(facts.Hardware, "USB Serial (1a86:7523)");
    EXPECT_TRUE(facts.Holders.empty());
    const group* owner = getgrgid(Device.st_gid);
    // A group id without an entry in the group database is expected to give an empty name.
    EXPECT_EQ(facts.Group, owner ? owner->gr_name : "");
}

// Who holds the port, where the process table says; our own process is not
// counted.
TEST_F(PortFacts, TheProgramsThatHoldThePortAreNamed)
{
    AddAdapter();
    TFakeSysfs::Write(Proc.Root() / "4242" / "comm", "minicom");
    fs::create_directories(Proc.Root() / "4242" / "fd");
    // As in /proc, each open file is a link named by its descriptor. Descriptor 3 leads to the
    // port and makes 4242 a holder; process 4343 has only /dev/null open and must not be named.
    fs::create_symlink(Slave, Proc.Root() / "4242" / "fd" / "3");
    fs::create_symlink("/dev/null", Proc.Root() / "4242" / "fd" / "4");
    TFakeSysfs::Write(Proc.Root() / "4343" / "comm", "bash");
    fs::create_directories(Proc.Root() / "4343" / "fd");
    fs::create_symlink("/dev/null", Proc.Root() / "4343" / "fd" / "0");
    // The real process id is needed here, because that is how our own entry is told from the
    // others.
    const std::string self = std::to_string(getpid());
    TFakeSysfs::Write(Proc.Root() / self / "comm", "us");
    fs::create_directories(Proc.Root() / self / "fd");
    fs::create_symlink(Slave, Proc.Root() / self / "fd" / "7");
    TFakeSysfs::Write(Proc.Root() / "self" / "comm", "not a process");

    const TPortFacts facts = DescribePort(Slave, Sys.Root(), Sys.Root() / "no-dev", Proc.Root());
    EXPECT_EQ(facts.Holders, std::vector<std::string>{"minicom (pid 4242)"});
}

TEST_F(PortFacts, AMissingDeviceAndOneThatIsNotSerialAreToldApart)
{
    // AddAdapter is not called here, so the fake sysfs knows no device: /dev/null exists as a node
    // but has no serial entry to match, while the other path has no node at all.
    const TPortFacts missing = DescribePort("/dev/no-such-port-here", Sys.Root(), Sys.Root(), Proc.Root());
    EXPECT_FALSE(missing.Exists);
    EXPECT_FALSE(missing.Serial);
    EXPECT_EQ(missing.Device, "/dev/no-such-port-here");

    const TPortFacts null = DescribePort("/dev/null", Sys.Root(), Sys.Root(), Proc.Root());
    EXPECT_TRUE(null.Exists);
    EXPECT_FALSE(null.Serial);
}

// The check names the by-id link of a port that has one, beside the name typed.
TEST_F(PortFacts, AnAdapterWithAByIdLinkSaysIt)
{
    AddAdapter();
    const fs::path dev = Sys.Root() / "fake-dev";
    fs::create_directories(dev / "serial" / "by-id");
    fs::create_directories(dev / fs::path(Slave).lexically_relative("/dev").parent_path());
    fs::create_symlink(Slave, dev / fs::path(Slave).lexically_relative("/dev"));
    fs::create_symlink(Slave, dev / "ttyUSB0");
    fs::create_symlink("../../ttyUSB0", dev / "serial" / "by-id" / "usb-1a86_USB_Serial-if00-port0");

    EXPECT_EQ(DescribePort(Slave, Sys.Root(), dev, Proc.Root()).StableName,
              "/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0");
    EXPECT_EQ(DescribePort(Slave, Sys.Root(), Sys.Root() / "no-dev", Proc.Root()).StableName, "");
}

// A /dev with two FTDI adapters (ttyUSB0 and ttyUSB1, each with its by-id
// and by-path links, and a link of a udev rule to the first), a standard port
// with a link of its own, and the by-id link of an adapter pulled out whose
// node is gone.
class StableNames : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(Dev.Root().empty());
        for (const char* node : {"ttyUSB0", "ttyUSB1", "ttyS0", "ttyACM0"})
            TFakeSysfs::Write(Dev.Root() / node, "");
        Link("../../ttyUSB0", "serial/by-id/" + First);
        Link("../../ttyUSB0", "serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0");
        Link("../../ttyUSB1", "serial/by-id/" + Second);
        Link("../../ttyUSB1", "serial/by-path/pci-0000:00:14.0-usb-0:3:1.0-port0");
        Link("ttyUSB0", "thermometer");
        Link("ttyS0", "serial0");
        Link("../../ttyUSB7", "serial/by-id/" + Gone);
    }

    void Link(const fs::path& target, const fs::path& name) const
    {
        fs::create_directories((Dev.Root() / name).parent_path());
        fs::create_symlink(target, Dev.Root() / name);
    }

    const std::string First = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    const std::string Second = "usb-FTDI_FT232R_USB_UART_A7000001-if00-port0";
    const std::string Gone = "usb-FTDI_FT232R_USB_UART_A9999999-if00-port0";
    TFakeSysfs Dev;
};

TEST_F(StableNames, EveryNameOfAnAdapterGivesItsByIdLinkAndTwoAdaptersTwoNames)
{
    const std::string first = "/dev/serial/by-id/" + First;
    const std::string second = "/dev/serial/by-id/" + Second;
    const struct {
        std::string Given;
        std::string Stable;
    } cases[] = {
        {"ttyUSB0", first},
        {"/dev/ttyUSB0", first},
        {"/dev/../dev/ttyUSB0", first},
        {first, first},
        {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", first},
        {"/dev/thermometer", first},
        {"ttyUSB1", second},
        {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:3:1.0-port0", second},
        {second, second},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StablePortName(c.Given, Dev.Root()), c.Stable) << c.Given;
        EXPECT_EQ(ByIdPortName(c.Given, Dev.Root()), c.Stable) << c.Given;
        // Other programs have always known it by the link's own name.
        EXPECT_EQ(PortLabel(c.Given, Dev.Root()), c.Stable.substr(c.Stable.rfind('/') + 1)) << c.Given;
    }
}

// Without a by-id link, the device path under the kernel's name, whichever
// link led to it; nothing there, the path the name gives.
TEST_F(StableNames, APortWithoutAByIdLinkIsNamedByItsDevicePath)
{
    const struct {
        const char* Given;
        const char* Stable;
    } cases[] = {
        {"ttyS0", "/dev/ttyS0"},
        {"/dev/ttyS0", "/dev/ttyS0"},
        {"COM1", "/dev/ttyS0"},
        {"/dev/serial0", "/dev/ttyS0"},
        {"ttyACM0", "/dev/ttyACM0"},
        {"ttyUSB9", "/dev/ttyUSB9"},
        {"/dev/pts/../pts/7", "/dev/pts/7"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StablePortName(c.Given, Dev.Root()), c.Stable) << c.Given;
        EXPECT_EQ(ByIdPortName(c.Given, Dev.Root()), "") << c.Given;
        EXPECT_EQ(PortLabel(c.Given, Dev.Root()), c.Given) << "as named";
    }
}

// A by-id link left behind leads nowhere: it names no port, not even the
// one its name points at. An adapter pulled out keeps the name typed.
TEST_F(StableNames, AByIdLinkWhoseDeviceIsGoneIsNotUsed)
{
    EXPECT_EQ(StablePortName("ttyUSB7", Dev.Root()), "/dev/ttyUSB7");
    EXPECT_EQ(ByIdPortName("/dev/serial/by-id/" + Gone, Dev.Root()), "");

    fs::remove(Dev.Root() / "ttyUSB1");
    EXPECT_EQ(StablePortName("ttyUSB1", Dev.Root()), "/dev/ttyUSB1");
    EXPECT_EQ(StablePortName("/dev/serial/by-id/" + Second, Dev.Root()), "/dev/serial/by-id/" + Second);
    EXPECT_EQ(StablePortName("ttyUSB0", Dev.Root()), "/dev/serial/by-id/" + First) << "the other adapter keeps its";
}

// Two by-id links to one device: the first by name, in whichever order they
// were made.
TEST_F(StableNames, OfTwoByIdLinksToOneDeviceTheFirstByNameIsChosen)
{
    const std::string early = "usb-0403_6001_A50285BI-if00-port0";
    const std::string late = "usb-ZZ_Adapter_A50285BI-if00-port0";
    for (const auto& order : {std::vector<std::string>{early, late}, std::vector<std::string>{late, early}}) {
        TFakeSysfs dev;
        TFakeSysfs::Write(dev.Root() / "ttyUSB0", "");
        fs::create_directories(dev.Root() / "serial" / "by-id");
        for (const std::string& name : order)
            fs::create_symlink("../../ttyUSB0", dev.Root() / "serial" / "by-id" / name);
        EXPECT_EQ(StablePortName("ttyUSB0", dev.Root()), "/dev/serial/by-id/" + early) << order.front() << " first";
        EXPECT_EQ(StablePortName("/dev/serial/by-id/" + late, dev.Root()), "/dev/serial/by-id/" + early);
    }
}

}  // namespace
