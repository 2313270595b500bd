// The engine with several sensors on the simulated board: every sensor read
// at each tick under its own place, a converter that goes away leaving gaps
// for its own sensors alone, alarms per sensor, every tick kept under its
// sensor, and a pace the sensors can keep on a slow adapter.
#include "engine_fixture.h"
#include "sim/adapter_profile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// What the engine told, by sensor name.
class TSensorLog final : public TEngineListener {
public:
    explicit TSensorLog(const TMeasuringEngine*& engine) : Engine(engine) {}

    void RunStarted() override { Started = true; }
    void StartFailed(const std::string&, const TLinkFailure&) override { Failed = true; }
    void PaceSlowed(int neededMs) override { Paces.push_back(neededMs); }
    void Ticked(const TTick& tick) override
    {
        const std::string& name = Engine->Sensors().at(tick.Sensor).Name;
        Readings[name].push_back(tick.Hundredths ? std::to_string(*tick.Hundredths) : "--");
        ++InTick;
    }
    void TickDone() override
    {
        TickSizes.push_back(InTick);
        InTick = 0;
    }
    void AlarmChanged(const TAlarmEvent& event) override
    {
        Alarms.push_back(Engine->Sensors().at(event.Sensor).Name + (event.Started ? " on" : " off"));
    }

    const TMeasuringEngine*& Engine;
    bool Started = false;
    bool Failed = false;
    std::vector<int> Paces;
    std::map<std::string, std::vector<std::string>> Readings;
    std::vector<std::size_t> TickSizes;
    std::size_t InTick = 0;
    std::vector<std::string> Alarms;
};

std::int16_t Counts(double celsius)
{
    return static_cast<std::int16_t>(celsius * 320);
}

// An MCP3424 at 0x68 and an MCP3422 at 0x69, each channel at its own
// temperature; three of their inputs named.
class EngineSensors : public testing::Test {
protected:
    EngineSensors() : Ticks(TScriptedTicks::Calibrating(1)), Board(std::ref(Ticks)), Log(EngineSeen)
    {
        *Board.ConverterAt(0x68) = TMcp342xModel(0x68, 4);
        Board.AddConverter(0x69, 2);
        for (int channel = 1; channel <= 4; ++channel)
            Board.ConverterAt(0x68)->SetSampleSource(channel, [this, channel] { return Counts(Celsius[channel - 1]); });
        Board.ConverterAt(0x69)->SetSampleSource([this] { return Counts(Celsius[4]); });
    }

    TMeasuringEngine& MakeEngine(const std::vector<TSensorPick>& picks)
    {
        Engine = std::make_unique<TMeasuringEngine>(Board, Folder.filePath("readings.sqlite").toStdString(), Log);
        EngineSeen = Engine.get();
        Engine->UseClock([this] { return Now; });
        Engine->SetSensors(picks);
        Engine->SetFirstTickAtOnce(true);
        Engine->Link().AwaitIdle();
        return *Engine;
    }
    void Sync()
    {
        for (int i = 0; i < 3; ++i) {
            Engine->Link().AwaitIdle();
            Engine->Link().Deliver();
            Engine->Store()->AwaitIdle();
            Engine->Store()->Deliver();
        }
    }
    void Tick()
    {
        Now += 1000;
        Engine->Tick();
        Sync();
    }

    QTemporaryDir Folder;
    std::int64_t Now = 1'797'000'000'000;
    double Celsius[5] = {4.0, -18.0, 21.0, 37.5, 9.25};
    TScriptedTicks Ticks;
    TSimBoard Board;
    const TMeasuringEngine* EngineSeen = nullptr;
    TSensorLog Log;
    std::unique_ptr<TMeasuringEngine> Engine;
};

const std::vector<TSensorPick> ThreeSensors = {{0x68, 1, "fridge"}, {0x68, 2, "freezer"}, {0x69, 1, "outside"}};

TEST_F(EngineSensors, EverySensorIsReadEachTickUnderItsOwnName)
{
    TMeasuringEngine& engine = MakeEngine(ThreeSensors);
    ASSERT_TRUE(engine.Start("COM1"));
    Sync();
    ASSERT_TRUE(Log.Started);
    ASSERT_EQ(engine.Sensors().size(), 3u);
    EXPECT_EQ(engine.Sensors()[2].Id, (TSensorId{"COM1", 0x69, 1}));
    Tick();
    // The first tick, at once after the start, has new results only.
    EXPECT_EQ(Log.Readings["fridge"], (std::vector<std::string>{"400", "400"}));
    EXPECT_EQ(Log.Readings["freezer"], (std::vector<std::string>{"-1800", "-1800"}));
    EXPECT_EQ(Log.Readings["outside"], (std::vector<std::string>{"925", "925"}));
    EXPECT_EQ(Log.TickSizes, (std::vector<std::size_t>{3, 3}));
    EXPECT_TRUE(Log.Paces.empty()) << "three sensors fit in a second on these lines";
    engine.Close();

    TReadingStore store(Folder.filePath("readings.sqlite").toStdString(), TReadingStore::TAccess::Read, Now);
    std::map<std::string, std::vector<std::int32_t>> kept;
    store.ForEachTick({}, 0, INT64_MAX, [&](const TReadingStore::TStoredTick& tick) {
        kept[tick.Sensor.Name].push_back(tick.Tick.Hundredths.value_or(0));
    });
    EXPECT_EQ(kept["fridge"], (std::vector<std::int32_t>{400, 400}));
    EXPECT_EQ(kept["freezer"], (std::vector<std::int32_t>{-1800, -1800}));
    EXPECT_EQ(kept["outside"], (std::vector<std::int32_t>{925, 925}));
}

TEST_F(EngineSensors, AVanishedConverterLeavesGapsForItsOwnSensorsWhileTheOthersGoOn)
{
    TMeasuringEngine& engine = MakeEngine(ThreeSensors);
    ASSERT_TRUE(engine.Start("COM1"));
    Sync();
    Board.ConverterAt(0x68)->SetPresent(false);
    Tick();
    Board.ConverterAt(0x68)->SetPresent(true);
    Celsius[0] = 5.0;
    Tick();
    EXPECT_EQ(Log.Readings["fridge"], (std::vector<std::string>{"400", "--", "500"}));
    EXPECT_EQ(Log.Readings["freezer"], (std::vector<std::string>{"-1800", "--", "-1800"}));
    EXPECT_EQ(Log.Readings["outside"], (std::vector<std::string>{"925", "925", "925"}));
    engine.Close();
}

// One limit for every sensor, and one of them with its own: each alarm is
// that sensor's alone.
TEST_F(EngineSensors, AlarmsArePerSensor)
{
    TMeasuringEngine& engine = MakeEngine(ThreeSensors);
    TAlarmSettings every;
    every.Upper = 800;
    every.NoReadingMs = 0;
    engine.SetAlarms(every);
    TAlarmSettings freezer = every;
    freezer.Upper = -2000;
    engine.SetSensorAlarms("freezer", freezer);
    ASSERT_TRUE(engine.Start("COM1"));
    Sync();
    EXPECT_EQ(Log.Alarms, (std::vector<std::string>{"freezer on", "outside on"}));
    EXPECT_TRUE(engine.Alarms(1).On(TAlarmKind::High));
    EXPECT_FALSE(engine.Alarms(0).On(TAlarmKind::High));
    Celsius[4] = 5.0;
    Tick();
    EXPECT_EQ(Log.Alarms, (std::vector<std::string>{"freezer on", "outside on", "outside off"}));
    engine.Stop();
    Sync();
    EXPECT_EQ(Log.Alarms.back(), "freezer off");
    EXPECT_FALSE(engine.AnyAlarmOn());
    engine.Close();
}

// Five sensors on a 1 ms adapter need longer than a second: said at the
// start, with the interval they are read at.
TEST_F(EngineSensors, ASlowAdapterIsReadAtAPaceTheSensorsCanKeep)
{
    ASSERT_TRUE(UseAdapter("usb", Board));
    TMeasuringEngine& engine = MakeEngine(
        {{0x68, 1, "a"}, {0x68, 2, "b"}, {0x68, 3, "c"}, {0x68, 4, "d"}, {0x69, 1, "e"}});
    engine.SetFirstTickAtOnce(false);
    ASSERT_TRUE(engine.Start("COM1"));
    Sync();
    ASSERT_TRUE(Log.Started);
    ASSERT_EQ(Log.Paces.size(), 1u);
    EXPECT_GT(Log.Paces[0], 1000);
    EXPECT_EQ(engine.PaceMs(), Log.Paces[0]);
    EXPECT_GE(engine.PaceMs(), engine.NeededMs());
    engine.Close();
}

}  // namespace
