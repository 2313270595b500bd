// --settings FILE: every option of a recording as a key of one file, read
// strictly (unknown keys, bad values, passwords refused naming the file, the
// section and the key), the command line winning, the window's own file
// accepted, and the example that the package ships. The demo board reads.
#include "cli_process.h"
#include "settings/app_settings.h"
#include "store/reading_store.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace {

class Settings : public testing::Test {
protected:
    QString Path(const QString& name) const { return Folder.filePath(name); }
    // The file as written, at Path("thermometer.ini").
    QString Write(const QByteArray& text, const QString& name = QStringLiteral("thermometer.ini")) const
    {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return file.fileName();
    }
    QStringList Recording(const QString& settings, const QStringList& more = {}) const
    {
        return QStringList{"--demo", "--record", "--store", Path("readings.sqlite"), "--settings", settings} + more;
    }
    std::size_t StoredTicks(const QString& store) const
    {
        TReadingStore reading(store.toStdString(), TReadingStore::TAccess::Read, 0);
        std::size_t ticks = 0;
        reading.ForEachTick({}, 0, INT64_MAX, [&](const TReadingStore::TStoredTick&) { ++ticks; });
        return ticks;
    }

    QTemporaryDir Folder;
};

// Each key is read and held to its option's rules: a value that makes no
// sense ends the program at start, naming the file, the section and the key.
TEST_F(Settings, EachKeysValueIsCheckedByItsOptionsRules)
{
    ASSERT_TRUE(QDir(Folder.path()).mkpath(QStringLiteral("prom")));
    Write("-----BEGIN CERTIFICATE-----\n", QStringLiteral("some.pem"));
    const struct {
        const char* Section;
        const char* Lines;
        const char* Says;
    } cases[] = {
        {"record", "interval=fast", "[record] interval: --interval must be a number of seconds from 0.1 to 86400"},
        {"record", "unit=X", "[record] unit: --unit must be C, F or K"},
        {"record", "on-alarm=notify 'open", "[record] on-alarm: a quote is not closed"},
        {"alarm", "upper=hot", "[alarm] upper: --high must be a temperature"},
        {"alarm", "lower=cold", "[alarm] lower: --low must be a temperature"},
        {"alarm", "hysteresis=-1", "[alarm] hysteresis: --hysteresis must be 0 or more"},
        {"alarm", "hold_seconds=1.5", "[alarm] hold_seconds: --hold must be whole seconds"},
        {"alarm", "no_reading_seconds=100000", "[alarm] no_reading_seconds: --no-reading must be whole seconds"},
        {"sensors", "0x70-1=probe", "[sensors] 0x70-1: no sensor input"},
        {"sensors", "0x68-1=the fridge", "[sensors] 0x68-1: the fridge is no sensor name"},
        {"sensors", "0x68-1=fridge\n0x68-2=fridge", "[sensors] 0x68-2: "},
        {"mqtt", "url=http://broker", "[mqtt] url: --mqtt http://broker: "},
        {"mqtt", "url=mqtt://127.0.0.1\npassword-file=none", "[mqtt] password-file: "},
        {"mqtt", "url=mqtt://127.0.0.1\ncafile=none.pem", "[mqtt] cafile: "},
        {"mqtt", "url=mqtt://127.0.0.1\nid=a/b", "[mqtt] id: only letters, digits"},
        {"mqtt", "url=mqtt://127.0.0.1\ntopic=$SYS", "[mqtt] topic: --mqtt-topic is no topic prefix"},
        {"mqtt", "url=mqtt://127.0.0.1\ninterval=0.5", "[mqtt] interval: --mqtt-interval must be a number"},
        {"mqtt", "url=mqtt://127.0.0.1\ndiscovery-prefix=a/#", "[mqtt] discovery-prefix: --mqtt-discovery-prefix is no"},
        {"mqtt", "topic=house", "[mqtt] topic: --mqtt-topic goes with --mqtt"},
        {"http", "listen=99999", "[http] listen: --http 99999: "},
        {"http", "listen=8080\npassword-file=none", "[http] password-file: "},
        {"http", "listen=8080\nuser=a:b", "[http] user: a name of 1 to 64 characters"},
#ifndef _WIN32
        {"http", "listen=8080\ncert=none.pem\nkey=none.pem", "[http] cert: "},
        {"http", "listen=8080\ncert=some.pem\nkey=none.pem", "[http] key: "},
#endif
        {"textfile", "dir=nowhere", "[textfile] dir: "},
    };
    for (const auto& c : cases) {
        const QString file = Write(QStringLiteral("[%1]\n%2\n").arg(c.Section, c.Lines).toUtf8());
        const TRun run = RunCli(Recording(file, {"--count", "1"}));
        EXPECT_EQ(run.ExitCode, 1) << c.Lines;
        const QString expected = QDir::toNativeSeparators(file) + QStringLiteral(": ") + QString::fromUtf8(c.Says);
        EXPECT_TRUE(run.Err.startsWith(QStringLiteral("thermometer-cli: ") + expected))
            << c.Lines << ": " << run.Err.toStdString();
        EXPECT_TRUE(run.Out.isEmpty()) << c.Lines;
    }
    // A relative path is the file's folder's.
    const TRun textfile = RunCli(Recording(Write("[textfile]\ndir=nowhere\n"), {"--count", "1"}));
    EXPECT_TRUE(textfile.Err.contains(QDir::toNativeSeparators(Path("nowhere")) + " is not a folder"))
        << textfile.Err.toStdString();
}

// What the file cannot hold: sections and keys no option has (a misspelt
// key above all), passwords, more than a settings file ever needs, and what
// is no INI text at all.
TEST_F(Settings, UnknownKeysPasswordsAndOversizeAreRefused)
{
    const struct {
        QByteArray Text;
        const char* Says;
    } cases[] = {
        {"[mqtt]\nurl=mqtt://127.0.0.1\npasword-file=secret\n", "[mqtt] pasword-file: no such key; the keys of [mqtt] "
                                                                "are url, password-file, cafile, id, topic, interval, "
                                                                "discovery-prefix"},
        {"[recording]\ninterval=2\n", "[recording] interval: no such section"},
        {"interval=2\n", "[General] interval: no such key outside a section"},
        {"[alarm]\nhigh=30\n", "[alarm] high: no such key; the keys of [alarm] are upper, lower"},
        {"[mqtt]\nurl=mqtt://127.0.0.1\npassword=hunter2\n", "[mqtt] password: a password is never kept in the "
                                                             "settings file"},
        {"[http]\nPassword=hunter2\n", "[http] Password: a password is never kept"},
        {"[other]\nweb-password=hunter2\n", "[other] web-password: a password is never kept"},
        {"[mqtt]\nurl=mqtt://user:hunter2@127.0.0.1\n", "[mqtt] url: a password in the URL"},
        {"[record]\non-alarm=" + QByteArray(5000, 'x') + "\n", "[record] on-alarm: a value of more than 4096 characters"},
        {"; a comment\n" + QByteArray(70 * 1024, ';') + "\n", "more than 64 KiB"},
        {"[record]\ninterval\n", "line 2: neither a [section] nor a KEY=VALUE line"},
        {"[record\ninterval=2\n", "line 1: neither a [section] nor a KEY=VALUE line"},
        {"[record]\ninterval=2\x01\n", "line 2: a control character"},
        {"[record]\ninterval=\xff\xfe\n", "not a text file in UTF-8"},
        {"[alarm]\nupper=@Rect(1 2 3 4)\n", "[alarm] upper: not a text value"},
    };
    for (const auto& c : cases) {
        const QString file = Write(c.Text);
        const TRun run = RunCli(Recording(file, {"--count", "1"}));
        EXPECT_EQ(run.ExitCode, 1) << c.Says;
        EXPECT_TRUE(run.Err.startsWith(QStringLiteral("thermometer-cli: %1: %2")
                                           .arg(QDir::toNativeSeparators(file), QString::fromUtf8(c.Says))))
            << c.Says << ": " << run.Err.toStdString();
        EXPECT_FALSE(run.Err.contains(QStringLiteral("hunter2"))) << "a secret is never repeated";
    }
    const TRun missing = RunCli(Recording(Path("none.ini")));
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_TRUE(missing.Err.contains(QStringLiteral("none.ini is not a file"))) << missing.Err.toStdString();
}

// The keys take effect as their options do: the interval and the unit of
// what is written, the store (beside the file), the alarm and its command,
// the textfile, the sensors.
TEST_F(Settings, TheKeysTakeEffectAsTheirOptionsDo)
{
    ASSERT_TRUE(QDir(Folder.path()).mkpath(QStringLiteral("prom")));
    const QString hookLog = Path("hook.log");
    const QString file = Write(QStringLiteral("[record]\nstore=kept.sqlite\ninterval=0.3\nunit=F\n"
                                              "on-alarm=\"'%1' '%2'\"\n[alarm]\nupper=22\nhold_seconds=0\n"
                                              "[textfile]\ndir=prom\n")
                                   .arg(QStringLiteral(ALARM_PROBE), hookLog)
                                   .toUtf8());
    const TRun run = RunCli({"--demo", "--record", "--settings", file, "--count", "3", "--format", "json"},
                            QStringLiteral("21.50,22.50,22.50"));
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QStringList lines = run.Out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << run.Out.toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\"fahrenheit\":72.50"))) << lines[1].toStdString();
    const QRegularExpression time(QStringLiteral("\"time\":\"([^\"]+)\""));
    const qint64 spanMs = QDateTime::fromString(time.match(lines[0]).captured(1), Qt::ISODateWithMs)
                              .msecsTo(QDateTime::fromString(time.match(lines[2]).captured(1), Qt::ISODateWithMs));
    EXPECT_GE(spanMs, 500) << "two intervals of 0.3 s";
    EXPECT_LT(spanMs, 1500) << "two intervals of 0.3 s, not of the default 1 s";
    EXPECT_TRUE(run.Err.contains(QStringLiteral("high-temperature alarm started on COM1: 72.50 °F")))
        << run.Err.toStdString();
    EXPECT_TRUE(AwaitFileWith(hookLog, QStringLiteral("start")).contains(QStringLiteral("start")));
    EXPECT_EQ(StoredTicks(Path("kept.sqlite")), 3u) << "the store is the file's folder's";
    EXPECT_TRUE(QFile::exists(Path("prom/thermometer-COM1.prom")));

    const QString sensors = Write("[record]\ninterval=0.1\n[sensors]\n0x69-1=freezer\n0x68-2=fridge\n",
                                  QStringLiteral("sensors.ini"));
    const TRun plain = RunCli({"--demo", "--settings", sensors, "--count", "2", "--format", "csv"});
    EXPECT_EQ(plain.ExitCode, 0) << plain.Err.toStdString();
    const QStringList rows = plain.Out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 5) << plain.Out.toStdString();
    EXPECT_TRUE(rows[1].endsWith(QStringLiteral(",fridge")) && rows[2].endsWith(QStringLiteral(",freezer")))
        << "in the order of their inputs: " << plain.Out.toStdString();
}

// An option on the command line wins over its key; a key the run does not
// take (MQTT, the alarms and the textfile in a plain read, MQTT in a
// textfile run) is left be.
TEST_F(Settings, TheCommandLineWinsOptionByOption)
{
    const QByteArray keys = "[record]\ninterval=5\nunit=F\n[alarm]\nupper=22\n[sensors]\n0x68-1=fridge\n0x68-2=freezer\n";
    const QString file = Write(keys);
    const TRun run = RunCli(Recording(file, {"--count", "2", "--interval", "0.2", "--unit", "C", "--high", "30"}),
                            QStringLiteral("22.50/22.50"));
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, "fridge 22.50 °C\nfreezer 22.50 °C\nfridge 22.50 °C\nfreezer 22.50 °C\n");
    EXPECT_FALSE(run.Err.contains(QStringLiteral("alarm started"))) << run.Err.toStdString();

    // One sensor's limit on the command line keeps the file's for the others.
    const TRun own = RunCli(Recording(file, {"--count", "1", "--interval", "0.2", "--high", "freezer=30"}),
                            QStringLiteral("22.50/22.50"));
    EXPECT_TRUE(own.Err.contains(QStringLiteral("high-temperature alarm started on fridge (COM1)")))
        << own.Err.toStdString();
    EXPECT_FALSE(own.Err.contains(QStringLiteral("alarm started on freezer (COM1)"))) << own.Err.toStdString();

    // --sensor replaces the whole [sensors] section.
    const TRun sensor = RunCli(Recording(file, {"--count", "1", "--interval", "0.1", "--sensor", "0x69:1=cellar",
                                                "--high", "30"}),
                               QStringLiteral("21.00"));
    EXPECT_EQ(sensor.Out, "69.80 °F\n") << sensor.Err.toStdString();

    // A plain read takes the interval, the unit and the sensors, not the
    // recording's alarms and broker.
    ASSERT_TRUE(QDir(Folder.path()).mkpath(QStringLiteral("prom")));
    const QString service =
        Write(keys + "[mqtt]\nurl=mqtt://127.0.0.1:1\n[textfile]\ndir=prom\n", QStringLiteral("service.ini"));
    const TRun plain = RunCli({"--demo", "--settings", service, "--count", "1", "--interval", "0.2"},
                              QStringLiteral("22.50/22.50"));
    EXPECT_EQ(plain.ExitCode, 0) << plain.Err.toStdString();
    EXPECT_EQ(plain.Out, "fridge 72.50 °F\nfreezer 72.50 °F\n");
    EXPECT_TRUE(plain.Err.isEmpty()) << plain.Err.toStdString();
    EXPECT_TRUE(QDir(Path("prom")).isEmpty(QDir::Files)) << "no textfile, which would keep the read going";

    // A textfile run takes the alarms, as --textfile does, but publishes
    // nothing: MQTT goes with --record.
    const TRun textfile = RunCli({"--demo", "--settings", service, "--textfile", Path("prom"), "--count", "1",
                                  "--interval", "0.2"},
                                 QStringLiteral("22.50/22.50"));
    EXPECT_EQ(textfile.ExitCode, 0) << textfile.Err.toStdString();
    EXPECT_TRUE(textfile.Err.contains(QStringLiteral("high-temperature alarm started on fridge (COM1)")))
        << textfile.Err.toStdString();
    EXPECT_FALSE(textfile.Err.contains(QStringLiteral("MQTT"))) << textfile.Err.toStdString();
}

// A copy of the window's own file, as the window writes it: its own keys
// are known and left be, its alarms and sensors taken.
TEST_F(Settings, TheWindowsOwnFileIsAccepted)
{
    const QString path = Path("window.ini");
    TAppSettings window;
    window.Alarm.Upper = 2200;
    window.Alarm.NoReadingMs = 0;
    window.LastPort = QStringLiteral("/dev/ttyUSB0");
    window.KeepMeasuring = window.StartAtLaunch = true;
    window.Unit = TTempUnit::Fahrenheit;
    window.Sensors = {{0x68, 1, "fridge"}, {0x68, 2, {}}};
    window.PanelInput = std::make_pair(0x68, 2);
    TSettingsFile(path).Save(window);
    QSettings(path, QSettings::IniFormat).setValue(QStringLiteral("language"), QStringLiteral("en"));

    const TRun run = RunCli(Recording(path, {"--count", "1", "--interval", "0.2"}), QStringLiteral("22.50/21.00"));
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, "fridge 22.50 °C\n0x68-2 21.00 °C\n") << "the window's unit is its own";
    EXPECT_TRUE(run.Err.startsWith(QStringLiteral("thermometer-cli: high-temperature alarm started on fridge (COM1)")))
        << run.Err.toStdString();
}

// The Windows service's options, as Linux answers them: parsed and checked
// as a recording's first, so that a bad option is refused as such, and the
// service's own store's folder holding the port's settings file.
TEST_F(Settings, TheServicesOptionsAreCheckedAsARecordingsFirst)
{
    const TRun bad = RunCli({"--install-service", "--high", "warm", "COM7"});
    EXPECT_EQ(bad.ExitCode, 1);
    EXPECT_TRUE(bad.Err.contains(QStringLiteral("--high must be a temperature"))) << bad.Err.toStdString();
    EXPECT_EQ(RunCli({"--remove-service"}).ExitCode, 1);
    EXPECT_EQ(RunCli({"--install-service", "--remove-service", "COM7"}).ExitCode, 1);

    Write("[alarm]\nupper=hot\n", QStringLiteral("thermometer-COM17.ini"));
    QProcessEnvironment system;
    system.insert(QStringLiteral("THERMO_SYSTEM_STORE"), Path("readings.sqlite"));
    const TRun beside = RunCli({"--install-service", "COM17"}, {}, {}, system);
    EXPECT_EQ(beside.ExitCode, 1);
    EXPECT_TRUE(beside.Err.startsWith(QStringLiteral("thermometer-cli: %1: [alarm] upper: ")
                                          .arg(QDir::toNativeSeparators(Path("thermometer-COM17.ini")))))
        << beside.Err.toStdString();
#ifndef _WIN32
    for (const char* option : {"--install-service", "--remove-service"}) {
        const TRun run = RunCli({option, "COM8"}, {}, {}, system);
        EXPECT_EQ(run.ExitCode, 1) << option;
        EXPECT_EQ(run.Err, QStringLiteral("thermometer-cli: %1 is for Windows; on Linux use the package's "
                                          "thermometer@PORT unit (docs/service.md)\n")
                               .arg(QLatin1String(option)));
    }
#endif
}

#ifndef _WIN32
// The example the package ships: every key it names is one the program
// takes, with a value that makes sense once its files are there, and it
// names every key there is. Linux's --install-service checks a recording's
// options, and says what Linux uses instead, only once they all pass.
TEST_F(Settings, TheShippedExampleHoldsEveryKeyAndEachIsTaken)
{
    QString example = ReadFile(QStringLiteral(EXAMPLE_SETTINGS));
    ASSERT_FALSE(example.isEmpty());
    // The keys as the manual's list of options names them.
    const TRun manual = RunCli({"--help-manual"});
    const QString manualText = QString(manual.Out).replace(QStringLiteral("\\-"), QStringLiteral("-"));
    const QRegularExpression place(QStringLiteral(R"(Settings file: \[([a-z]+)\](?: ([a-z_-]+))?)"));
    std::set<QString> keys;
    for (auto match = place.globalMatch(manualText); match.hasNext();) {
        const QRegularExpressionMatch one = match.next();
        keys.insert(one.captured(1) + '/' + one.captured(2));
    }
    ASSERT_GE(keys.size(), 20u) << manual.Out.toStdString();
    // Uncommented, in a folder of its own with the files it names.
    const QRegularExpression line(QStringLiteral(R"(^;([a-z0-9_-]+) = )"), QRegularExpression::MultilineOption);
    example.replace(line, QStringLiteral("\\1 = "));
    example.replace(QStringLiteral("/etc/thermometer/"), Path("etc/"));
    example.replace(QStringLiteral("/var/lib/prometheus/node-exporter"), Path("textfile"));
    example.replace(QStringLiteral("/var/lib/thermometer/"), Path(""));
    ASSERT_TRUE(QDir(Folder.path()).mkpath(QStringLiteral("etc")) && QDir(Folder.path()).mkpath(QStringLiteral("textfile")));
    for (const char* secret : {"etc/mqtt-password", "etc/web-password"}) {
        Write("a password\n", QString::fromLatin1(secret));
        QFile::setPermissions(Path(QString::fromLatin1(secret)), QFile::ReadOwner | QFile::WriteOwner);
    }
    Write("-----BEGIN CERTIFICATE-----\n", QStringLiteral("etc/broker-ca.crt"));
    QProcess openssl;
    openssl.setWorkingDirectory(Path("etc"));
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                   "web.key", "-out", "web.crt", "-days", "2", "-subj", "/CN=localhost"});
    ASSERT_TRUE(openssl.waitForFinished(30000) && openssl.exitCode() == 0);
    const QString file = Write(example.toUtf8(), QStringLiteral("example.ini"));
    QSettings uncommented(file, QSettings::IniFormat);
    std::set<QString> written;
    for (const QString& key : uncommented.allKeys())
        written.insert(key.startsWith(QLatin1String("sensors/")) ? QStringLiteral("sensors/") : key);
    EXPECT_EQ(written, keys) << "the example has every key of the manual, and no other";

    const TRun run = RunCli({"--install-service", "--settings", file, "ttyUSB0"});
    EXPECT_EQ(run.Err, QStringLiteral("thermometer-cli: --install-service is for Windows; on Linux use the package's "
                                      "thermometer@PORT unit (docs/service.md)\n"));
}
#endif

}  // namespace
