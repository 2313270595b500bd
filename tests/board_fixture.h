#pragma once

#include "link/sensor_link.h"
#include "sim/scripted_ticks.h"
#include "sim/sim_board.h"

#include <ostream>
#include <string>

inline void PrintTo(const TBusByte& byte, std::ostream* out)
{
    *out << (byte.FromMaster ? "master " : "converter ") << std::hex << "0x" << int{byte.Value}
         << (byte.Acked ? " ack" : " nack");
}

// The start's echo check on a port whose CTS follows at once, as a trace (see
// TakeTrace): the clock low, the data line driven low, a dozen releases and
// drives each seen at the first look, the last release, the clock up again.
inline std::string PromptEchoTrace()
{
    std::string trace = "C0 D0 S0";
    for (int pair = 0; pair < 12; ++pair)
        trace += " D1 S1 D0 S0";
    return trace + " D1 S1 C1";
}
constexpr int PromptEchoCalls = 54;

// A link on the simulated board, calibrated to `waitCount` tick reads per
// wait unit by a scripted tick counter, with the board recording.
struct TBoardFixture {
    explicit TBoardFixture(std::uint32_t waitCount = 1)
        : Ticks(TScriptedTicks::Calibrating(waitCount)), Board(std::ref(Ticks)), Link(Board)
    {
        Link.CalibrateWait();
        Board.SetRecording(true);
    }

    // What the link did since the last call, as a trace at bus level:
    // "C1"/"C0" SCL high/low, "D1"/"D0" SDA driven high/low, "S1"/"S0" SDA
    // sampled, "W" one wait unit; separated by blanks. Tick reads that do not
    // make up whole wait units show as "t".
    std::string TakeTrace()
    {
        std::string trace;
        std::uint32_t ticks = 0;
        auto flushTicks = [&] {
            for (; ticks >= Link.GetWaitCount(); ticks -= Link.GetWaitCount())
                trace += "W ";
            for (; ticks > 0; --ticks)
                trace += "t ";
        };
        for (const TSimBoard::TEvent& event : Board.Events()) {
            if (event.Kind == TSimBoard::TEvent::Tick) {
                ++ticks;
                continue;
            }
            flushTicks();
            trace += "CDS"[event.Kind];
            trace += event.Level ? "1 " : "0 ";
        }
        flushTicks();
        Board.ClearRecord();
        if (!trace.empty())
            trace.pop_back();
        return trace;
    }

    TScriptedTicks Ticks;
    TSimBoard Board;
    TSensorLink Link;
};
