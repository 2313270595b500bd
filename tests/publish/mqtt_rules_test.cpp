#include "publish/mqtt_rules.h"
#include "publish/mqtt_url.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

QJsonObject Parsed(const std::string& payload)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(payload), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << payload;
    return document.object();
}

TEST(MqttRules, IdsSurviveRebootsAndSocketsAndStandInTopics)
{
    const struct {
        const char* Port;
        const char* Stable;
        const char* Id;
    } cases[] = {
        {"ttyUSB0", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
         "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
        {"ttyUSB0", "", "ttyUSB0"},
        {"/dev/ttyS0", "", "ttyS0"},
        {"COM3", "", "COM3"},
        {"\\\\.\\COM12", "", "COM12"},
        {"odd port#+", "", "odd_port__"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MqttIdFor(c.Port, c.Stable), c.Id) << c.Port;
        EXPECT_TRUE(IsMqttId(MqttIdFor(c.Port, c.Stable))) << c.Port;
    }
    for (const char* bad : {"", "a/b", "a+b", "a#", "with space", "\xc3\xbc"  /* ü, in UTF-8 */})
        EXPECT_FALSE(IsMqttId(bad)) << bad;
    EXPECT_FALSE(IsMqttId(std::string(65, 'a')));
}

TEST(MqttRules, TopicsOfOneThermometer)
{
    TMqttTopics topics;
    topics.Id = "lab-1";
    EXPECT_EQ(topics.Availability(), "thermometer/lab-1/availability");
    EXPECT_EQ(topics.Celsius(), "thermometer/lab-1/celsius");
    EXPECT_EQ(topics.State(), "thermometer/lab-1/state");
    EXPECT_EQ(topics.Alarm(TAlarmKind::NoReading), "thermometer/lab-1/alarm/no_reading");
    EXPECT_EQ(topics.TemperatureConfig(), "homeassistant/sensor/thermometer_lab-1/temperature/config");
    EXPECT_EQ(topics.AlarmConfig(TAlarmKind::Low), "homeassistant/binary_sensor/thermometer_lab-1/alarm_low/config");
    EXPECT_EQ(topics.Celsius("6A-2"), "thermometer/lab-1/6A-2/celsius");
    EXPECT_EQ(topics.State("6A-2"), "thermometer/lab-1/6A-2/state");
    EXPECT_EQ(topics.Alarm(TAlarmKind::High, "6A-2"), "thermometer/lab-1/6A-2/alarm/high");
    EXPECT_EQ(topics.TemperatureConfig("6A-2"), "homeassistant/sensor/thermometer_lab-1/6A-2_temperature/config");
    EXPECT_EQ(topics.AlarmConfig(TAlarmKind::NoReading, "6A-2"),
              "homeassistant/binary_sensor/thermometer_lab-1/6A-2_alarm_no_reading/config");
    EXPECT_EQ(topics.TemperatureConfigs(), "homeassistant/sensor/thermometer_lab-1/+/config");
    EXPECT_EQ(topics.AlarmConfigs(), "homeassistant/binary_sensor/thermometer_lab-1/+/config");
    EXPECT_EQ(topics.Everything(), "thermometer/lab-1/#");
    topics.Prefix = "site/fridges";
    topics.DiscoveryPrefix = "ha";
    EXPECT_EQ(topics.Celsius(), "site/fridges/lab-1/celsius");
    EXPECT_EQ(topics.Celsius("6F-4"), "site/fridges/lab-1/6F-4/celsius");
    EXPECT_EQ(topics.HomeAssistantStatus(), "ha/status");
}

// What the thermometer published before it read several sensors, literally:
// a run of one sensor at 0x68 channel 1, however it is named, publishes
// exactly this, so that Home Assistant keeps its entities and their history.
TEST(MqttRules, TheOneSensorOfBeforeKeepsEveryTopicPayloadAndId)
{
    TMqttTopics topics;
    topics.Id = "COM1";
    const TMqttDevice device{"COM1", "1.1.0"};
    const std::string deviceJson =
        R"("availability_topic":"thermometer/COM1/availability","device":{"identifiers":["thermometer_COM1"],)"
        R"("model":"Serial-port interface board with an MCP342x converter","name":"Thermometer COM1",)"
        R"("sw_version":"1.1.0"})";
    const std::string origin = R"("origin":{"name":"thermometer-cli","sw_version":"1.1.0"})";
    for (const std::vector<TSensorPick>& picks : {std::vector<TSensorPick>{}, {{0x68, 1, "fridge"}}}) {
        const std::vector<TMqttSensor> published = MqttSensorsOf(SensorsOf(picks, "/dev/serial/by-id/usb-x", "COM1"));
        ASSERT_EQ(published.size(), 1u);
        const TMqttSensor& sensor = published[0];
        EXPECT_EQ(topics.Celsius(sensor.Key), "thermometer/COM1/celsius");
        EXPECT_EQ(topics.State(sensor.Key), "thermometer/COM1/state");
        EXPECT_EQ(topics.TemperatureConfig(sensor.Key), "homeassistant/sensor/thermometer_COM1/temperature/config");
        EXPECT_EQ(TemperatureConfigPayload(topics, device, 10000, sensor),
                  "{" + deviceJson +
                      R"(,"device_class":"temperature","expire_after":30,"name":"Temperature",)" + origin +
                      R"(,"state_class":"measurement","state_topic":"thermometer/COM1/celsius",)"
                      R"("suggested_display_precision":2,"unique_id":"thermometer_COM1_temperature",)"
                      R"("unit_of_measurement":"°C"})");
        const struct {
            TAlarmKind Kind;
            const char* Name;
            const char* Class;
            const char* Object;
        } alarms[] = {{TAlarmKind::High, "High temperature alarm", "heat", "alarm_high"},
                      {TAlarmKind::Low, "Low temperature alarm", "cold", "alarm_low"},
                      {TAlarmKind::NoReading, "No reading alarm", "problem", "alarm_no_reading"}};
        for (const auto& alarm : alarms) {
            const std::string kind = AlarmKindName(alarm.Kind);
            EXPECT_EQ(topics.Alarm(alarm.Kind, sensor.Key), "thermometer/COM1/alarm/" + kind);
            EXPECT_EQ(topics.AlarmConfig(alarm.Kind, sensor.Key),
                      "homeassistant/binary_sensor/thermometer_COM1/" + std::string(alarm.Object) + "/config");
            EXPECT_EQ(AlarmConfigPayload(topics, device, alarm.Kind, sensor),
                      "{" + deviceJson + R"(,"device_class":")" + alarm.Class + R"(","name":")" + alarm.Name +
                          "\"," + origin + R"(,"payload_off":"OFF","payload_on":"ON",)" +
                          R"("state_topic":"thermometer/COM1/alarm/)" + kind + R"(","unique_id":"thermometer_COM1_)" +
                          alarm.Object + "\"}");
        }
        EXPECT_EQ(StatePayload("2026-12-16T09:30:01.002+01:00", 412, "COM1", {TAlarmKind::High}, sensor.Name),
                  R"({"alarms":["high"],"celsius":4.12,"port":"COM1","time":"2026-12-16T09:30:01.002+01:00"})");
    }
}

// A sensor's ids and topics come from its address and channel: the same
// whatever it is called and wherever it stands in the list, and never two
// alike on one board.
TEST(MqttRules, ASensorsIdsSurviveRenamingAndReordering)
{
    const struct {
        std::int32_t Address;
        std::int32_t Channel;
        const char* UniqueId;
        const char* HighUniqueId;
        const char* Celsius;
    } expected[] = {
        {0x68, 1, "thermometer_lab_temperature", "thermometer_lab_alarm_high", "thermometer/lab/celsius"},
        {0x68, 2, "thermometer_lab_68-2_temperature", "thermometer_lab_68-2_alarm_high", "thermometer/lab/68-2/celsius"},
        {0x6A, 2, "thermometer_lab_6A-2_temperature", "thermometer_lab_6A-2_alarm_high", "thermometer/lab/6A-2/celsius"},
        {0x6F, 4, "thermometer_lab_6F-4_temperature", "thermometer_lab_6F-4_alarm_high", "thermometer/lab/6F-4/celsius"},
    };
    const std::vector<std::vector<TSensorPick>> runs = {
        {{0x68, 1, "fridge"}, {0x68, 2, "freezer"}, {0x6A, 2, "shelf"}, {0x6F, 4, "outside"}},
        {{0x6F, 4, "garden"}, {0x6A, 2, ""}, {0x68, 1, "fridge"}, {0x68, 2, "ice"}},  // reordered, renamed
        {{0x6A, 2, "a"}, {0x68, 2, "b"}, {0x6F, 4, "c"}, {0x68, 1, "d"}},
        {{0x68, 2, "freezer"}, {0x6A, 2, "shelf"}, {0x68, 1, "fridge"}, {0x6F, 4, "outside"}},
    };
    TMqttTopics topics;
    topics.Id = "lab";
    for (std::size_t run = 0; run < runs.size(); ++run) {
        const std::vector<TSensor> sensors = SensorsOf(runs[run], "/dev/serial/by-id/usb-lab", "ttyUSB0");
        const std::vector<TMqttSensor> published = MqttSensorsOf(sensors);
        ASSERT_EQ(published.size(), sensors.size());
        std::set<std::string> ids;
        for (std::size_t i = 0; i < sensors.size(); ++i) {
            const auto want = std::find_if(std::begin(expected), std::end(expected), [&](const auto& e) {
                return e.Address == sensors[i].Id.Address && e.Channel == sensors[i].Id.Channel;
            });
            ASSERT_NE(want, std::end(expected));
            const std::string key = published[i].Key;
            EXPECT_EQ(topics.TemperatureUniqueId(key), want->UniqueId) << "run " << run << ", " << sensors[i].Name;
            EXPECT_EQ(topics.AlarmUniqueId(TAlarmKind::High, key), want->HighUniqueId) << "run " << run;
            EXPECT_EQ(topics.Celsius(key), want->Celsius) << "run " << run;
            EXPECT_EQ(published[i].Name, sensors[i].Name) << "several sensors: each shows its name";
            const QJsonObject config = Parsed(TemperatureConfigPayload(topics, {"ttyUSB0", "1"}, 10000, published[i]));
            EXPECT_EQ(config["unique_id"].toString().toStdString(), want->UniqueId);
            EXPECT_EQ(config["name"].toString().toStdString(), sensors[i].Name);
            EXPECT_EQ(config["device"]["identifiers"][0].toString(), "thermometer_lab") << "one device for the board";
            ids.insert(topics.TemperatureUniqueId(key));
            for (const TAlarmKind kind : AlarmKinds)
                ids.insert(topics.AlarmUniqueId(kind, key));
        }
        EXPECT_EQ(ids.size(), 4 * sensors.size()) << "run " << run << ": no two entities alike";
    }
}

// Only exactly the discovery topics the board can have name an entity: a
// retained message read back is taken for nothing else.
TEST(MqttRules, ADiscoveryTopicReadBackIsTakenOnlyForOneOfTheBoards)
{
    TMqttTopics topics;
    topics.Id = "lab";
    std::set<std::string> all;
    for (std::int32_t address = 0x68; address <= 0x6F; ++address)
        for (std::int32_t channel = 1; channel <= 4; ++channel) {
            const std::string key = MqttSensorKey(address, channel);
            EXPECT_TRUE(all.insert(key).second) << key;
            const std::optional<TMqttEntity> temperature = EntityOfConfig(topics, topics.TemperatureConfig(key));
            ASSERT_TRUE(temperature) << key;
            EXPECT_EQ(temperature->Sensor, key);
            EXPECT_FALSE(temperature->Alarm);
            for (const TAlarmKind kind : AlarmKinds) {
                const std::optional<TMqttEntity> alarm = EntityOfConfig(topics, topics.AlarmConfig(kind, key));
                ASSERT_TRUE(alarm) << key;
                EXPECT_EQ(alarm->Sensor, key);
                EXPECT_EQ(alarm->Alarm, kind);
            }
        }
    for (const std::string& foreign : {
             std::string("homeassistant/sensor/thermometer_lab/other/config"),
             std::string("homeassistant/sensor/thermometer_lab/68-1_temperature/config"),  // 0x68-1 has no key
             std::string("homeassistant/sensor/thermometer_lab/6a-2_temperature/config"),
             std::string("homeassistant/sensor/thermometer_lab/70-1_temperature/config"),
             std::string("homeassistant/sensor/thermometer_lab/6A-5_temperature/config"),
             std::string("homeassistant/sensor/thermometer_lab/6A-2_alarm_high/config"),  // not a sensor's
             std::string("homeassistant/binary_sensor/thermometer_lab/6A-2_temperature/config"),
             std::string("homeassistant/binary_sensor/thermometer_lab/6A-2_alarm_hot/config"),
             std::string("homeassistant/sensor/thermometer_lab2/temperature/config"),
             std::string("homeassistant/sensor/thermometer_lab/temperature/config/x"),
             std::string("ha/sensor/thermometer_lab/temperature/config"),
             std::string("homeassistant/sensor/thermometer_lab/6A-2_temperature/config") + std::string(1, '\0'),
             std::string(600, 'a'),
             std::string(),
         })
        EXPECT_FALSE(EntityOfConfig(topics, foreign)) << foreign;
}

TEST(MqttRules, APrefixTheBrokerWouldRefuseOrMisrouteIsNamed)
{
    const struct {
        std::string Prefix;
        const char* Problem;  // a part of what is said; empty: taken
    } cases[] = {
        {"thermometer", ""},
        {"site/fridges", ""},
        {"\xe6\xb8\xa9\xe5\xba\xa6", ""},  // UTF-8 for 温度
        {"", "empty"},
        {"$SYS/x", "starts with $"},
        {"$share", "starts with $"},
        {"a$b", ""},
        {"sensors/#", "+ or #"},
        {"sensors/+/x", "+ or #"},
        {"a\x01" "b", "control character"},
        {std::string("a\0b", 3), "control character"},
        {"tab\there", "control character"},
        {"del\x7f", "control character"},
        {"/lead", "empty level"},
        {"trail/", "empty level"},
        {"a//b", "empty level"},
        {std::string(201, 'a'), "longer than 200"},
    };
    for (const auto& c : cases) {
        const std::string problem = MqttPrefixProblem(c.Prefix);
        if (*c.Problem)
            EXPECT_NE(problem.find(c.Problem), std::string::npos) << c.Prefix << ": " << problem;
        else
            EXPECT_EQ(problem, "") << c.Prefix;
    }
}

// A reading goes when it moves by 0.05 °C or the floor has passed, always
// the newest; a tick without one never goes.
TEST(MqttRules, TheRateHasAFloorAndSwallowsNoChange)
{
    const struct {
        std::int64_t At;  // seconds
        std::optional<std::int32_t> Hundredths;
        bool Goes;
    } ticks[] = {
        {0, 2000, true},           // the first
        {1, 2004, false},          // 0.04 from the last published: not yet
        {2, 2005, true},           // 0.05
        {3, 2001, false},
        {4, std::nullopt, false},  // no reading: nothing
        {5, 1999, true},           // 0.06 from 20.05
        {12, 1999, false},
        {15, 1999, true},          // unchanged, but 10 s since the last published
        {16, 1999, false},
        {25, 1999, true},          // the floor again
        {26, std::nullopt, false},
        {27, 2100, true},
    };
    TMqttRate rate(10 * 1000);
    for (const auto& tick : ticks)
        EXPECT_EQ(rate.Take({tick.At * 1000, tick.Hundredths, tick.Hundredths ? TGapCause::None : TGapCause::NoAnswer}),
                  tick.Goes)
            << "tick at " << tick.At << " s";
    rate.Forget();
    EXPECT_TRUE(rate.Take({25000, 2100, TGapCause::None})) << "after the broker came back: at once";
}

TEST(MqttRules, UrlsNameTheBrokerAndNeverAPassword)
{
    const struct {
        const char* Text;
        bool Ok;
        bool Tls;
        const char* User;
        const char* Host;
        int Port;
    } cases[] = {
        {"mqtt://broker.lan", true, false, "", "broker.lan", 1883},
        {"mqtts://ha@broker.lan", true, true, "ha", "broker.lan", 8883},
        {"mqtt://10.0.0.2:1884/", true, false, "", "10.0.0.2", 1884},
        {"mqtts://user@[::1]:8884", true, true, "user", "::1", 8884},
        {"mqtt://[fe80::1]", true, false, "", "fe80::1", 1883},
        {"mqtt://user:secret@broker", false, false, "", "", 0},
        {"http://broker", false, false, "", "", 0},
        {"mqtt://", false, false, "", "", 0},
        {"mqtt://broker:0", false, false, "", "", 0},
        {"mqtt://broker:70000", false, false, "", "", 0},
        {"mqtt://broker:12ab", false, false, "", "", 0},
        {"mqtt://[::1", false, false, "", "", 0},
        {"mqtt://bro ker", false, false, "", "", 0},
    };
    for (const auto& c : cases) {
        std::string why;
        const std::optional<TMqttUrl> url = ParseMqttUrl(c.Text, why);
        ASSERT_EQ(url.has_value(), c.Ok) << c.Text << ": " << why;
        if (!url) {
            EXPECT_FALSE(why.empty()) << c.Text;
            continue;
        }
        EXPECT_EQ(url->Tls, c.Tls) << c.Text;
        EXPECT_EQ(url->User, c.User) << c.Text;
        EXPECT_EQ(url->Host, c.Host) << c.Text;
        EXPECT_EQ(url->Port, c.Port) << c.Text;
    }
}

TEST(MqttRules, PayloadsAsHomeAssistantReadsThem)
{
    TMqttTopics topics;
    topics.Id = "lab-1";
    const TMqttDevice device{"ttyUSB0", "1.0.0"};
    const QJsonObject temperature = Parsed(TemperatureConfigPayload(topics, device, 10000));
    EXPECT_EQ(temperature["device_class"].toString(), "temperature");
    EXPECT_EQ(temperature["state_class"].toString(), "measurement");
    EXPECT_EQ(temperature["unit_of_measurement"].toString(), QStringLiteral("°C"));
    EXPECT_EQ(temperature["suggested_display_precision"].toInt(), 2);
    EXPECT_EQ(temperature["expire_after"].toInt(), 30) << "three floors of 10 s";
    EXPECT_EQ(temperature["state_topic"].toString(), "thermometer/lab-1/celsius");
    EXPECT_EQ(temperature["availability_topic"].toString(), "thermometer/lab-1/availability");
    EXPECT_EQ(temperature["unique_id"].toString(), "thermometer_lab-1_temperature");
    EXPECT_EQ(temperature["device"]["name"].toString(), "Thermometer ttyUSB0");
    EXPECT_EQ(temperature["device"]["identifiers"][0].toString(), "thermometer_lab-1");
    EXPECT_EQ(temperature["device"]["sw_version"].toString(), "1.0.0");
    EXPECT_FALSE(temperature["device"]["model"].toString().isEmpty());
    EXPECT_EQ(temperature["origin"]["name"].toString(), "thermometer-cli");

    const struct {
        TAlarmKind Kind;
        const char* Class;
    } alarms[] = {{TAlarmKind::High, "heat"}, {TAlarmKind::Low, "cold"}, {TAlarmKind::NoReading, "problem"}};
    for (const auto& alarm : alarms) {
        const QJsonObject config = Parsed(AlarmConfigPayload(topics, device, alarm.Kind));
        EXPECT_EQ(config["device_class"].toString(), alarm.Class);
        EXPECT_EQ(config["state_topic"].toString(),
                  QString::fromStdString("thermometer/lab-1/alarm/" + std::string(AlarmKindName(alarm.Kind))));
        EXPECT_EQ(config["payload_on"].toString(), "ON");
        EXPECT_EQ(config["device"]["identifiers"][0].toString(), "thermometer_lab-1") << "the same device";
        const QJsonObject named = Parsed(AlarmConfigPayload(topics, device, alarm.Kind, {"6A-2", "freezer"}));
        EXPECT_TRUE(named["name"].toString().startsWith("freezer ")) << named["name"].toString().toStdString();
        EXPECT_EQ(named["state_topic"].toString(),
                  QString::fromStdString("thermometer/lab-1/6A-2/alarm/" + std::string(AlarmKindName(alarm.Kind))));
    }

    EXPECT_EQ(CelsiusPayload(3750), "37.50");
    EXPECT_EQ(CelsiusPayload(-62), "-0.62");
    const QJsonObject state =
        Parsed(StatePayload("2026-12-16T09:30:01.002+09:00", 3750, "ttyUSB0", {TAlarmKind::High}));
    EXPECT_EQ(state["celsius"].toDouble(), 37.5);
    EXPECT_EQ(state["port"].toString(), "ttyUSB0");
    EXPECT_EQ(state["alarms"].toArray(), QJsonArray{"high"});
    EXPECT_FALSE(state.contains("sensor")) << "the one sensor of before";
    EXPECT_EQ(Parsed(StatePayload("t", 3750, "ttyUSB0", {}, "freezer"))["sensor"].toString(), "freezer");
    EXPECT_TRUE(Parsed(StatePayload("t", std::nullopt, "p\"o\\rt", {}))["celsius"].isNull());
    EXPECT_EQ(Parsed(StatePayload("t", std::nullopt, "p\"o\\rt", {}))["port"].toString(), "p\"o\\rt");
}

}  // namespace
