/*
 * Passes serial calls through to the inner services and writes the line levels they show as a
 * value change dump. Line changes go to Master and CTS reads to Look. From a fall of SCL on,
 * events are held, because the device's bit is known only from a read after SCL has risen; Flush
 * then replays them with that bit, and Write puts them in the file.
 */
#include "line_trace.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr char SclWire = 'c';
constexpr char SdaWire = 'd';
constexpr char CtsWire = 's';

const char* const Header =
    "$comment Lines of the thermometer's interface board: SCL = not DTR, SDA = not RTS and not CTS $end\n"
    "$timescale 1 us $end\n"
    "$scope module board $end\n"
    "$var wire 1 c scl $end\n"
    "$var wire 1 d sda $end\n"
    "$var wire 1 s cts $end\n"
    "$upscope $end\n"
    "$enddefinitions $end\n"
    "#0\n"
    "$dumpvars\n1c\n1d\n0s\n$end\n";

}  // namespace

TLineTrace::TLineTrace(TSerialServices& inner, const std::string& path, std::uint64_t byteLimit,
                       std::function<void()> onLimit)
    : Inner(inner), File(std::fopen(path.c_str(), "wb")), Limit(byteLimit), OnLimit(std::move(onLimit)),
      Began(std::chrono::steady_clock::now())
{
    if (!File) {
        OpenError = std::strerror(errno);
        return;
    }
    Written = std::fputs(Header, File.get()) >= 0 ? std::strlen(Header) : 0;
    // Flushed at once, so that a file that cannot be written shows in OpenError from the start.
    if (std::fflush(File.get()) != 0) {
        OpenError = std::strerror(errno);
        File.reset();
    }
}

TLineTrace::~TLineTrace()
{
    Flush();
}

TDeviceOpen TLineTrace::OpenDevice(const std::string& portName)
{
    TDeviceOpen opened = Inner.OpenDevice(portName);
    // Opening raises DTR and RTS: both bus lines low.
    if (opened.Handle != InvalidHandle) {
        Master(SclWire, false);
        Master(SdaWire, false);
    }
    return opened;
}

void TLineTrace::CloseDevice(THandle device)
{
    Inner.CloseDevice(device);
    Master(SclWire, true);
    Master(SdaWire, true);
    // No read will follow to settle the held events, so they are written with what is known.
    Flush();
    if (File)
        std::fflush(File.get());
}

TCallResult TLineTrace::ChangeLine(THandle device, TLineChange change)
{
    TCallResult call = Inner.ChangeLine(device, change);
    if (!call.Failed) {
        const bool dtr = change == TLineChange::SetDtr || change == TLineChange::ClrDtr;
        const bool asserted = change == TLineChange::SetDtr || change == TLineChange::SetRts;
        Master(dtr ? SclWire : SdaWire, !asserted);  // the board inverts
    }
    return call;
}

TModemStatus TLineTrace::ReadModemStatus(THandle device)
{
    TModemStatus status = Inner.ReadModemStatus(device);
    if (!status.Call.Failed)
        Look((status.Lines & MsCtsOn) != 0);
    return status;
}

std::uint64_t TLineTrace::Now()
{
    const auto since = std::chrono::steady_clock::now() - Began;
    const auto micros =
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
    // One event a microsecond at most, so that the order of changes shows.
    LastTime = micros > LastTime ? micros : LastTime + 1;
    return LastTime;
}

void TLineTrace::Master(char wire, bool level)
{
    const std::uint64_t time = Now();
    if (wire == SclWire) {
        // A repeated level is dropped, so setting SCL low twice does not begin a second hold.
        if (level == Scl)
            return;
        Scl = level;
        if (!level) {
            // The device may put out its next bit from here on.
            Flush();
            // The replay starts from the master's level at the fall. The device counts as
            // releasing SDA until a read shows otherwise.
            MasterAtFall = MasterSda;
            DeviceSda = true;
            Holding = true;
        }
    } else {
        MasterSda = level;
    }
    const TEvent event{time, wire, level};
    if (Holding)
        Held.push_back(event);
    else
        Write(event.Wire == SdaWire ? TEvent{time, SdaWire, level && DeviceSda} : event);
}

void TLineTrace::Look(bool cts)
{
    const TEvent event{Now(), CtsWire, cts};
    if (!Holding) {
        Write(event);
        return;
    }
    Held.push_back(event);
    // A read while SCL is still low is held but decides nothing.
    if (Scl) {
        // CTS tells the device's bit only while the master releases SDA. With CTS on, DeviceSda
        // turns false and SDA is drawn low from the fall of SCL, not from this read.
        if (MasterSda)
            DeviceSda = !cts;  // the board inverts
        Flush();
    }
}

void TLineTrace::Flush()
{
    if (!Holding)
        return;
    bool master = MasterAtFall;
    // The first held event is the fall of SCL itself, which is why index 0 also writes SDA.
    for (std::size_t i = 0; i < Held.size(); ++i) {
        const TEvent& event = Held[i];
        if (event.Wire == SdaWire)
            master = event.Level;
        else
            Write(event);
        // From the fall of SCL on, the device's bit is on the bus too.
        if (event.Wire == SdaWire || i == 0)
            Write({event.Time, SdaWire, master && DeviceSda});
    }
    Held.clear();
    Holding = false;
}

void TLineTrace::Write(const TEvent& event)
{
    if (!File)
        return;
    bool level = event.Level;
    if (event.Wire == SdaWire) {
        if (level == BusSda)
            return;
        BusSda = level;
    }
    char line[48];
    // Events with the same time share one time mark: a fall of SCL at 120 that brings SDA low
    // gives #120, 0c, 0d.
    const int length = event.Time == WrittenTime
                           ? std::snprintf(line, sizeof line, "%d%c\n", level ? 1 : 0, event.Wire)
                           : std::snprintf(line, sizeof line, "#%llu\n%d%c\n",
                                           static_cast<unsigned long long>(event.Time), level ? 1 : 0, event.Wire);
    // Checked before writing, so no event takes the file past the limit. With File gone, later
    // events return early and OnLimit runs only once.
    if (Written + static_cast<std::uint64_t>(length) > Limit) {
        File.reset();
        if (OnLimit)
            OnLimit();
        return;
    }
    std::fwrite(line, 1, static_cast<std::size_t>(length), File.get());
    Written += static_cast<std::uint64_t>(length);
    WrittenTime = event.Time;
}
