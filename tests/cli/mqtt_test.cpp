// thermometer-cli --record --mqtt against Debian's real mosquitto broker:
// Home Assistant's discovery, the states and their rate, the alarms, the
// last will, a broker that goes away and comes back, a login or a
// certificate refused, and --mqtt-forget. The demo board reads.
#include "cli_process.h"
#include "mqtt_broker.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace {

using TMessages = std::vector<TWatcher::TMessage>;

// Keeps the order of arrival, so comparing the whole list checks the sequence and the number of
// messages at once. A topic that never came gives an empty list.
std::vector<std::string> Payloads(const TMessages& messages, const std::string& topic)
{
    std::vector<std::string> payloads;
    for (const auto& message : messages)
        if (message.Topic == topic)
            payloads.push_back(message.Payload);
    return payloads;
}

// A payload that is no JSON object gives an empty object. toString() and toInt() then yield empty
// text and 0, so a comparison with an expected value fails instead of the test crashing.
QJsonObject Json(const std::string& payload)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object();
}

int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    // The search goes on one character after the last hit, not after its end, so overlapping hits
    // count too: "aa" is found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Each test gets a broker, a folder and a watcher of its own, so nothing retained or stored by one
// test reaches the next. The watcher is there before a service starts and therefore sees the live
// messages, not just what the broker retains.
class Mqtt : public testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a broker
    // that did not come up.
    void SetUp() override { ASSERT_TRUE(Broker.Ok) << Broker.TakeLog(); }

    // The password argument names a file that Broker.Path() resolves; it is not the password
    // itself. --demo has to stay in first place, because Start() drops the first argument.
    QStringList Publishing(const QStringList& more, const char* password = "password") const
    {
        return QStringList{"--demo", "--record", "--store", Folder.filePath("readings.sqlite"), "--mqtt", Broker.Url(),
                           "--mqtt-password-file", QString::fromStdString(Broker.Path(password))} +
               more;
    }
    // A recording service in the background.
    void Start(QProcess& service, const QStringList& arguments, const QString& script = QStringLiteral("21.50"))
    {
        // mid(1) drops the first argument, which is --demo in every list passed here. A list
        // starting with another option would lose that option without a word.
        StartDemo(service, QStringLiteral("THERMO_DEMO_SCRIPT"), script, arguments.mid(1));
        // ASSERT_TRUE leaves Start() but not the test that called it: the failure is recorded and
        // the test goes on.
        ASSERT_TRUE(service.waitForStarted());
    }
    static void Stop(QProcess& service)
    {
        ::kill(static_cast<pid_t>(service.processId()), SIGTERM);
        // QProcess goes on collecting output while it waits, so what a test reads after Stop()
        // includes the lines written during the shutdown.
        service.waitForFinished(15000);
    }
    // True if the message came at any time, even if a later one on the same topic replaced it; use
    // Last() where the newest value matters. Being static, it can be called from lambdas that
    // capture nothing.
    static bool Has(const TMessages& messages, const std::string& topic, const std::string& payload)
    {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const auto& message) { return message.Topic == topic && message.Payload == payload; });
    }

    QTemporaryDir Folder;
    // Must stay declared before Watcher: members are initialised in this order, and Watcher reads
    // Broker.Port.
    TBroker Broker;
    TWatcher Watcher{Broker.Port};
};

TEST_F(Mqtt, PublishesTheDiscoveryTheStatesAtTheirRateAndTheAlarms)
{
    // Six ticks for six scripted values. --high sets the one alarm of this run and --no-reading 0
    // leaves that alarm unset, which the removed entities below depend on.
    const TRun run = RunCli(Publishing({"--count", "6", "--interval", "0.2", "--high", "22", "--no-reading", "0"}),
                            QStringLiteral("21.50,21.52,21.60,22.50,22.50,21.00"));
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.startsWith(QStringLiteral("thermometer-cli: MQTT: connected to the broker at 127.0.0.1:")))
        << run.Err.toStdString();
    // The command has ended, but its messages may still be on their way to the watcher. Offline is
    // the one it closes with, so waiting for it lets the exact lists below be complete.
    ASSERT_TRUE(Watcher.Await([](const TMessages& m) { return Has(m, "thermometer/COM1/availability", "offline"); }));
    const TMessages messages = Watcher.Taken();

    EXPECT_EQ(Payloads(messages, "thermometer/COM1/availability"), (std::vector<std::string>{"online", "offline"}));
    // 21.52 is 0.02 away from 21.50 and is left out; 21.60 is far enough away to be sent. The
    // repeated 22.50 differs by nothing, and 21.00 is a change again.
    EXPECT_EQ(Payloads(messages, "thermometer/COM1/celsius"),
              (std::vector<std::string>{"21.50", "21.60", "22.50", "21.00"}))
        << "0.05 °C or the floor; 21.52 and the second 22.50 are not news";
    // With the limit at 22, the first tick (21.50) states OFF, the fourth (22.50) ON and the last
    // (21.00) OFF. The ticks between change nothing and send nothing.
    EXPECT_EQ(Payloads(messages, "thermometer/COM1/alarm/high"), (std::vector<std::string>{"OFF", "ON", "OFF"}));

    const QJsonObject temperature = Json(Last(messages, "homeassistant/sensor/thermometer_COM1/temperature/config")->Payload);
    EXPECT_EQ(temperature["device_class"].toString(), "temperature");
    // Has to be the very topic the readings were seen on above, or Home Assistant would show an
    // entity that never gets a value.
    EXPECT_EQ(temperature["state_topic"].toString(), "thermometer/COM1/celsius");
    // In seconds: Home Assistant shows the sensor as unavailable when no new value comes for that
    // long.
    EXPECT_EQ(temperature["expire_after"].toInt(), 30);
    EXPECT_EQ(temperature["device"]["name"].toString(), "Thermometer COM1");
    const TWatcher::TMessage* high = Last(messages, "homeassistant/binary_sensor/thermometer_COM1/alarm_high/config");
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(Json(high->Payload)["device_class"].toString(), "heat");
    // An empty payload on a discovery topic tells Home Assistant to remove the entity. The broker
    // passes it on to watchers already connected but does not retain it, so this has to be checked
    // on Watcher and not on the newcomer below.
    for (const char* unset : {"alarm_low", "alarm_no_reading"}) {
        const TWatcher::TMessage* removed =
            Last(messages, std::string("homeassistant/binary_sensor/thermometer_COM1/") + unset + "/config");
        ASSERT_NE(removed, nullptr) << unset;
        EXPECT_TRUE(removed->Payload.empty()) << unset << ": an alarm not set has its entity removed";
    }
    QStringList stateTimes;
    for (const std::string& payload : Payloads(messages, "thermometer/COM1/state"))
        stateTimes << Json(payload)["time"].toString();
    // removeDuplicates() returns how many entries it took out, so 0 means no two states share a
    // time. Had the fourth tick sent a second state for the alarm it starts, the result would be
    // 1.
    EXPECT_EQ(stateTimes.removeDuplicates(), 0) << "one state a tick, also when it starts or ends an alarm";
    const QJsonObject state = Json(Last(messages, "thermometer/COM1/state")->Payload);
    EXPECT_EQ(state["celsius"].toDouble(), 21.0);
    EXPECT_EQ(state["port"].toString(), "COM1");
    EXPECT_TRUE(QDateTime::fromString(state["time"].toString(), Qt::ISODateWithMs).isValid());

    // What a newcomer gets: the retained messages, as a restarted Home
    // Assistant does.
    TWatcher newcomer(Broker.Port);
    // This watcher connects after the command has ended, so whatever it gets comes from the
    // broker's store.
    ASSERT_TRUE(newcomer.Await([](const TMessages& m) {
        return Has(m, "thermometer/COM1/alarm/high", "OFF") && Has(m, "thermometer/COM1/availability", "offline") &&
               Last(m, "homeassistant/sensor/thermometer_COM1/temperature/config");
    }));
    // The broker sets the retained flag on messages it sends because of a new subscription and
    // clears it on those it forwards live.
    for (const auto& message : newcomer.Taken())
        EXPECT_TRUE(message.Retained) << message.Topic;
}

// A tick without a reading publishes no temperature, only a state that has
// none.
TEST_F(Mqtt, NoReadingPublishesNoNumber)
{
    const TRun run = RunCli(Publishing({"--count", "3", "--interval", "0.2"}), QStringLiteral("21.50,--,--"));
    EXPECT_EQ(run.ExitCode, 4);
    ASSERT_TRUE(Watcher.Await([](const TMessages& m) { return Has(m, "thermometer/COM1/availability", "offline"); }));
    const TMessages messages = Watcher.Taken();
    // The whole list is compared, so the two ticks without a reading may add neither an empty
    // payload nor a repeat of 21.50.
    EXPECT_EQ(Payloads(messages, "thermometer/COM1/celsius"), std::vector<std::string>{"21.50"});
    EXPECT_TRUE(Json(Last(messages, "thermometer/COM1/state")->Payload)["celsius"].isNull());
}

TEST_F(Mqtt, TheLastWillSaysOfflineWhenTheServiceIsKilled)
{
    QProcess service;
    Start(service, Publishing({"--interval", "0.2"}));
    // A reading seen proves the service is connected, and the will is handed to the broker when
    // connecting. Killed earlier, it might have left no will to publish.
    ASSERT_TRUE(Watcher.Await([](const TMessages& m) { return Last(m, "thermometer/COM1/celsius") != nullptr; }));
    ::kill(static_cast<pid_t>(service.processId()), SIGKILL);
    service.waitForFinished(5000);
    // SIGKILL cannot be caught, so the service has no chance to say offline itself; the message
    // must come from the broker.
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
    QProcess service;
    Start(service, Publishing({"--interval", "0.2", "--high", "30"}));
    ASSERT_TRUE(Watcher.Await([](const TMessages& m) { return Last(m, "thermometer/COM1/celsius") != nullptr; }));
    Broker.Kill();
    // At 0.2 s a tick, about 15 readings fall into the time without a broker.
    QThread::msleep(3000);
    Broker.Start();
    // A new watcher, since the first still holds messages from before the kill, which would
    // satisfy the conditions below.
    TWatcher after(Broker.Port);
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
    // Once at the start and once after the broker came back.
    EXPECT_EQ(Count(said, "MQTT: connected"), 2) << said;
    const auto celsius = Payloads(after.Taken(), "thermometer/COM1/celsius");
    EXPECT_LE(celsius.size(), 2u) << "the newest reading, never a backlog";
}

TEST_F(Mqtt, HomeAssistantStartingAgainGetsTheDiscoveryAgain)
{
    QProcess service;
    Start(service, Publishing({"--interval", "0.2"}));
    const std::string config = "homeassistant/sensor/thermometer_COM1/temperature/config";
    ASSERT_TRUE(Watcher.Await([&](const TMessages& m) { return Last(m, config) != nullptr; }));
    // Without this the discovery message already received would satisfy the second wait at once.
    // It must come before the publish, or it could discard the answer.
    Watcher.Clear();
    // Home Assistant announces its own start with this message.
    Watcher.Publish("homeassistant/status", "online");
    EXPECT_TRUE(Watcher.Await([&](const TMessages& m) { return Last(m, config) != nullptr; }));
    Stop(service);
}

TEST_F(Mqtt, OverTlsTheBrokersCertificateIsVerified)
{
    // The arguments are written out because Publishing() fixes the broker's plain URL. The watcher
    // stays on the plain port and still sees the messages, as both lead to the same broker.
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
    // Both services run side by side so that one long wait serves both. Each has its own store and
    // its own id.
    QProcess wrongPassword;
    QProcess wrongAuthority;
    Start(wrongPassword, Publishing({"--interval", "0.5", "--mqtt-id", "password-test"}, "wrong-password"));
    Start(wrongAuthority, {"--demo", "--record", "--store", Folder.filePath("other.sqlite"), "--interval", "0.5",
                           "--mqtt", Broker.TlsUrl(), "--mqtt-password-file",
                           QString::fromStdString(Broker.Path("password")), "--mqtt-cafile",
                           QString::fromStdString(Broker.Path("other.pem")), "--mqtt-id", "tls-test"});
    // A minute until the second try, and 6 s to spare for it to happen.
    QThread::msleep(66000);
    Stop(wrongPassword);
    Stop(wrongAuthority);
    const std::string password = wrongPassword.readAllStandardError().toStdString();
    const std::string authority = wrongAuthority.readAllStandardError().toStdString();
    EXPECT_EQ(Count(password, "refused the connection"), 1) << password;
    // Cut off before the letter in which "authorised" and "authorized" differ, so either spelling
    // matches.
    EXPECT_NE(password.find("not authori"), std::string::npos) << password;
    EXPECT_EQ(Count(authority, "refused the connection"), 1) << authority;
    EXPECT_NE(authority.find("certificate"), std::string::npos) << authority;
    const std::string log = Broker.TakeLog();
    // The service reports the refusal once, so the second try can be seen only in the broker's
    // log.
    EXPECT_GE(Count(log, "disconnected, not authorised"), 2) << "tried again: " << log;
    EXPECT_GE(Count(log, "unknown ca"), 2) << "tried again: " << log;
    // 66 s at 0.5 s a tick make about 132 readings; 100 leaves room for a slow machine.
    EXPECT_GT(wrongPassword.readAllStandardOutput().count('\n'), 100) << "the readings went on";
}

TEST_F(Mqtt, ForgetLeavesNothingRetainedOfThisThermometer)
{
    EXPECT_EQ(RunCli(Publishing({"--count", "2", "--interval", "0.2", "--high", "22"}), QStringLiteral("21.50")).ExitCode,
              0);
    // The id is the COM1 seen in the topics of the run before, which was given none and took it by
    // default.
    const TRun forget =
        RunCli({"--mqtt-forget", "--mqtt", Broker.Url(), "--mqtt-password-file",
                QString::fromStdString(Broker.Path("password")), "--mqtt-id", "COM1"});
    EXPECT_EQ(forget.ExitCode, 0) << forget.Err.toStdString() << Broker.TakeLog();
    TWatcher newcomer(Broker.Port);
    newcomer.Publish("watcher/mark", "here");  // after every retained message
    // That something is absent cannot be waited for. Once the mark is back, the retained messages
    // have been delivered and the list can be judged.
    ASSERT_TRUE(newcomer.Await([](const TMessages& m) { return Last(m, "watcher/mark") != nullptr; }));
    // Two spellings, because the state topics have a slash before COM1 and the discovery topics an
    // underscore.
    for (const auto& message : newcomer.Taken())
        EXPECT_TRUE(message.Topic.find("thermometer/COM1") == std::string::npos &&
                    message.Topic.find("thermometer_COM1") == std::string::npos)
            << message.Topic << " is still retained";
}

TEST_F(Mqtt, BadOptionsAreRefusedNamingTheOption)
{
    // Says is a part of the expected message, not all of it. In the control character case the "b"
    // is added separately, because a hex escape takes every hex digit that follows: "\x01b" would
    // be one character.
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
        const TRun run = RunCli(c.Arguments);
        EXPECT_EQ(run.ExitCode, 1) << c.Says;
        EXPECT_TRUE(run.Err.contains(QString::fromLatin1(c.Says))) << c.Says << ": " << run.Err.toStdString();
    }
}

}  // namespace
