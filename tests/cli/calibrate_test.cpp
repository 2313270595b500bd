// Calibration from the command line, on the demo board as a person runs it:
// points made with --calibrate are the line that a plain read, a recording,
// its alarms, its command and its store all apply; mistakes are refused with
// exit 1 and nothing kept; a recording takes up a point made meanwhile.
#include "cli_process.h"
#include "store/reading_store.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

namespace {

class Calibrate : public testing::Test {
protected:
    QString Store() const { return Folder.filePath(QStringLiteral("readings.sqlite")); }
    // A point on the demo board reading `script`, a tenth of a second apart
    // over three seconds.
    TRun Point(const QString& reference, const QString& script, const QStringList& more = {}) const
    {
        return RunCli(QStringList{"--demo", "--store", Store(), "--calibrate", "--reference", reference, "--seconds", "3",
                                  "--interval", "0.1"} +
                          more,
                      script);
    }
    std::vector<TCalibrationPoint> Points() const
    {
        TReadingStore store(Store().toStdString(), TReadingStore::TAccess::Read, 0);
        return store.Calibration({"COM1"});
    }

    QTemporaryDir Folder;
};

TEST_F(Calibrate, TwoPointsMadeOnTheCommandLineAreTheLineEveryOutputApplies)
{
    // The converter reads 10.00 beside 10.50, then 40.00 beside 42.00: a gain
    // of 1.05 through zero.
    TRun run = Point(QStringLiteral("10.5"), QStringLiteral("10"), {"--note", "ice and water"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.endsWith("measured 30 readings: mean 10.00 °C, spread 0.00 °C; reference 10.50 °C\n"
                                 "COM1: calibration kept; correction: reading + 0.50 °C\n"))
        << run.Out.toStdString();
    run = Point(QStringLiteral("42"), QStringLiteral("40"));
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.endsWith("COM1: calibration kept; correction: 1.0500 × reading + 0.00 °C (on °C)\n"))
        << run.Out.toStdString();

    const TRun shown = RunCli({"--demo", "--store", Store(), "--show-calibration", "--unit", "F", "COM1"});
    EXPECT_EQ(shown.ExitCode, 0);
    EXPECT_EQ(WithoutTimes(shown.Out),
              "COM1: 2 calibration points in force\n"
              "  TIME  reference 50.90 °F, read 50.00 °F (spread 0.00 °F, 30 readings)  ice and water\n"
              "  TIME  reference 107.60 °F, read 104.00 °F (spread 0.00 °F, 30 readings)\n"
              "correction: 1.0500 × reading + 0.00 °C (on °C)\n");

    // A plain read: the corrected reading, the converter's own beside it.
    const TRun plain = RunCli({"--demo", "--store", Store(), "--count", "3", "--interval", "0.1", "--format", "json"},
                              QStringLiteral("20,-10,-0.25"));
    EXPECT_EQ(plain.ExitCode, 0) << plain.Err.toStdString();
    EXPECT_EQ(WithoutTimes(plain.Out),
              "{\"time\":\"TIME\",\"celsius\":21.00,\"raw_celsius\":20.00,\"sensor\":\"COM1\"}\n"
              "{\"time\":\"TIME\",\"celsius\":-10.50,\"raw_celsius\":-10.00,\"sensor\":\"COM1\"}\n"
              "{\"time\":\"TIME\",\"celsius\":-0.26,\"raw_celsius\":-0.25,\"sensor\":\"COM1\"}\n")
        << "-0.2625 rounds away from zero";

    // A recording: its alarms compare the corrected temperature, its command
    // is told it, and its store keeps both.
    const QString log = Folder.filePath(QStringLiteral("hook.log"));
    const TRun recorded = RunCli({"--demo", "--record", "--store", Store(), "--count", "3", "--interval", "0.1", "--high",
                                  "25", "--hysteresis", "0.1", "--on-alarm",
                                  "'" + QStringLiteral(ALARM_PROBE) + "' '" + log + "'"},
                                 QStringLiteral("20,24,20"));
    EXPECT_EQ(recorded.ExitCode, 0) << recorded.Err.toStdString();
    EXPECT_EQ(recorded.Out, "21.00 °C\n25.20 °C\n21.00 °C\n");
    EXPECT_TRUE(recorded.Err.contains("high-temperature alarm started on COM1: 25.20 °C, above the limit of 25.00 °C"))
        << recorded.Err.toStdString();
    EXPECT_TRUE(ReadFile(log).startsWith(QStringLiteral("start high [25.20] [25.00] COM1"))) << ReadFile(log).toStdString();
    TReadingStore store(Store().toStdString(), TReadingStore::TAccess::Read, 0);
    std::vector<TTick> ticks;
    store.ForEachTick("COM1", 0, INT64_MAX, [&](const TReadingStore::TStoredTick& stored) { ticks.push_back(stored.Tick); });
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(ticks[1].Hundredths, 2520);
    EXPECT_EQ(ticks[1].Raw, 2400);
    const auto alarms = store.Alarms("COM1", 0, INT64_MAX);
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0].Started, ticks[1].Time);
    const TRun exported = RunCli({"--export", "--store", Store(), "--format", "csv", "COM1"});
    EXPECT_EQ(WithoutTimes(exported.Out),
              "time,celsius,raw_celsius,sensor\nTIME,21.00,20.00,COM1\nTIME,25.20,24.00,COM1\nTIME,21.00,20.00,COM1\n");

    // Cleared: uncorrected from then on; what was kept keeps its correction.
    const TRun cleared = RunCli({"--demo", "--store", Store(), "--clear-calibration", "COM1"});
    EXPECT_EQ(cleared.ExitCode, 0);
    EXPECT_EQ(cleared.Out, "COM1: 2 calibration points cleared; the readings are uncorrected from now on\n");
    EXPECT_EQ(RunCli({"--demo", "--store", Store()}, QStringLiteral("20")).Out, "20.00 °C\n");
    EXPECT_EQ(RunCli({"--demo", "--store", Store(), "--show-calibration", "COM1"}).Out,
              "COM1: no calibration; the readings are uncorrected\n");
    EXPECT_EQ(RunCli({"--export", "--store", Store(), "--format", "csv", "COM1"}).Out, exported.Out);
}

TEST_F(Calibrate, MistakesAreRefusedWithExitOneAndNothingKept)
{
    ASSERT_EQ(Point(QStringLiteral("25.3"), QStringLiteral("25")).ExitCode, 0);
    const struct {
        QStringList Arguments;  // after --calibrate, or instead of it
        const char* Script;
        const char* Says;
    } cases[] = {
        {{"--calibrate"}, "", "--calibrate needs --reference"},
        {{"--calibrate", "--reference", "warm"}, "", "--reference must be a temperature"},
        {{"--calibrate", "--reference", "102.40"}, "", "--reference must be from -102.40 to 102.39 degrees Celsius"},
        {{"--calibrate", "--reference", "-102.41"}, "", "--reference must be from"},
        {{"--calibrate", "--reference", "25", "--seconds", "2"}, "", "--seconds must be a whole number from 3"},
        {{"--reference", "25"}, "", "--reference goes with --calibrate"},
        {{"--calibrate", "--show-calibration", "--reference", "25"}, "", "one of --calibrate"},
        {{"--calibrate", "--reference", "25", "--record"}, "", "the calibration options go on their own"},
        {{"--calibrate", "--reference", "31", "--seconds", "3", "--interval", "0.1"}, "25",
         "the mean reading 25.00 °C is more than 5.00 °C from the reference 31.00 °C"},
        {{"--calibrate", "--reference", "25", "--seconds", "3", "--interval", "0.1"}, "25,25.6",
         "keep the sensor and the reference together until they settle"},
        {{"--calibrate", "--reference", "35", "--seconds", "3", "--interval", "0.1"}, "30",
         "the line's gain would fall outside 0.9 to 1.1"},
        {{"--calibrate", "--reference", "25", "--seconds", "3", "--interval", "1"}, "25,25,--",
         "only 2 readings were taken; a point needs 3 or more"},
    };
    // All at once: each that measures takes its three seconds.
    std::vector<std::unique_ptr<QProcess>> runs;
    for (const auto& c : cases) {
        runs.push_back(std::make_unique<QProcess>());
        StartDemo(*runs.back(), QStringLiteral("THERMO_DEMO_SCRIPT"), QString::fromLatin1(c.Script),
                  QStringList{"--store", Store()} + c.Arguments);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Says);
        ASSERT_TRUE(runs[i]->waitForFinished(30000));
        EXPECT_EQ(runs[i]->exitCode(), 1);
        const QString said = Text(runs[i]->readAllStandardError());
        EXPECT_TRUE(said.contains(QString::fromUtf8(cases[i].Says))) << said.toStdString();
    }
    const std::vector<TCalibrationPoint> points = Points();
    ASSERT_EQ(points.size(), 1u) << "nothing changed";
    EXPECT_EQ(points[0].Reference, 2530);
    // A port that does not read is what it always was.
    const TRun noBoard = RunCli({"--demo", "--store", Store(), "--calibrate", "--reference", "25"}, {},
                                QStringLiteral("no-board"));
    EXPECT_EQ(noBoard.ExitCode, 2);
    EXPECT_EQ(Points().size(), 1u);
}

// A recording running for weeks has the port to itself: a point made
// beside it is measured from the recording's readings in the store, and the
// recording takes it up without a restart, and says so.
TEST_F(Calibrate, ARecordingTakesUpAPointMadeMeanwhileWithinSeconds)
{
    QTemporaryFile out;
    ASSERT_TRUE(out.open());
    QProcess recording;
    recording.setStandardOutputFile(out.fileName());
    StartDemo(recording, QStringLiteral("THERMO_DEMO_SCRIPT"), QStringLiteral("20"),
              {"--record", "--store", Store(), "--interval", "0.2"});
    ASSERT_TRUE(recording.waitForStarted());
    const auto shows = [&](const QString& line) { return AwaitFileWith(out.fileName(), line).contains(line); };
    ASSERT_TRUE(shows(QStringLiteral("20.00 °C")));
    // Its first commit, seconds after its start.
    const auto kept = [&] {
        try {
            TReadingStore store(Store().toStdString(), TReadingStore::TAccess::Read, 0);
            return store.LastTickOfOpenRun("COM1").has_value();
        } catch (const TSqliteError&) {
            return false;
        }
    };
    for (int i = 0; i < 200 && !kept(); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(kept());
    // The demo board of this command would read 30: the recording's reads 20.
    const TRun point = Point(QStringLiteral("20.4"), QStringLiteral("30"));
    ASSERT_EQ(point.ExitCode, 0) << point.Err.toStdString();
    EXPECT_TRUE(point.Err.contains("COM1 is being recorded into")) << point.Err.toStdString();
    EXPECT_TRUE(point.Out.contains("mean 20.00 °C, spread 0.00 °C; reference 20.40 °C")) << point.Out.toStdString();
    EXPECT_EQ(point.Out.count(QStringLiteral("20.00 °C\n")), 15) << "3 s of readings 0.2 s apart";
    EXPECT_TRUE(shows(QStringLiteral("20.40 °C"))) << "within seconds";
    recording.kill();  // a console program on Windows has no gentler end from here
    ASSERT_TRUE(recording.waitForFinished(10000));
    EXPECT_TRUE(Text(recording.readAllStandardError())
                    .contains("the calibration of COM1 changed; readings from now on are corrected: reading + 0.40 °C"));
}

}  // namespace
