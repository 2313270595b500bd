#pragma once

#include "mcp342x_model.h"
#include "os/serial_services.h"

#include <atomic>
#include <chrono>
#include <limits>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The interface board on a serial port, simulated: it inverts DTR into SCL,
// RTS into SDA and SDA back into CTS, and carries MCP342x converters on the
// bus (one two-channel converter at 0x68 unless set otherwise). SDA is low
// while the master or any converter pulls it. It stands in for the operating
// system's serial services, so the link runs on it unchanged.
class TSimBoard final : public TSerialServices {
public:
    enum class TFault { None, NoConverter, SdaStuckLow };
    // What CTS reports: the data line, or one level whatever the line does
    // (no board on the port, or an adapter that cannot read CTS).
    enum class TCts { Echo, StuckOn, StuckOff };
    using TClock = std::chrono::steady_clock;

    // What the link did, at bus level (after the board's inversion).
    struct TEvent {
        enum TKind { Scl, Sda, Sample, Tick } Kind;
        bool Level;
    };

    explicit TSimBoard(std::function<std::uint32_t()> tickCounter);

    TDeviceOpen OpenDevice(const std::string& portName) override;
    void CloseDevice(THandle device) override;
    TCallResult ChangeLine(THandle device, TLineChange change) override;
    TModemStatus ReadModemStatus(THandle device) override;
    std::uint32_t ReadTicks() override;

    // Board set-up.
    void SetFault(TFault fault) { Fault = fault; }
    void SetCts(TCts cts) { Cts = cts; }
    // A USB-serial adapter: every line call takes `delay` (one USB transfer),
    // and CTS is a copy of the line as it was `lag` ago.
    void SetCallDelay(TClock::duration delay) { CallDelay = delay; }
    void SetCtsLag(TClock::duration lag);
    // A copy of CTS that the host fetches from the adapter every `period`
    // (zero: the copy follows the lag alone): between two fetches it shows
    // the line as it was at the last one, so the lag varies by up to a period.
    void SetCtsPolling(TClock::duration period);
    // When not empty, every open fails with this reason, refused as `refusal`.
    void SetOpenFailure(std::string reason, TOpenRefusal refusal = TOpenRefusal::System)
    {
        OpenFailure = std::move(reason);
        OpenRefusal = refusal;
    }
    // The adapter pulled out: every call on the open handle fails as a
    // removed device's does, and opens fail until it is plugged in again,
    // when every converter powers up with its defaults.
    void Unplug();
    // The same, once `callsFromNow` more line calls have been made.
    void UnplugAfter(std::size_t callsFromNow);
    // Pulled out for `away`, then plugged in again by itself: a port that
    // comes back while a program waits for it.
    void UnplugFor(TClock::duration away);
    void PlugIn();
    // Whether the system would list the port now (its adapter is plugged
    // in); asked from any thread, as a program asks the system.
    bool Listed() const { return TClock::now().time_since_epoch().count() >= AwayUntil.load(); }
    // The line call `callsFromNow` calls ahead (0: the next one) fails with
    // `reason` and has no effect; the port otherwise goes on working.
    void FailLineCall(std::size_t callsFromNow, std::string reason);
    // `count` line calls from `callsFromNow` calls ahead take `extra` longer
    // than the others: the USB bus was busy, or the calling thread was held up.
    void HoldLineCalls(std::size_t callsFromNow, std::size_t count, TClock::duration extra);
    // The converters on the bus, one an address: the first one, the one at
    // `address` (nullptr when none), and one more with `channels` channels,
    // which takes the place of any already at its address. References stay
    // good while the board lives.
    TMcp342xModel& Converter() { return Chips.front(); }
    TMcp342xModel* ConverterAt(std::uint8_t address);
    TMcp342xModel& AddConverter(std::uint8_t address, int channels);
    // The clock every converter, present and to come, converts on (the real
    // one unless set); each powers up on it.
    void SetConversionClock(TMcp342xModel::TClockSource clock);

    // Recording (off by default, so a long demo run keeps no history).
    void SetRecording(bool on);
    void ClearRecord();  // the converters keep their own logs
    const std::vector<TEvent>& Events() const { return Record; }
    const std::vector<std::string>& OpenedPorts() const { return Opened; }
    int CloseCalls() const { return Closes; }
    int OpenCalls() const { return Opens; }  // those refused too
    bool PortOpen() const { return Open; }
    // Every thread that made a line call, recording or not.
    const std::vector<std::thread::id>& CallingThreads() const { return Callers; }

private:
    static constexpr THandle BoardHandle = 3;

    // The fault for this line call, if one is due; counts the call and
    // takes the adapter's time.
    TCallResult NextCall();
    void SetLines(bool dtr, bool rts);
    // Lets every converter see the lines' new levels.
    void UpdateConverters();
    bool ConvertersReleased(const TMcp342xModel* except = nullptr) const;
    // SDA as CTS shows it now.
    bool CtsSda();
    void SeedSdaHistory();
    bool OthersSda() const;  // SDA as the master and the faults leave it
    bool BusSda() const;
    void Note(TEvent::TKind kind, bool level);

    std::function<std::uint32_t()> Ticks;
    std::deque<TMcp342xModel> Chips;  // a deque, so that references to them stay good
    TMcp342xModel::TClockSource ConversionClock = &TClock::now;
    TFault Fault = TFault::None;
    std::string OpenFailure;
    TOpenRefusal OpenRefusal = TOpenRefusal::System;
    bool Unplugged() const { return UnplugCall && CallsMade >= *UnplugCall; }
    std::optional<std::size_t> UnplugCall;  // the first call made without the adapter
    // Until when the adapter is away, for Listed: the smallest time when it
    // is plugged in, the largest until PlugIn.
    std::atomic<TClock::rep> AwayUntil{std::numeric_limits<TClock::rep>::min()};
    std::size_t CallsMade = 0;
    std::size_t FailingCall = 0;
    std::string FailingReason;  // empty: no call is set to fail
    std::size_t FirstHeldCall = 0;
    std::size_t EndHeldCall = 0;  // past the last call held up
    TClock::duration HeldFor{};
    bool Open = false;
    int Opens = 0;
    bool Dtr = false;
    bool Rts = false;
    TCts Cts = TCts::Echo;
    TClock::duration CallDelay{};
    TClock::duration CtsLag{};
    TClock::duration PollPeriod{};
    TClock::time_point FirstPoll{};
    // The bus's SDA since the oldest change a late copy of CTS may still
    // show; empty when CTS follows at once.
    struct TSdaChange {
        TClock::time_point At;
        bool Level;
    };
    std::deque<TSdaChange> SdaHistory;
    std::vector<std::thread::id> Callers;

    bool Recording = false;
    std::vector<TEvent> Record;
    std::vector<std::string> Opened;
    int Closes = 0;
};
