// The publisher's own thread against Debian's real broker: what the engine's
// thread hands over arrives in order with the rate rule, "offline" is the
// last word of a clean stop, and a broker that stops reading never holds the
// engine's thread up: the oldest messages are left out and counted. The
// sensors of a board: each its entities, topics and alarms; the one of
// before published exactly as it was; one no longer read taken out of Home
// Assistant; and everything of the board forgotten.
#include "mqtt_broker.h"
#include "publish/mqtt_publisher.h"

#include <gtest/gtest.h>

#include "record/reading_lines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <csignal>
#include <map>

namespace {

constexpr std::int64_t Start = 1'800'000'000'000;

std::vector<std::string> Payloads(const std::vector<TWatcher::TMessage>& messages, const std::string& topic)
{
    std::vector<std::string> payloads;
    for (const auto& message : messages)
        if (message.Topic == topic)
            payloads.push_back(message.Payload);
    return payloads;
}

class MqttPublisher : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Broker.Ok) << Broker.TakeLog(); }

    TMqttSetup Setup() const
    {
        TMqttSetup setup;
        std::string why;
        setup.Login.Url = *ParseMqttUrl(Broker.Url().toStdString(), why);
        setup.Login.Password = TBroker::Password;
        setup.Login.ClientId = "thermometer-publisher-test";
        setup.Topics.Id = "test";
        setup.Device = {"COM1", "test"};
        setup.Alarms.Upper = 3000;
        return setup;
    }
    // Said from the publisher's thread, read from the test's.
    std::vector<std::string> Said() const
    {
        const std::lock_guard<std::mutex> guard(SaidLock);
        return Lines;
    }
    std::function<void(const std::string&)> Say()
    {
        return [this](const std::string& line) {
            const std::lock_guard<std::mutex> guard(SaidLock);
            Lines.push_back(line);
        };
    }
    bool Connected() const
    {
        for (const std::string& line : Said())
            if (line.find("connected to the broker") != std::string::npos)
                return true;
        return false;
    }
    // Waits for the publisher's "offline" at its stop.
    void AwaitOffline(const std::string& id = "test")
    {
        ASSERT_TRUE(Watcher.Await([&](const auto& m) {
            const auto* availability = Last(m, "thermometer/" + id + "/availability");
            return availability && availability->Payload == "offline";
        }));
    }
    // What a newcomer gets: every retained message, up to a mark said after.
    std::vector<TWatcher::TMessage> Retained()
    {
        TWatcher newcomer(Broker.Port);
        newcomer.Publish("watcher/mark", "here");
        EXPECT_TRUE(newcomer.Await([](const auto& m) { return Last(m, "watcher/mark") != nullptr; }));
        std::vector<TWatcher::TMessage> retained;
        for (const auto& message : newcomer.Taken())
            if (message.Retained)
                retained.push_back(message);
        return retained;
    }

    TBroker Broker;
    TWatcher Watcher{Broker.Port};
    mutable std::mutex SaidLock;
    std::vector<std::string> Lines;
};

TEST_F(MqttPublisher, HandsOverReadingsAndAlarmsAndSaysOfflineLast)
{
    {
        TMqttPublisher publisher(Setup(), Say());
        publisher.SetSensors(SensorsOf({}, "/dev/serial/by-id/usb-x", "COM1"));
        ASSERT_TRUE(Watcher.Await([](const auto& m) {
            const auto* online = Last(m, "thermometer/test/availability");
            return online && online->Payload == "online";
        }));
        // 21.00 goes; 21.03 is within the step and waits for the floor; 21.10 goes.
        publisher.NoteTick({Start, 2100, TGapCause::None}, {});
        publisher.NoteTick({Start + 1000, 2103, TGapCause::None}, {});
        publisher.NoteTick({Start + 2000, 2110, TGapCause::None}, {});
        publisher.NoteTick({Start + 3000, 3050, TGapCause::None}, {TAlarmKind::High});
        publisher.NoteAlarm({TAlarmKind::High, true, Start + 3000, 3050, 3000}, {TAlarmKind::High});
        ASSERT_TRUE(Watcher.Await([](const auto& m) {
            const auto* alarm = Last(m, "thermometer/test/alarm/high");
            return alarm && alarm->Payload == "ON";
        }));
        publisher.Stop(2000);
        EXPECT_EQ(publisher.Dropped(), 0u);
    }
    ASSERT_TRUE(Watcher.Await([](const auto& m) {
        const auto* availability = Last(m, "thermometer/test/availability");
        return availability && availability->Payload == "offline";
    }));
    std::vector<std::string> celsius;
    for (const auto& message : Watcher.Taken())
        if (message.Topic == "thermometer/test/celsius")
            celsius.push_back(message.Payload);
    EXPECT_EQ(celsius, (std::vector<std::string>{"21.00", "21.10", "30.50"}));
}

// The broker stopped (SIGSTOP) takes nothing: the socket fills, and the
// engine's thread goes on handing over ticks that change at every one.
TEST_F(MqttPublisher, ABrokerThatStopsReadingDropsTheOldestAndCountsThem)
{
    TMqttPublisher publisher(Setup(), Say());
    publisher.SetSensors(SensorsOf({}, "COM1", "COM1"));
    for (int i = 0; i < 200 && !Connected(); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(Connected());
    Broker.Pause();
    constexpr int Ticks = 200'000;
    for (int i = 0; i < Ticks; ++i)
        publisher.NoteTick({Start + i, 2000 + (i % 2) * 10, TGapCause::None}, {});
    for (int i = 0; i < 200 && publisher.Dropped() == 0; ++i)
        QThread::msleep(50);
    EXPECT_GT(publisher.Dropped(), 0u);
    // Two messages a tick at most: what was not dropped went, or waits in
    // the queue of a hundred or in the socket.
    EXPECT_LT(publisher.Dropped(), 2u * Ticks);
    const std::vector<std::string> said = Said();
    EXPECT_EQ(std::count_if(said.begin(), said.end(),
                            [](const std::string& line) { return line.find("oldest are left out") != std::string::npos; }),
              1);
    Broker.Resume();
    publisher.Stop(2000);
}

// One sensor at 0x68 channel 1, as every run had before: the topics, the
// discovery and the ids that people's Home Assistant has its entities and
// their history under, literally.
TEST_F(MqttPublisher, TheOneSensorOfBeforePublishesExactlyAsBefore)
{
    TMqttSetup setup = Setup();
    setup.Topics.Id = "COM1";
    setup.Device = {"COM1", "1.1.0"};
    setup.Alarms.NoReadingMs = 0;
    {
        TMqttPublisher publisher(setup, Say());
        publisher.SetSensors(SensorsOf({}, "/dev/serial/by-id/usb-x", "COM1"));
        ASSERT_TRUE(Watcher.Await([](const auto& m) { return Last(m, "thermometer/COM1/alarm/high") != nullptr; }));
        publisher.NoteTick({Start, 412, TGapCause::None}, {});
        // The engine tells an alarm before the tick that started it.
        publisher.NoteAlarm({TAlarmKind::High, true, Start + 1000, 3050, 3000}, {TAlarmKind::High});
        publisher.NoteTick({Start + 1000, 3050, TGapCause::None}, {TAlarmKind::High});
        publisher.NoteTick({Start + 2000, std::nullopt, TGapCause::NoAnswer}, {TAlarmKind::High});
    }
    AwaitOffline("COM1");
    const std::string device =
        R"("availability_topic":"thermometer/COM1/availability","device":{"identifiers":["thermometer_COM1"],)"
        R"("model":"Serial-port interface board with an MCP342x converter","name":"Thermometer COM1",)"
        R"("sw_version":"1.1.0"})";
    const std::string origin = R"("origin":{"name":"thermometer-cli","sw_version":"1.1.0"})";
    std::map<std::string, std::vector<std::string>> seen;
    for (const auto& message : Watcher.Taken())
        seen[message.Topic].push_back(message.Payload);
    const auto time = [](std::int64_t ms) { return Iso8601(QDateTime::fromMSecsSinceEpoch(ms)); };
    const std::map<std::string, std::vector<std::string>> before = {
        {"thermometer/COM1/availability", {"online", "offline"}},
        {"thermometer/COM1/celsius", {"4.12", "30.50"}},
        {"thermometer/COM1/state",
         {R"({"alarms":[],"celsius":4.12,"port":"COM1","time":")" + time(Start) + R"("})",
          R"({"alarms":["high"],"celsius":30.5,"port":"COM1","time":")" + time(Start + 1000) + R"("})",
          R"({"alarms":["high"],"celsius":null,"port":"COM1","time":")" + time(Start + 2000) + R"("})"}},
        {"thermometer/COM1/alarm/high", {"OFF", "ON"}},
        {"homeassistant/sensor/thermometer_COM1/temperature/config",
         {"{" + device + R"(,"device_class":"temperature","expire_after":30,"name":"Temperature",)" + origin +
          R"(,"state_class":"measurement","state_topic":"thermometer/COM1/celsius",)"
          R"("suggested_display_precision":2,"unique_id":"thermometer_COM1_temperature",)"
          R"("unit_of_measurement":"°C"})"}},
        {"homeassistant/binary_sensor/thermometer_COM1/alarm_high/config",
         {"{" + device + R"(,"device_class":"heat","name":"High temperature alarm",)" + origin +
          R"(,"payload_off":"OFF","payload_on":"ON","state_topic":"thermometer/COM1/alarm/high",)"
          R"("unique_id":"thermometer_COM1_alarm_high"})"}},
        {"homeassistant/binary_sensor/thermometer_COM1/alarm_low/config", {""}},
        {"homeassistant/binary_sensor/thermometer_COM1/alarm_no_reading/config", {""}},
    };
    EXPECT_EQ(seen, before);
}

// Three sensors, one with a high alarm of its own: each its entity named
// after it under the board's one device, its own topics, its alarm as a
// binary sensor of its own.
TEST_F(MqttPublisher, EachSensorHasItsEntitiesTopicsAndAlarms)
{
    TMqttSetup setup = Setup();
    setup.Alarms = {};
    setup.Alarms.NoReadingMs = 0;
    TAlarmSettings freezerAlarms = setup.Alarms;
    freezerAlarms.Upper = -1800;
    const std::vector<TSensor> sensors =
        SensorsOf({{0x6A, 2, "freezer"}, {0x68, 1, "fridge"}, {0x6F, 4, "outside"}}, "COM1", "COM1");
    {
        TMqttPublisher publisher(setup, Say());
        publisher.SetSensors(sensors, {freezerAlarms});
        ASSERT_TRUE(Watcher.Await([](const auto& m) { return Last(m, "thermometer/test/6A-2/alarm/high") != nullptr; }));
        for (std::uint8_t sensor = 0; sensor < 3; ++sensor) {
            TTick tick{Start, -2000 + 1000 * sensor, TGapCause::None};
            tick.Sensor = sensor;
            publisher.NoteTick(tick, {});
        }
        TTick warm{Start + 1000, -1700, TGapCause::None};
        publisher.NoteTick(warm, {TAlarmKind::High});
        TAlarmEvent started{TAlarmKind::High, true, Start + 1000, -1700, -1800};
        publisher.NoteAlarm(started, {TAlarmKind::High});
        TTick beyond{Start + 1000, 2000, TGapCause::None};
        beyond.Sensor = 3;  // not the run's: nothing
        publisher.NoteTick(beyond, {});
    }
    AwaitOffline();
    const auto messages = Watcher.Taken();
    const struct {
        const char* Key;
        const char* Name;
        const char* Celsius;
        bool High;
    } expected[] = {{"6A-2/", "freezer", "-17.00", true}, {"", "fridge", "-10.00", false}, {"6F-4/", "outside", "0.00", false}};
    for (const auto& sensor : expected) {
        const std::string key = sensor.Key;
        const std::string object = key.empty() ? "" : key.substr(0, 4) + "_";
        const auto* config = Last(messages, "homeassistant/sensor/thermometer_test/" + object + "temperature/config");
        ASSERT_NE(config, nullptr) << sensor.Name;
        const QJsonObject temperature = QJsonDocument::fromJson(QByteArray::fromStdString(config->Payload)).object();
        EXPECT_EQ(temperature["name"].toString().toStdString(), sensor.Name);
        EXPECT_EQ(temperature["unique_id"].toString().toStdString(), "thermometer_test_" + object + "temperature");
        EXPECT_EQ(temperature["state_topic"].toString().toStdString(), "thermometer/test/" + key + "celsius");
        EXPECT_EQ(temperature["device"].toObject()["identifiers"].toArray()[0].toString(), "thermometer_test");
        const auto* celsius = Last(messages, "thermometer/test/" + key + "celsius");
        ASSERT_NE(celsius, nullptr) << sensor.Name;
        EXPECT_EQ(celsius->Payload, sensor.Celsius) << sensor.Name;
        const auto* state = Last(messages, "thermometer/test/" + key + "state");
        ASSERT_NE(state, nullptr) << sensor.Name;
        EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(state->Payload)).object()["sensor"].toString().toStdString(),
                  sensor.Name);
        const auto* high = Last(messages, "homeassistant/binary_sensor/thermometer_test/" + object + "alarm_high/config");
        ASSERT_NE(high, nullptr) << sensor.Name;
        EXPECT_EQ(!high->Payload.empty(), sensor.High) << sensor.Name << ": its own alarms only";
        if (sensor.High) {
            const QJsonObject alarm = QJsonDocument::fromJson(QByteArray::fromStdString(high->Payload)).object();
            EXPECT_EQ(alarm["name"].toString().toStdString(), std::string(sensor.Name) + " high temperature alarm");
            EXPECT_EQ(alarm["state_topic"].toString().toStdString(), "thermometer/test/" + key + "alarm/high");
        }
        EXPECT_EQ(Last(messages, "thermometer/test/" + key + "alarm/high") != nullptr, sensor.High) << sensor.Name;
    }
    EXPECT_EQ(Payloads(messages, "thermometer/test/6A-2/alarm/high"), (std::vector<std::string>{"OFF", "ON"}));
    EXPECT_EQ(Payloads(messages, "thermometer/test/6A-2/celsius"), (std::vector<std::string>{"-20.00", "-17.00"}));
    EXPECT_EQ(Payloads(messages, "thermometer/test/celsius"), std::vector<std::string>{"-10.00"})
        << "each sensor its own readings";
}

// What the broker retains of the board before the run, as a run before
// with other sensors left it (or someone else put there): a sensor's
// entities no longer read are cleared, with their alarm states; the run's
// own, and whatever is no entity of the board, are left as they are. The
// same when a run of the same publisher drops a sensor.
TEST_F(MqttPublisher, ASensorNoLongerReadLeavesHomeAssistant)
{
    TMqttSetup setup = Setup();
    TMqttTopics& topics = setup.Topics;
    const std::string oversized(TMqttSession::LongestPayload + 1, 'x');
    const struct {
        std::string Topic;
        std::string Payload;
        bool Cleared;
    } retained[] = {
        {topics.TemperatureConfig("6A-2"), "{}", true},
        {topics.AlarmConfig(TAlarmKind::High, "6A-2"), "{}", true},
        {topics.Alarm(TAlarmKind::High, "6A-2"), "ON", true},
        {topics.AlarmConfig(TAlarmKind::Low, "6B-3"), "{}", true},
        {topics.Alarm(TAlarmKind::Low, "6B-3"), "OFF", true},
        {topics.TemperatureConfig("6C-1"), oversized, false},  // no message of the thermometer's
        {"homeassistant/sensor/thermometer_test/other/config", "{}", false},
        {"homeassistant/sensor/thermometer_test/68-1_temperature/config", "{}", false},
        {"homeassistant/sensor/thermometer_other/6A-2_temperature/config", "{}", false},
    };
    for (const auto& message : retained)
        Watcher.Publish(message.Topic, message.Payload, true);
    const std::vector<TSensor> first = SensorsOf({{0x68, 1, "fridge"}, {0x6F, 4, "outside"}}, "COM1", "COM1");
    {
        TMqttPublisher publisher(setup, Say());
        publisher.SetSensors(first);
        for (const auto& message : retained) {
            if (!message.Cleared)
                continue;
            EXPECT_TRUE(Watcher.Await([&](const auto& m) {
                const auto* last = Last(m, message.Topic);
                return last && last->Payload.empty();
            })) << message.Topic;
        }
        ASSERT_TRUE(Watcher.Await([&](const auto& m) {
            const auto* last = Last(m, topics.TemperatureConfig("6F-4"));
            return last && !last->Payload.empty();
        }));
        // The next run reads 0x68-1 alone.
        publisher.SetSensors({first[0]});
        EXPECT_TRUE(Watcher.Await([&](const auto& m) {
            const auto* last = Last(m, topics.TemperatureConfig("6F-4"));
            return last && last->Payload.empty();
        })) << "dropped by a run of the same publisher";
        QThread::msleep(500);  // what came back is all looked at
    }
    AwaitOffline();
    std::map<std::string, std::string> left;
    for (const auto& message : Retained())
        left[message.Topic] = message.Payload;
    for (const auto& message : retained)
        EXPECT_EQ(left.count(message.Topic), message.Cleared ? 0u : 1u) << message.Topic;
    EXPECT_EQ(left.count(topics.TemperatureConfig("6F-4")), 0u);
    EXPECT_EQ(left.count(topics.TemperatureConfig()), 1u) << "the run's own sensor stays";
    const std::vector<std::string> said = Said();
    EXPECT_EQ(std::count_if(said.begin(), said.end(),
                            [](const std::string& line) { return line.find("sensor 0x6A-2 is no longer read") != std::string::npos; }),
              1);
}

// --mqtt-forget: nothing retained of the board is left, of any sensor it
// had, nor anything else under its topics.
TEST_F(MqttPublisher, ForgetClearsEverySensorOfTheBoard)
{
    TMqttSetup setup = Setup();
    {
        TMqttPublisher publisher(setup, Say());
        publisher.SetSensors(SensorsOf({{0x68, 1, "fridge"}, {0x6A, 2, "freezer"}, {0x6F, 4, ""}}, "COM1", "COM1"));
        ASSERT_TRUE(Watcher.Await([&](const auto& m) { return Last(m, setup.Topics.AlarmConfig(TAlarmKind::High, "6F-4")); }));
    }
    AwaitOffline();
    Watcher.Publish("thermometer/test/left/by/another/version", "1", true);
    Watcher.Publish("thermometer/other/availability", "online", true);
    EXPECT_TRUE(ForgetMqtt(setup, Say(), 15000));
    std::vector<std::string> left;
    for (const auto& message : Retained())
        left.push_back(message.Topic);
    EXPECT_EQ(left, std::vector<std::string>{"thermometer/other/availability"}) << "another board's stays";
}

}  // namespace
