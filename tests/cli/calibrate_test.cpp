// Calibration from the command line, on the demo board as a person runs it:
// points made with --calibrate are the line that a plain read, a recording,
// its alarms, its command and its store all apply; mistakes are refused with
// exit 1 and nothing kept; a recording takes up a point made meanwhile.
// Points a hand or a fault changed in the store are refused as they are
// read; files that are not stores are left as they are.
#include "cli_process.h"
#include "store/reading_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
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
    // A recording of the demo board reading 20.00 every 0.2 s into the
    // store, its lines going to `out`, once it has read.
    void StartRecording(QProcess& recording, QTemporaryFile& out) const
    {
        ASSERT_TRUE(out.open());
        recording.setStandardOutputFile(out.fileName());
        StartDemo(recording, QStringLiteral("THERMO_DEMO_SCRIPT"), QStringLiteral("20"),
                  {"--record", "--store", Store(), "--interval", "0.2"});
        ASSERT_TRUE(recording.waitForStarted());
        ASSERT_TRUE(AwaitFileWith(out.fileName(), QStringLiteral("20.00 °C")).contains(QStringLiteral("20.00 °C")));
    }
    std::vector<TCalibrationPoint> Points() const
    {
        TReadingStore store(Store().toStdString(), TReadingStore::TAccess::Read, 0);
        return store.Calibration({"COM1"});
    }

    // Runs SQL on a store with the sqlite3 program, as a person editing it
    // by hand (where there is none, on Windows, through the library).
    static void EditByHand(const QString& store, const QString& sql)
    {
#ifdef _WIN32
        TSqliteDb db(store.toUtf8().toStdString(), TSqliteDb::TMode::ReadWriteCreate);
        db.Exec(sql.toUtf8().constData());
#else
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {store, sql});
        ASSERT_TRUE(sqlite.waitForFinished(10000));
        ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
#endif
    }
    // A copy of the store, log and all, as one file.
    QString CopyOfStore(const QString& name) const
    {
        const QString copy = Folder.filePath(name);
        EditByHand(Store(), "VACUUM INTO '" + copy + "'");
        return copy;
    }

    QTemporaryDir Folder;
};

QByteArray Sha1Of(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1)
                                          : QByteArray();
}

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
    QProcess recording;
    ASSERT_NO_FATAL_FAILURE(StartRecording(recording, out));
    const auto shows = [&](const QString& line) { return AwaitFileWith(out.fileName(), line).contains(line); };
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
    // 3 s of readings 0.2 s apart: fifteen, or one more where the span's
    // ends fall on two of them.
    EXPECT_NEAR(point.Out.count(QStringLiteral("20.00 °C\n")), 15, 1) << "3 s of readings 0.2 s apart";
    EXPECT_TRUE(shows(QStringLiteral("20.40 °C"))) << "within seconds";
    recording.kill();  // a console program on Windows has no gentler end from here
    ASSERT_TRUE(recording.waitForFinished(10000));
    EXPECT_TRUE(Text(recording.readAllStandardError())
                    .contains("the calibration of COM1 changed; readings from now on are corrected: reading + 0.40 °C"));
}

// Each way a kept point can fail the rules it was made by: the sensor's
// calibration is not applied (its readings uncorrected), a read says so once
// on standard error, and --show-calibration marks the point and says why.
TEST_F(Calibrate, APointChangedInTheStoreIsNotAppliedAndSaidOnce)
{
    ASSERT_EQ(Point(QStringLiteral("25.3"), QStringLiteral("25"), {"--note", "glass 1"}).ExitCode, 0);
    const auto second = [](const char* mean, const char* reference) {
        return QStringLiteral("INSERT INTO calibrations(sensor, made, mean, spread, n, reference, note) SELECT sensor, "
                              "made + 1, %1, 0, 30, %2, '' FROM calibrations;")
            .arg(QLatin1String(mean), QLatin1String(reference));
    };
    const struct {
        const char* Name;
        QString Sql;
        const char* Says;
    } cases[] = {
        {"reference of 700 °C", "UPDATE calibrations SET reference = 70000",
         "(reference 700.00 °C) fails: its reference is beyond what the converter reads (-152.32 °F to 216.30 °F)"},
        {"reference beyond 32 bits", "UPDATE calibrations SET reference = 2147483647000",
         "(reference 21474836.47 °C) fails: its reference is beyond what the converter reads"},
        {"mean that is no number", "UPDATE calibrations SET mean = 'NaN'", "fails: its mean reading is no number"},
        {"infinite mean", "UPDATE calibrations SET mean = 1e999", "fails: its mean reading is no number"},
        {"mean far from the reference", "UPDATE calibrations SET mean = 1e300", "is more than 9.00 °F from its reference"},
        {"made an hour ahead", "UPDATE calibrations SET made = made + 3600000", "fails: it is dated more than a minute from now"},
        {"too few readings", "UPDATE calibrations SET n = 1", "fails: it was measured from 1 readings, fewer than 3"},
        {"three points", second("5000", "5000") + second("-3000", "-3000"), "fails: more than 2 points are in force"},
        {"too steep a line", second("5100", "5600"), "fails: with the other point in force the line's gain falls outside"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString store = CopyOfStore(QString::fromLatin1(c.Name) + QStringLiteral(".sqlite"));
        EditByHand(store, c.Sql);
        const TRun shown = RunCli({"--demo", "--store", store, "--show-calibration", "--unit", "F", "COM1"});
        EXPECT_EQ(shown.ExitCode, 0);
        EXPECT_EQ(shown.Out.count(QStringLiteral("<- fails the rules")), 1) << shown.Out.toStdString();
        EXPECT_TRUE(shown.Out.contains(QStringLiteral("correction: none; the calibration of COM1 is not applied; its "
                                                      "readings are uncorrected: the point of ")))
            << shown.Out.toStdString();
        EXPECT_TRUE(shown.Out.contains(QString::fromUtf8(c.Says))) << shown.Out.toStdString();

        const TRun read = RunCli({"--demo", "--store", store, "--count", "3", "--interval", "0.1", "--unit", "F"},
                                 QStringLiteral("20"));
        EXPECT_EQ(read.ExitCode, 0);
        EXPECT_EQ(read.Out, "68.00 °F\n68.00 °F\n68.00 °F\n") << "uncorrected, and no overflow";
        EXPECT_EQ(read.Err.count(QStringLiteral("the calibration of COM1 is not applied")), 1) << read.Err.toStdString();

        // A recording is told by its store, once.
        const TRun recorded = RunCli({"--demo", "--record", "--store", store, "--count", "3", "--interval", "0.5"},
                                     QStringLiteral("20"));
        EXPECT_EQ(recorded.Out, "20.00 °C\n20.00 °C\n20.00 °C\n");
        EXPECT_EQ(recorded.Err.count(QStringLiteral("the calibration of COM1 is not applied")), 1)
            << recorded.Err.toStdString();
    }
    // A new point takes the place of one that fails by itself.
    const QString store = CopyOfStore(QStringLiteral("replaced.sqlite"));
    EditByHand(store, QStringLiteral("UPDATE calibrations SET mean = 'NaN'"));
    const TRun remade = RunCli({"--demo", "--store", store, "--calibrate", "--reference", "60.5", "--seconds", "3",
                                "--interval", "0.1"},
                               QStringLiteral("60"));
    EXPECT_EQ(remade.ExitCode, 0) << remade.Err.toStdString();
    EXPECT_TRUE(remade.Out.contains("it replaces 1 earlier point\nCOM1: calibration kept; correction: reading + 0.50 °C"))
        << remade.Out.toStdString();
}

// A settings file, a text file, one byte: --calibrate, --clear-calibration,
// --show-calibration and --export each refuse it with exit 1, naming it,
// and leave it byte for byte, with nothing beside it. A recording alone
// sets it aside, and says so.
TEST_F(Calibrate, AFileThatIsNotAStoreIsRefusedAndLeftAsItIs)
{
    const struct {
        const char* Name;
        QByteArray Bytes;
    } files[] = {
        {"thermometer.ini", "[General]\nunit=F\nport=COM1\n"},
        {"notes.txt", "not a store at all\n"},
        {"one.sqlite", "x"},
    };
    const QStringList commands[] = {
        {"--calibrate", "--reference", "25", "--seconds", "3", "--interval", "0.1"},
        {"--clear-calibration"},
        {"--show-calibration"},
        {"--export"},
    };
    for (const auto& file : files) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QString::fromLatin1(file.Name));
        {
            QFile written(path);
            ASSERT_TRUE(written.open(QIODevice::WriteOnly));
            written.write(file.Bytes);
        }
        const QByteArray before = Sha1Of(path);
        for (const QStringList& command : commands) {
            SCOPED_TRACE(file.Name + (" " + command.front()).toStdString());
            const TRun run = RunCli(QStringList{"--demo", "--store", path} + command, QStringLiteral("25"));
            EXPECT_EQ(run.ExitCode, 1);
            EXPECT_TRUE(run.Err.startsWith(QStringLiteral("thermometer-cli: ") + QDir::toNativeSeparators(path) +
                                           QStringLiteral(" cannot be used as a store of readings")))
                << run.Err.toStdString();
            EXPECT_TRUE(run.Err.contains(QStringLiteral("it is left as it is"))) << run.Err.toStdString();
            EXPECT_EQ(Sha1Of(path), before);
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QString::fromLatin1(file.Name)});
        }
        const TRun recorded = RunCli({"--demo", "--record", "--store", path, "--count", "1"}, QStringLiteral("25"));
        EXPECT_EQ(recorded.ExitCode, 0);
        EXPECT_TRUE(recorded.Err.contains(QStringLiteral("the store was damaged; it was kept as ") +
                                          QDir::toNativeSeparators(path) + QStringLiteral(".damaged-")))
            << recorded.Err.toStdString();
        const QStringList aside = QDir(folder.path()).entryList({QString::fromLatin1(file.Name) + ".damaged-*"});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(Sha1Of(folder.filePath(aside.front())), before);
    }
}

TEST_F(Calibrate, ClearingWithoutAStoreHasNothingToClearAndMakesNone)
{
    const TRun run = RunCli({"--demo", "--store", Store(), "--clear-calibration"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, QDir::toNativeSeparators(Store()) + " does not exist: there is no calibration to clear\n");
    EXPECT_TRUE(QDir(Folder.path()).entryList(QDir::Files).isEmpty());
}

// A note reaches the terminal with its control characters escaped; one
// typed may hold none of them, nor the characters that reorder or hide
// text, and counts its length in characters.
TEST_F(Calibrate, NotesAreOneLineOfPlainTextShownEscaped)
{
    ASSERT_EQ(Point(QStringLiteral("25.3"), QStringLiteral("25")).ExitCode, 0);
    EditByHand(Store(), QStringLiteral("UPDATE calibrations SET note = 'glass' || char(27) || '[2J' || char(10) || "
                                       "'COM2: 2 points' || char(8238) || 'x'"));
    const TRun shown = RunCli({"--demo", "--store", Store(), "--show-calibration"});
    EXPECT_TRUE(shown.Out.contains(QStringLiteral("glass\\x1b[2J\\nCOM2: 2 points\\u{202e}x\n"))) << shown.Out.toStdString();
    EXPECT_FALSE(shown.Out.contains(QChar(27)));
    EXPECT_FALSE(shown.Out.contains(QChar(0x202e)));
    // A port's name from outside, likewise.
    const TRun port = RunCli({"--count", "1", QStringLiteral("no-such-port") + QChar(27) + QStringLiteral("[31m")});
    EXPECT_TRUE(port.Err.contains(QStringLiteral("no-such-port\\x1b[31m"))) << port.Err.toStdString();
    EXPECT_FALSE(port.Err.contains(QChar(27)));

    const struct {
        QString Note;
        bool Kept;
    } notes[] = {
        {QStringLiteral("ab") + QChar(0x202e) + QStringLiteral("cd"), false},   // a bidi override
        {QStringLiteral("ab") + QChar(0x2067) + QStringLiteral("cd"), false},   // an isolate
        {QStringLiteral("ab") + QChar(0x200b) + QStringLiteral("cd"), false},   // zero width
        {QStringLiteral("ab") + QChar(0xfeff) + QStringLiteral("cd"), false},
        {QStringLiteral("ab") + QChar(0x2028) + QStringLiteral("cd"), false},   // a line separator
        {QStringLiteral("ab") + QChar(27) + QStringLiteral("cd"), false},
        {QString(201, QChar(0xe9)), false},
        {QString::fromUtf8("\xf0\x9f\x8c\xa1").repeated(200), true},  // 200 characters, 400 UTF-16 units
    };
    for (const auto& n : notes) {
        const TRun run = Point(QStringLiteral("50.2"), QStringLiteral("50"), {"--note", n.Note});
        EXPECT_EQ(run.ExitCode, n.Kept ? 0 : 1) << run.Err.toStdString();
        if (!n.Kept) {
            EXPECT_TRUE(run.Err.contains("--note must be one line of plain text, 200 characters at most"))
                << run.Err.toStdString();
        }
    }
    const std::vector<TCalibrationPoint> points = Points();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].Note.size(), 800u);
}

// A recording holds its port from its start: a point made in its first
// seconds, before it has committed anything, is measured from it too.
TEST_F(Calibrate, ARecordingHoldsItsPortBeforeItsFirstCommit)
{
    QTemporaryFile out;
    QProcess recording;
    ASSERT_NO_FATAL_FAILURE(StartRecording(recording, out));
    const TRun point = Point(QStringLiteral("20.4"), QStringLiteral("30"));
    ASSERT_EQ(point.ExitCode, 0) << point.Err.toStdString();
    EXPECT_TRUE(point.Err.contains("COM1 is being recorded into")) << point.Err.toStdString();
    EXPECT_TRUE(point.Out.contains("mean 20.00 °C, spread 0.00 °C; reference 20.40 °C")) << point.Out.toStdString();
    recording.kill();
    ASSERT_TRUE(recording.waitForFinished(10000));

    // Killed, it holds nothing, though its run never ended and its last
    // tick is dated an hour ahead (the clock set back since).
    EditByHand(Store(), QStringLiteral("UPDATE ticks SET k = k + 3600000 * 4096 WHERE k = (SELECT max(k) FROM ticks)"));
    const TRun own = Point(QStringLiteral("30.4"), QStringLiteral("30"));
    ASSERT_EQ(own.ExitCode, 0) << own.Err.toStdString();
    EXPECT_FALSE(own.Err.contains("being recorded")) << own.Err.toStdString();
    EXPECT_TRUE(own.Out.contains("measured 30 readings: mean 30.00 °C")) << own.Out.toStdString();
}

// A store another program writes to is waited for, for seconds, before the
// point is measured; one written by a newer program is refused first.
TEST_F(Calibrate, TheStoreIsCheckedBeforeMeasuringAndABusyOneWaitedFor)
{
    ASSERT_EQ(Point(QStringLiteral("25.3"), QStringLiteral("25")).ExitCode, 0);
    QProcess point;
    {
        // Another program's write, for two seconds.
        TSqliteDb holder(Store().toUtf8().toStdString(), TSqliteDb::TMode::ReadWriteCreate);
        TSqliteTransaction held(holder);
        StartDemo(point, QStringLiteral("THERMO_DEMO_SCRIPT"), QStringLiteral("60"),
                  {"--store", Store(), "--calibrate", "--reference", "60.5", "--seconds", "3", "--interval", "0.1"});
        ASSERT_TRUE(point.waitForStarted());
        QThread::msleep(2000);
        EXPECT_EQ(point.state(), QProcess::Running);
    }
    ASSERT_TRUE(point.waitForFinished(30000));
    EXPECT_EQ(point.exitCode(), 0) << point.readAllStandardError().toStdString();
    EXPECT_EQ(Points().size(), 2u);

    EditByHand(Store(), QStringLiteral("PRAGMA user_version = 99"));
    const TRun newer = Point(QStringLiteral("25.3"), QStringLiteral("25"));
    EXPECT_EQ(newer.ExitCode, 1);
    EXPECT_TRUE(newer.Err.contains("written by a newer version of the program")) << newer.Err.toStdString();
    EXPECT_TRUE(newer.Out.isEmpty()) << "nothing measured";
}

}  // namespace
