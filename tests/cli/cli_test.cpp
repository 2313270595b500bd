// thermometer-cli run as a user runs it, on the simulated board (and, for
// the failures to start, on devices that are not the interface).
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThread>

#include "cli_process.h"
#include "store/reading_store.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#endif

namespace {

// Each row runs the same four-reading script through a different format and unit and compares
// standard output as a whole, so a changed column, blank or line end shows up here. The exit code
// and the message on standard error are the same for every row, because the one unanswered reading
// does not depend on how it is printed.
TEST(Cli, WritesEachFormatByteForByte)
{
    // With no program name, RunCli's wait fails and it returns an empty TRun with exit code -1.
    // Stopping here gives the cause instead of a failed comparison for every row.
    ASSERT_FALSE(Program().isEmpty()) << "THERMO_CLI names the program";
    // The "--" entry is a reading without an answer. -0.62 has a zero whole part, so its minus
    // sign is lost if whole and hundredths are printed separately without care.
    const QString script = QStringLiteral("25.00,-0.62,--,102.39");
    // The list ends with "--format" on purpose: the first word of a row's Format becomes its
    // value, and any further words follow as options of their own. "text --unit F" thus becomes
    // the three arguments text, --unit and F.
    const QStringList common{QStringLiteral("--demo"), QStringLiteral("--count"), QStringLiteral("4"),
                             QStringLiteral("--interval"), QStringLiteral("0.1"), QStringLiteral("--format")};
    // In csv and json a unit adds a column and leaves both Celsius columns as they are; in text it
    // replaces the Celsius figure. For -0.62 °C, Fahrenheit is -0.62 * 1.8 + 32 = 30.884, written
    // 30.88, and Kelvin is -0.62 + 273.15 = 272.53. A gap is "--.--" in text, an empty field in
    // csv and null in json.
    const struct {
        const char* Format;
        const char* Expected;
    } cases[] = {
        {"text", "25.00 °C\n-0.62 °C\n--.--\n102.39 °C\n"},
        // The one sensor is named after the port, in the last column.
        {"csv", "time,celsius,raw_celsius,sensor\nTIME,25.00,25.00,COM1\nTIME,-0.62,-0.62,COM1\nTIME,,,COM1\n"
                "TIME,102.39,102.39,COM1\n"},
        {"json",
         "{\"time\":\"TIME\",\"celsius\":25.00,\"raw_celsius\":25.00,\"sensor\":\"COM1\"}\n"
         "{\"time\":\"TIME\",\"celsius\":-0.62,\"raw_celsius\":-0.62,\"sensor\":\"COM1\"}\n"
         "{\"time\":\"TIME\",\"celsius\":null,\"raw_celsius\":null,\"sensor\":\"COM1\"}\n"
         "{\"time\":\"TIME\",\"celsius\":102.39,\"raw_celsius\":102.39,\"sensor\":\"COM1\"}\n"},
        {"text --unit F", "77.00 °F\n30.88 °F\n--.--\n216.30 °F\n"},
        {"text --unit K", "298.15 K\n272.53 K\n--.--\n375.54 K\n"},
        {"csv --unit F",
         "time,celsius,raw_celsius,fahrenheit,sensor\nTIME,25.00,25.00,77.00,COM1\nTIME,-0.62,-0.62,30.88,COM1\n"
         "TIME,,,,COM1\nTIME,102.39,102.39,216.30,COM1\n"},
        {"json --unit k",
         "{\"time\":\"TIME\",\"celsius\":25.00,\"raw_celsius\":25.00,\"kelvin\":298.15,\"sensor\":\"COM1\"}\n"
         "{\"time\":\"TIME\",\"celsius\":-0.62,\"raw_celsius\":-0.62,\"kelvin\":272.53,\"sensor\":\"COM1\"}\n"
         "{\"time\":\"TIME\",\"celsius\":null,\"raw_celsius\":null,\"kelvin\":null,\"sensor\":\"COM1\"}\n"
         "{\"time\":\"TIME\",\"celsius\":102.39,\"raw_celsius\":102.39,\"kelvin\":375.54,\"sensor\":\"COM1\"}\n"},
    };
    for (const auto& c : cases) {
        const TRun run = RunCli(common + QString::fromLatin1(c.Format).split(' '), script);
        // WithoutTimes replaces only stamps of the full form, with milliseconds and a zone offset.
        // A stamp in another form stays in the text and fails the comparison.
        EXPECT_EQ(WithoutTimes(run.Out), QString::fromUtf8(c.Expected)) << c.Format;
        EXPECT_EQ(run.ExitCode, 4) << c.Format << ": one reading got no answer";
        EXPECT_EQ(run.Err, "thermometer-cli: 1 of 4 readings got no answer\n") << c.Format;
    }
}

TEST(Cli, TakesOneReadingByDefaultAndKeepsCountAndSchedule)
{
    // Neither --count nor --interval is given, so this pins the defaults: one reading, then a
    // normal end with nothing on standard error.
    TRun one = RunCli({QStringLiteral("--demo")}, QStringLiteral("21.50"));
    EXPECT_EQ(one.ExitCode, 0);
    EXPECT_EQ(one.Out, "21.50 °C\n");
    EXPECT_EQ(one.Err, "");

    // Ten readings a fifth of a second apart take at least 1.8 s in all, and
    // each comes in its own slot. The times are stamped on the wall clock
    // after each reading, so they wander by some milliseconds (more under
    // Wine) and a slot is allowed a little slack; readings that did not wait
    // would come a whole slot or more early.
    const TRun ten = RunCli({QStringLiteral("--demo"), QStringLiteral("--count"), QStringLiteral("10"),
                          QStringLiteral("--interval"), QStringLiteral("0.2"), QStringLiteral("--format"),
                          QStringLiteral("csv")},
                         QStringLiteral("20.00"));
    EXPECT_EQ(ten.ExitCode, 0) << ten.Err.toStdString();
    QStringList lines = ten.Out.split('\n', Qt::SkipEmptyParts);
    // The header and ten rows make 11 lines. The check is an ASSERT because the loop below takes
    // times[0] as the first reading's time.
    ASSERT_EQ(lines.size(), 11) << ten.Out.toStdString();
    lines.removeFirst();
    std::vector<QDateTime> times;
    for (const QString& line : lines)
        times.push_back(QDateTime::fromString(line.section(',', 0, 0), Qt::ISODateWithMs));
    // Each time is measured from the first reading and not from the one before, so the slack of 50
    // ms does not add up: reading 9 must come at least 9 * 200 - 50 = 1750 ms after the first. A
    // stamp that does not parse makes msecsTo return 0, which is below even the smallest bound of
    // 150. There is no upper bound, so a slow machine does not fail the test.
    for (std::size_t i = 1; i < times.size(); ++i) {
        const qint64 since = times[0].msecsTo(times[i]);
        EXPECT_GE(since, static_cast<qint64>(i) * 200 - 50) << "reading " << i;
    }
}

// Together the rows cover the codes 0 to 4: all readings taken, a bad command line, a port that
// does not open, a lost connection, and readings without an answer. RunCli reports a crash or a
// timeout as -1, which no row expects.
TEST(Cli, ExitCodesSayHowTheRunEnded)
{
    // A script shorter than the run goes on with its last entry: "25.00,--" over three readings
    // gives one value and two gaps, hence "2 of 3". The row with "lost" has --count 0, so the loss
    // itself has to end the run; otherwise RunCli gives up after 30 s and the code is -1.
    const struct {
        QStringList Arguments;
        const char* Script;
        int ExitCode;
        const char* Err;  // the start of what goes to standard error
    } cases[] = {
        {{"--demo", "--count", "3", "--interval", "0.1"}, "25.00", 0, ""},
        {{"--demo", "--count", "3", "--interval", "0.1"}, "25.00,--", 4, "thermometer-cli: 2 of 3 readings"},
        {{"--demo", "--count", "0", "--interval", "0.1"}, "25.00,24.00,lost", 3,
         "thermometer-cli: connection lost: COM1: Input/output error"},
        {{"--demo", "--count", "3", "--interval", "0.1"}, "25.00,reset,25.00", 4, "thermometer-cli: 1 of 3"},
        {{"--bogus"}, "", 1, "thermometer-cli: Unknown option 'bogus'."},
        {{"--demo", "--interval", "0.05"}, "", 1, "thermometer-cli: --interval"},
        {{"--demo", "--format", "xml"}, "", 1, "thermometer-cli: --format"},
        {{"--demo", "--count", "-1"}, "", 1, "thermometer-cli: --count"},
        {{}, "", 1, "thermometer-cli: which port?"},
        {{"COM1", "COM2"}, "", 1, "thermometer-cli: one port"},
        {{"thermometer-test-no-such-port"}, "", 2, "thermometer-cli: cannot start: " NO_SUCH_PORT_PATH ": "},
    };
    for (const auto& c : cases) {
        // RunCli sets THERMO_DEMO_SCRIPT only for a script that is not empty, so the rows with ""
        // run without one from the test.
        const TRun run = RunCli(c.Arguments, QString::fromLatin1(c.Script));
        EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Arguments.join(' ').toStdString() << " " << c.Script;
        // rfind with position 0 looks for the text at the very start, so a result of 0 means
        // "begins with". An empty Err matches whatever was written.
        EXPECT_EQ(run.Err.toStdString().rfind(c.Err, 0), 0u)
            << c.Arguments.join(' ').toStdString() << " [" << c.Script << "] exit " << run.ExitCode << ": "
            << run.Err.toStdString();
    }
    // A lost connection keeps the readings taken before it.
    const TRun lost = RunCli({QStringLiteral("--demo"), QStringLiteral("--count"), QStringLiteral("0"),
                           QStringLiteral("--interval"), QStringLiteral("0.1")},
                          QStringLiteral("25.00,24.00,lost"));
    // The loss ends the run with code 3, yet the two readings already taken must have reached
    // standard output.
    EXPECT_EQ(lost.Out, "25.00 °C\n24.00 °C\n");
}

// The ports people have: a slow adapter with a late CTS reads right on
// schedule; a port without the board says so, and which way CTS is stuck.
TEST(Cli, APortWithoutTheBoardSaysSoAndASlowAdapterReadsRight)
{
    // A board that is not found is a failed start, code 2, and nothing may be printed as a
    // reading. An adapter name the demo does not know is a mistake in the settings instead, code
    // 1.
    const struct {
        const char* Adapter;
        int ExitCode;
        const char* Out;
        const char* Err;
    } cases[] = {
        {"usb-late-cts", 0, "21.50 °C\n21.50 °C\n21.50 °C\n", ""},
        {"cdc-acm", 2, "", "thermometer-cli: no interface board found: COM1: CTS stays on (no board is connected, "
                           "or the adapter does not report CTS, as CDC-ACM adapters such as ttyACM do not)\n"},
        {"no-board", 2, "", "thermometer-cli: no interface board found: COM1: CTS stays off (no board is connected, "
                            "or it has no power)\n"},
        {"teletype", 1, "", "thermometer-cli: THERMO_DEMO_ADAPTER: no adapter called 'teletype'\n"},
    };
    for (const auto& c : cases) {
        const TRun run = RunCli({QStringLiteral("--demo"), QStringLiteral("--count"), QStringLiteral("3"),
                                 QStringLiteral("--interval"), QStringLiteral("0.5")},
                                QStringLiteral("21.50"), QString::fromLatin1(c.Adapter));
        EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Adapter;
        // Standard output must match in full, so the rows that fail also prove that no reading or
        // gap line came before the failure. Standard error is compared from its start.
        EXPECT_EQ(run.Out, QString::fromUtf8(c.Out)) << c.Adapter;
        EXPECT_EQ(run.Err.toStdString().rfind(c.Err, 0), 0u) << c.Adapter << ": " << run.Err.toStdString();
    }
}

// The service mode: the file for node_exporter follows each reading, is never
// seen half-written, and says the run is over when it is.
TEST(Cli, TheTextfileFollowsTheRunAndEndsWithUpZero)
{
    // The folder goes away with this object at the end of the test, so it has to outlive all four
    // runs below that are given its path.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The file's name is made from the port's, here the demo's COM1.
    const QString prom = folder.filePath(QStringLiteral("thermometer-COM1.prom"));
    // The list ends with "--count", and the first three runs append their own number to it.
    // Anything added to the list must go before that last option.
    const QStringList arguments{QStringLiteral("--demo"), QStringLiteral("--textfile"), folder.path(),
                                QStringLiteral("--interval"), QStringLiteral("0.1"), QStringLiteral("--count")};

    // The gap is in the middle of the script, so the run has to carry on after it and still end
    // with code 4.
    const TRun run = RunCli(arguments + QStringList{QStringLiteral("3")}, QStringLiteral("21.50,--,22.00"));
    EXPECT_EQ(run.ExitCode, 4);
    EXPECT_EQ(run.Out, "21.50 °C\n--.--\n22.00 °C\n") << "standard output as without --textfile";
    const QString ended = ReadFile(prom);
    // The line break in front ties the match to the start of a line, and the one behind it to the
    // whole value, so a 0 that merely begins a longer number does not pass.
    EXPECT_TRUE(ended.contains("\nthermometer_up{port=\"COM1\"} 0\n")) << ended.toStdString();
    // A reading without an answer counts in the total as well: three ticks give 3 here, and one of
    // them is the single "no_answer" below.
    EXPECT_TRUE(ended.contains("\nthermometer_readings_total{port=\"COM1\",sensor=\"COM1\"} 3\n"));
    EXPECT_TRUE(ended.contains("reason=\"no_answer\"} 1\n"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("thermometer-COM1.prom")})
        << "no temporary file is left";

    // A lost port is waited for: the ticks go on as gaps.
    const TRun lost = RunCli(arguments + QStringList{QStringLiteral("4")}, QStringLiteral("21.50,lost"));
    // Without --textfile a lost connection ends the run with code 3. In this mode the run goes on
    // to its count, so it ends with 4, as for other unanswered readings.
    EXPECT_EQ(lost.ExitCode, 4);
    EXPECT_EQ(lost.Out, "21.50 °C\n--.--\n--.--\n--.--\n");
    const QString away = ReadFile(prom);
    EXPECT_TRUE(away.contains("\nthermometer_up{port=\"COM1\"} 0\n"));
    // Four ticks less the one that was answered leave three gaps, and they are counted under the
    // lost port and not as "no_answer".
    EXPECT_TRUE(away.contains("reason=\"port_lost\"} 3\n")) << away.toStdString();

    // With --count 0 nothing but the failed start can end this run, and the file must say 0 for a
    // run that never took a reading.
    const TRun noBoard = RunCli(arguments + QStringList{QStringLiteral("0")}, QStringLiteral("21.50"),
                                QStringLiteral("no-board"));
    EXPECT_EQ(noBoard.ExitCode, 2);
    EXPECT_TRUE(ReadFile(prom).contains("\nthermometer_up{port=\"COM1\"} 0\n"));

    // The folder "missing" is never made by the test. The program must refuse it as a bad option,
    // code 1, before any reading.
    const TRun badFolder = RunCli({QStringLiteral("--demo"), QStringLiteral("--textfile"),
                                   folder.filePath(QStringLiteral("missing"))});
    EXPECT_EQ(badFolder.ExitCode, 1);
    EXPECT_TRUE(badFolder.Err.startsWith("thermometer-cli: --textfile: ")) << badFolder.Err.toStdString();
}

// The strings are matched as they stand, including the two blanks after each code. The table of
// exit codes in the help therefore has to change together with this list.
TEST(Cli, HelpNamesTheExitCodes)
{
    const TRun help = RunCli({QStringLiteral("--help")});
    EXPECT_EQ(help.ExitCode, 0);
    for (const char* line : {"0  every reading was taken", "2  the port did not open", "3  the connection was lost",
                             "4  the run ended with some readings unanswered", "--interval", "--count", "--format",
                             "--demo", "--list", "--textfile"})
        EXPECT_TRUE(help.Out.contains(QString::fromLatin1(line))) << line;
}

// --help-all adds Qt's own options; --help is UTF-8 throughout, the sign of
// a degree never two Latin-1 characters.
TEST(Cli, HelpIsUtf8AndHelpAllHasQtsOptions)
{
    // RunCli would hand back decoded text, in which a wrong encoding can no longer be told from a
    // right one. This test needs the raw bytes, so it runs the process itself.
    QProcess process;
    process.start(Program(), {QStringLiteral("--help")});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QByteArray help = process.readAllStandardOutput();
    EXPECT_EQ(process.exitCode(), 0);
    // fromUtf8 puts a replacement character in place of bytes it cannot decode, so encoding the
    // result again gives the same bytes only if they were valid UTF-8 to begin with.
    EXPECT_EQ(QString::fromUtf8(help).toUtf8(), help) << "valid UTF-8";
    // The literal is split after \xb0 because C is a hexadecimal digit: written in one piece, the
    // escape would take it in as part of the number.
    EXPECT_TRUE(help.contains("5 \xc2\xb0" "C apart")) << "the degree sign in UTF-8";
    // The bytes C3 82 are "Â" in UTF-8. They appear when the degree sign's bytes C2 B0 are taken
    // for two Latin-1 characters and encoded a second time.
    EXPECT_FALSE(help.contains("\xc3\x82")) << "no \"Â\"";
    const TRun all = RunCli({QStringLiteral("--help-all")});
    EXPECT_EQ(all.ExitCode, 0) << all.Err.toStdString();
    EXPECT_TRUE(all.Out.contains(QStringLiteral("--qmljsdebugger"))) << "Qt's own options";
    EXPECT_TRUE(all.Out.contains(QStringLiteral("--show-calibration"))) << "and the program's";
}

// Options that cannot do what they say are refused, naming them: a
// calibration writes text only, and its span holds its fewest readings.
TEST(Cli, AFormatOrASpanACalibrationCannotHonourIsRefused)
{
    // What counts is how many whole intervals the span holds: 30 / 20 gives 1 and 100 / 40 gives
    // 2, both under the 3 needed. The fourth row names no --seconds, so its message also pins the
    // default of 30.
    const struct {
        QStringList Arguments;
        const char* Said;
    } cases[] = {
        {{"--demo", "--calibrate", "--reference", "21", "--format", "json"}, "--calibrate writes text only"},
        {{"--demo", "--calibrate", "--reference", "21", "--format", "csv"}, "--calibrate writes text only"},
        {{"--demo", "--show-calibration", "--format", "json"}, "--show-calibration writes text only"},
        {{"--demo", "--calibrate", "--reference", "21", "--interval", "20"},
         "--seconds 30 holds fewer than 3 readings at --interval 20"},
        {{"--demo", "--calibrate", "--reference", "21", "--seconds", "100", "--interval", "40"},
         "--seconds 100 holds fewer than 3 readings at --interval 40"},
    };
    for (const auto& c : cases) {
        // The store's folder is not meant to exist. The message must still be about the option, so
        // the options have to be judged before the store is touched.
        const TRun run = RunCli(c.Arguments + QStringList{"--store", "/nonexistent/readings.sqlite"},
                                QStringLiteral("21.00"));
        EXPECT_EQ(run.ExitCode, 1) << c.Said;
        EXPECT_TRUE(run.Err.startsWith(QStringLiteral("thermometer-cli: ") + QString::fromUtf8(c.Said)))
            << run.Err.toStdString();
        EXPECT_TRUE(run.Out.isEmpty()) << "nothing measured: " << run.Out.toStdString();
    }
    // Three readings fit: the span is measured, a reading each interval.
    const QTemporaryDir folder;
    // This is the smallest span that passes: 3 / 1 = 3 readings. It is really measured, so the
    // store must be in a folder that can be written.
    const TRun fits = RunCli({"--demo", "--calibrate", "--reference", "21", "--seconds", "3", "--interval", "1",
                              "--store", folder.filePath(QStringLiteral("readings.sqlite"))},
                             QStringLiteral("21.00"));
    EXPECT_EQ(fits.ExitCode, 0) << fits.Err.toStdString();
    // Splitting first means that whole lines are counted, so a line of the report that merely
    // mentions 21.00 °C does not add to the three.
    EXPECT_EQ(fits.Out.split('\n').count(QStringLiteral("21.00 °C")), 3) << fits.Out.toStdString();
}

#ifndef _WIN32
// The demo exports what the demo recorded, from its own store.
TEST(Cli, TheDemoExportsTheDemosStore)
{
    const QTemporaryDir folder;
    // This holds one variable only. RunCli lays it over the system's environment, so the rest of
    // what the program needs is still there.
    QProcessEnvironment home;
    // Programs on Linux keep their data under XDG_DATA_HOME. All three runs share this new folder,
    // which keeps them away from the readings of whoever runs the tests and lets the export find
    // what the first run recorded.
    home.insert(QStringLiteral("XDG_DATA_HOME"), folder.path());
    ASSERT_EQ(RunCli({"--demo", "--record", "--count", "3", "--interval", "0.1"}, QStringLiteral("21.25"), {}, home)
                  .ExitCode,
              0);
    // No script is passed here, so the 21.25 expected below can come only from the store.
    const TRun demo = RunCli({"--demo", "--export"}, {}, {}, home);
    EXPECT_EQ(demo.ExitCode, 0) << demo.Err.toStdString();
    EXPECT_EQ(WithoutTimes(demo.Out), QStringLiteral("TIME 21.25 °C\nTIME 21.25 °C\nTIME 21.25 °C\n"));
    // Without --demo, but with the same data folder, the recorded values must not turn up: the two
    // stores have to differ by more than the folder they are under.
    const TRun real = RunCli({"--export"}, {}, {}, home);
    EXPECT_FALSE(real.Out.contains(QStringLiteral("21.25"))) << "the real store is another";
}
#endif

// The check, as a person runs it when a board does not read: a step a line,
// the exit code saying whether the readings work, and the same as JSON.
// A password file that cannot hold a password that works is refused at
// start, naming the option and the file, on every system: a folder, a
// password too long, one with a control character, none at all.
TEST(Cli, APasswordFileThatCannotServeIsRefusedByName)
{
    const QTemporaryDir folder;
    // 4097 bytes is one more than the limit of 4096. The rows with a NUL give the length 10 (4 + 1
    // + 4 + 1) because a QByteArray made from a plain literal ends at the first NUL and would hold
    // just "pass". "\r\n" is a line end with nothing before it, so no password remains.
    const struct {
        const char* Option;
        QByteArray Bytes;  // empty: a folder of that name
        const char* Says;
    } cases[] = {
        {"--http-password-file", {}, "it is not a regular file"},
        {"--mqtt-password-file", {}, "it is not a regular file"},
        {"--http-password-file", QByteArray(4097, 'p'), "is too long (more than 4096 bytes)"},
        {"--mqtt-password-file", QByteArray(4097, 'p') + "\n", "is too long"},
        {"--http-password-file", QByteArray(9000, 'p'), "is too long"},
        {"--http-password-file", QByteArray("pass\0word\n", 10), "a NUL or another control character"},
        {"--mqtt-password-file", QByteArray("pass\0word\n", 10), "a NUL or another control character"},
        {"--http-password-file", "pass\tword\n", "control character"},
        {"--http-password-file", "\r\n", "holds no password"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The counter gives every row a path of its own. Folders and files share one parent, and a
        // name used twice would make mkdir fail or the file fail to open.
        const QString file = folder.filePath(QStringLiteral("password-%1").arg(n++));
        if (c.Bytes.isEmpty()) {
            ASSERT_TRUE(QDir().mkdir(file));
        } else {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            // The file is closed when this block ends, which writes out what is buffered before
            // the program reads it.
            out.write(c.Bytes);
        }
        // Each password option is paired with the service it belongs to, so that the file is what
        // gets refused and not an option without its partner.
        const bool http = QLatin1String(c.Option) == QLatin1String("--http-password-file");
        const TRun run = RunCli({"--demo", "--record", "--count", "1", "--store", folder.filePath("readings.sqlite"),
                                 http ? "--http" : "--mqtt", http ? "8080" : "mqtt://127.0.0.1",
                                 QLatin1String(c.Option), file});
        EXPECT_EQ(run.ExitCode, 1) << c.Option << " " << c.Says << ": " << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(QLatin1String(c.Says))) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(QLatin1String(c.Option) + QStringLiteral(": "))) << run.Err.toStdString();
        // The message shows the path in the system's own form, with backslashes on Windows, so the
        // expected path has to be converted too.
        EXPECT_TRUE(run.Err.contains(QDir::toNativeSeparators(file))) << run.Err.toStdString();
        // The long passwords are made of the letter p alone, so four in a row in the message would
        // mean that part of one was quoted.
        EXPECT_FALSE(run.Err.contains(QLatin1String("pppp"))) << "the password itself is never said";
    }
}

TEST(Cli, TheCheckReportsEachStepAndItsExitCodeSaysWhetherTheBoardReads)
{
    const TRun good = RunCli({QStringLiteral("--demo"), QStringLiteral("--check")}, QStringLiteral("21.50"));
    EXPECT_EQ(good.ExitCode, 0) << good.Err.toStdString();
    const QStringList lines = good.Out.split('\n', Qt::SkipEmptyParts);
    // One heading, five steps, the note, the readings and the verdict make 9 lines. The checks
    // below use fixed indexes up to 8, so a different number has to stop the test here.
    ASSERT_EQ(lines.size(), 9) << good.Out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Checking COM1"));
    // The channels' step has its note below it.
    const char* const steps[] = {"port", "adapter", "board", "converter", "channels"};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(lines[i + 1].startsWith(QStringLiteral("[ ok ] %1: ").arg(QLatin1String(steps[i])))) << i;
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("       Note: ")));
    // The script has one value, so the lowest and the highest of the ten readings are both 21.50.
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("[ ok ] readings: 10 of 10 answered, 21.50 to 21.50 °C")))
        << lines[7].toStdString();
    EXPECT_EQ(lines[8], QStringLiteral("The board reads."));

    const TRun none = RunCli({QStringLiteral("--demo"), QStringLiteral("--check")}, {}, QStringLiteral("no-board"));
    EXPECT_EQ(none.ExitCode, 2);
    EXPECT_TRUE(none.Out.contains(QStringLiteral("\n[FAIL] board: CTS stays off"))) << none.Out.toStdString();
    EXPECT_TRUE(none.Out.endsWith(QStringLiteral("The board does not read yet.\n")));

    // With a script of "--" no reading is ever answered. The board is still found, so the check
    // gets one step further than with "no-board" and fails at the converter.
    const TRun json = RunCli({QStringLiteral("--demo"), QStringLiteral("--check"), QStringLiteral("--format"),
                              QStringLiteral("json")},
                             QStringLiteral("--"));
    EXPECT_EQ(json.ExitCode, 2);
    QJsonParseError error{};
    const QJsonDocument report = QJsonDocument::fromJson(json.Out.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.Out.toStdString();
    EXPECT_FALSE(report[QStringLiteral("readings_work")].toBool());
    const QJsonArray reported = report[QStringLiteral("steps")].toArray();
    // The four steps are port, adapter, board and converter. The channels and the readings must
    // not be reported at all, since they depend on a converter that answers.
    ASSERT_EQ(reported.size(), 4) << "no converter answers: the check ends there";
    EXPECT_EQ(reported[3][QStringLiteral("step")].toString(), QStringLiteral("converter"));

    // A check has no csv form. It is refused as a bad option, code 1, and not with the 2 of a
    // failed check.
    const TRun csv = RunCli({QStringLiteral("--demo"), QStringLiteral("--check"), QStringLiteral("--format"),
                             QStringLiteral("csv")});
    EXPECT_EQ(csv.ExitCode, 1);
    EXPECT_TRUE(csv.Out.isEmpty());
}

#ifndef _WIN32
// A pseudo-terminal is a serial device, but has no modem lines: the check
// opens it and finds that the line calls fail.
TEST(Cli, TheCheckOfADeviceWithoutModemLinesFailsAtTheAdapter)
{
    // The object has to live until the run is over: its destructor closes the master side, and the
    // device under this name goes with it.
    const TPseudoTerminal pty;
    // The name stays empty if openpty failed, and the program would then be started with an empty
    // port.
    ASSERT_FALSE(pty.Name.isEmpty());
    const QString name = pty.Name;
    const TRun run = RunCli({QStringLiteral("--check"), name});
    EXPECT_EQ(run.ExitCode, 2);
    const QStringList lines = run.Out.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3) << run.Out.toStdString();
    // arg replaces both places marked %1, so the name is expected twice in the line.
    EXPECT_EQ(lines[1], QStringLiteral("[ ok ] port: %1 is %1, a serial device").arg(name));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("[FAIL] adapter: a line call failed: ")));
    // This is the system's text for ENOTTY, the error of a terminal call on a device that does not
    // support it.
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("Inappropriate ioctl for device"))) << lines[2].toStdString();
}

// A pseudo-terminal opens but has no modem lines: the configuration fails
// and the reason is the system's.
TEST(Cli, ADeviceWithoutModemLinesIsAFailedStart)
{
    const TPseudoTerminal pty;
    ASSERT_FALSE(pty.Name.isEmpty());
    const TRun run = RunCli({pty.Name});
    EXPECT_EQ(run.ExitCode, 2);
    // The whole of standard error is compared, so the reason must be given once and with nothing
    // after it.
    EXPECT_EQ(run.Err,
              QStringLiteral("thermometer-cli: cannot start: %1: Inappropriate ioctl for device\n").arg(pty.Name));
}

// systemd stops the service with SIGTERM: the file says the run is over.
TEST(Cli, TheTextfileSaysUpZeroAfterSigterm)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString prom = folder.filePath(QStringLiteral("thermometer-COM1.prom"));
    QProcess process;
    // StartDemo returns at once, unlike RunCli, which waits for the end. No --count is given, and
    // the run must still be going when the signal is sent.
    StartDemo(process, QStringLiteral("THERMO_DEMO_SCRIPT"), QStringLiteral("19.75"),
              {QStringLiteral("--textfile"), folder.path(), QStringLiteral("--interval"), QStringLiteral("0.1")});
    ASSERT_TRUE(process.waitForStarted());
    for (int i = 0; i < 100 && !ReadFile(prom).contains(QStringLiteral("celsius{port=\"COM1\",sensor=\"COM1\"} 19.75"));
         ++i)
        QThread::msleep(50);
    // The loop above waits up to 100 * 50 ms = 5 s for the value itself, so a reading has been
    // written by now. Seeing 1 here is what gives the 0 after the signal its meaning.
    EXPECT_TRUE(ReadFile(prom).contains(QStringLiteral("\nthermometer_up{port=\"COM1\"} 1\n")));
    ASSERT_EQ(kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(10000));
    // A process that SIGTERM kills outright is reported as CrashExit. NormalExit shows that the
    // program caught the signal and ended by itself, which it must do to write the last file.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    const QString ended = ReadFile(prom);
    EXPECT_TRUE(ended.contains(QStringLiteral("\nthermometer_up{port=\"COM1\"} 0\n"))) << ended.toStdString();
    // The temperature is taken out at the end, so that whoever reads the file later does not take
    // an old value for the present one. The brace picks out sample lines; a HELP or TYPE line has
    // a blank after the name.
    EXPECT_FALSE(ended.contains(QStringLiteral("thermometer_celsius{")));
}

// Ctrl+C during a check on a slow adapter ends it after the reading in hand,
// with the report of what was done. The trace shows how far it has come.
TEST(Cli, AnInterruptedCheckReportsWhatItDid)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString trace = folder.filePath(QStringLiteral("bus.vcd"));
    QProcess process;
    // StartDemo has room for one variable, and here it is the adapter, so no script is set by the
    // test. The slow adapter leaves time to interrupt the check midway.
    StartDemo(process, QStringLiteral("THERMO_DEMO_ADAPTER"), QStringLiteral("usb-polled-cts"),
              {QStringLiteral("--check"), QStringLiteral("--trace"), trace});
    ASSERT_TRUE(process.waitForStarted());
    // Some readings into the check (it writes about 20 KiB of trace in all).
    for (int i = 0; i < 400 && QFileInfo(trace).size() < 12000; ++i)
        QThread::msleep(25);
    // The wait ends at 12000 bytes of about 20480, a little over half, so the converter step is
    // done and there are readings left to cut short. It gives up after 400 * 25 ms = 10 s.
    ASSERT_EQ(kill(static_cast<pid_t>(process.processId()), SIGINT), 0);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // A check cut short has not shown that the board reads, so it ends with the code of a failed
    // check and the matching last line.
    EXPECT_EQ(process.exitCode(), 2);
    const QString text = Text(process.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("\n[ ok ] converter: "))) << text.toStdString();
    // The channels and the readings are a reading each.
    static const QRegularExpression stopped(QStringLiteral("\n\\[FAIL\\] (channels|readings): the check was stopped after "));
    // Either step is accepted, because the one in hand when the signal arrives depends on the
    // speed of the machine.
    EXPECT_TRUE(text.contains(stopped)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("The board does not read yet.\n")));
}

TEST(Cli, InterruptedStreamLeavesACompleteFile)
{
    QTemporaryFile file;
    // The file gets its name when it is opened, so this must come before fileName() below. The
    // test keeps its own handle, whose position stays at the start, and can later read from the
    // beginning what the program wrote.
    ASSERT_TRUE(file.open());
    QProcess process;
    // The redirection has to be set before the start. Output goes straight to the file, so what is
    // in it at the end is what the program itself wrote out.
    process.setStandardOutputFile(file.fileName());
    StartDemo(process, QStringLiteral("THERMO_DEMO_SCRIPT"), QStringLiteral("23.25"),
              {QStringLiteral("--count"), QStringLiteral("0"), QStringLiteral("--interval"), QStringLiteral("0.1"),
               QStringLiteral("--format"), QStringLiteral("csv")});
    ASSERT_TRUE(process.waitForStarted());
    // Wait for a few rows, then interrupt as Ctrl+C does.
    for (int i = 0; i < 100 && file.size() < 120; ++i)
        QThread::msleep(50);
    // The header takes 32 bytes and a row 47 (a stamp of 29 and 18 for the rest), so 120 bytes are
    // passed with the second row: 32 + 2 * 47 = 126. That is why at least 3 lines can be expected
    // below.
    ASSERT_EQ(kill(static_cast<pid_t>(process.processId()), SIGINT), 0);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "the signal ended the run, not the process";
    EXPECT_EQ(process.exitCode(), 0);

    const QString text = Text(file.readAll());
    // A last line without its line break would be a row cut off by the signal.
    ASSERT_TRUE(text.endsWith('\n')) << text.toStdString();
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "time,celsius,raw_celsius,sensor");
    for (int i = 1; i < lines.size(); ++i)
        EXPECT_EQ(WithoutTimes(lines[i]), "TIME,23.25,23.25,COM1") << i;
}
#endif

// A store as the window leaves it: two runs on COM1, the second calibrated
// (its converter read 9.80), one on COM2.
void MakeStore(const QString& path, std::int64_t t0)
{
    TReadingStore store(path.toUtf8().toStdString(), TReadingStore::TAccess::Write, t0);
    // Fills in what all items share. Port, value and cause are set afterwards through
    // items.back(), so those lines must directly follow the push_back of their item.
    const auto item = [](TReadingStore::TItem::TKind kind, std::int64_t run, std::int64_t time) {
        TReadingStore::TItem i;
        i.Kind = kind;
        i.Run = run;
        i.Time = time;
        i.Reading.Time = time;
        return i;
    };
    std::vector<TReadingStore::TItem> items;
    items.push_back(item(TReadingStore::TItem::Begin, 1, t0));
    items.back().Port = "COM1";
    // The ticks are a second apart: 2500 and 2502 hundredths, that is 25.00 and 25.02, with an
    // unanswered reading between them.
    for (int s = 0; s < 3; ++s) {
        items.push_back(item(TReadingStore::TItem::Tick, 1, t0 + s * 1000));
        if (s != 1)
            items.back().Reading.Hundredths = 2500 + s;
        else
            items.back().Reading.Cause = TGapCause::NoAnswer;
    }
    items.push_back(item(TReadingStore::TItem::Begin, 2, t0 + 500));
    items.back().Port = "COM2";
    // At 1500 ms this falls between COM1's ticks at 1000 and 2000, so an export of all ports must
    // sort by time across the runs and cannot write one run after another.
    items.push_back(item(TReadingStore::TItem::Tick, 2, t0 + 1500));
    items.back().Reading.Hundredths = -62;
    // A day later, COM1 again.
    items.push_back(item(TReadingStore::TItem::Begin, 3, t0 + 86'400'000));
    items.back().Port = "COM1";
    items.push_back(item(TReadingStore::TItem::Tick, 3, t0 + 86'400'000));
    items.back().Reading.Hundredths = 1000;
    // The raw value differs from the reading only in this run: 9.80 was measured and 10.00 is the
    // corrected value. The other answered ticks leave Raw alone, and the export is expected to
    // repeat the reading there.
    items.back().Reading.Raw = 980;
    TReadingStore::TRunIds runs;
    std::vector<std::int64_t> touched;
    store.Write(items, runs, touched);
}

TEST(Cli, ExportWritesTheStoredReadingsOfAPortOrAllInEachFormat)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("readings.sqlite"));
    // This is local time, as are the dates given to --since and --until below, so the rows pick
    // the same readings in any time zone.
    const std::int64_t t0 = QDateTime(QDate(2026, 12, 14), QTime(10, 0)).toMSecsSinceEpoch();
    MakeStore(path, t0);
    const QStringList base{QStringLiteral("--export"), QStringLiteral("--store"), path};
    // A date alone as --until takes in that whole day, so 2026-12-14 keeps the readings from
    // 10:00. Both ends are inclusive: 10:00:01 to 10:00:01.500 gives exactly the ticks at 1000 and
    // 1500 ms. The port column appears when no port is named, and a port without readings gives
    // empty output with code 0.
    const struct {
        QStringList Arguments;
        const char* Expected;
    } cases[] = {
        // Every port's: each line says whose.
        {{QStringLiteral("--format"), QStringLiteral("csv")},
         "time,celsius,raw_celsius,sensor,port\nTIME,25.00,25.00,COM1,COM1\nTIME,,,COM1,COM1\n"
         "TIME,-0.62,-0.62,COM2,COM2\nTIME,25.02,25.02,COM1,COM1\nTIME,10.00,9.80,COM1,COM1\n"},
        {{QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("--until"), QStringLiteral("2026-12-14")},
         "{\"time\":\"TIME\",\"celsius\":25.00,\"raw_celsius\":25.00,\"sensor\":\"COM1\",\"port\":\"COM1\"}\n"
         "{\"time\":\"TIME\",\"celsius\":null,\"raw_celsius\":null,\"sensor\":\"COM1\",\"port\":\"COM1\"}\n"
         "{\"time\":\"TIME\",\"celsius\":-0.62,\"raw_celsius\":-0.62,\"sensor\":\"COM2\",\"port\":\"COM2\"}\n"
         "{\"time\":\"TIME\",\"celsius\":25.02,\"raw_celsius\":25.02,\"sensor\":\"COM1\",\"port\":\"COM1\"}\n"},
        {{QStringLiteral("COM1"), QStringLiteral("--format"), QStringLiteral("csv")},
         "time,celsius,raw_celsius,sensor\nTIME,25.00,25.00,COM1\nTIME,,,COM1\nTIME,25.02,25.02,COM1\n"
         "TIME,10.00,9.80,COM1\n"},
        {{QStringLiteral("COM2")}, "TIME -0.62 °C\n"},
        {{QStringLiteral("COM2"), QStringLiteral("--unit"), QStringLiteral("F")}, "TIME 30.88 °F\n"},
        {{QStringLiteral("COM1"), QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("--until"),
          QStringLiteral("2026-12-14")},
         "{\"time\":\"TIME\",\"celsius\":25.00,\"raw_celsius\":25.00,\"sensor\":\"COM1\"}\n"
         "{\"time\":\"TIME\",\"celsius\":null,\"raw_celsius\":null,\"sensor\":\"COM1\"}\n"
         "{\"time\":\"TIME\",\"celsius\":25.02,\"raw_celsius\":25.02,\"sensor\":\"COM1\"}\n"},
        {{QStringLiteral("--since"), QStringLiteral("2026-12-15"), QStringLiteral("--format"), QStringLiteral("json"),
          QStringLiteral("--unit"), QStringLiteral("K")},
         "{\"time\":\"TIME\",\"celsius\":10.00,\"raw_celsius\":9.80,\"kelvin\":283.15,\"sensor\":\"COM1\","
         "\"port\":\"COM1\"}\n"},
        {{QStringLiteral("--since"), QStringLiteral("2026-12-14T10:00:01"), QStringLiteral("--until"),
          QStringLiteral("2026-12-14T10:00:01.500")},
         "TIME COM1 --.--\nTIME COM2 -0.62 °C\n"},  // two sensors: each line names its own
        {{QStringLiteral("COM9")}, ""},
    };
    for (const auto& c : cases) {
        const TRun run = RunCli(base + c.Arguments);
        EXPECT_EQ(run.ExitCode, 0) << c.Arguments.join(' ').toStdString() << run.Err.toStdString();
        EXPECT_EQ(WithoutTimes(run.Out), QString::fromUtf8(c.Expected)) << c.Arguments.join(' ').toStdString();
    }
    // The exact times, as the window took them.
    const TRun csv = RunCli(base + QStringList{QStringLiteral("COM2"), QStringLiteral("--format"), QStringLiteral("csv")});
    const QString time = csv.Out.split('\n').value(1).section(',', 0, 0);
    // The stamps were blanked out in the comparisons above, so the exact millisecond is checked
    // here: COM2's one reading lies 1500 ms after t0. If the row were missing, value(1) would give
    // an empty string and the check would fail without a crash.
    EXPECT_EQ(QDateTime::fromString(time, Qt::ISODateWithMs).toMSecsSinceEpoch(), t0 + 1500);
}

// The window recording meanwhile: its commits sit in the log, not yet in
// the file, and it may hold the write lock; the export still reads every
// committed reading at once.
TEST(Cli, ExportReadsWhileTheWindowRecords)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("readings.sqlite"));
    const std::int64_t t0 = QDateTime(QDate(2026, 12, 14), QTime(10, 0)).toMSecsSinceEpoch();
    MakeStore(path, t0);
    // This second store stays open during the export. SQLite moves the log into the main file when
    // the last connection closes, so closing it first would take away the case under test.
    TReadingStore recording(path.toUtf8().toStdString(), TReadingStore::TAccess::Write, t0);
    TReadingStore::TRunIds runs;
    std::vector<std::int64_t> touched;
    TReadingStore::TItem begin;
    begin.Kind = TReadingStore::TItem::Begin;
    // MakeStore used run number 1 as well, for COM1. The export of COM3 below must hold this one
    // reading, so the two must not be taken for the same run.
    begin.Run = 1;
    begin.Port = "COM3";
    TReadingStore::TItem tick;
    tick.Run = 1;
    tick.Reading = {t0 + 2 * 86'400'000, 1234, TGapCause::None};
    recording.Write({begin, tick}, runs, touched);
    // IMMEDIATE takes SQLite's write lock now, before anything is written; a plain BEGIN would
    // wait for the first write. An export that needed this lock itself would be held up or fail.
    recording.Db().Exec("BEGIN IMMEDIATE");  // the next batch under way

    const TRun run = RunCli({QStringLiteral("--export"), QStringLiteral("--store"), path, QStringLiteral("COM3")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(WithoutTimes(run.Out), "TIME 12.34 °C\n");
    // The checks since BEGIN are EXPECTs, which do not leave the test when they fail, so the
    // transaction is closed before the store is destroyed.
    recording.Db().Exec("COMMIT");
}

// A store that is not there yet gives code 2, while a file that is no store and a time that makes
// no sense give 1.
TEST(Cli, ExportSaysWhatIsWrongWithTheStoreOrTheTimes)
{
    QTemporaryDir folder;
    const QString missing = folder.filePath(QStringLiteral("none.sqlite"));
    TRun run = RunCli({QStringLiteral("--export"), QStringLiteral("--store"), missing});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("no readings are stored yet"))) << run.Err.toStdString();
    // SQLite creates a missing file when opened in its usual mode, so the export must not open the
    // store that way.
    EXPECT_FALSE(QFile::exists(missing)) << "reading makes no store";

    const QString text = folder.filePath(QStringLiteral("text.sqlite"));
    {
        // The inner block closes the file, and so writes it out, before the program opens it.
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a store at all\n");
    }
    run = RunCli({QStringLiteral("--export"), QStringLiteral("--store"), text});
    EXPECT_EQ(run.ExitCode, 1) << "not a store";
    EXPECT_TRUE(run.Err.startsWith(QStringLiteral("thermometer-cli: ") + QDir::toNativeSeparators(text) +
                                   QStringLiteral(" cannot be used as a store of readings")))
        << run.Err.toStdString();

    // 2026-02-30 has the right form but is no day of the calendar, so checking the form is not
    // enough. The last row has a valid date, and it is the missing --export that is refused. No
    // row names a store: the options alone must decide.
    const struct {
        QStringList Arguments;
        const char* Says;
    } bad[] = {
        {{QStringLiteral("--export"), QStringLiteral("--since"), QStringLiteral("last week")}, "--since must be"},
        {{QStringLiteral("--export"), QStringLiteral("--until"), QStringLiteral("2026-02-30")}, "--until must be"},
        {{QStringLiteral("--demo"), QStringLiteral("--since"), QStringLiteral("2026-12-15")}, "go with --export"},
    };
    for (const auto& c : bad) {
        run = RunCli(c.Arguments);
        EXPECT_EQ(run.ExitCode, 1) << c.Says;
        EXPECT_TRUE(run.Err.contains(QString::fromLatin1(c.Says))) << run.Err.toStdString();
    }
}

}  // namespace

// The tests have their own main because Qt's classes expect an application object, which must
// exist before the first test and outlive the last. It keeps a reference to argc, so argc has to
// stay valid as long as it does. InitGoogleTest then takes its own options out of the arguments.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
