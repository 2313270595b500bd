#include "publish/mqtt_rules.h"
#include "publish/mqtt_url.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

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
    topics.Prefix = "site/fridges";
    topics.DiscoveryPrefix = "ha";
    EXPECT_EQ(topics.Celsius(), "site/fridges/lab-1/celsius");
    EXPECT_EQ(topics.HomeAssistantStatus(), "ha/status");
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

QJsonObject Parsed(const std::string& payload)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(payload), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << payload;
    return document.object();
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
    }

    EXPECT_EQ(CelsiusPayload(3750), "37.50");
    EXPECT_EQ(CelsiusPayload(-62), "-0.62");
    const QJsonObject state =
        Parsed(StatePayload("2026-12-16T09:30:01.002+09:00", 3750, "ttyUSB0", {TAlarmKind::High}));
    EXPECT_EQ(state["celsius"].toDouble(), 37.5);
    EXPECT_EQ(state["port"].toString(), "ttyUSB0");
    EXPECT_EQ(state["alarms"].toArray(), QJsonArray{"high"});
    EXPECT_TRUE(Parsed(StatePayload("t", std::nullopt, "p\"o\\rt", {}))["celsius"].isNull());
    EXPECT_EQ(Parsed(StatePayload("t", std::nullopt, "p\"o\\rt", {}))["port"].toString(), "p\"o\\rt");
}

}  // namespace
