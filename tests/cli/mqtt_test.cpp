// thermometer-cli --record --mqtt against Debian's real mosquitto broker:
// Home Assistant's discovery, the states and their rate, the alarms, the
// last will, a broker that goes away and comes back, a login or a
// certificate refused, and --mqtt-forget. Several sensors: each its
// entities and alarms, kept under its address and channel whatever it is
// called, and taken out of Home Assistant once it is no longer read. The
// demo board reads.
#include "cli_process.h"
#include "mqtt_broker.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <set>

namespace {

using TMessages = std::vector<TWatcher::TMessage>;

// Keeps the order of arrival, so a test can compare a topic's whole history at once, repeats and
// empty payloads included. A topic never heard of gives an empty vector.
std::vector<std::string> Payloads(const TMessages& messages, const std::string& topic)
{
    std::vector<std::string> payloads;
    for (const auto& message : messages)
        if (message.Topic == topic)
            payloads.push_back(message.Payload);
    return payloads;
}

// A payload that does not parse, or is no JSON object, gives an empty object: a field compared
// with its expected text then fails the check instead of stopping the test.
QJsonObject Json(const std::string& payload)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object();
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa". Give it a part that is not empty, as an empty one matches at every position.
int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Each test gets a fixture of its own, hence an empty folder, its own broker and a watcher on it:
// nothing retained in one test is seen by the next.
class Mqtt : public testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test's body, so no test runs against a broker
    // that did not start; its log tells why.
    void SetUp() override { ASSERT_TRUE(Broker.Ok) << Broker.TakeLog(); }

    // The options shared by the tests that publish as COM1 unless told otherwise, with those of
    // the test appended. Keep --demo first: Start drops the first element of the list it is
    // handed. The password is the name of a file among the broker's own, not the secret itself.
    QStringList Publishing(const QStringList& more, const char* password = "password") const
    {
        return QStringList{"--demo", "--record", "--store", Folder.filePath("readings.sqlite"), "--mqtt", Broker.Url(),
                           "--mqtt-password-file", QString::fromStdString(Broker.Path(password))} +
               more;
    }
    // A recording service in the background.
    void Start(QProcess& service, const QStringList& arguments, const QString& script = QStringLiteral("21.50"))
    {
        // mid(1) takes the leading --demo off, so a list that begins with another option would
        // lose that one silently.
        StartDemo(service, QStringLiteral("THERMO_DEMO_SCRIPT"), script, arguments.mid(1));
        // Ends only Start when it fails: the test is marked as failed but its body goes on.
        ASSERT_TRUE(service.waitForStarted());
    }
    // SIGTERM is the orderly end, where the service can still finish what it has to say. Waiting
    // for the exit comes before reading its standard error, so that the counts of its lines are
    // made on the complete text.
    static void Stop(QProcess& service)
    {
        ::kill(static_cast<pid_t>(service.processId()), SIGTERM);
        service.waitForFinished(15000);
    }
    // True if the pair came at any time, also when a later message replaced it; where the latest
    // value matters, the tests use Last. Being static, it can be called from lambdas that capture
    // nothing.
    static bool Has(const TMessages& messages, const std::string& topic, const std::string& payload)
    {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const auto& message) { return message.Topic == topic && message.Payload == payload; });
    }

    // The order of these members matters: the watcher takes its port from the broker and so must
    // be declared after it. Destruction runs the other way, the watcher going first and the folder
    // last.
    QTemporaryDir Folder;
    TBroker Broker;
    TWatcher Watcher{Broker.Port};
};

// One run of six ticks, one scripted value each, checked topic by topic: availability,
// temperature, alarm, discovery, state, and then what stays retained.
TEST_F(Mqtt, PublishesTheDiscoveryTheStatesAtTheirRateAndTheAlarms)
{
    // The limit of 22 lies between the scripted values, so the alarm both starts and ends within
    // the run. With --no-reading 0 that alarm counts as not set, as the check of the removed
    // entities expects.
    const TRun run = RunCli(Publishing({"--count", "6", "--interval", "0.2", "--high", "22", "--no-reading", "0"}),
                            QStringLiteral("21.50,21.52,21.60,22.50,22.50,21.00"));
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.startsWith(QStringLiteral("thermometer-cli: MQTT: connected to the broker at 127.0.0.1:")))
        << run.Err.toStdString();
    // The run is over, but its messages reach the watcher through the broker in their own time.
    // Offline closes the availability topic, so the messages are taken only once it is in.
    ASSERT_TRUE(Watcher.Await([](const TMessages& m) { return Has(m, "thermometer/COM1/availability", "offline"); }));
    const TMessages messages = Watcher.Taken();

    EXPECT_EQ(Payloads(messages, "thermometer/COM1/availability"), (std::vector<std::string>{"online", "offline"}));
    // By the script: 21.50 is the first; 21.52 is only 0.02 away and is left out; 21.60 is 0.10
    // away and goes out; 22.50 goes out once; 21.00 ends it.
    EXPECT_EQ(Payloads(messages, "thermometer/COM1/celsius"),
              (std::vector<std::string>{"21.50", "21.60", "22.50", "21.00"}))
        << "0.05 °C or the floor; 21.52 and the second 22.50 are not news";
    // OFF comes with the first reading, ON at the first 22.50, above 22, and OFF at 21.00. The
    // second 22.50 does not repeat the ON.
    EXPECT_EQ(Payloads(messages, "thermometer/COM1/alarm/high"), (std::vector<std::string>{"OFF", "ON", "OFF"}));

    const QJsonObject temperature = Json(Last(messages, "homeassistant/sensor/thermometer_COM1/temperature/config")->Payload);
    EXPECT_EQ(temperature["device_class"].toString(), "temperature");
    EXPECT_EQ(temperature["state_topic"].toString(), "thermometer/COM1/celsius");
    // No MQTT interval is given here, so 30 is what the defaults yield; the settings file test
    // gets 3 from an interval of 1.
    EXPECT_EQ(temperature["expire_after"].toInt(), 30);
    EXPECT_EQ(temperature["device"]["name"].toString(), "Thermometer COM1");
    const TWatcher::TMessage* high = Last(messages, "homeassistant/binary_sensor/thermometer_COM1/alarm_high/config");
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(Json(high->Payload)["device_class"].toString(), "heat");
    // The removal has to be really sent: an empty payload on a retained topic clears what an
    // earlier run may have left there. Hence the null check first, which tells an empty message
    // from none at all.
    for (const char* unset : {"alarm_low", "alarm_no_reading"}) {
        const TWatcher::TMessage* removed =
            Last(messages, std::string("homeassistant/binary_sensor/thermometer_COM1/") + unset + "/config");
        ASSERT_NE(removed, nullptr) << unset;
        EXPECT_TRUE(removed->Payload.empty()) << unset << ": an alarm not set has its entity removed";
    }
    QStringList stateTimes;
    for (const std::string& payload : Payloads(messages, "thermometer/COM1/state"))
        stateTimes << Json(payload)["time"].toString();
    // removeDuplicates returns how many entries it took out, so 0 means that no two states carry
    // the same time.
    EXPECT_EQ(stateTimes.removeDuplicates(), 0) << "one state a tick, also when it starts or ends an alarm";
    const QJsonObject state = Json(Last(messages, "thermometer/COM1/state")->Payload);
    EXPECT_EQ(state["celsius"].toDouble(), 21.0);
    EXPECT_EQ(state["port"].toString(), "COM1");
    EXPECT_TRUE(QDateTime::fromString(state["time"].toString(), Qt::ISODateWithMs).isValid());

    // What a newcomer gets: the retained messages, as a restarted Home
    // Assistant does.
    TWatcher newcomer(Broker.Port);
    ASSERT_TRUE(newcomer.Await([](const TMessages& m) {
        return Has(m, "thermometer/COM1/alarm/high", "OFF") && Has(m, "thermometer/COM1/availability", "offline") &&
               Last(m, "homeassistant/sensor/thermometer_COM1/temperature/config");
    }));
    // A broker sets the retain flag on what it delivers from its store to a new subscriber, while
    // a message passed on live comes without it.
    for (const auto& message : newcomer.Taken())
        EXPECT_TRUE(message.Retained) << message.Topic;
}

// A tick without a reading publishes no temperature, only a state that has
// none.
// The [mqtt] keys of the settings file publish as their options do: the
// broker, its password file, the topics, the name and the discovery prefix.
TEST_F(Mqtt, TheSettingsFilesKeysPublishAsTheOptionsDo)
{
    const QString settings = Folder.filePath("thermometer.ini");
    {
        // The block closes the file, and so flushes it, before the program is started to read it.
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[mqtt]\nurl=%1\npassword-file=%2\ntopic=thermometer/house\nid=cellar\n"
                                  "discovery-prefix=homeassistant/lab\ninterval=1\n")
                       .arg(Broker.Url(), QString::fromStdString(Broker.Path("password")))
                       .toUtf8());
    }
    // No --mqtt option at all: whatever is published can only come from the settings file.
    const TRun run = RunCli({"--demo", "--record", "--store", Folder.filePath("readings.sqlite"), "--settings",
                             settings, "--count", "2", "--interval", "0.2"},
                            QStringLiteral("21.50"));
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // Within the topics the broker lets it publish to.
    ASSERT_TRUE(Watcher.Await(
        [](const TMessages& m) { return Has(m, "thermometer/house/cellar/availability", "offline"); }))
        << run.Err.toStdString();
    const TMessages messages = Watcher.Taken();
    // Two ticks, both 21.50, make one message. The topic is the configured prefix, then the id,
    // then the value's name.
    EXPECT_EQ(Payloads(messages, "thermometer/house/cellar/celsius"), (std::vector<std::string>{"21.50"}));
    // The discovery prefix stands in front as it is, slash included, and the id cellar takes the
    // place that COM1 has in the other tests.
    const TWatcher::TMessage* temperature = Last(messages, "homeassistant/lab/sensor/thermometer_cellar/temperature/config");
    ASSERT_NE(temperature, nullptr);
    EXPECT_EQ(Json(temperature->Payload)["expire_after"].toInt(), 3) << "three intervals of 1 s";
}

TEST_F(Mqtt, NoReadingPublishesNoNumber)
{
    // One reading, then two ticks without any. The run ends with exit code 4 although its first
    // tick was read.
    const TRun run = RunCli(Publishing({"--count", "3", "--interval", "0.2"}), QStringLiteral("21.50,--,--"));
    EXPECT_EQ(run.ExitCode, 4);
    ASSERT_TRUE(Watcher.Await([](const TMessages& m) { return Has(m, "thermometer/COM1/availability", "offline"); }));
    const TMessages messages = Watcher.Taken();
    EXPECT_EQ(Payloads(messages, "thermometer/COM1/celsius"), std::vector<std::string>{"21.50"});
    EXPECT_TRUE(Json(Last(messages, "thermometer/COM1/state")->Payload)["celsius"].isNull());
}

TEST_F(Mqtt, TheLastWillSaysOfflineWhenTheServiceIsKilled)
{
    QProcess service;
    Start(service, Publishing({"--interval", "0.2"}));
    // The will is handed over when the client connects, so a temperature received proves that the
    // broker holds it. Killing earlier could leave nothing to announce.
    ASSERT_TRUE(Watcher.Await([](const TMessages& m) { return Last(m, "thermometer/COM1/celsius") != nullptr; }));
    ::kill(static_cast<pid_t>(service.processId()), SIGKILL);
    // After SIGKILL the process can send nothing more, so an offline seen now comes from the
    // broker, on behalf of the lost client.
    service.waitForFinished(5000);
    EXPECT_TRUE(Watcher.Await([](const TMessages& m) {
        const auto* availability = Last(m, "thermometer/COM1/availability");
        return availability && availability->Payload == "offline";
    })) << Broker.TakeLog();
}

// The broker killed and started again, with nothing kept: the service says
// so once, comes back by itself and sends everything retained again, then
// the newest reading, while it went on reading.
TEST_F(Mqtt, ABrokerStartedAgainGetsEverythingAgain)
{
    // The alarm limit of 30 is never reached by 21.50; it is there so that an alarm state and its
    // discovery entry have to be sent again too.
    QProcess service;
    Start(service, Publishing({"--interval", "0.2", "--high", "30"}));
    ASSERT_TRUE(Watcher.Await([](const TMessages& m) { return Last(m, "thermometer/COM1/celsius") != nullptr; }));
    Broker.Kill();
    // Long enough for about fifteen ticks of 0.2 s without a broker, so readings queued up
    // meanwhile would show in the last check.
    QThread::msleep(3000);
    Broker.Start();
    // A new watcher, since the first one's connection went down with the old broker. The service
    // still has the URL it was started with, so the broker must come back on the same port.
    TWatcher after(Broker.Port);
    // All of it must have arrived, in whatever order. The longer limit leaves the service time to
    // make its next attempt.
    EXPECT_TRUE(after.Await(
        [](const TMessages& m) {
            return Has(m, "thermometer/COM1/availability", "online") && Has(m, "thermometer/COM1/alarm/high", "OFF") &&
                   Last(m, "homeassistant/sensor/thermometer_COM1/temperature/config") &&
                   Last(m, "homeassistant/binary_sensor/thermometer_COM1/alarm_high/config") &&
                   Last(m, "thermometer/COM1/celsius");
        },
        30000));
    Stop(service);
    const std::string said = service.readAllStandardError().toStdString();
    EXPECT_EQ(Count(said, "MQTT: lost the broker"), 1) << said;
    EXPECT_EQ(Count(said, "MQTT: cannot reach"), 0) << "one line for the loss, not one a try: " << said;
    // Once at the start and once after the restart.
    EXPECT_EQ(Count(said, "MQTT: connected"), 2) << said;
    const auto celsius = Payloads(after.Taken(), "thermometer/COM1/celsius");
    EXPECT_LE(celsius.size(), 2u) << "the newest reading, never a backlog";
}

TEST_F(Mqtt, HomeAssistantStartingAgainGetsTheDiscoveryAgain)
{
    QProcess service;
    Start(service, Publishing({"--interval", "0.2"}));
    const std::string config = "homeassistant/sensor/thermometer_COM1/temperature/config";
    // Wait for the first discovery before going on: the service is then connected, and the message
    // seen later cannot be that first one coming late.
    ASSERT_TRUE(Watcher.Await([&](const TMessages& m) { return Last(m, config) != nullptr; }));
    // Without this the next wait would be satisfied at once by the discovery already collected.
    Watcher.Clear();
    // Home Assistant announces its own start with this message by default; the watcher plays its
    // part here.
    Watcher.Publish("homeassistant/status", "online");
    EXPECT_TRUE(Watcher.Await([&](const TMessages& m) { return Last(m, config) != nullptr; }));
    Stop(service);
}

TEST_F(Mqtt, OverTlsTheBrokersCertificateIsVerified)
{
    // The authority given is the one that fits, so the login must succeed; the test of refusals
    // covers one that does not.
    const TRun run =
        RunCli({"--demo", "--record", "--store", Folder.filePath("readings.sqlite"), "--count", "3", "--interval",
                "0.2", "--mqtt", Broker.TlsUrl(), "--mqtt-password-file", QString::fromStdString(Broker.Path("password")),
                "--mqtt-cafile", QString::fromStdString(Broker.Path("ca.pem"))},
               QStringLiteral("21.50"));
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QStringLiteral("MQTT: connected to the broker at localhost:"))) << run.Err.toStdString();
    EXPECT_TRUE(Watcher.Await([](const TMessages& m) { return Has(m, "thermometer/COM1/celsius", "21.50"); }));
}

// A wrong password, and a broker whose certificate another authority
// signed: each said once, tried again a minute later, and the readings go
// on meanwhile.
TEST_F(Mqtt, ARefusedLoginOrCertificateIsSaidOnceAndTriedAgain)
{
    // Both services run side by side, so that the one long wait serves for both. Each has an id of
    // its own, and a store of its own.
    QProcess wrongPassword;
    QProcess wrongAuthority;
    Start(wrongPassword, Publishing({"--interval", "0.5", "--mqtt-id", "password-test"}, "wrong-password"));
    Start(wrongAuthority, {"--demo", "--record", "--store", Folder.filePath("other.sqlite"), "--interval", "0.5",
                           "--mqtt", Broker.TlsUrl(), "--mqtt-password-file",
                           QString::fromStdString(Broker.Path("password")), "--mqtt-cafile",
                           QString::fromStdString(Broker.Path("other.pem")), "--mqtt-id", "tls-test"});
    // The retry comes after a minute, so the wait must be longer than that, with a few seconds for
    // starting and connecting. A shorter one would find a single attempt in the broker's log.
    QThread::msleep(66000);
    Stop(wrongPassword);
    Stop(wrongAuthority);
    const std::string password = wrongPassword.readAllStandardError().toStdString();
    const std::string authority = wrongAuthority.readAllStandardError().toStdString();
    EXPECT_EQ(Count(password, "refused the connection"), 1) << password;
    // Cut off before the letter in which the British and American spellings differ.
    EXPECT_NE(password.find("not authori"), std::string::npos) << password;
    EXPECT_EQ(Count(authority, "refused the connection"), 1) << authority;
    EXPECT_NE(authority.find("certificate"), std::string::npos) << authority;
    const std::string log = Broker.TakeLog();
    // The service speaks only once, so the second attempt has to be looked for on the broker's
    // side, in its log.
    EXPECT_GE(Count(log, "disconnected, not authorised"), 2) << "tried again: " << log;
    EXPECT_GE(Count(log, "unknown ca"), 2) << "tried again: " << log;
    // 66 s at 0.5 s a tick make about 132 lines; 100 leaves room for a slow start.
    EXPECT_GT(wrongPassword.readAllStandardOutput().count('\n'), 100) << "the readings went on";
}

// The one sensor of before, and several: forgetting leaves nothing of any.
TEST_F(Mqtt, ForgetLeavesNothingRetainedOfThisThermometer)
{
    const QStringList several = {"--sensor", "0x68:1=fridge", "--sensor", "0x69:2=freezer", "--sensor", "0x68:4"};
    // The same broker serves both rounds, first without any named sensor, then with three, one of
    // them without a name.
    for (const QStringList& sensors : {QStringList{}, several}) {
        EXPECT_EQ(RunCli(Publishing(QStringList{"--count", "2", "--interval", "0.2", "--high", "22"} + sensors),
                         QStringLiteral("21.50"))
                      .ExitCode,
                  0);
        // Only the id is given, no sensor: the entries of the fridge or the freezer must go
        // without being named.
        const TRun forget =
            RunCli({"--mqtt-forget", "--mqtt", Broker.Url(), "--mqtt-password-file",
                    QString::fromStdString(Broker.Path("password")), "--mqtt-id", "COM1"});
        EXPECT_EQ(forget.ExitCode, 0) << forget.Err.toStdString() << Broker.TakeLog();
        TWatcher newcomer(Broker.Port);
        newcomer.Publish("watcher/mark", "here");  // after every retained message
        // Nothing retained and nothing arrived yet look the same, so the check waits for the mark
        // before it trusts an absence.
        ASSERT_TRUE(newcomer.Await([](const TMessages& m) { return Last(m, "watcher/mark") != nullptr; }));
        // Both spellings are searched for: the slash in the state topics, the underscore in the
        // discovery ones. In the message the list is halved because each sensor takes two
        // arguments, so 6 means 3.
        for (const auto& message : newcomer.Taken())
            EXPECT_TRUE(message.Topic.find("thermometer/COM1") == std::string::npos &&
                        message.Topic.find("thermometer_COM1") == std::string::npos)
                << message.Topic << " is still retained, " << sensors.size() / 2 << " sensors named";
    }
}

// Two sensors, the freezer with a high alarm of its own: one device, an
// entity for each called by its name, the freezer's alarm a binary sensor
// of its own on its own topic, each sensor's readings on its own.
TEST_F(Mqtt, SeveralSensorsAreEachAnEntityWithTheirOwnAlarms)
{
    // The slash separates the sensors' values within a tick, in the order of the --sensor options.
    // The limit is given to the freezer by its name, and so not to the fridge.
    const TRun run = RunCli(Publishing({"--count", "4", "--interval", "0.2", "--sensor", "0x68:1=fridge", "--sensor",
                                        "0x69:2=freezer", "--high", "freezer=-17", "--no-reading", "0"}),
                            QStringLiteral("4.00/-18.00,4.00/-16.50,4.00/-16.50,4.10/-18.00"));
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    ASSERT_TRUE(Watcher.Await([](const TMessages& m) { return Has(m, "thermometer/COM1/availability", "offline"); }));
    const TMessages messages = Watcher.Taken();
    // What sets the two apart: 0x68:1 has the plain ids and topics of a single sensor, while
    // 0x69:2 carries 69-2 in both, with an underscore after it in the ids and a slash in the
    // topics.
    const struct {
        const char* Name;
        const char* Object;  // in the discovery topic and the unique id
        const char* Topics;  // under thermometer/COM1/
        std::vector<std::string> Celsius;
        bool High;
    } sensors[] = {
        {"fridge", "", "", {"4.00", "4.10"}, false},
        {"freezer", "69-2_", "69-2/", {"-18.00", "-16.50", "-18.00"}, true},
    };
    for (const auto& sensor : sensors) {
        const std::string base = std::string("thermometer/COM1/") + sensor.Topics;
        const TWatcher::TMessage* config =
            Last(messages, std::string("homeassistant/sensor/thermometer_COM1/") + sensor.Object + "temperature/config");
        ASSERT_NE(config, nullptr) << sensor.Name;
        const QJsonObject temperature = Json(config->Payload);
        EXPECT_EQ(temperature["name"].toString().toStdString(), sensor.Name);
        EXPECT_EQ(temperature["unique_id"].toString().toStdString(),
                  std::string("thermometer_COM1_") + sensor.Object + "temperature");
        EXPECT_EQ(temperature["state_topic"].toString().toStdString(), base + "celsius");
        EXPECT_EQ(temperature["device"]["identifiers"][0].toString(), "thermometer_COM1") << "the board's one device";
        // Each sensor is compared with its own last value: the fridge sends 4.00 and, three ticks
        // later, 4.10, whatever the freezer does in between.
        EXPECT_EQ(Payloads(messages, base + "celsius"), sensor.Celsius) << sensor.Name;
        EXPECT_EQ(Json(Last(messages, base + "state")->Payload)["sensor"].toString().toStdString(), sensor.Name);
        const TWatcher::TMessage* high = Last(
            messages, std::string("homeassistant/binary_sensor/thermometer_COM1/") + sensor.Object + "alarm_high/config");
        ASSERT_NE(high, nullptr) << sensor.Name;
        // The config topic is written for both sensors, but only the one with a limit has content
        // in it; the fridge's is the empty removal.
        EXPECT_EQ(!high->Payload.empty(), sensor.High) << sensor.Name;
    }
    const QJsonObject freezerHigh =
        Json(Last(messages, "homeassistant/binary_sensor/thermometer_COM1/69-2_alarm_high/config")->Payload);
    EXPECT_EQ(freezerHigh["name"].toString(), "freezer high temperature alarm");
    EXPECT_EQ(freezerHigh["state_topic"].toString(), "thermometer/COM1/69-2/alarm/high");
    // Against -17: -18.00 is OFF, -16.50 is above it and ON, and the last -18.00 is OFF again.
    EXPECT_EQ(Payloads(messages, "thermometer/COM1/69-2/alarm/high"), (std::vector<std::string>{"OFF", "ON", "OFF"}));
    EXPECT_TRUE(Payloads(messages, "thermometer/COM1/alarm/high").empty()) << "the fridge has no high alarm";
}

// Run after run on one board: renamed and reordered, each sensor keeps its
// entity; a sensor no longer read has its entities and alarm states taken
// out of Home Assistant, the others staying.
TEST_F(Mqtt, EachSensorKeepsItsEntityAndOneNoLongerReadLeaves)
{
    // The order of the runs is part of the test: they share one broker, so each starts from what
    // the one before left retained. First three sensors, then the same renamed and reordered, then
    // one fewer, then no --sensor at all.
    const struct {
        QStringList Sensors;
        std::map<std::string, std::string> Entities;  // unique id: name, as discovered
    } runs[] = {
        {{"--sensor", "0x68:1=fridge", "--sensor", "0x69:2=freezer", "--sensor", "0x68:3=shelf"},
         {{"thermometer_COM1_temperature", "fridge"},
          {"thermometer_COM1_69-2_temperature", "freezer"},
          {"thermometer_COM1_68-3_temperature", "shelf"}}},
        {{"--sensor", "0x68:3=top", "--sensor", "0x69:2=ice", "--sensor", "0x68:1=fridge"},
         {{"thermometer_COM1_temperature", "fridge"},
          {"thermometer_COM1_69-2_temperature", "ice"},
          {"thermometer_COM1_68-3_temperature", "top"}}},
        {{"--sensor", "0x69:2=ice", "--sensor", "0x68:1=fridge"},
         {{"thermometer_COM1_temperature", "fridge"}, {"thermometer_COM1_69-2_temperature", "ice"}}},
        {{}, {{"thermometer_COM1_temperature", "Temperature"}}},
    };
    for (const auto& run : runs) {
        // 21.50 stays below the limit of 30, yet the alarm is set for each sensor, so each leaves
        // a retained OFF that has to go with it.
        const TRun ran =
            RunCli(Publishing(QStringList{"--count", "4", "--interval", "0.2", "--high", "30"} + run.Sensors),
                   QStringLiteral("21.50"));
        EXPECT_EQ(ran.ExitCode, 0) << ran.Err.toStdString();
        TWatcher newcomer(Broker.Port);
        newcomer.Publish("watcher/mark", "here");  // after every retained message
        ASSERT_TRUE(newcomer.Await([](const TMessages& m) { return Last(m, "watcher/mark") != nullptr; }));
        std::map<std::string, std::string> entities;
        std::set<std::string> alarmStates;
        for (const auto& message : newcomer.Taken()) {
            // rfind from position 0 is a test for the prefix. The alarms are discovered under
            // binary_sensor and so stay out of the map.
            if (message.Topic.rfind("homeassistant/sensor/thermometer_COM1/", 0) == 0) {
                const QJsonObject config = Json(message.Payload);
                entities[config["unique_id"].toString().toStdString()] = config["name"].toString().toStdString();
            }
            // With the slashes this matches the state topics only; the discovery topics spell it
            // alarm_high.
            if (message.Topic.find("/alarm/high") != std::string::npos)
                alarmStates.insert(message.Topic);
        }
        // The maps must be equal as a whole, so an entity missing, one left over and an old name
        // each fail.
        EXPECT_EQ(entities, run.Entities) << run.Sensors.join(' ').toStdString();
        // One alarm state for each entity: 3, 3, 2 and then 1 over the four runs.
        EXPECT_EQ(alarmStates.size(), run.Entities.size()) << "no alarm state of a sensor no longer read";
    }
}

TEST_F(Mqtt, BadOptionsAreRefusedNamingTheOption)
{
    // Says is a fragment that the error text must contain, enough to show which option is meant
    // and why. The control character is joined to the b by a plus because a hex escape takes in
    // every hex digit after it: written together, it would be read as the single character 0x1b.
    const struct {
        QStringList Arguments;
        const char* Says;
    } cases[] = {
        {{"--demo", "--mqtt", "mqtt://127.0.0.1"}, "--mqtt goes with --record"},
        {{"--demo", "--record", "--mqtt", "mqtt://thermometer:pw@127.0.0.1"}, "never in the URL"},
        {{"--demo", "--record", "--mqtt", "tcp://127.0.0.1"}, "--mqtt tcp://127.0.0.1: it must start with mqtt://"},
        {{"--demo", "--record", "--mqtt", "mqtt://127.0.0.1", "--mqtt-password-file", "/nonexistent"},
         "--mqtt-password-file: cannot read"},
        {{"--demo", "--record", "--mqtt", "mqtt://127.0.0.1", "--mqtt-id", "a/b"}, "--mqtt-id"},
        {{"--demo", "--record", "--mqtt", "mqtt://127.0.0.1", "--mqtt-topic", "sensors/#"},
         "--mqtt-topic is no topic prefix: it holds + or #"},
        {{"--demo", "--record", "--mqtt", "mqtt://127.0.0.1", "--mqtt-topic", "$SYS/x"},
         "--mqtt-topic is no topic prefix: it starts with $"},
        {{"--demo", "--record", "--mqtt", "mqtt://127.0.0.1", "--mqtt-topic", QStringLiteral("a\x01") + "b"},
         "--mqtt-topic is no topic prefix: it holds a control character"},
        {{"--demo", "--record", "--mqtt", "mqtt://127.0.0.1", "--mqtt-topic", ""}, "it is empty"},
        {{"--demo", "--record", "--mqtt", "mqtt://127.0.0.1", "--mqtt-discovery-prefix", "$homeassistant"},
         "--mqtt-discovery-prefix is no topic prefix: it starts with $"},
        {{"--demo", "--record", "--mqtt", "mqtt://127.0.0.1", "--mqtt-discovery-prefix", "ha\nx"},
         "it holds a control character"},
        {{"--demo", "--record", "--mqtt", "mqtt://127.0.0.1", "--mqtt-interval", "0"}, "--mqtt-interval"},
        {{"--demo", "--record", "--mqtt-id", "x"}, "--mqtt-id goes with --mqtt"},
        {{"--mqtt-forget"}, "--mqtt-forget goes with --mqtt"},
    };
    for (const auto& c : cases) {
        // These runs need neither script nor store: a wrong option is expected to end the program
        // with exit code 1, where a run without readings ends with 4.
        const TRun run = RunCli(c.Arguments);
        EXPECT_EQ(run.ExitCode, 1) << c.Says;
        EXPECT_TRUE(run.Err.contains(QString::fromLatin1(c.Says))) << c.Says << ": " << run.Err.toStdString();
    }
}

}  // namespace
