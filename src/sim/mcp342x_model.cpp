#include "mcp342x_model.h"

#include <algorithm>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t ReadyBit = 0x80;
constexpr std::uint8_t SettingsBits = 0x7F;  // what the configuration register keeps of a write
constexpr std::uint8_t ContinuousBit = 0x10;

// The general call's commands, which every converter on the bus takes.
constexpr std::uint8_t GeneralReset = 0x06;
constexpr std::uint8_t GeneralLatch = 0x04;
constexpr std::uint8_t GeneralConversion = 0x08;

int RateOf(std::uint8_t config) { return (config >> 2) & 3; }

}  // namespace

TMcp342xModel::TMcp342xModel(std::uint8_t address, int channels, TClockSource clock)
    : Now(std::move(clock)), BusAddress(address)
{
    if (channels != 1 && channels != 2 && channels != 4)
        throw std::invalid_argument("an MCP342x converter has one, two or four channels");
    Samples.assign(static_cast<std::size_t>(channels), [] { return std::int16_t{0}; });
    StartConversions();
}

void TMcp342xModel::SetSampleSource(TSampleSource source)
{
    std::fill(Samples.begin(), Samples.end(), source);
}

void TMcp342xModel::SetSampleSource(int channel, TSampleSource source)
{
    Samples.at(static_cast<std::size_t>(channel - 1)) = std::move(source);
}

void TMcp342xModel::SetClock(TClockSource clock)
{
    Now = std::move(clock);
    PowerCycle();
}

void TMcp342xModel::PowerCycle()
{
    Reset();
    Phase = TPhase::Idle;
    Out = true;
}

void TMcp342xModel::Reset()
{
    Settings = PowerOnConfig & SettingsBits;
    ResultCode = 0;
    ResultBits = 12;
    Taken = Latched;
    StartConversions();
}

void TMcp342xModel::SetPresent(bool present)
{
    if (present == IsPresent)
        return;
    IsPresent = present;
    if (present)
        PowerCycle();
    Phase = TPhase::Idle;
    Out = true;
}

std::chrono::nanoseconds TMcp342xModel::ConversionTime(std::uint8_t config)
{
    // 240, 60, 15 and 3.75 samples a second, rounded up to the nanosecond.
    static constexpr std::chrono::nanoseconds Times[] = {4166667ns, 16666667ns, 66666667ns, 266666667ns};
    return Times[RateOf(config)];
}

std::uint8_t TMcp342xModel::Config() const
{
    const bool fresh = ResultNew() || ConversionsEnded() > Ended;
    return static_cast<std::uint8_t>(Settings | (fresh ? 0 : ReadyBit));
}

void TMcp342xModel::StartConversions()
{
    StartedAt = Now();
    Ended = 0;
    Converting = true;
}

std::int64_t TMcp342xModel::ConversionsEnded() const
{
    if (!Converting)
        return Ended;
    std::int64_t ended = (Now() - StartedAt) / ConversionTime(Settings);
    if (!(Settings & ContinuousBit))
        ended = std::min<std::int64_t>(ended, 1);
    return std::max(ended, Ended);
}

void TMcp342xModel::CatchUp()
{
    const std::int64_t ended = ConversionsEnded();
    if (ended == Ended)
        return;
    Ended = ended;
    // Only the last of the conversions since the last look shows, so only it
    // is sampled.
    static constexpr int GainOf[] = {1, 2, 4, 8};
    static constexpr int BitsOf[] = {12, 14, 16, 18};
    const int bits = BitsOf[RateOf(Settings)];
    // A two-channel part does not look at the upper channel bit.
    const std::size_t channel = static_cast<std::size_t>((Settings >> 5) & (Channels() - 1));
    long code = static_cast<long>(Samples[channel]()) * GainOf[Settings & 3] / 2;
    code = bits >= 16 ? code * (1L << (bits - 16)) : code / (1L << (16 - bits));
    ResultCode = std::clamp(code, -(1L << (bits - 1)), (1L << (bits - 1)) - 1);
    ResultBits = bits;
    ++Latched;
    if (!(Settings & ContinuousBit))
        Converting = false;  // a one-shot conversion ends in standby
}

void TMcp342xModel::WriteConfig(std::uint8_t byte)
{
    CatchUp();  // the previous configuration's last result stays in the register, now old
    Settings = byte & SettingsBits;
    Taken = Latched;
    // One-shot mode converts only when the ready bit is written as 1.
    if ((byte & ContinuousBit) || (byte & ReadyBit))
        StartConversions();
    else
        Converting = false;
}

bool TMcp342xModel::OnByteWritten(std::uint8_t byte)
{
    if (!GeneralCall) {
        WriteConfig(byte);
        return true;
    }
    switch (byte) {
    case GeneralReset: Reset(); return true;
    case GeneralLatch: return true;  // the address pins are read once, at power-up
    case GeneralConversion:
        CatchUp();
        Taken = Latched;
        StartConversions();
        return true;
    default: return false;
    }
}

void TMcp342xModel::Update(bool scl, bool othersSda)
{
    if (IsPresent) {
        const bool sda = othersSda && Out;
        if (scl && LastScl && sda != LastSda) {
            if (sda)
                OnStop();
            else
                OnStart();
        } else if (scl && !LastScl) {
            OnClockRise(sda);
        } else if (!scl && LastScl) {
            OnClockFall();
        }
    }
    // Away, it still follows the lines, so as to come back knowing where they are.
    LastScl = scl;
    LastSda = othersSda && Out;
}

void TMcp342xModel::OnStart()
{
    Phase = TPhase::Address;
    Clock = 0;
    Shift = 0;
    Out = true;
    if (Logging)
        Log.emplace_back();
}

void TMcp342xModel::OnStop()
{
    Phase = TPhase::Idle;
    Out = true;
}

void TMcp342xModel::OnClockRise(bool sda)
{
    if (Phase == TPhase::Idle || Phase == TPhase::Ignore)
        return;
    ++Clock;
    if (Phase == TPhase::Transmit) {
        if (Clock == 9) {
            MasterAcked = !sda;
            Record(ReadBytes[ReadIndex], MasterAcked, false);
            if (ReadIndex + 2 == ReadBytes.size())
                Taken = std::max(Taken, ReadResult);  // its data bytes are out: the result has been read
        }
    } else if (Clock <= 8) {
        Shift = static_cast<std::uint8_t>(Shift << 1 | (sda ? 1 : 0));
    } else {
        Record(Shift, !Out, true);
    }
}

void TMcp342xModel::OnClockFall()
{
    if (Phase == TPhase::Idle || Phase == TPhase::Ignore)
        return;
    if (Phase == TPhase::Transmit) {
        if (Clock < 8) {
            DriveBit();
        } else if (Clock == 8) {
            Out = true;  // the master acknowledges
        } else if (MasterAcked) {
            if (ReadIndex + 1 < ReadBytes.size()) {
                ++ReadIndex;
            } else {
                // The status byte repeats, its ready bit telling whether a
                // conversion has ended since.
                CatchUp();
                ReadBytes.back() = StatusByte();
            }
            Clock = 0;
            DriveBit();
        } else {
            Phase = TPhase::Ignore;
            Out = true;
        }
        return;
    }
    if (Clock == 8) {
        if (Phase == TPhase::Address) {
            GeneralCall = Shift == 0x00;
            Matched = GeneralCall || (Shift >> 1) == BusAddress;
            ReadMode = (Shift & 1) != 0;
            Out = !Matched;  // acknowledge our address
        } else {
            Out = !OnByteWritten(Shift);  // and every byte we take
        }
    } else if (Clock == 9) {
        Out = true;
        Clock = 0;
        Shift = 0;
        if (Phase == TPhase::Address) {
            if (!Matched) {
                Phase = TPhase::Ignore;
            } else if (ReadMode) {
                Phase = TPhase::Transmit;
                LoadReadBytes();
                DriveBit();
            } else {
                Phase = TPhase::Receive;
            }
        }
    }
}

std::uint8_t TMcp342xModel::StatusByte() const
{
    return static_cast<std::uint8_t>(Settings | (ResultNew() ? 0 : ReadyBit));
}

// The register's result in the resolution it was converted in (three data
// bytes at 18 bits), then the status byte. The register holds still while
// it is read out.
void TMcp342xModel::LoadReadBytes()
{
    CatchUp();
    ReadBytes.clear();
    if (ResultBits == 18)
        ReadBytes.push_back(static_cast<std::uint8_t>(ResultCode >> 16));
    ReadBytes.push_back(static_cast<std::uint8_t>(ResultCode >> 8));
    ReadBytes.push_back(static_cast<std::uint8_t>(ResultCode));
    ReadBytes.push_back(StatusByte());
    ReadIndex = 0;
    ReadResult = Latched;
}

void TMcp342xModel::DriveBit()
{
    // Highest bit first: Clock is 0 before the first rise and picks bit 7.
    Out = (ReadBytes[ReadIndex] >> (7 - Clock)) & 1;
}

void TMcp342xModel::Record(std::uint8_t value, bool acked, bool fromMaster)
{
    // Logging can be switched on in the middle of a transaction, when no start has opened an entry
    // yet.
    if (Logging && !Log.empty())
        Log.back().push_back({value, acked, fromMaster});
}
