// The command line as ParseCommandLine makes it: each key of the settings
// file lands where its option puts its value, the command line winning, and
// the Windows service's options with their own store and settings file.
#include "cli/command_options.h"
#include "store/store_path.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each test gets a fresh fixture from googletest, so it starts with an empty folder of its own and
// a file count of zero. The folder is deleted with the fixture, along with whatever Write put
// there.
class CommandOptions : public testing::Test {
protected:
    // Puts a file into the test's folder, replacing one of the same name, and returns its full
    // path. The checks inside are EXPECT_ and not ASSERT_, because ASSERT_ returns without a value
    // and so compiles only in a void function.
    QString Write(const QString& name, const QByteArray& text) const
    {
        QFile file(Folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return file.fileName();
    }
    // The command a recording with this settings file and these options makes;
    // none when it is refused.
    std::optional<TCommand> Parse(const QByteArray& settings, const QStringList& more = {}) const
    {
        // A file of its own each time: QSettings keeps what it read of a
        // path, and takes a file of the same size and time for the same.
        TCommand command;
        // The count goes up before the name is made, so the first file of a test is
        // thermometer-1.ini. The test's own options come last, after the settings file.
        const QStringList arguments =
            QStringList{"thermometer-cli", "--demo", "--record", "--settings",
                        Write(QStringLiteral("thermometer-%1.ini").arg(++Files), settings)} +
            more;
        if (ParseCommandLine(arguments, command))
            return std::nullopt;
        return command;
    }

    QTemporaryDir Folder;
    // Mutable because Parse is const and still has to count the files it writes.
    mutable int Files = 0;
};

// Every key of the file, and where its value goes.
TEST_F(CommandOptions, EachKeyOfTheFileSetsWhatItsOptionSets)
{
    // These two files and the folder prom have to exist before the cases run, since the cases name
    // them by relative path. Such paths are expected to resolve against the settings file's
    // folder, not the working directory. The line end after the password is not part of it: the
    // cases below expect "a password".
    Write(QStringLiteral("secret"), "a password\n");
    Write(QStringLiteral("ca.pem"), "-----BEGIN CERTIFICATE-----\n");
    ASSERT_TRUE(QDir(Folder.path()).mkpath(QStringLiteral("prom")));
    const QString folder = Folder.path();
    // Each case is a whole settings file and a check of the command it makes. Temperatures arrive
    // in hundredths of a degree and times in milliseconds: "30,5", with a decimal comma, becomes
    // 3050, and an interval of 2.5 becomes 2500. The mqtt cases all carry a url and the http cases
    // a listen, next to the key under test.
    const struct {
        const char* Lines;
        // Some checks capture folder by reference, so it has to outlive the loop that calls them.
        std::function<void(const TCommand&)> Check;
    } cases[] = {
        {"[record]\nstore=kept.sqlite",
         [&](const TCommand& c) { EXPECT_EQ(c.StorePath, folder + "/kept.sqlite"); }},
        {"[record]\ninterval=2.5", [](const TCommand& c) { EXPECT_EQ(c.Plan.IntervalMs, 2500); }},
        {"[record]\nunit=K", [](const TCommand& c) { EXPECT_EQ(c.Plan.Unit, TTempUnit::Kelvin); }},
        {"[record]\non-alarm=notify-send alarm", [](const TCommand& c) { EXPECT_EQ(c.Plan.OnAlarm, "notify-send alarm"); }},
        {"[alarm]\nupper=30,5", [](const TCommand& c) { EXPECT_EQ(c.Plan.Alarms.Upper, 3050); }},
        {"[alarm]\nlower=-2", [](const TCommand& c) { EXPECT_EQ(c.Plan.Alarms.Lower, -200); }},
        {"[alarm]\nhysteresis=1", [](const TCommand& c) { EXPECT_EQ(c.Plan.Alarms.Hysteresis, 100); }},
        {"[alarm]\nhold_seconds=300", [](const TCommand& c) { EXPECT_EQ(c.Plan.Alarms.HoldMs, 300000); }},
        {"[alarm]\nno_reading_seconds=0", [](const TCommand& c) { EXPECT_EQ(c.Plan.Alarms.NoReadingMs, 0); }},
        {"[sensors]\n0x69-2=freezer\n0x68-1=",
         [](const TCommand& c) {
             // The file names 0x69-2 first, yet 0x68 is expected first: the picks come out in
             // order of address, not of the file. A key without a value picks the sensor and
             // leaves its name empty.
             EXPECT_EQ(c.Plan.Sensors, (std::vector<TSensorPick>{{0x68, 1, {}}, {0x69, 2, "freezer"}}));
         }},
        {"[mqtt]\nurl=mqtt://someone@broker.lan:1884",
         [](const TCommand& c) {
             // ASSERT_ leaves only this lambda, which is enough to keep the lines below from
             // reading an empty Mqtt.
             ASSERT_TRUE(c.Plan.Mqtt);
             EXPECT_EQ(c.Plan.Mqtt->Login.Url.Host, "broker.lan");
             EXPECT_EQ(c.Plan.Mqtt->Login.Url.User, "someone");
             EXPECT_EQ(c.Plan.Mqtt->Login.Url.Port, 1884);
         }},
        {"[mqtt]\nurl=mqtt://broker.lan\npassword-file=secret",
         [](const TCommand& c) { EXPECT_EQ(c.Plan.Mqtt->Login.Password, "a password"); }},
        {"[mqtt]\nurl=mqtt://broker.lan\ncafile=ca.pem",
         [&](const TCommand& c) { EXPECT_EQ(c.Plan.Mqtt->Login.CaFile, QDir::toNativeSeparators(folder + "/ca.pem").toStdString()); }},
        {"[mqtt]\nurl=mqtt://broker.lan\nid=cellar", [](const TCommand& c) { EXPECT_EQ(c.Plan.Mqtt->Topics.Id, "cellar"); }},
        {"[mqtt]\nurl=mqtt://broker.lan\ntopic=house", [](const TCommand& c) { EXPECT_EQ(c.Plan.Mqtt->Topics.Prefix, "house"); }},
        {"[mqtt]\nurl=mqtt://broker.lan\ninterval=30", [](const TCommand& c) { EXPECT_EQ(c.Plan.Mqtt->FloorMs, 30000); }},
        {"[mqtt]\nurl=mqtt://broker.lan\ndiscovery-prefix=ha",
         [](const TCommand& c) { EXPECT_EQ(c.Plan.Mqtt->Topics.DiscoveryPrefix, "ha"); }},
        {"[http]\nlisten=8081",
         [](const TCommand& c) {
             ASSERT_TRUE(c.Plan.Http);
             EXPECT_EQ(c.Plan.Http->Address.Port, 8081);
             EXPECT_TRUE(c.Plan.Http->Address.Loopback);
         }},
        {"[http]\nlisten=0.0.0.0:8081\npassword-file=secret",
         [](const TCommand& c) {
             EXPECT_FALSE(c.Plan.Http->Address.Loopback);
             EXPECT_EQ(c.Plan.Http->Password, "a password");
         }},
        {"[http]\nlisten=8081\nuser=reader", [](const TCommand& c) { EXPECT_EQ(c.Plan.Http->User, "reader"); }},
        {"[textfile]\ndir=prom", [&](const TCommand& c) { EXPECT_EQ(c.Plan.TextfileFolder, folder + "/prom"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Lines);
        const std::optional<TCommand> command = Parse(c.Lines);
        // A refused file ends the whole test here, since there is no command to check; the trace
        // above tells which case it was.
        ASSERT_TRUE(command);
        c.Check(*command);
    }
}

TEST_F(CommandOptions, TheCommandLineWinsOverTheFileOptionByOption)
{
    // The winning goes by single value, even within one section: --high replaces upper with 2000
    // while lower stays at the file's 200, and the topic becomes "lab" while the broker's host is
    // still the file's.
    const std::optional<TCommand> command =
        Parse("[record]\ninterval=5\nunit=F\n[alarm]\nupper=30\nlower=2\n[mqtt]\nurl=mqtt://broker.lan\ntopic=house\n",
              {"--interval", "0.5", "--high", "20", "--mqtt-topic", "lab"});
    ASSERT_TRUE(command);
    EXPECT_EQ(command->Plan.IntervalMs, 500);
    EXPECT_EQ(command->Plan.Unit, TTempUnit::Fahrenheit) << "the file's, where no option is given";
    EXPECT_EQ(command->Plan.Alarms.Upper, 2000);
    EXPECT_EQ(command->Plan.Alarms.Lower, 200);
    EXPECT_EQ(command->Plan.Mqtt->Topics.Prefix, "lab");
    EXPECT_EQ(command->Plan.Mqtt->Login.Url.Host, "broker.lan");
}

// --install-service is a recording, checked as one, in the system
// service's store, with the port's settings file beside it where it is.
TEST_F(CommandOptions, TheServiceRecordsIntoTheSystemStoreWithThePortsSettings)
{
    // The variable belongs to the whole process, so it must be cleared at the end or later tests
    // would see this store. The checks in this test are EXPECT_, which carry on after a failure;
    // an ASSERT_ would return before the clearing.
    qputenv("THERMO_SYSTEM_STORE", QDir::toNativeSeparators(Folder.filePath("readings.sqlite")).toLocal8Bit());
    const QString beside = Write(QStringLiteral("thermometer-COM12.ini"), "[record]\ninterval=2\n");
    for (const char* option : {"--install-service", "--as-service"}) {
        TCommand command;
        // An empty result means the command was accepted and is to be carried out.
        EXPECT_FALSE(ParseCommandLine({"thermometer-cli", option, "COM12"}, command)) << option;
        EXPECT_TRUE(command.Record && command.Plan.KeepGoing) << option;
        // cleanPath turns both sides to forward slashes, as the variable was set with native
        // separators.
        EXPECT_EQ(QDir::cleanPath(command.StorePath), QDir::cleanPath(Folder.filePath("readings.sqlite"))) << option;
        EXPECT_EQ(QDir::cleanPath(command.SettingsPath), QDir::cleanPath(beside)) << option;
        EXPECT_EQ(command.Plan.IntervalMs, 2000) << option;
    }
    TCommand elsewhere;
    // A store given by option wins over the system one and is kept as typed.
    EXPECT_FALSE(ParseCommandLine({"thermometer-cli", "--install-service", "--store", "other.sqlite", "COM13"}, elsewhere));
    EXPECT_EQ(elsewhere.StorePath, "other.sqlite");
    EXPECT_TRUE(elsewhere.SettingsPath.isEmpty()) << "no COM13.ini there";
    TCommand removal;
    EXPECT_FALSE(ParseCommandLine({"thermometer-cli", "--remove-service", "COM12"}, removal));
    EXPECT_TRUE(removal.RemoveService);
    EXPECT_EQ(removal.Plan.Port, "COM12");
    TCommand withMore;
    // Removal takes the port, but an alarm limit beside it is refused with 1.
    EXPECT_EQ(ParseCommandLine({"thermometer-cli", "--remove-service", "--high", "3", "COM12"}, withMore), 1);
    qunsetenv("THERMO_SYSTEM_STORE");
}

}  // namespace
