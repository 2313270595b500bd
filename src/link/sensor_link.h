#pragma once

#include "cts_settle.h"
#include "os/serial_services.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// What one reading gave.
enum class TReading {
    Sample,        // a sample the converter vouched for
    NoAnswer,      // nobody acknowledged the read address
    SettingsLost,  // the converter had lost its settings; they were written again
    LineFailed,    // a line call failed; the bits cannot be trusted
    PortLost,      // the device is gone; the port must be closed
};

// How the data line failed to come back through the board.
enum class TEchoFault {
    None,
    CtsStuckOn,   // SDA released still reads low: no board, or CTS not reported
    CtsStuckOff,  // SDA driven low still reads high: no board
};

// Why the last start or reading failed.
struct TLinkFailure {
    enum TKind { None, Open, NoBoard, NoConverter, LineCall } Kind = None;
    TOpenRefusal Refusal = TOpenRefusal::None;  // for Open
    bool DeviceGone = false;                     // for LineCall
    std::string Where;   // the device path for Open, otherwise the port as named
    std::string Reason;  // the system's own words
    TEchoFault Echo = TEchoFault::None;  // for NoBoard
};

// The serial port seen as three lines, the two-wire bus driven on them, and the
// converter's transactions on that bus. Line and bus operations live in
// src/link; the converter's transactions (InitSensor, ReadSensor) in src/sensor.
//
// The interface board inverts every line: SCL = not DTR, SDA out = not RTS,
// SDA in = not CTS.
class TSensorLink {
public:
    explicit TSensorLink(TSerialServices& services) : Os(services) {}
    TSensorLink(const TSensorLink&) = delete;
    TSensorLink& operator=(const TSensorLink&) = delete;
    // Leaves the port alone: its owner closes it.
    ~TSensorLink() = default;

    // Port. OpenPort throws std::out_of_range for an empty name, before any
    // device is touched.
    bool OpenPort(const std::string& portName);
    bool PortOpened() const { return hComm != InvalidHandle; }
    bool ClosePort();
    void SetDtr(std::uint8_t on);
    void SetRts(std::uint8_t on);
    bool CtsOn();

    // Why the last OpenPort, InitSensor or ReadSensor failed.
    const TLinkFailure& Failure() const { return LastFailure; }

    // Timing: one wait unit is about 1/256 of a tick-counter step.
    void CalibrateWait();
    void Wait();
    std::uint32_t GetWaitCount() const { return WaitCount; }

    // Bus (levels: 0 low, any other value high).
    void SetScl(std::uint8_t level);
    void SetSda(std::uint8_t level);
    std::uint8_t GetSda();
    void I2CStart();
    void I2CStop();
    bool I2CWrite(std::uint8_t byte);           // true when the device acknowledged
    std::uint8_t I2CRead(std::uint8_t nack);    // nack 0 acknowledges, 1 ends the read

    // Checks with SCL low that SDA comes back through the board, driven low
    // and released, a dozen times each way, and measures how late CTS shows
    // it; every later read of SDA waits for that. Fails as NoBoard when CTS
    // does not follow.
    bool CheckEcho();
    // The longest CTS is taken to lag behind the data line: what each read
    // of it waits for after a change. Zero when CTS follows at once.
    TLinkClock::duration CtsLag() const { return Settle.GetBound(); }
    // The changes the last echo check timed.
    const std::vector<TEchoTime>& EchoTimes() const { return Echoes; }

    // Converter transactions. InitSensor opens the port, checks the board's
    // echo and configures the converter; ConfigureSensor writes the
    // configuration on the open port. ReadSensor checks the echo and writes
    // the configuration again when the converter lost it; on a port whose
    // CTS lags, a reading that fails has the lag measured again before the
    // next one, in case the adapter's timing changed.
    bool InitSensor(const std::string& portName);
    bool ConfigureSensor();
    TReading ReadSensor(std::int16_t& sample);

    // Any converter of the family, by its address (0x68 to 0x6F) and
    // channel (1 to 4). ConfigureChannel writes the channel's configuration
    // (continuous 16-bit conversions at gain 2), which starts a conversion
    // of it; true when the converter acknowledged. ReadChannel gives only a
    // result the converter marks new, of the configuration last written:
    // after a configuration write it waits for the conversion and reads
    // again while the ready bit says the result is old, up to a bound, then
    // gives NoAnswer. A result that is new at the first read takes one read
    // transaction and nothing more.
    bool ConfigureChannel(std::int32_t address, std::int32_t channel);
    TReading ReadChannel(std::int32_t address, std::int32_t channel, std::int16_t& sample);
    // Whether a converter acknowledges its read address (one short
    // transaction: start, address, stop).
    bool ConverterAnswers(std::int32_t address);

private:
    // What the link knows of a converter on the bus, by its address.
    struct TConverterState {
        std::int32_t Channel = 0;  // whose configuration it was last given; 0: none since it was last seen
        bool Converting = false;   // written since its last new result
        TLinkClock::time_point WrittenAt{};
        // When it handed over its last new result: the conversion after it
        // has ended one conversion time later at the latest.
        TLinkClock::time_point ReadAt{};
    };
    TConverterState& ConverterAt(std::int32_t address);
    // The reading a failed transaction or echo check comes to.
    TReading FailedReading() const;
    TReading AwaitNewResult(std::int32_t address, std::int32_t channel, std::int16_t& sample);
    TReading ReadTransaction(std::int32_t address, std::int32_t channel, std::int16_t& sample, bool& isNew);

    void NoteLineCall(const TCallResult& call);
    // Turns a line fault of the transaction just ended into the failure.
    bool TransactionFailed();
    bool DriveSdaAndAwait(std::uint8_t level);

    TSerialServices& Os;
    THandle hComm = InvalidHandle;
    std::uint32_t WaitCount = 1;
    TCtsSettle Settle;
    std::vector<TEchoTime> Echoes;
    bool EchoDue = false;  // measure the lag again before the next reading
    std::string PortName;
    TLinkFailure LastFailure;
    TCallResult FirstLineFault;  // since the transaction under way began
    std::array<TConverterState, 8> Converters{};
    TLinkClock::duration ConfigTook{};  // the last configuration write, from start to stop
};
