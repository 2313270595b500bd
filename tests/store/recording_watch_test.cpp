// A window watching a recording, look by look: the new ticks and alarms of
// each, and when the recording has ended.
#include "record/replace_file.h"
#include "store/live_writer.h"
#include "store/port_hold.h"
#include "store/recording_watch.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives a watch through tables of looks, then through lock and live files in a temporary folder.
// Walk hands one watch each row's file state, hold answer and clock, and compares the look that
// comes back. The watch remembers what it has shown, so the rows of a table depend on their order.
// Times in the tables are offsets from this fixed start, so those tests wait for nothing; the last
// two tests take the hold themselves and read the clock once.
constexpr std::int64_t Start = 1798895667000;
// A sensor's alarms are a mask with the bit of each kind that is on. A kind's number must stay
// below 8, or its bit falls outside the byte.
constexpr std::uint8_t High = 1 << static_cast<int>(TAlarmKind::High);
constexpr std::uint8_t Missing = 1 << static_cast<int>(TAlarmKind::NoReading);

// A recording of two sensors, written at `written`, the first's latest
// reading `first` (none: a gap) at that time.
TLiveState Recording(std::int64_t written, std::optional<std::int32_t> first, std::uint8_t alarms = 0,
                     std::int64_t started = Start)
{
    TLiveState state;
    state.Port = "ttyUSB0";
    state.Pid = 77;
    // The limit for a stale file hangs on this: three intervals and two seconds make 5000 ms, and
    // the tests probe 5000 and 5001.
    state.IntervalMs = 1000;
    // Started tells one run from the next. With the default, the states of a table belong to one
    // run.
    state.Started = started;
    state.Written = written;
    TLiveSensor one;
    one.Name = "ttyUSB0";
    one.Time = written;
    one.Hundredths = first;
    one.Cause = first ? TGapCause::None : TGapCause::NoAnswer;
    one.Alarms = alarms;
    TLiveSensor two;
    two.Address = 0x69;
    two.Name = "outside";
    two.Time = written;
    // This reading never changes, so each newly taken file adds a 1000 after the first sensor's
    // tick, even where that one is a gap.
    two.Hundredths = 1000;
    state.Sensors = {one, two};
    return state;
}

// One look: what goes into the watch, then what must come out. The tables fill the fields by
// position, so a field added in the middle shifts each row.
struct TStep {
    const char* What;
    // None stands for a file that is missing or could not be read; the watch is not told which.
    std::optional<TLiveState> Read;
    // True is held, false is let go, and none means that the hold could not be asked. False ends
    // the watch at once, while none leaves it to the file's age.
    std::optional<bool> Held;
    std::int64_t Now;
    // What the look gives.
    TRecordingWatch::TEnd Ended;
    bool SensorsChanged;
    std::vector<std::optional<std::int32_t>> Ticks;  // their readings, in order
    std::vector<std::pair<TAlarmKind, bool>> Alarms;  // kind, started
    std::optional<std::int64_t> LiveWritten;          // the state shown
};

void Walk(const std::vector<TStep>& steps)
{
    // One watch for all the steps; a new one for each would show the same ticks and alarms again.
    TRecordingWatch watch(Start);
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.What);
        const TRecordingWatch::TLook look = watch.Next(step.Read, step.Held, step.Now);
        EXPECT_EQ(look.Ended, step.Ended);
        EXPECT_EQ(look.SensorsChanged, step.SensorsChanged);
        std::vector<std::optional<std::int32_t>> ticks;
        for (const TTick& tick : look.Ticks)
            ticks.push_back(tick.Hundredths);
        EXPECT_EQ(ticks, step.Ticks);
        std::vector<std::pair<TAlarmKind, bool>> alarms;
        for (const TAlarmEvent& event : look.Alarms)
            alarms.emplace_back(event.Kind, event.Started);
        EXPECT_EQ(alarms, step.Alarms);
        // The state shown is known by its time of writing alone. Both sides are none while no file
        // has been taken.
        EXPECT_EQ(look.Live ? std::optional<std::int64_t>(look.Live->Written) : std::nullopt, step.LiveWritten);
    }
}

using TEnd = TRecordingWatch::TEnd;

// The file last taken is the measure: after Start + 2000, one written at Start + 1500 in the same
// run gives neither ticks nor a new state. In the last row the file still has the alarm on, and
// letting go of the hold is what ends it.
TEST(RecordingWatch, ShowsEachNewTickOnceAndEndsWhenTheHoldIsLetGo)
{
    Walk({
        {"the first look shows the latest of every sensor", Recording(Start + 1000, 2512), true, Start + 1200,
         TEnd::None, true, {2512, 1000}, {}, Start + 1000},
        {"the same file again shows nothing new", Recording(Start + 1000, 2512), true, Start + 1700, TEnd::None,
         false, {}, {}, Start + 1000},
        {"a bad file shows nothing, and keeps what was shown", std::nullopt, true, Start + 1900, TEnd::None, false,
         {}, {}, Start + 1000},
        {"the next tick, a gap", Recording(Start + 2000, std::nullopt, Missing), true, Start + 2200, TEnd::None,
         false, {std::nullopt, 1000}, {{TAlarmKind::NoReading, true}}, Start + 2000},
        {"an older file (a clock set back) is not taken", Recording(Start + 1500, 2400), true, Start + 2700,
         TEnd::None, false, {}, {}, Start + 2000},
        {"the hold let go ends the watch and its alarms", Recording(Start + 2000, std::nullopt, Missing), false,
         Start + 2900, TEnd::LetGo, false, {}, {{TAlarmKind::NoReading, false}}, Start + 2000},
    });
}

// Alarms are told as the difference between two masks. From High to High and Missing only the
// second kind starts; from both to none each ends, in the order of their kinds.
TEST(RecordingWatch, TellsAlarmsAsTheyStartAndEnd)
{
    Walk({
        {"an alarm on at the first look is told", Recording(Start + 1000, 3100, High), true, Start + 1100,
         TEnd::None, true, {3100, 1000}, {{TAlarmKind::High, true}}, Start + 1000},
        {"still on: not told again", Recording(Start + 2000, 3200, High), true, Start + 2100, TEnd::None, false,
         {3200, 1000}, {}, Start + 2000},
        {"a second kind", Recording(Start + 3000, std::nullopt, High | Missing), true, Start + 3100, TEnd::None,
         false, {std::nullopt, 1000}, {{TAlarmKind::NoReading, true}}, Start + 3000},
        {"both end", Recording(Start + 4000, 2500), true, Start + 4100, TEnd::None, false, {2500, 1000},
         {{TAlarmKind::High, false}, {TAlarmKind::NoReading, false}}, Start + 4000},
    });
}

// Age counts from the last file's time of writing, not from the last look. Written at Start +
// 1000, it is 5000 ms old at Start + 6000 and still good; one millisecond more makes it silent.
TEST(RecordingWatch, EndsWhenTheFileGoesStale)
{
    Walk({
        {"fresh", Recording(Start + 1000, 2512), true, Start + 1100, TEnd::None, true, {2512, 1000}, {},
         Start + 1000},
        {"missing, within a few intervals", std::nullopt, true, Start + 6000, TEnd::None, false, {}, {},
         Start + 1000},
        {"missing beyond them", std::nullopt, true, Start + 6001, TEnd::Silent, false, {}, {}, Start + 1000},
    });
    // A first file that is 10100 ms old ends the watch in the same look, yet its sensors and
    // readings are still given.
    Walk({
        {"stale at once, though held", Recording(Start - 10000, 2512), true, Start + 100, TEnd::Silent, true,
         {2512, 1000}, {}, Start - 10000},
    });
}

// With no file there is no time of writing to go by. A hold known to be taken keeps the watch
// going without limit.
TEST(RecordingWatch, ARecordingWithoutALiveFile)
{
    Walk({
        {"held: an older program records, nothing to show yet", std::nullopt, true, Start + 500, TEnd::None, false,
         {}, {}, std::nullopt},
        {"held, much later: still watched", std::nullopt, true, Start + 60000, TEnd::None, false, {}, {},
         std::nullopt},
    });
    // With the hold unknown too, the wait counts from the time the watch was made, Start: 5000 ms
    // is still within it, 5001 is not.
    Walk({
        {"not known to be held, in the first seconds", std::nullopt, std::nullopt, Start + 5000, TEnd::None, false,
         {}, {}, std::nullopt},
        {"not known to be held, later: nothing records", std::nullopt, std::nullopt, Start + 5001, TEnd::Silent,
         false, {}, {}, std::nullopt},
    });
}

// The second file is older than the first, 900 against 1000, but has another Started, so it is
// taken. The sensors count as changed though they are the same, and the first run's High alarm
// gets no end event.
TEST(RecordingWatch, ANewRunOnThePortStartsAgain)
{
    Walk({
        {"the first run", Recording(Start + 1000, 2512, High), true, Start + 1100, TEnd::None, true, {2512, 1000},
         {{TAlarmKind::High, true}}, Start + 1000},
        {"another started, its clock behind", Recording(Start + 900, 2400, 0, Start + 800), true, Start + 1300,
         TEnd::None, true, {2400, 1000}, {}, Start + 900},
    });
}

// The files themselves: a recording's hold and its live file, written from
// the writer's thread, as a window finds and reads them.
TEST(RecordingWatch, FindsARecordingByItsHoldAndFile)
{
    QTemporaryDir folder;
    const std::string own = folder.filePath(QStringLiteral("own/readings.sqlite")).toStdString();
    const std::string system = folder.filePath(QStringLiteral("system/readings.sqlite")).toStdString();
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    EXPECT_EQ(RecordingStore(own, system, "ttyUSB0", now), std::nullopt);
    {
        TPortHold hold(system, "ttyUSB0");
        ASSERT_TRUE(hold.Taken());
        EXPECT_EQ(RecordingStore(own, system, "ttyUSB0", now), system);
        EXPECT_EQ(RecordingStore(own, system, "ttyUSB1", now), std::nullopt);
        // The lock has to match in both port and process; the next two lines change one at a time.
        EXPECT_TRUE(LockNames(system, "ttyUSB0", QCoreApplication::applicationPid()));
        EXPECT_FALSE(LockNames(system, "ttyUSB0", QCoreApplication::applicationPid() + 1));
        EXPECT_FALSE(LockNames(system, "ttyUSB1", QCoreApplication::applicationPid()));

        TLiveState live = Recording(now, 2345);
        {
            TLiveWriter writer;
            writer.Write(PortLivePath(system, "ttyUSB0"), live);
            // The write happens on the writer's thread, so the look below must wait for it to be
            // done.
            writer.AwaitIdle();
        }
        TRecordingWatch watch(now);
        TRecordingWatch::TLook look = LookAtRecording(watch, system, "ttyUSB0", now + 100);
        EXPECT_EQ(look.Ended, TEnd::None);
        ASSERT_EQ(look.Ticks.size(), 2U);
        EXPECT_EQ(look.Ticks[0].Hundredths, 2345);

        // The file of another port, under this one's name, is not this port's.
        live.Port = "ttyUSB1";
        ASSERT_TRUE(ReplaceFile(QString::fromStdString(PortLivePath(system, "ttyUSB0")), LiveText(live)).isEmpty());
        // A new watch is needed here: the one above would keep showing the state it has already
        // taken.
        TRecordingWatch other(now);
        EXPECT_FALSE(LookAtRecording(other, system, "ttyUSB0", now + 100).Live);

        // Both stores are held from here to the end of the block, so the answer shows which is
        // asked first.
        TPortHold second(own, "ttyUSB0");
        EXPECT_EQ(RecordingStore(own, system, "ttyUSB0", now), own) << "the user's own first";
    }
    TRecordingWatch watch(now);
    // Both holds went with the block. The live file is still there, but the free hold decides.
    EXPECT_EQ(LookAtRecording(watch, system, "ttyUSB0", now).Ended, TEnd::LetGo);

    // The writer removes the file when the recording ends.
    TLiveWriter writer;
    const std::string path = PortLivePath(own, "ttyUSB0");
    writer.Write(path, Recording(now, 2000));
    // Queued right behind the write, without waiting between them; the removal must still come
    // last.
    writer.Remove(path);
    writer.AwaitIdle();
    EXPECT_FALSE(ReadLiveFile(path));
}

// Where this program cannot ask for the hold (the system service's store,
// only readable for it), a fresh live file of the program the lock file
// names tells.
TEST(RecordingWatch, WhereTheHoldCannotBeAskedTheLiveFileAndTheLockTell)
{
    QTemporaryDir folder;
    const std::string store = folder.filePath(QStringLiteral("readings.sqlite")).toStdString();
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    const std::string live = PortLivePath(store, "ttyUSB0");
    // A failed assertion leaves only this lambda, not the test around it.
    const auto write = [&](std::int64_t written, std::int64_t pid) {
        TLiveState state = Recording(written, 2222);
        state.Pid = pid;
        ASSERT_TRUE(ReplaceFile(QString::fromStdString(live), LiveText(state)).isEmpty());
    };
    const std::int64_t own = QCoreApplication::applicationPid();
    EXPECT_FALSE(RecordingSeenWithoutAsking(store, "ttyUSB0", now)) << "nothing there";
    // An optional, so that the hold can be let go in the middle of the test.
    std::optional<TPortHold> hold(std::in_place, store, "ttyUSB0");
    ASSERT_TRUE(hold->Taken());
    // Each false case breaks one condition and keeps the other: the wrong process with a fresh
    // file, then the right process with a file 5001 ms old.
    const struct {
        const char* What;
        std::int64_t Age;
        std::int64_t Pid;
        bool Recorded;
    } cases[] = {
        {"fresh, of the program holding the lock", 300, own, true},
        {"fresh, of another program", 300, own + 1, false},
        {"silent for longer than three intervals and two seconds", 5001, own, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        write(now - c.Age, c.Pid);
        EXPECT_EQ(RecordingSeenWithoutAsking(store, "ttyUSB0", now), c.Recorded);
    }
    // The last case left a stale file. A fresh one makes sure that the answer below comes from the
    // missing lock alone.
    write(now, own);
    hold.reset();  // the lock file goes with the hold
    EXPECT_FALSE(RecordingSeenWithoutAsking(store, "ttyUSB0", now)) << "the lock names no program";
}

}  // namespace
