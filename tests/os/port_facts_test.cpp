// What the check learns of a port before it opens it, on a fake sysfs tree
// and a fake process table, with a pseudo-terminal as the device.
#include "fake_sysfs.h"
#include "os/posix_port_facts.h"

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

}  // namespace
