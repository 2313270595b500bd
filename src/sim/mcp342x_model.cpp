/*
 * Acts as the converter's end of the I2C bus, driven entirely by line changes passed to Update.
 * Edges become start, stop, clock rise and clock fall: bits are sampled on the rise, and the
 * converter's own output changes on the fall. A phase says whether the current byte is an address,
 * a setting written to it, or data it sends. A start condition resets the byte from any phase, and
 * finished bytes go to the log while logging is on.
 */
#include "mcp342x_model.h"

#include <algorithm>

void TMcp342xModel::Update(bool scl, bool othersSda)
{
    // SDA is open drain: it is high only when both sides release it.
    const bool sda = othersSda && Out;
    // During a byte SDA may change only while SCL is low. A change with SCL high before and after
    // is a condition: falling is a start, rising a stop.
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
    LastScl = scl;
    // The handlers may have changed Out, so the level is worked out anew.
    LastSda = othersSda && Out;
}

void TMcp342xModel::PowerCycle()
{
    // The loss of power resets the settings and the bus state; the address, the fresh flag and the
    // log stay.
    Settings = PowerOnConfig;
    Phase = TPhase::Idle;
    Out = true;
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
        }
    } else if (Clock <= 8) {
        Shift = static_cast<std::uint8_t>(Shift << 1 | (sda ? 1 : 0));
    } else {
        // On the ninth clock the converter itself answers, so its own pull on SDA is the
        // acknowledge.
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
            ReadIndex = std::min(ReadIndex + 1, ReadBytes.size() - 1);  // the status byte repeats
            Clock = 0;
            DriveBit();
        } else {
            // Without an acknowledge the master wants no more bytes, so SDA stays released until
            // the next start.
            Phase = TPhase::Ignore;
            Out = true;
        }
        return;
    }
    // The fall right after a start comes with Clock at 0 and matches neither case, so it does
    // nothing.
    if (Clock == 8) {
        if (Phase == TPhase::Address) {
            // The top seven bits are the address and the lowest is the direction: 0xD1 is address
            // 0x68, read.
            Matched = (Shift >> 1) == Address;
            ReadMode = (Shift & 1) != 0;
        } else {
            Settings = Shift;
        }
        Out = !Matched;  // acknowledge our address and every byte written to us
    } else if (Clock == 9) {
        Out = true;
        Clock = 0;
        Shift = 0;
        if (Phase == TPhase::Address) {
            if (!Matched) {
                Phase = TPhase::Ignore;
            } else if (ReadMode) {
                Phase = TPhase::Transmit;
                // The sample is taken once here, so all bytes of one read belong together. The
                // first bit must be out before the next rise.
                LoadReadBytes();
                DriveBit();
            } else {
                Phase = TPhase::Receive;
            }
        }
    }
}

// The data bytes in the configured resolution, then the status byte.
void TMcp342xModel::LoadReadBytes()
{
    static constexpr int GainOf[] = {1, 2, 4, 8};
    static constexpr int BitsOf[] = {12, 14, 16, 18};
    const int bits = BitsOf[(Settings >> 2) & 3];
    // Samples are counts at gain 2, 16 bits. At the power-on settings (gain 1, 12 bits) 8000
    // becomes 4000, then 4000 / 16 = 250; the clamp then limits it to -2048..2047.
    long code = static_cast<long>(Sample()) * GainOf[Settings & 3] / 2;
    code = bits >= 16 ? code * (1L << (bits - 16)) : code / (1L << (16 - bits));
    code = std::clamp(code, -(1L << (bits - 1)), (1L << (bits - 1)) - 1);

    ReadBytes.clear();
    if (bits == 18)
        ReadBytes.push_back(static_cast<std::uint8_t>(code >> 16));
    ReadBytes.push_back(static_cast<std::uint8_t>(code >> 8));
    ReadBytes.push_back(static_cast<std::uint8_t>(code));
    ReadBytes.push_back(static_cast<std::uint8_t>((Settings & 0x7F) | (Fresh ? 0 : 0x80)));
    ReadIndex = 0;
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
