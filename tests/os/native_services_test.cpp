// The Linux serial services, exercised on pseudo-terminals made here (never
// on the machine's own serial ports).
#include "os/posix_services.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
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
    ~TPty()
    {
        if (Master >= 0)
            close(Master);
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
    ASSERT_NE(first.Handle, InvalidHandle) << first.Failure;
    EXPECT_TRUE(first.Failure.empty());

    const TDeviceOpen second = Os.OpenDevice(Pty.Path);
    EXPECT_EQ(second.Handle, InvalidHandle);
    EXPECT_NE(second.Failure.find(Pty.Path), std::string::npos);
    EXPECT_NE(second.Failure.find("busy"), std::string::npos) << second.Failure;

    Os.CloseDevice(first.Handle);
    const TDeviceOpen again = Os.OpenDevice(Pty.Path);
    ASSERT_NE(again.Handle, InvalidHandle) << again.Failure;
    Os.CloseDevice(again.Handle);
}

TEST_F(NativeServices, OtherProgramsCannotOpenWhatWeHold)
{
    const TDeviceOpen ours = Os.OpenDevice(Pty.Path);
    ASSERT_NE(ours.Handle, InvalidHandle) << ours.Failure;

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
    EXPECT_NE(locked.Failure.find("busy"), std::string::npos) << locked.Failure;

    close(other);
    const TDeviceOpen free = Os.OpenDevice(Pty.Path);
    EXPECT_NE(free.Handle, InvalidHandle) << free.Failure;
    Os.CloseDevice(free.Handle);
}

TEST_F(NativeServices, MissingDeviceSaysWhich)
{
    const TDeviceOpen missing = Os.OpenDevice("/dev/thermometer-test-no-such-port");
    EXPECT_EQ(missing.Handle, InvalidHandle);
    EXPECT_EQ(missing.Failure, "/dev/thermometer-test-no-such-port: No such file or directory");
}

TEST_F(NativeServices, PermissionDeniedSaysWhyAndWhatHelps)
{
    ASSERT_EQ(chmod(Pty.Path.c_str(), geteuid() == 0 ? 0600 : 0), 0);
    EXPECT_TRUE(AsUnprivileged([&] {
        const TDeviceOpen denied = Os.OpenDevice(Pty.Path);
        return denied.Handle == InvalidHandle && denied.Failure.find("Permission denied") != std::string::npos &&
               denied.Failure.find("dialout") != std::string::npos;
    }));
}

TEST_F(NativeServices, ModemStatusOfADeviceWithoutModemLinesIsAllOff)
{
    // A pseudo-terminal has no modem lines: the query fails, and the status
    // reads as all lines off (the bus then reads high).
    const TDeviceOpen device = Os.OpenDevice(Pty.Path);
    ASSERT_NE(device.Handle, InvalidHandle) << device.Failure;
    Os.ChangeLine(device.Handle, TLineChange::SetDtr);
    EXPECT_EQ(Os.ReadModemStatus(device.Handle), 0u);
    Os.CloseDevice(device.Handle);
    EXPECT_EQ(Os.ReadModemStatus(InvalidHandle), 0u);
}

}  // namespace
