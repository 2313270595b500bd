#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

// One byte as it crossed the bus, with the acknowledge bit that followed it.
struct TBusByte {
    std::uint8_t Value;
    bool Acked;
    bool FromMaster;
    bool operator==(const TBusByte& other) const
    {
        return Value == other.Value && Acked == other.Acked && FromMaster == other.FromMaster;
    }
};
// The bytes between one start condition and the next stop.
using TBusTransaction = std::vector<TBusByte>;

// An MCP342x converter (MCP3422/3423: two channels, MCP3424: four) at its
// bus address, modelled at the level of the bus lines: it watches SCL and SDA
// and pulls SDA low (open drain) to acknowledge and to send its bits.
//
// It converts as the chip does, on the clock it is given: each conversion
// takes its resolution's time (12 bits 1/240 s, 14 bits 1/60 s, 16 bits
// 1/15 s, 18 bits 1/3.75 s); a configuration write starts a new one, and
// until it ends the output register keeps the previous result, flagged old.
// A result is flagged new (ready bit 0) from the end of its conversion until
// a read has clocked out its data bytes.
class TMcp342xModel {
public:
    using TClock = std::chrono::steady_clock;
    using TClockSource = std::function<TClock::time_point()>;
    // A channel's input as 16-bit counts at gain 2 (320 a degree).
    using TSampleSource = std::function<std::int16_t()>;

    static constexpr std::uint8_t DefaultAddress = 0x68;
    static constexpr std::uint8_t PowerOnConfig = 0x90;  // continuous, channel 1, 12-bit, gain 1

    // Powers up at once: its first conversion starts now on `clock`.
    explicit TMcp342xModel(std::uint8_t address = DefaultAddress, int channels = 2,
                           TClockSource clock = &TClock::now);

    // Sees the bus after any line change: SCL, and SDA as everyone but the
    // converter drives it.
    void Update(bool scl, bool othersSda);
    bool SdaReleased() const { return Out; }

    // The same input on every channel, or one channel's (1 to Channels()).
    void SetSampleSource(TSampleSource source);
    void SetSampleSource(int channel, TSampleSource source);
    // Takes its time from `clock` from now on, powering up on it.
    void SetClock(TClockSource clock);
    // Back to the power-on configuration, converting afresh.
    void PowerCycle();
    // Cut off from the bus or its supply (it lets go of SDA and ignores the
    // lines), or back, powering up.
    void SetPresent(bool present);
    bool Present() const { return IsPresent; }
    // Another address of the family, as its address pins would set it.
    void SetAddress(std::uint8_t address) { BusAddress = address; }
    std::uint8_t Address() const { return BusAddress; }
    int Channels() const { return static_cast<int>(Samples.size()); }
    // The configuration register as a read would show it now, the ready bit
    // included: 0x99 right after 0x99 was written.
    std::uint8_t Config() const;
    // How long one conversion takes under a configuration.
    static std::chrono::nanoseconds ConversionTime(std::uint8_t config);

    // What crossed the bus while logging was on.
    void SetLogging(bool on) { Logging = on; }
    const std::vector<TBusTransaction>& Transactions() const { return Log; }
    void ClearLog() { Log.clear(); }

private:
    enum class TPhase { Idle, Address, Receive, Transmit, Ignore };

    void OnStart();
    void OnStop();
    void OnClockRise(bool sda);
    void OnClockFall();
    // Whether the converter takes a byte written to it.
    bool OnByteWritten(std::uint8_t byte);
    void WriteConfig(std::uint8_t byte);
    void Reset();
    void StartConversions();
    // The conversions ended since the last start, by the clock.
    std::int64_t ConversionsEnded() const;
    // Takes in the result of a conversion that has ended since the last look.
    void CatchUp();
    bool ResultNew() const { return Latched != Taken; }
    std::uint8_t StatusByte() const;
    void LoadReadBytes();
    void DriveBit();
    void Record(std::uint8_t value, bool acked, bool fromMaster);

    TClockSource Now;
    std::vector<TSampleSource> Samples;
    std::uint8_t BusAddress;
    bool IsPresent = true;

    // The configuration register's bits 6..0; the ready bit is the result's.
    std::uint8_t Settings = PowerOnConfig & 0x7F;
    bool Converting = true;  // continuous, or a one-shot conversion not yet ended
    TClock::time_point StartedAt{};
    std::int64_t Ended = 0;  // conversions since StartedAt the register has taken in
    // The output register: a code in the resolution it was converted in.
    long ResultCode = 0;
    int ResultBits = 12;
    // Results taken in since power-on, and the last one read or made old by
    // a write; the register's result is new while they differ.
    std::uint64_t Latched = 0;
    std::uint64_t Taken = 0;

    TPhase Phase = TPhase::Idle;
    bool LastScl = true;
    bool LastSda = true;
    bool Out = true;         // released
    int Clock = 0;           // SCL rises seen in the current byte, 1..9
    std::uint8_t Shift = 0;  // byte being received
    bool Matched = false;
    bool GeneralCall = false;
    bool ReadMode = false;
    bool MasterAcked = false;
    std::vector<std::uint8_t> ReadBytes;  // the data bytes, then the status byte
    std::size_t ReadIndex = 0;
    std::uint64_t ReadResult = 0;  // which result the read is clocking out
    bool Logging = false;
    std::vector<TBusTransaction> Log;
};
