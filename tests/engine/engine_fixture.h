#pragma once

#include "engine/measuring_engine.h"
#include "sim/scripted_ticks.h"
#include "sim/sim_board.h"
#include "store/reading_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// What the engine told, one short word each, in order: a reading ("25.00"),
// a gap ("--", or "lost-gap" for a lost port's), an alarm starting or ending
// ("high on", "high off"), the port lost and back, the run ended, the store.
class TEngineLog final : public TEngineListener {
public:
    std::string Text() const
    {
        std::string text;
        for (const std::string& event : Events)
            text += (text.empty() ? "" : " | ") + event;
        return text;
    }
    std::size_t Count(const std::string& event) const
    {
        std::size_t count = 0;
        for (const std::string& e : Events)
            count += e == event;
        return count;
    }

    void RunStarted() override { Events.push_back("started"); }
    void StartFailed(const std::string& error, const TLinkFailure&) override
    {
        Events.push_back("start failed" + (error.empty() ? std::string() : ": " + error));
    }
    void Ticked(const TTick& tick) override
    {
        if (tick.Hundredths) {
            char text[16];
            std::snprintf(text, sizeof text, "%.2f", *tick.Hundredths / 100.0);
            Events.push_back(text);
        } else {
            Events.push_back(tick.Cause == TGapCause::PortLost ? "lost-gap" : "--");
        }
    }
    void AlarmChanged(const TAlarmEvent& event) override
    {
        static const char* const kinds[] = {"", "high", "low", "no-reading"};
        Events.push_back(std::string(kinds[static_cast<int>(event.Kind)]) + (event.Started ? " on" : " off"));
    }
    void CalibrationChanged(std::size_t, const TCorrection& correction) override
    {
        Events.push_back(correction.Refusal() ? "refused" : correction.None() ? "uncalibrated" : "calibrated");
    }
    void PortLost(const TLinkFailure&) override { Events.push_back("lost"); }
    void PortBack() override { Events.push_back("back"); }
    void RunLost(const TLinkFailure&) override { Events.push_back("run lost"); }
    void StoreNoticed(const TStoreNotice& notice) override
    {
        static const char* const kinds[] = {"store failing", "store works", "store moved aside", "store newer"};
        Events.push_back(kinds[notice.Kind]);
    }

    std::vector<std::string> Events;
};

// The engine on the simulated board, its clock the test's: each step of a
// script is a tick one second after the one before. The ticks are kept in a
// store of the test's own.
class TEngineFixture {
public:
    explicit TEngineFixture(TStoreTimes times = {}, const std::string& storePath = {})
        : Ticks(TScriptedTicks::Calibrating(1)), Board(std::ref(Ticks)),
          Engine(Board, storePath.empty() ? StorePath() : storePath, Log, times)
    {
        Engine.UseClock([this] { return Now; });
        Engine.DescribePortsWith([this](const std::string& name) {
            TPortFacts facts;
            facts.Device = name;
            facts.Exists = facts.Serial = Listed;
            return facts;
        });
        Board.Converter().SetSampleSource([this] { return Sample; });
        Engine.Link().AwaitIdle();  // the calibration
    }

    std::string StorePath() const { return Folder.filePath(QStringLiteral("readings.sqlite")).toStdString(); }

    // Waits for the link's thread (and the store's), then takes what came
    // back, as the event loop would.
    void Sync()
    {
        Engine.Link().AwaitIdle();
        Engine.Link().Deliver();
        if (TStoreThread* store = Engine.Store()) {
            store->AwaitIdle();
            store->Deliver();
        }
    }
    void Start()
    {
        Engine.Start("COM1");
        Sync();
    }

    // Runs a script of ticks, a second apart, separated by blanks:
    //   25.5     the converter measures 25.5 degrees
    //   --       no converter answers
    //   .        the board as it is
    //   unplug   the adapter is pulled out (the port's name goes with it)
    //   plug     it is put back
    //   stop     the run is stopped (no tick)
    void Run(const std::string& script)
    {
        std::istringstream steps(script);
        for (std::string step; steps >> step;) {
            if (step == "stop") {
                Engine.Stop();
                Sync();
                continue;
            }
            if (step == "unplug") {
                Board.Unplug();
                Listed = false;
            } else if (step == "plug") {
                Board.PlugIn();
                Listed = true;
            } else if (step == "--") {
                Board.SetFault(TSimBoard::TFault::NoConverter);
            } else if (step != ".") {
                Board.SetFault(TSimBoard::TFault::None);
                Sample = static_cast<std::int16_t>(std::stod(step) * 320);
            }
            Now += 1000;
            Engine.Tick();
            Sync();
        }
    }

    std::vector<TReadingStore::TStoredTick> StoredTicks()
    {
        TReadingStore store(StorePath(), TReadingStore::TAccess::Read, Now);
        std::vector<TReadingStore::TStoredTick> ticks;
        store.ForEachTick({}, 0, INT64_MAX, [&](const TReadingStore::TStoredTick& tick) { ticks.push_back(tick); });
        return ticks;
    }

    QTemporaryDir Folder;  // first: the store is in it
    std::int64_t Now = 1'797'000'000'000;
    bool Listed = true;
    std::int16_t Sample = 8000;
    TScriptedTicks Ticks;
    TSimBoard Board;
    TEngineLog Log;
    TMeasuringEngine Engine;
};
