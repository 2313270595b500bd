/*
 * Checks how TSensorLink opens, closes and drives a serial port, by comparing the system calls
 * that a recording TCallLog collects. The log also supplies the open result and the modem status,
 * so failures and input levels need no hardware.
 */
#include "call_log.h"
#include "link/sensor_link.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(SerialPort, OpensOnceAndClosesOnce)
{
    TCallLog os;
    TSensorLink link(os);
    EXPECT_FALSE(link.PortOpened());
    EXPECT_TRUE(link.ClosePort());  // closed already: no system call
    EXPECT_TRUE(os.Closed.empty());

    ASSERT_TRUE(link.OpenPort(" COM3"));
    EXPECT_EQ(os.Opened, std::vector<std::string>{" COM3"});  // used as typed
    EXPECT_TRUE(link.PortOpened());
    EXPECT_TRUE(link.ClosePort());
    EXPECT_TRUE(link.ClosePort());
    // Three ClosePort calls leave one recorded close, of the handle the open gave.
    EXPECT_EQ(os.Closed, std::vector<THandle>{7});
    EXPECT_FALSE(link.PortOpened());
}

// The failure carries the device path and reason from the system's answer, not the COM10 that was
// asked for. Closing afterwards must not pass the invalid handle on.
TEST(SerialPort, FailedOpenKeepsTheReasonAndStaysClosed)
{
    TCallLog os;
    os.OpenResult = {InvalidHandle, TOpenRefusal::System, "/dev/ttyS9", "No such file or directory"};
    TSensorLink link(os);
    EXPECT_FALSE(link.OpenPort("COM10"));
    EXPECT_FALSE(link.PortOpened());
    EXPECT_EQ(link.Failure().Kind, TLinkFailure::Open);
    EXPECT_EQ(link.Failure().Where, "/dev/ttyS9");
    EXPECT_EQ(link.Failure().Reason, "No such file or directory");
    link.ClosePort();
    EXPECT_TRUE(os.Closed.empty());
}

TEST(SerialPort, EmptyNameIsRefusedBeforeAnyDeviceIsTouched)
{
    TCallLog os;
    TSensorLink link(os);
    try {
        link.OpenPort("");
        // Reached only if OpenPort returns instead of throwing.
        FAIL() << "an empty port name was accepted";
    } catch (const std::out_of_range& error) {
        EXPECT_NE(std::string(error.what()), "");
    }
    EXPECT_TRUE(os.Opened.empty());
    EXPECT_FALSE(link.PortOpened());
}

// Repeating a level is not filtered out, and any non-zero level sets the line. Each CtsOn reads
// the status anew, hence two reads.
TEST(SerialPort, EachLineOperationIsOneSystemCall)
{
    TCallLog os;
    TSensorLink link(os);
    ASSERT_TRUE(link.OpenPort("COM1"));
    link.SetDtr(1);
    link.SetDtr(1);
    link.SetDtr(0);
    link.SetRts(5);
    link.SetRts(0);
    using C = TLineChange;
    EXPECT_EQ(os.Changes, (std::vector<C>{C::SetDtr, C::SetDtr, C::ClrDtr, C::SetRts, C::ClrRts}));

    os.Status = MsCtsOn;
    EXPECT_TRUE(link.CtsOn());
    os.Status = 0;
    EXPECT_FALSE(link.CtsOn());
    EXPECT_EQ(os.StatusReads, 2);
}

}  // namespace
