// The Linux serial services, exercised on pseudo-terminals made here (never
// on the machine's own serial ports).
#include "fake_sysfs.h"
#include "os/posix_serial_device.h"
#include "os/posix_services.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// A pseudo-terminal whose master stays open for the test's lifetime.
class TPty {
public:
    TPty()
    {
        int slave = -1;
        char name[256] = {};
        if (openpty(&Master, &slave, name, nullptr, nullptr) == 0) {
            close(slave);
            Path = name;
        }
    }
    ~TPty() { CloseMaster(); }
    // Hangs up the slave side, as a USB adapter pulled out does.
    void CloseMaster()
    {
        if (Master >= 0)
            close(Master);
        Master = -1;
    }
    TPty(const TPty&) = delete;
    TPty& operator=(const TPty&) = delete;

    int Master = -1;
    std::string Path;
};

// Opens the device the way a program that knows nothing of us would.
int PlainOpen(const std::string& path)
{
    return open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

// Runs `body` in a child process as the unprivileged user "nobody" (when we
// are root) and returns whether it exited with status 0.
template <typename TBody>
bool AsUnprivileged(TBody body)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class NativeServices : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(Pty.Path.empty()) << "no pseudo-terminal"; }
    TPty Pty;
    TPosixServices Os;
};

TEST_F(NativeServices, OpensExclusivelyAndReleasesOnClose)
{
    const TDeviceOpen first = Os.OpenDevice(Pty.Path);
    ASSERT_NE(first.Handle, InvalidHandle) << first.Reason;
    EXPECT_EQ(first.Refusal, TOpenRefusal::None);

    const TDeviceOpen second = Os.OpenDevice(Pty.Path);
    EXPECT_EQ(second.Handle, InvalidHandle);
    EXPECT_EQ(second.Path, Pty.Path);
    EXPECT_EQ(second.Refusal, TOpenRefusal::Busy);
    EXPECT_EQ(second.Reason, "Device or resource busy");

    Os.CloseDevice(first.Handle);
    const TDeviceOpen again = Os.OpenDevice(Pty.Path);
    ASSERT_NE(again.Handle, InvalidHandle) << again.Reason;
    Os.CloseDevice(again.Handle);
}

TEST_F(NativeServices, OtherProgramsCannotOpenWhatWeHold)
{
    const TDeviceOpen ours = Os.OpenDevice(Pty.Path);
    ASSERT_NE(ours.Handle, InvalidHandle) << ours.Reason;

    // Root passes the exclusive flag, so the other program is unprivileged.
    ASSERT_EQ(chmod(Pty.Path.c_str(), 0666), 0);
    EXPECT_TRUE(AsUnprivileged([&] {
        const int fd = PlainOpen(Pty.Path);
        return fd < 0 && errno == EBUSY;
    }));
    Os.CloseDevice(ours.Handle);
}

TEST_F(NativeServices, RefusesAPortAnotherProgramHolds)
{
    const int other = PlainOpen(Pty.Path);
    ASSERT_GE(other, 0);

    ASSERT_EQ(ioctl(other, TIOCEXCL), 0);
    const TDeviceOpen exclusive = Os.OpenDevice(Pty.Path);
    EXPECT_EQ(exclusive.Handle, InvalidHandle);
    ASSERT_EQ(ioctl(other, TIOCNXCL), 0);

    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    const TDeviceOpen locked = Os.OpenDevice(Pty.Path);
    EXPECT_EQ(locked.Handle, InvalidHandle);
    EXPECT_EQ(locked.Refusal, TOpenRefusal::Busy);

    close(other);
    const TDeviceOpen free = Os.OpenDevice(Pty.Path);
    EXPECT_NE(free.Handle, InvalidHandle) << free.Reason;
    Os.CloseDevice(free.Handle);
}

TEST_F(NativeServices, MissingDeviceSaysWhich)
{
    const TDeviceOpen missing = Os.OpenDevice("/dev/thermometer-test-no-such-port");
    EXPECT_EQ(missing.Handle, InvalidHandle);
    EXPECT_EQ(missing.Refusal, TOpenRefusal::System);
    EXPECT_EQ(missing.Path, "/dev/thermometer-test-no-such-port");
    EXPECT_EQ(missing.Reason, "No such file or directory");
}

TEST_F(NativeServices, PermissionDeniedSaysWhyAndWhatHelps)
{
    ASSERT_EQ(chmod(Pty.Path.c_str(), geteuid() == 0 ? 0600 : 0), 0);
    EXPECT_TRUE(AsUnprivileged([&] {
        const TDeviceOpen denied = Os.OpenDevice(Pty.Path);
        return denied.Handle == InvalidHandle && denied.Refusal == TOpenRefusal::Denied &&
               denied.Reason == "Permission denied";
    }));
}

TEST_F(NativeServices, LineCallsOnADeviceWithoutModemLinesFailButTheDeviceIsThere)
{
    // A pseudo-terminal has no modem lines: the calls fail, the status reads
    // as all lines off (the bus then reads high), and the device is not gone.
    const TDeviceOpen device = Os.OpenDevice(Pty.Path);
    ASSERT_NE(device.Handle, InvalidHandle) << device.Reason;
    const TCallResult change = Os.ChangeLine(device.Handle, TLineChange::SetDtr);
    EXPECT_TRUE(change.Failed);
    EXPECT_FALSE(change.DeviceGone);
    EXPECT_EQ(change.Reason, "Inappropriate ioctl for device");
    const TModemStatus status = Os.ReadModemStatus(device.Handle);
    EXPECT_EQ(status.Lines, 0u);
    EXPECT_TRUE(status.Call.Failed);
    EXPECT_FALSE(status.Call.DeviceGone);
    Os.CloseDevice(device.Handle);

    const TModemStatus closed = Os.ReadModemStatus(InvalidHandle);
    EXPECT_EQ(closed.Lines, 0u);
    EXPECT_TRUE(closed.Call.Failed);
    EXPECT_FALSE(closed.Call.DeviceGone);
}

// A tty whose hardware went away is hung up by the kernel, and every call on
// it fails with EIO from then on: that is a device gone, not a glitch.
TEST_F(NativeServices, LineCallsOnAHungUpDeviceSayTheDeviceIsGone)
{
    const TDeviceOpen device = Os.OpenDevice(Pty.Path);
    ASSERT_NE(device.Handle, InvalidHandle) << device.Reason;
    Pty.CloseMaster();
    const TCallResult change = Os.ChangeLine(device.Handle, TLineChange::ClrRts);
    EXPECT_TRUE(change.Failed);
    EXPECT_TRUE(change.DeviceGone);
    EXPECT_EQ(change.Reason, "Input/output error");
    const TModemStatus status = Os.ReadModemStatus(device.Handle);
    EXPECT_EQ(status.Lines, 0u);
    EXPECT_TRUE(status.Call.DeviceGone);
    Os.CloseDevice(device.Handle);
}

// Watches a path for opens, to show that nothing opened it.
class TOpenWatch {
public:
    explicit TOpenWatch(const std::string& path)
        : Fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), Watch(inotify_add_watch(Fd, path.c_str(), IN_OPEN))
    {
    }
    ~TOpenWatch() { close(Fd); }
    TOpenWatch(const TOpenWatch&) = delete;
    TOpenWatch& operator=(const TOpenWatch&) = delete;

    bool Watching() const { return Fd >= 0 && Watch >= 0; }
    bool Opened() const
    {
        alignas(inotify_event) char events[4096];
        return read(Fd, events, sizeof events) > 0;
    }

private:
    int Fd;
    int Watch;
};

// Anything but a serial device is refused before it is opened: opening a
// watchdog arms it, and opening a terminal for exclusive use takes it over.
TEST_F(NativeServices, RefusesWhatIsNotASerialPortWithoutOpeningIt)
{
    char folder[] = "/tmp/thermometer-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/passwd";
    TFakeSysfs::Write(file, "root:x:0:0");
    const std::string escape = "../.." + file;  // "/dev/" + this leaves /dev

    const struct {
        std::string Name;
        std::string WatchedPath;
    } cases[] = {
        {file, file},                   // a regular file
        {escape, file},                 // a name that climbs out of /dev
        {"null", "/dev/null"},          // a character device of another kind
        {"tty", "/dev/tty"},            // a terminal with no hardware behind it
        {std::string(folder), folder},  // a folder
    };
    for (const auto& c : cases) {
        TOpenWatch watch(c.WatchedPath);
        ASSERT_TRUE(watch.Watching()) << c.WatchedPath;
        const TDeviceOpen refused = Os.OpenDevice(c.Name);
        EXPECT_EQ(refused.Handle, InvalidHandle) << c.Name;
        EXPECT_EQ(refused.Refusal, TOpenRefusal::NotSerial) << c.Name << ": " << refused.Reason;
        EXPECT_FALSE(watch.Opened()) << c.Name << " was opened";
    }
    {
        // The watch itself sees an open.
        TOpenWatch watch(file);
        close(open(file.c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_TRUE(watch.Opened());
    }
    std::filesystem::remove_all(folder);
}

TEST(SerialDevice, TellsSerialPortsFromOtherDevicesBySysfs)
{
    TFakeSysfs sys;
    sys.AddDevice("tty", "ttyUSB0", 188, 0, "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0");
    sys.AddDevice("tty", "ttyS0", 4, 64, "pnp0/00:04");
    sys.AddDevice("tty", "ttyS5", 4, 69, "platform/serial8250");
    sys.AddDevice("tty", "tty1", 4, 1, "");
    sys.AddDevice("tty", "console", 5, 1, "");
    sys.AddDevice("misc", "watchdog", 10, 130, "platform/iTCO_wdt");
    sys.AddDevice("mem", "null", 1, 3, "");

    const struct {
        unsigned Major, Minor;
        bool Serial;
    } cases[] = {
        {188, 0, true},   // a USB adapter
        {4, 64, true},    // a standard port on the mainboard
        {4, 69, true},    // a standard port the kernel made up: open, it just fails
        {4, 1, false},    // a virtual console
        {5, 1, false},    // the console
        {10, 130, false}, // a watchdog: hardware, but not a tty
        {1, 3, false},    // /dev/null
        {166, 0, false},  // a device sysfs does not know
        {136, 4, true},   // a pseudo-terminal's slave side
        {143, 9, true},
        {128, 0, false},  // the pseudo-terminal master side
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSerialDevice(sys.Root(), makedev(c.Major, c.Minor)), c.Serial) << c.Major << ":" << c.Minor;
}

}  // namespace
