#pragma once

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

// An MCP342x converter, at address 0x68 unless set otherwise, modelled at the level of the bus
// lines: it watches SCL and SDA and pulls SDA low (open drain) to acknowledge
// and to send its bits.
class TMcp342xModel {
public:
    static constexpr std::uint8_t DefaultAddress = 0x68;
    static constexpr std::uint8_t PowerOnConfig = 0x90;  // continuous, 12-bit, gain 1

    // Sees the bus after any line change: SCL, and SDA as everyone but the
    // converter drives it.
    void Update(bool scl, bool othersSda);
    bool SdaReleased() const { return Out; }

    // The sample the converter presents, as 16-bit counts at gain 2.
    void SetSampleSource(std::function<std::int16_t()> source) { Sample = std::move(source); }
    // Whether the next reads report a fresh conversion (ready bit 0).
    void SetFresh(bool fresh) { Fresh = fresh; }
    void PowerCycle();
    // Another address of the family, as its address pins would set it.
    void SetAddress(std::uint8_t address) { Address = address; }
    std::uint8_t Config() const { return Settings; }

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
    void LoadReadBytes();
    void DriveBit();
    void Record(std::uint8_t value, bool acked, bool fromMaster);

    std::function<std::int16_t()> Sample = [] { return std::int16_t{0}; };
    bool Fresh = true;
    std::uint8_t Settings = PowerOnConfig;
    std::uint8_t Address = DefaultAddress;

    TPhase Phase = TPhase::Idle;
    bool LastScl = true;
    bool LastSda = true;
    bool Out = true;         // released
    int Clock = 0;           // SCL rises seen in the current byte, 1..9
    std::uint8_t Shift = 0;  // byte being received
    bool Matched = false;
    bool ReadMode = false;
    bool MasterAcked = false;
    std::vector<std::uint8_t> ReadBytes;
    std::size_t ReadIndex = 0;
    bool Logging = false;
    std::vector<TBusTransaction> Log;
};
