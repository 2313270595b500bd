// Several sensors from the command line, on the demo board's six places as
// a person runs it: a line per sensor per tick in each format, refusals,
// alarms and calibration of one sensor, the check naming every converter,
// the export of one sensor and the pace a slow tick needs.
#include "cli_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The values of a demo script's tick, split by slashes, go to these sensors in this order. The
// third is deliberately written without 0x and without a name, so the expected lines below hold
// the name made from its input, 0x69-1. Changing the order or a name here changes the expected
// text of several tests.
const QStringList ThreeSensors{"--sensor", "0x68:1=fridge", "--sensor", "0x68:2=freezer", "--sensor", "69:1"};

// Two ticks of three sensors, the outside air's converter away at the second.
const QString TwoTicks = QStringLiteral("4.00/-18.00/9.00,4.50/-17.50/--");

// In the script a comma ends a tick, a slash separates the sensors within it, and -- is a reading
// without an answer. Such a gap keeps its line in every format: --.-- in text, empty fields in
// CSV, null in JSON.
TEST(Sensors, EachFormatHasALinePerSensorPerTickWithTheSensorLast)
{
    const struct {
        // May carry further options after the format's name. It is split at spaces, so "csv --unit
        // F" becomes three arguments.
        const char* Format;
        // Compared in full, so the order of lines and columns counts too. The times are the only
        // part masked, as TIME. The Fahrenheit column is worked out from the corrected value:
        // -17.50 * 1.8 + 32 = 0.50.
        const char* Expected;
    } cases[] = {
        {"text", "fridge 4.00 °C\nfreezer -18.00 °C\n0x69-1 9.00 °C\nfridge 4.50 °C\nfreezer -17.50 °C\n0x69-1 --.--\n"},
        {"csv", "time,celsius,raw_celsius,sensor\nTIME,4.00,4.00,fridge\nTIME,-18.00,-18.00,freezer\nTIME,9.00,9.00,0x69-1\n"
                "TIME,4.50,4.50,fridge\nTIME,-17.50,-17.50,freezer\nTIME,,,0x69-1\n"},
        {"csv --unit F",
         "time,celsius,raw_celsius,fahrenheit,sensor\nTIME,4.00,4.00,39.20,fridge\nTIME,-18.00,-18.00,-0.40,freezer\n"
         "TIME,9.00,9.00,48.20,0x69-1\nTIME,4.50,4.50,40.10,fridge\nTIME,-17.50,-17.50,0.50,freezer\nTIME,,,,0x69-1\n"},
        {"json",
         "{\"time\":\"TIME\",\"celsius\":4.00,\"raw_celsius\":4.00,\"sensor\":\"fridge\"}\n"
         "{\"time\":\"TIME\",\"celsius\":-18.00,\"raw_celsius\":-18.00,\"sensor\":\"freezer\"}\n"
         "{\"time\":\"TIME\",\"celsius\":9.00,\"raw_celsius\":9.00,\"sensor\":\"0x69-1\"}\n"
         "{\"time\":\"TIME\",\"celsius\":4.50,\"raw_celsius\":4.50,\"sensor\":\"fridge\"}\n"
         "{\"time\":\"TIME\",\"celsius\":-17.50,\"raw_celsius\":-17.50,\"sensor\":\"freezer\"}\n"
         "{\"time\":\"TIME\",\"celsius\":null,\"raw_celsius\":null,\"sensor\":\"0x69-1\"}\n"},
    };
    for (const auto& c : cases) {
        // --format has to stay the last of the fixed arguments, because the first word of the case
        // is its value.
        const TRun run = RunCli(QStringList{"--demo", "--count", "2", "--interval", "0.5", "--format"} +
                                    QString::fromLatin1(c.Format).split(' ') + ThreeSensors,
                                TwoTicks);
        EXPECT_EQ(WithoutTimes(run.Out), QString::fromUtf8(c.Expected)) << c.Format;
        // One gap among otherwise answered readings is enough for exit code 4, even though the
        // other two sensors answered in that same tick.
        EXPECT_EQ(run.ExitCode, 4) << c.Format << ": one sensor's reading got no answer";
        // Readings are counted per sensor, not per tick: 2 ticks of 3 sensors make 6, and the --
        // of the second tick is the 1.
        EXPECT_EQ(run.Err, "thermometer-cli: 1 of 6 readings got no answer\n") << c.Format;
    }
    // The sensors of one tick share its time; the next tick is an interval on.
    const TRun csv = RunCli(QStringList{"--demo", "--count", "2", "--interval", "0.5", "--format", "csv"} + ThreeSensors,
                            TwoTicks);
    // The first line is the CSV header. After it, rows 0 to 2 are the first tick and rows 3 to 5
    // the second.
    const QStringList rows = csv.Out.split('\n', Qt::SkipEmptyParts).mid(1);
    // This must stop the test on a wrong count, since the checks below index the rows directly.
    ASSERT_EQ(rows.size(), 6) << csv.Out.toStdString();
    const auto time = [&rows](int row) {
        return QDateTime::fromString(rows[row].section(',', 0, 0), Qt::ISODateWithMs).toMSecsSinceEpoch();
    };
    // The first and the last sensor of a tick are compared, so a time taken per sensor instead of
    // per tick would show up here.
    EXPECT_EQ(time(0), time(2));
    EXPECT_EQ(time(3), time(5));
    // The interval is 500 ms and 50 ms are allowed for jitter. There is no upper bound, so a busy
    // machine that is late does not fail the test.
    EXPECT_GE(time(3) - time(0), 450);
}

// One sensor named: the text is what it always was, CSV and JSON carry its
// name; with none named the sensor is the port's.
TEST(Sensors, OneSensorWritesTodaysLinesWithItsName)
{
    // With no --count a run takes a single reading, so each case expects one line of data. An
    // unnamed sensor is called by its address and channel, as 0x69-2, and the port's name stands
    // in when no --sensor is given.
    const struct {
        QStringList Arguments;
        const char* Expected;
    } cases[] = {
        {{"--sensor", "0x68:2=freezer"}, "-18.00 °C\n"},
        {{"--sensor", "0x68:2=freezer", "--format", "csv"}, "time,celsius,raw_celsius,sensor\nTIME,-18.00,-18.00,freezer\n"},
        {{"--sensor", "0x69:2", "--format", "json"},
         "{\"time\":\"TIME\",\"celsius\":-18.00,\"raw_celsius\":-18.00,\"sensor\":\"0x69-2\"}\n"},
        {{"--format", "json"}, "{\"time\":\"TIME\",\"celsius\":-18.00,\"raw_celsius\":-18.00,\"sensor\":\"COM1\"}\n"},
    };
    for (const auto& c : cases) {
        const TRun run = RunCli(QStringList{"--demo"} + c.Arguments, QStringLiteral("-18.00"));
        EXPECT_EQ(WithoutTimes(run.Out), QString::fromUtf8(c.Expected)) << c.Arguments.join(' ').toStdString();
    }
}

// The cases go from one malformed --sensor, through sensors that clash with each other, to alarm
// values that clash with the sensors or with themselves, and last to the commands that take one
// sensor only.
TEST(Sensors, WhatCannotBeReadIsRefusedAtStartSayingWhy)
{
    const struct {
        QStringList Arguments;
        // A part of the message, not all of it. Clashes are judged by meaning and not by spelling:
        // 0x68:1 and 68:1 are the same input, and an unnamed 0x68:2 already owns the name 0x68-2.
        // Limits are compared per sensor after the general ones are applied, so fridge=9 as low
        // clashes with a plain 8 as high.
        const char* Says;
    } cases[] = {
        {{"--sensor", "0x70:1"}, "--sensor 0x70:1: the address must be 0x68 to 0x6F (or 68 to 6F)"},
        {{"--sensor", "0x67:1"}, "--sensor 0x67:1: the address must be"},
        {{"--sensor", "0x68:5"}, "--sensor 0x68:5: the channel must be 1 to 4"},
        {{"--sensor", "0x68:0=fridge"}, "--sensor 0x68:0=fridge: the channel must be 1 to 4"},
        {{"--sensor", "0x68:1=my fridge"}, "--sensor 0x68:1=my fridge: a name is letters, digits, - and _, at most 32"},
        {{"--sensor", "0x68:1=" + QString(33, 'a')}, "a name is letters, digits, - and _, at most 32"},
        {{"--sensor", "0x68:1="}, "a name is letters"},
        {{"--sensor", "fridge"}, "--sensor fridge: give ADDR:CHANNEL[=NAME]"},
        {{"--sensor", "0x68:1=a", "--sensor", "68:1=b"}, "--sensor: the sensor 0x68-1 is named twice"},
        {{"--sensor", "0x68:1=a", "--sensor", "0x69:1=a"}, "--sensor: two sensors are called a"},
        {{"--sensor", "0x68:2", "--sensor", "0x69:1=0x68-2"}, "two sensors are called 0x68-2"},
        {{"--record", "--sensor", "0x68:1=fridge", "--high", "cellar=5"},
         "the alarms are given for cellar, which is none of the sensors read (fridge)"},
        {{"--record", "--high", "5", "--high", "6"}, "--high is given twice for every sensor"},
        {{"--record", "--sensor", "0x68:1=fridge", "--hold", "fridge=5", "--hold", "fridge=6"},
         "--hold is given twice for fridge"},
        {{"--record", "--sensor", "0x68:1=fridge", "--low", "fridge=9", "--high", "8"},
         "the low limit (--low) must be below the high one (--high) for fridge"},
        {{"--record", "--high", "my fridge=5"}, "--high my fridge=5: a sensor's name is letters"},
        {{"--record", "--sensor", "0x68:1=fridge", "--high", "fridge=warm"}, "--high must be a temperature"},
        {{"--calibrate", "--reference", "20", "--sensor", "a", "--sensor", "b"},
         "--sensor: a calibration goes with one sensor at a time"},
        {{"--export", "--sensor", "a", "--sensor", "b"}, "--sensor: --export goes with one sensor at a time"},
        {{"--calibrate", "--reference", "20", "--sensor", "cellar", "--store", "/nonexistent/readings.sqlite"},
         "--sensor cellar: no sensor of the port is called that"},
    };
    for (const auto& c : cases) {
        // The script does offer a reading, so an empty output below means the run was refused
        // before it read and not that there was nothing to read.
        const TRun run = RunCli(QStringList{"--demo"} + c.Arguments, QStringLiteral("20"));
        EXPECT_EQ(run.ExitCode, 1) << c.Says;
        EXPECT_TRUE(run.Err.startsWith(QStringLiteral("thermometer-cli: "))) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(QString::fromUtf8(c.Says))) << c.Says << ": " << run.Err.toStdString();
        EXPECT_TRUE(run.Out.isEmpty()) << c.Says << ": nothing read";
    }
}

// The tests on this fixture run the program several times against one store, so what one run
// records or calibrates is there for the next. Each test gets a fixture of its own, and so starts
// without a store.
class SensorStore : public testing::Test {
protected:
    // Only a path: the fixture does not create the file, the first run that writes to it does.
    QString Store() const { return Folder.filePath(QStringLiteral("readings.sqlite")); }
    TRun Run(const QStringList& arguments, const QString& script = {}) const
    {
        return RunCli(QStringList{"--store", Store()} + arguments, script);
    }
    // Removes the folder with the store and the logs in it when the fixture goes, after the last
    // run of the test has ended.
    QTemporaryDir Folder;
};

// Each alarm is one sensor's: --high applies to every sensor, NAME=C to one
// over it, and the command hears which sensor.
TEST_F(SensorStore, EachSensorHasItsOwnAlarmsAndTheCommandHearsWhich)
{
    // The probe command writes here, one line for each alarm event it is run for. Both paths are
    // put in single quotes in --on-alarm so that a space in them does not split the command.
    const QString log = Folder.filePath(QStringLiteral("hook.log"));
    // Each sensor crosses its limit once and comes back: 0x69-1 is over at tick 1 and back at tick
    // 2, the other two are over at tick 2 and back at tick 3. The freezer's -10.00 is far below
    // the general 8, so its alarm can only come from freezer=-15. With a hysteresis of 0.1 the
    // 0x69-1 alarm needs 7.90 or less to end, and 7.00 is.
    const TRun run = Run(QStringList{"--demo", "--record", "--count", "3", "--interval", "0.5", "--high", "8",
                                     "--high", "freezer=-15", "--hysteresis", "0.1", "--on-alarm",
                                     "'" + QStringLiteral(ALARM_PROBE) + "' '" + log + "'"} +
                             ThreeSensors,
                         QStringLiteral("4.00/-18.00/9.00,9.00/-10.00/7.00,4.00/-18.00/7.00"));
    // Alarms alone do not change the exit code; every reading was answered.
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QStringList said = run.Err.split('\n', Qt::SkipEmptyParts);
    // In order of ticks, and within a tick in the order the sensors were named. So the end of
    // 0x69-1 comes after the two starts of the same tick.
    const QStringList expected{
        "thermometer-cli: high-temperature alarm started on 0x69-1 (COM1): 9.00 °C, above the limit of 8.00 °C",
        "thermometer-cli: high-temperature alarm started on fridge (COM1): 9.00 °C, above the limit of 8.00 °C",
        "thermometer-cli: high-temperature alarm started on freezer (COM1): -10.00 °C, above the limit of -15.00 °C",
        "thermometer-cli: high-temperature alarm ended on 0x69-1 (COM1): 7.00 °C, back inside the limit of 8.00 °C",
        "thermometer-cli: high-temperature alarm ended on fridge (COM1): 4.00 °C, back inside the limit of 8.00 °C",
        "thermometer-cli: high-temperature alarm ended on freezer (COM1): -18.00 °C, back inside the limit of "
        "-15.00 °C",
    };
    EXPECT_EQ(said, expected) << run.Err.toStdString();
    // Matches the time at the end of a probe line, with milliseconds and an offset or Z. It is cut
    // off before comparing, and a line whose time had another form would keep it and fail.
    const QRegularExpression time(QStringLiteral(R"( \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}([+-]\d\d:\d\d|Z)$)"));
    QStringList heard;
    // A carriage return left at the end of a line would keep the time pattern from matching, so
    // they are dropped first. The line is copied because remove() changes the string it is called
    // on.
    for (const QString& line : ReadFile(log).remove(QLatin1Char('\r')).split('\n', Qt::SkipEmptyParts))
        heard << QString(line).remove(time);
    // The parentheses around the list are needed: without them the macro would take the commas
    // between the braces as separators of its own arguments. The fields are the event, the kind,
    // the reading, the limit, the port and the sensor.
    EXPECT_EQ(heard, (QStringList{"start high [9.00] [8.00] COM1 0x69-1", "start high [9.00] [8.00] COM1 fridge",
                                  "start high [-10.00] [-15.00] COM1 freezer", "end high [7.00] [8.00] COM1 0x69-1",
                                  "end high [4.00] [8.00] COM1 fridge", "end high [-18.00] [-15.00] COM1 freezer"}))
        << ReadFile(log).toStdString();
}

// A point made for one sensor corrects that sensor alone; the store knows
// the sensors by the names a recording gave them, and by their inputs.
TEST_F(SensorStore, ASensorIsCalibratedShownAndClearedOnItsOwn)
{
    const QStringList two{"--sensor", "0x68:1=fridge", "--sensor", "0x68:2=freezer"};
    // This recording is what teaches the store the names. The calibration below says just
    // "freezer", with no address, so the test cannot go on if this run fails.
    ASSERT_EQ(Run(QStringList{"--demo", "--record", "--count", "1"} + two, QStringLiteral("4.00/-18.00")).ExitCode, 0);

    // 3 seconds at 0.1 s give the 30 readings expected below. They average -18.00 against a
    // reference of -17.50, so the correction is +0.50.
    const TRun point = Run({"--demo", "--calibrate", "--sensor", "freezer", "--reference", "-17.5", "--seconds", "3",
                            "--interval", "0.1"},
                           QStringLiteral("-18.00"));
    ASSERT_EQ(point.ExitCode, 0) << point.Err.toStdString();
    EXPECT_TRUE(point.Out.endsWith("measured 30 readings: mean -18.00 °C, spread 0.00 °C; reference -17.50 °C\n"
                                   "freezer (COM1): calibration kept; correction: reading + 0.50 °C\n"))
        << point.Out.toStdString();

    const char* const shown = "freezer (COM1): 1 calibration point in force\n"
                              "  TIME  reference -17.50 °C, read -18.00 °C (spread 0.00 °C, 30 readings)\n"
                              "correction: reading + 0.50 °C\n";
    // Without --sensor the fridge, which has no points, gets no line here. It is reported as
    // uncorrected when asked for by name, below.
    EXPECT_EQ(WithoutTimes(Run({"--demo", "--show-calibration"}).Out), shown) << "every sensor of the port";
    EXPECT_EQ(WithoutTimes(Run({"--demo", "--show-calibration", "--sensor", "0x68:2"}).Out), shown) << "by its input";
    EXPECT_EQ(Run({"--demo", "--show-calibration", "--sensor", "fridge"}).Out,
              "fridge (COM1): no calibration; the readings are uncorrected\n");

    // A plain run applies the stored correction as well, without --record. Only celsius moves, to
    // -17.50; raw_celsius stays at the measured -18.00, and the fridge's two columns stay equal.
    const TRun plain = Run(QStringList{"--demo", "--format", "csv"} + two, QStringLiteral("4.00/-18.00"));
    EXPECT_EQ(WithoutTimes(plain.Out), "time,celsius,raw_celsius,sensor\nTIME,4.00,4.00,fridge\n"
                                       "TIME,-17.50,-18.00,freezer\n");

    // Has to come after the checks above, which need the point in force. The sensor is given by
    // its input and the answer still uses its recorded name.
    EXPECT_EQ(Run({"--demo", "--clear-calibration", "--sensor", "0x68:2"}).Out,
              "freezer (COM1): 1 calibration point cleared; the readings are uncorrected from now on\n");
    // With the only point gone, the answer is for the port as a whole and names no sensor.
    EXPECT_EQ(Run({"--demo", "--clear-calibration"}).Out, "COM1 had no calibration\n");
    EXPECT_EQ(Run({"--demo", "--show-calibration"}).Out, "COM1: no calibration; the readings are uncorrected\n");
}

TEST_F(SensorStore, TheExportKeepsOneSensorsReadings)
{
    // Exit code 4 is the expected result here: the second tick of the script has no answer for
    // 0x69-1.
    ASSERT_EQ(Run(QStringList{"--demo", "--record", "--count", "2", "--interval", "0.5"} + ThreeSensors, TwoTicks)
                  .ExitCode,
              4);
    const TRun freezer = Run({"--export", "--format", "csv", "--sensor", "freezer", "COM1"});
    EXPECT_EQ(freezer.ExitCode, 0) << freezer.Err.toStdString();
    EXPECT_EQ(WithoutTimes(freezer.Out), "time,celsius,raw_celsius,sensor\nTIME,-18.00,-18.00,freezer\n"
                                         "TIME,-17.50,-17.50,freezer\n");
    const TRun every = Run({"--export", "--format", "csv", "COM1"});
    // The comma and the line end around the name make it match only as the whole last field of a
    // row.
    EXPECT_EQ(every.Out.count(QStringLiteral(",fridge\n")), 2) << every.Out.toStdString();
    // Two rows although one of its readings got no answer: the gap was recorded and is exported
    // like a reading.
    EXPECT_EQ(every.Out.count(QStringLiteral(",0x69-1\n")), 2) << every.Out.toStdString();
}

// The check asks every address, names the two converters of the demo board
// and reads each of their channels; its readings are of the first sensor.
TEST(Sensors, TheCheckNamesEveryConverterAndReadsEachChannel)
{
    // The first value belongs to cellar and the second to room. Only channel 3 at 0x68 therefore
    // shows 21.00 below; the channels nobody named show 13.00.
    const TRun text = RunCli({"--demo", "--check", "--sensor", "0x69:2=cellar", "--sensor", "0x68:3=room"},
                             QStringLiteral("13.00/21.00"));
    EXPECT_EQ(text.ExitCode, 0) << text.Out.toStdString();
    const QStringList lines = text.Out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 9) << text.Out.toStdString();
    EXPECT_TRUE(lines[4].startsWith("[ ok ] converter: MCP342x converters answer at 0x68 0x69; ")) << lines[4].toStdString();
    EXPECT_EQ(lines[5], QString::fromUtf8("[ ok ] channels: at 0x68, channels 1 to 4: 13.00 / 13.00 / 21.00 / 13.00 °C; "
                                          "at 0x69, channels 1 to 4: 13.00 / 13.00 / 13.00 / 13.00 °C"));
    EXPECT_TRUE(lines[6].contains("reads channels 1 and 2 again as 3 and 4"));
    // The 13.00 is cellar's. Room has the lower address but reads 21.00, so this tells the first
    // sensor named from the first by address.
    EXPECT_TRUE(lines[7].contains(QString::fromUtf8("10 of 10 answered, 13.00 to 13.00 °C"))) << lines[7].toStdString();

    const TRun json = RunCli({"--demo", "--check", "--format", "json"}, QStringLiteral("21.50"));
    const QJsonDocument report = QJsonDocument::fromJson(json.Out.toUtf8());
    const QJsonArray steps = report[QStringLiteral("steps")].toArray();
    // Also catches output that is not valid JSON, which would give an empty list of steps.
    ASSERT_EQ(steps.size(), 6) << json.Out.toStdString();
    EXPECT_EQ(steps[3][QStringLiteral("measured")][QStringLiteral("converters")].toInt(), 2);
    EXPECT_EQ(steps[4][QStringLiteral("step")].toString(), QStringLiteral("channels"));
    // Two converters with four channels asked at each make 8. This counts channels that answered,
    // not separate sensors.
    EXPECT_EQ(steps[4][QStringLiteral("measured")][QStringLiteral("channels_answered")].toInt(), 8);
}

// Four channels of one converter take four conversions: more than a tenth
// of a second. The run says so once and reads at the pace they need.
TEST(Sensors, ATickSlowerThanTheIntervalIsSaidOnceAndPaced)
{
    const TRun run = RunCli({"--demo", "--count", "4", "--interval", "0.1", "--format", "csv", "--sensor", "68:1",
                             "--sensor", "68:2", "--sensor", "68:3", "--sensor", "68:4"},
                            QStringLiteral("20"));
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // Anchored at both ends, so the notice must be all that was written to standard error. A
    // second notice or any other message fails the match.
    static const QRegularExpression paced(QStringLiteral(
        R"(^thermometer-cli: reading 4 sensors takes (\d+\.\d\d) s on this adapter: reading every (\d+(\.\d)?) s instead of every 0\.1 s\n$)"));
    const QRegularExpressionMatch said = paced.match(run.Err);
    ASSERT_TRUE(said.hasMatch()) << run.Err.toStdString();
    const double took = said.captured(1).toDouble();
    const double pace = said.captured(2).toDouble();
    // Four conversions of about 0.0667 s each, so at least 0.27 s a tick.
    EXPECT_GE(took, 4 * 0.0667);
    // The pace is printed with at most one decimal and the duration with two, so the pace must be
    // rounded up: 0.27 may become 0.3 but never 0.2.
    EXPECT_GE(pace, took);
    const QStringList rows = run.Out.split('\n', Qt::SkipEmptyParts).mid(1);
    // 4 ticks of 4 sensors: no reading is dropped to keep up.
    ASSERT_EQ(rows.size(), 16);
    const auto time = [&rows](int row) {
        return QDateTime::fromString(rows[row].section(',', 0, 0), Qt::ISODateWithMs).toMSecsSinceEpoch();
    };
    // Compares the first rows of neighbouring ticks, 4 rows apart. At a pace of 0.3 s they must be
    // at least 250 ms apart, which the requested 0.1 s would not reach.
    for (int tick = 1; tick < 4; ++tick)
        EXPECT_GE(time(tick * 4) - time((tick - 1) * 4), static_cast<qint64>(pace * 1000) - 50) << tick;
}

}  // namespace
