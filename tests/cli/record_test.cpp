// thermometer-cli as a service: --record keeps every reading in the store,
// the alarms are watched and told (and run a person's command), a lost
// adapter is waited for, and a killed recorder loses little. On the demo
// board, as a person runs it.
#include "cli_process.h"
#include "store/reading_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <gtest/gtest.h>

#include <set>

#ifndef _WIN32
#include <signal.h>
#endif

namespace {

std::vector<TReadingStore::TStoredTick> StoredTicks(const QString& store, const std::string& port = {})
{
    TReadingStore reading(store.toStdString(), TReadingStore::TAccess::Read, 0);
    std::vector<TReadingStore::TStoredTick> ticks;
    reading.ForEachTick(port, 0, INT64_MAX, [&](const TReadingStore::TStoredTick& tick) { ticks.push_back(tick); });
    return ticks;
}

// A file's lines, whichever line ends the program that wrote it uses.
QStringList Lines(const QString& text)
{
    return text.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
}

// The times of a run's lines in CSV, in milliseconds since 1970.
std::vector<qint64> Times(const QString& csv)
{
    std::vector<qint64> times;
    for (const QString& line : Lines(csv).mid(1))
        times.push_back(QDateTime::fromString(line.section(QLatin1Char(','), 0, 0), Qt::ISODateWithMs).toMSecsSinceEpoch());
    return times;
}

// Each reading came in its own slot of `slotMs`, counted from the first.
void ExpectOnSchedule(const std::vector<qint64>& times, qint64 slotMs, const std::string& what)
{
    for (std::size_t i = 1; i < times.size(); ++i) {
        const qint64 late = times[i] - times[0] - static_cast<qint64>(i) * slotMs;
        EXPECT_GE(late, -slotMs / 2) << what << ": reading " << i;
        EXPECT_LT(late, slotMs * 4 / 5) << what << ": reading " << i;
    }
}

class Record : public testing::Test {
protected:
    QString Store() const { return Folder.filePath(QStringLiteral("readings.sqlite")); }
    QStringList Recording(const QStringList& more) const
    {
        return QStringList{QStringLiteral("--demo"), QStringLiteral("--record"), QStringLiteral("--store"), Store()} +
               more;
    }

    QTemporaryDir Folder;
};

TEST_F(Record, KeepsEveryReadingAndTellsEachAlarmOnceWhenItStartsAndEnds)
{
    const TRun run = RunCli(Recording({"--count", "6", "--interval", "0.1", "--high", "22", "--hysteresis", "0.2"}),
                            QStringLiteral("21.50,22.50,21.90,21.70,--,21.50"));
    EXPECT_EQ(run.ExitCode, 4) << run.Err.toStdString();
    EXPECT_EQ(run.Out, "21.50 °C\n22.50 °C\n21.90 °C\n21.70 °C\n--.--\n21.50 °C\n");
    EXPECT_EQ(run.Err,
              "thermometer-cli: high-temperature alarm started on COM1: 22.50 °C, above the limit of 22.00 °C\n"
              "thermometer-cli: high-temperature alarm ended on COM1: 21.70 °C, back inside the limit of 22.00 °C\n"
              "thermometer-cli: 1 of 6 readings got no answer\n");

    const auto ticks = StoredTicks(Store(), "COM1");
    ASSERT_EQ(ticks.size(), 6u);
    EXPECT_EQ(ticks[1].Tick.Hundredths, 2250);
    EXPECT_FALSE(ticks[4].Tick.Hundredths);
    EXPECT_EQ(ticks[4].Tick.Cause, TGapCause::NoAnswer);
    TReadingStore store(Store().toStdString(), TReadingStore::TAccess::Read, 0);
    const auto alarms = store.Alarms("COM1", 0, INT64_MAX);
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0].Kind, TAlarmKind::High);
    EXPECT_EQ(alarms[0].Started, ticks[1].Tick.Time);
    EXPECT_EQ(alarms[0].Ended, ticks[3].Tick.Time);
    EXPECT_EQ(alarms[0].Limit, 2200);

    // Read back as the window's own readings are.
    const TRun exported = RunCli({QStringLiteral("--export"), QStringLiteral("--store"), Store()});
    EXPECT_EQ(WithoutTimes(exported.Out),
              "TIME 21.50 °C\nTIME 22.50 °C\nTIME 21.90 °C\nTIME 21.70 °C\nTIME --.--\nTIME 21.50 °C\n");
}

TEST_F(Record, BadAlarmValuesAreRefusedAtStartNamingTheOptionOrTheKey)
{
    const QString settings = Folder.filePath(QStringLiteral("thermometer.ini"));
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[alarm]\nupper=hot\n");
    }
    const struct {
        QStringList Arguments;
        const char* Says;
    } cases[] = {
        {{"--high", "warm"}, "--high must be a temperature"},
        {{"--low", "30", "--high", "20"}, "--low"},
        {{"--hysteresis", "-1"}, "--hysteresis must be 0 or more"},
        {{"--hold", "1.5"}, "--hold must be whole seconds"},
        {{"--no-reading", "100000"}, "--no-reading must be whole seconds"},
        {{"--settings", Folder.filePath(QStringLiteral("none.ini"))}, "none.ini is not a file"},
        {{"--settings", settings}, "thermometer.ini: [alarm] upper: --high must be a temperature"},
        {{"--on-alarm", " "}, "--on-alarm names no program"},
        {{"--on-alarm", "notify 'open"}, "--on-alarm: a quote is not closed"},
    };
    for (const auto& c : cases) {
        const TRun run = RunCli(Recording(c.Arguments));
        EXPECT_EQ(run.ExitCode, 1) << c.Says;
        EXPECT_TRUE(run.Err.contains(QString::fromUtf8(c.Says))) << c.Says << ": " << run.Err.toStdString();
        EXPECT_TRUE(run.Out.isEmpty());
    }
    const TRun alarmsAlone = RunCli({"--demo", "--high", "30"});
    EXPECT_EQ(alarmsAlone.ExitCode, 1);
    EXPECT_TRUE(alarmsAlone.Err.contains(QStringLiteral("--record"))) << alarmsAlone.Err.toStdString();
    // A plain reading only looks in the store for a calibration.
    const TRun plain = RunCli({"--demo", "--store", Store()}, QStringLiteral("21.50"));
    EXPECT_EQ(plain.ExitCode, 0) << plain.Err.toStdString();
    EXPECT_EQ(plain.Out, "21.50 °C\n");
    EXPECT_FALSE(QFile::exists(Store())) << "nothing was started, and no store made";
}

// A copy of the window's settings file sets the service's alarms, and the
// command line wins over it.
TEST_F(Record, TheWindowsSettingsFileSetsTheAlarmsAndTheOptionsWin)
{
    const QString settings = Folder.filePath(QStringLiteral("thermometer.ini"));
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nlast_port=COM3\nkeep_measuring=true\n\n[alarm]\nupper=22\nlower=\nhysteresis=0.5\n"
                   "hold_seconds=0\nno_reading_seconds=0\nnotify=true\nsound=false\n");
    }
    const QString script = QStringLiteral("21.50,22.50");
    const TRun fromFile = RunCli(Recording({"--count", "2", "--interval", "0.1", "--settings", settings}), script);
    EXPECT_EQ(fromFile.ExitCode, 0);
    EXPECT_TRUE(fromFile.Err.startsWith(
        "thermometer-cli: high-temperature alarm started on COM1: 22.50 °C, above the limit of 22.00 °C\n"))
        << fromFile.Err.toStdString();

    const TRun overridden =
        RunCli(Recording({"--count", "2", "--interval", "0.1", "--settings", settings, "--high", "30"}), script);
    EXPECT_EQ(overridden.ExitCode, 0);
    EXPECT_FALSE(overridden.Err.contains(QStringLiteral("alarm"))) << overridden.Err.toStdString();
}

// The adapter pulled out and put back: the run goes on, its ticks kept as
// gaps with the port's loss as their cause, and the loss and the return are
// a line each.
TEST_F(Record, ALostAdapterIsWaitedForAndTheRunGoesOnWhenItIsBack)
{
    const TRun run =
        RunCli(Recording({"--count", "25", "--interval", "0.2", "--format", "csv"}), QStringLiteral("21.50,lost:1,22.00"));
    EXPECT_EQ(run.ExitCode, 4);
    const QStringList err = Lines(run.Err);
    ASSERT_EQ(err.size(), 3) << run.Err.toStdString();
    EXPECT_EQ(err[0], QStringLiteral("thermometer-cli: connection lost: COM1: Input/output error; the run goes on, "
                                     "and the port is looked for every 3 s"));
    EXPECT_EQ(err[1], QStringLiteral("thermometer-cli: COM1 is back; the readings go on"));
    EXPECT_TRUE(err[2].contains(QStringLiteral("readings got no answer")));

    const auto ticks = StoredTicks(Store());
    ASSERT_EQ(ticks.size(), 25u);
    EXPECT_EQ(ticks.front().Tick.Hundredths, 2150);
    EXPECT_EQ(ticks.back().Tick.Hundredths, 2200);
    std::size_t lost = 0;
    for (const auto& tick : ticks) {
        lost += tick.Tick.Cause == TGapCause::PortLost;
        EXPECT_EQ(tick.Run, ticks.front().Run) << "one run throughout";
    }
    EXPECT_GE(lost, 10u) << "a gap every tick for the 3 s until the port was looked for";
    ExpectOnSchedule(Times(run.Out), 200, "ticks while the port is away keep their slots too");
}

// Each alarm's start and end runs the person's command, with what happened
// in its environment and nothing of it in its arguments.
TEST_F(Record, OnAlarmRunsTheCommandWithTheEventInItsEnvironment)
{
    const QString log = Folder.filePath(QStringLiteral("hook.log"));
    const QString probe = QStringLiteral(ALARM_PROBE);
    const TRun run = RunCli(Recording({"--count", "4", "--interval", "0.1", "--low", "20", "--on-alarm",
                                       "'" + probe + "' '" + log + "'"}),
                            QStringLiteral("21.00,19.00,21.00,21.00"));
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QStringList lines = Lines(ReadFile(log));
    ASSERT_EQ(lines.size(), 2) << ReadFile(log).toStdString() << run.Err.toStdString();
    const QRegularExpression time(QStringLiteral(R"( \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}([+-]\d\d:\d\d|Z)$)"));
    EXPECT_TRUE(lines[0].contains(time)) << lines[0].toStdString();
    // The one sensor is named after the port.
    EXPECT_EQ(QString(lines[0]).remove(time), QStringLiteral("start low [19.00] [20.00] COM1 COM1"));
    EXPECT_EQ(QString(lines[1]).remove(time), QStringLiteral("end low [21.00] [20.00] COM1 COM1"));
}

#ifndef _WIN32
// Words, not a shell line: the ";" is printf's, and nothing is touched.
TEST_F(Record, OnAlarmRunsNoShell)
{
    const QString touched = Folder.filePath(QStringLiteral("touched"));
    const TRun words = RunCli(
        Recording({"--count", "2", "--interval", "0.1", "--low", "20", "--on-alarm", "printf %s; touch " + touched}),
        QStringLiteral("19.00"));
    EXPECT_EQ(words.ExitCode, 0);
    EXPECT_TRUE(words.Err.contains(QStringLiteral("--on-alarm: printf: touch;") + touched + QLatin1Char(';')))
        << words.Err.toStdString();
    EXPECT_FALSE(QFile::exists(touched));
}

// A command that hangs, fails, is missing or floods its output: the
// readings keep their slots, and each such command is a line.
TEST_F(Record, AnOnAlarmCommandThatMisbehavesNeverDelaysAReading)
{
    const struct {
        const char* Command;
        const char* Says;
    } cases[] = {
        {"sleep 60", "sleep 60 was still running at the end and was ended"},
        {"false", "false failed with exit status 1"},
        {"/nonexistent/thermometer-hook", "cannot start /nonexistent/thermometer-hook"},
        {"yes", "more bytes of its output left out"},
    };
    for (const auto& c : cases) {
        QElapsedTimer clock;
        clock.start();
        // The alarm starts and ends every other reading. Slots of 0.2 s: a
        // reading that waited for a command would be seconds late, while a
        // machine busy with the sanitizers may make one tens of ms late.
        QStringList script;
        for (int i = 0; i < 10; ++i)
            script << QStringLiteral("22.50") << QStringLiteral("21.50");
        const TRun run = RunCli(Recording({"--count", "20", "--interval", "0.2", "--format", "csv", "--high", "22",
                                           "--hysteresis", "0.1", "--on-alarm", c.Command}),
                                script.join(QLatin1Char(',')));
        EXPECT_EQ(run.ExitCode, 0) << c.Command << ": " << run.Err.toStdString();
        ASSERT_EQ(Lines(run.Out).size(), 21) << c.Command;
        ExpectOnSchedule(Times(run.Out), 200, c.Command);
        EXPECT_TRUE(run.Err.contains(QString::fromLatin1(c.Says))) << c.Command << ": " << run.Err.toStdString();
        EXPECT_LT(clock.elapsed(), 20000) << c.Command << ": the end waits a little for the commands, no more";
        EXPECT_EQ(StoredTicks(Store()).size() % 20, 0u) << "every reading kept";
    }
}
#endif

// Two recorders, on two ports, into one store at the same time: the window
// and a service, or two services.
TEST_F(Record, TwoRecordersShareOneStore)
{
    QProcess first;
    QProcess second;
    const QStringList common{"--record", "--store", Store(), "--count", "30", "--interval", "0.1"};
    StartDemo(first, QStringLiteral("THERMO_DEMO_SCRIPT"), QStringLiteral("21.00"),
              common + QStringList{QStringLiteral("COM1")});
    StartDemo(second, QStringLiteral("THERMO_DEMO_SCRIPT"), QStringLiteral("23.00"),
              common + QStringList{QStringLiteral("COM2")});
    ASSERT_TRUE(first.waitForFinished(30000));
    ASSERT_TRUE(second.waitForFinished(30000));
    const QString firstSaid = Text(first.readAllStandardError());
    const QString secondSaid = Text(second.readAllStandardError());
    EXPECT_EQ(first.exitCode(), 0) << firstSaid.toStdString();
    EXPECT_EQ(second.exitCode(), 0) << secondSaid.toStdString();
    EXPECT_EQ(firstSaid + secondSaid, QString()) << "neither said anything";
    const auto one = StoredTicks(Store(), "COM1");
    const auto two = StoredTicks(Store(), "COM2");
    ASSERT_EQ(one.size(), 30u);
    ASSERT_EQ(two.size(), 30u);
    EXPECT_EQ(one.back().Tick.Hundredths, 2100);
    EXPECT_EQ(two.back().Tick.Hundredths, 2300);
}

#ifndef _WIN32
// Plain readings keep nothing; a recording keeps them in the user's own
// store, the demo's apart from the real ones. (The user's data folder is
// the environment's here; Windows asks its shell for it.)
TEST_F(Record, OnlyARecordingTouchesTheStoreAndTheDemoKeepsItsOwn)
{
    QProcessEnvironment home;
    home.insert(QStringLiteral("XDG_DATA_HOME"), Folder.path());
    EXPECT_EQ(RunCli({"--demo", "--count", "2", "--interval", "0.1"}, QStringLiteral("21.00"), {}, home).ExitCode, 0);
    EXPECT_TRUE(QDir(Folder.path()).isEmpty());
    EXPECT_EQ(RunCli({"--demo", "--record", "--count", "2", "--interval", "0.1"}, QStringLiteral("21.00"), {}, home).ExitCode,
              0);
    const QString demoStore = Folder.filePath(QStringLiteral("thermometer/demo-readings.sqlite"));
    ASSERT_TRUE(QFileInfo(demoStore).isFile());
    EXPECT_EQ(StoredTicks(demoStore).size(), 2u);
    EXPECT_FALSE(QFile::exists(Folder.filePath(QStringLiteral("thermometer/readings.sqlite"))));
}

// A recorder killed outright (SIGKILL, a power cut of the process) loses at
// most the last commits' ten seconds: every reading it wrote out before
// that is in the store, which opens clean for the next run.
TEST_F(Record, AKilledRecorderLosesAtMostTenSecondsOfReadings)
{
    QTemporaryFile out;
    ASSERT_TRUE(out.open());
    QProcess process;
    process.setStandardOutputFile(out.fileName());
    StartDemo(process, QStringLiteral("THERMO_DEMO_SCRIPT"), QStringLiteral("20.25"),
              {"--record", "--store", Store(), "--interval", "0.1", "--format", "csv"});
    ASSERT_TRUE(process.waitForStarted());
    for (int i = 0; i < 400 && Lines(ReadFile(out.fileName())).size() < 130; ++i)
        QThread::msleep(50);
    ASSERT_EQ(kill(static_cast<pid_t>(process.processId()), SIGKILL), 0);
    ASSERT_TRUE(process.waitForFinished(10000));
    const std::vector<qint64> printed = Times(ReadFile(out.fileName()));
    ASSERT_GE(printed.size(), 120u);

    const auto stored = StoredTicks(Store());
    std::set<qint64> kept;
    for (const auto& tick : stored)
        kept.insert(tick.Tick.Time);
    std::size_t older = 0;
    for (const qint64 time : printed) {
        if (time > printed.back() - 10000)
            continue;
        ++older;
        EXPECT_TRUE(kept.count(time)) << "a reading " << printed.back() - time << " ms before the kill was lost";
    }
    EXPECT_GT(older, 20u);
    const TRun next = RunCli(Recording({"--count", "2", "--interval", "0.1"}), QStringLiteral("20.25"));
    EXPECT_EQ(next.ExitCode, 0) << next.Err.toStdString();
    EXPECT_EQ(StoredTicks(Store()).size(), stored.size() + 2);
}

// A lost port with --textfile: the run stays up, the file says the port is
// away and has no temperature, until it is back.
TEST_F(Record, TheTextfileSaysThePortIsAwayWhileItIs)
{
    const QString prom = Folder.filePath(QStringLiteral("thermometer-COM1.prom"));
    QProcess process;
    StartDemo(process, QStringLiteral("THERMO_DEMO_SCRIPT"), QStringLiteral("21.50,lost:4,22.00"),
              {"--textfile", Folder.path(), "--interval", "0.1"});
    ASSERT_TRUE(process.waitForStarted());
    const auto await = [&](const char* line) { return AwaitFileWith(prom, QString::fromUtf8(line)); };
    const QString away = await("thermometer_port_connected{port=\"COM1\"} 0\n");
    EXPECT_TRUE(away.contains("thermometer_port_connected{port=\"COM1\"} 0\n")) << away.toStdString();
    EXPECT_TRUE(away.contains("\nthermometer_up{port=\"COM1\"} 1\n"));
    EXPECT_FALSE(away.contains("thermometer_celsius{"));
    const QString back = await("thermometer_celsius{port=\"COM1\",sensor=\"COM1\"} 22.00\n");
    EXPECT_TRUE(back.contains("thermometer_port_connected{port=\"COM1\"} 1\n")) << back.toStdString();
    ASSERT_EQ(kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 4) << "the ticks while it was away got no reading";
    EXPECT_TRUE(ReadFile(prom).contains("\nthermometer_up{port=\"COM1\"} 0\n"));
}
#endif

}  // namespace
