/*
 * Builds the topics' text and the JSON payloads that are published, and decides which ids and
 * prefixes are acceptable, whether an alarm is set and when a reading is due. Apart from
 * TMqttRate, which remembers the last reading it let through, the functions work from their
 * arguments and the topics object alone. ObjectId gives a sensor's entity one spelling for both
 * its discovery topic and its unique id. EntityOfConfig recognises a topic by rebuilding it with
 * the same functions that publish it, so the two directions stay in step.
 */
#include "mqtt_rules.h"

#include "sensor/temp_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdlib>

namespace {

// Plain ASCII ranges, so the locale has no say. Since '/', '+' and '#' are outside them, an id
// always stays within one topic level and never acts as a wildcard.
bool IdCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string Compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// The device both entities belong to, and who made the messages.
void AddDevice(QJsonObject& config, const TMqttTopics& topics, const TMqttDevice& device)
{
    config[QStringLiteral("availability_topic")] = Q(topics.Availability());
    // The same identifier in every config is what makes Home Assistant gather the entities under
    // one device.
    config[QStringLiteral("device")] = QJsonObject{
        {QStringLiteral("identifiers"), QJsonArray{Q("thermometer_" + topics.Id)}},
        {QStringLiteral("name"), Q("Thermometer " + device.Port)},
        {QStringLiteral("model"), QStringLiteral("Serial-port interface board with an MCP342x converter")},
        {QStringLiteral("sw_version"), Q(device.Version)},
    };
    config[QStringLiteral("origin")] = QJsonObject{
        {QStringLiteral("name"), QStringLiteral("thermometer-cli")},
        {QStringLiteral("sw_version"), Q(device.Version)},
    };
}

// A sensor's entity among the board's: 0x68 channel 1's by what it is
// ("temperature"), as before there were more; any other's with its key
// before ("6A-2_temperature").
std::string ObjectId(const std::string& sensor, const std::string& what)
{
    return sensor.empty() ? what : sensor + "_" + what;
}

std::string AlarmObject(TAlarmKind kind)
{
    return std::string("alarm_") + AlarmKindName(kind);
}

}  // namespace

// The stable name wins over the port name, and only what follows its last slash or backslash is
// kept: "USB\X\A&B" becomes "A_B". Bytes outside the id's characters are replaced one by one, so a
// two-byte UTF-8 letter gives two underscores. A name ending in a slash leaves nothing and gets
// the fallback.
std::string MqttIdFor(const std::string& portName, const std::string& stableName)
{
    std::string name = stableName.empty() ? portName : stableName;
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    for (char& c : name)
        if (!IdCharacter(c))
            c = '_';
    return name.empty() ? "thermometer" : name;
}

bool IsMqttId(const std::string& id)
{
    if (id.empty() || id.size() > 64)
        return false;
    for (const char c : id)
        if (!IdCharacter(c))
            return false;
    return true;
}

// Returns the first problem found, worded to follow the prefix in a message, or an empty string
// when the prefix is usable. The empty case has to come first, because front() and back() need a
// character.
std::string MqttPrefixProblem(const std::string& prefix)
{
    if (prefix.empty())
        return "it is empty";
    if (prefix.front() == '$')
        return "it starts with $, which marks the broker's own topics";
    if (prefix.find_first_of("+#") != std::string::npos)
        return "it holds + or #, which are wildcards for subscribers only";
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 text
    // would be taken for control characters.
    for (const char c : prefix)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return "it holds a control character";
    if (prefix.front() == '/' || prefix.back() == '/' || prefix.find("//") != std::string::npos)
        return "it has an empty level (a / at its start or end, or //)";
    if (prefix.size() > 200)
        return "it is longer than 200 bytes";
    return {};
}

bool AlarmSet(const TAlarmSettings& settings, TAlarmKind kind)
{
    switch (kind) {
    case TAlarmKind::High: return settings.Upper.has_value();
    case TAlarmKind::Low: return settings.Lower.has_value();
    // A time of zero or less means this alarm is off; the other two are off by having no limit.
    case TAlarmKind::NoReading: return settings.NoReadingMs > 0;
    }
    return false;
}

std::string TMqttTopics::Alarm(TAlarmKind kind, const std::string& sensor) const
{
    return Base(sensor) + "alarm/" + AlarmKindName(kind);
}

std::string TMqttTopics::TemperatureConfig(const std::string& sensor) const
{
    return DiscoveryPrefix + "/sensor/thermometer_" + Id + "/" + ObjectId(sensor, "temperature") + "/config";
}

std::string TMqttTopics::AlarmConfig(TAlarmKind kind, const std::string& sensor) const
{
    return DiscoveryPrefix + "/binary_sensor/thermometer_" + Id + "/" + ObjectId(sensor, AlarmObject(kind)) + "/config";
}

// Home Assistant knows an entity by this id across restarts, so changing its form would make
// existing entities appear as new ones.
std::string TMqttTopics::TemperatureUniqueId(const std::string& sensor) const
{
    return "thermometer_" + Id + "_" + ObjectId(sensor, "temperature");
}

std::string TMqttTopics::AlarmUniqueId(TAlarmKind kind, const std::string& sensor) const
{
    return "thermometer_" + Id + "_" + ObjectId(sensor, AlarmObject(kind));
}

std::string TMqttTopics::TemperatureConfigs() const
{
    // The + stands for exactly one level, the object id, so one subscription covers every sensor
    // of the board. It can match foreign topics too, which is why Received passes each through
    // EntityOfConfig.
    return DiscoveryPrefix + "/sensor/thermometer_" + Id + "/+/config";
}

std::string TMqttTopics::AlarmConfigs() const
{
    return DiscoveryPrefix + "/binary_sensor/thermometer_" + Id + "/+/config";
}

// Tried against every entity a board can have (32 sensors, four entities
// each): nothing else is ever taken for one.
std::optional<TMqttEntity> EntityOfConfig(const TMqttTopics& topics, const std::string& topic)
{
    // A change to the topics' form also changes what is recognised here: configs retained under
    // the former naming would no longer be found and cleared.
    for (std::int32_t address = TSensorId::FirstAddress; address <= TSensorId::LastAddress; ++address)
        for (std::int32_t channel = 1; channel <= TSensorId::Channels; ++channel) {
            const std::string sensor = MqttSensorKey(address, channel);
            if (topic == topics.TemperatureConfig(sensor))
                return TMqttEntity{sensor, std::nullopt};
            for (const TAlarmKind kind : AlarmKinds)
                if (topic == topics.AlarmConfig(kind, sensor))
                    return TMqttEntity{sensor, kind};
        }
    return std::nullopt;
}

bool TMqttRate::Take(const TTick& tick)
{
    // A tick without a reading leaves Last and LastTime alone, so the next reading is still
    // measured against the last one let through. True therefore also promises a value, which
    // NoteTick relies on when it dereferences Hundredths.
    if (!tick.Hundredths)
        return false;
    // Testing Last first keeps it from being dereferenced while empty. With a floor of 10000 ms
    // and an unchanged value let through at 0, a tick at 9999 is held back and one at 10000 goes.
    const bool due = !Last || std::abs(*tick.Hundredths - *Last) >= Step || tick.Time - LastTime >= FloorMs;
    // Updated only when due: a slow drift adds up against the last value let through until it
    // reaches Step, instead of being lost in small differences between neighbouring ticks.
    if (due) {
        Last = tick.Hundredths;
        LastTime = tick.Time;
    }
    return due;
}

std::string CelsiusPayload(std::int32_t hundredths)
{
    return TempText(hundredths);
}

std::string StatePayload(const std::string& isoTime, const std::optional<std::int32_t>& hundredths,
                         const std::string& port, const std::vector<TAlarmKind>& alarmsOn,
                         const std::string& sensorName)
{
    QJsonArray alarms;
    for (const TAlarmKind kind : alarmsOn)
        alarms.append(QLatin1String(AlarmKindName(kind)));
    // A missing reading becomes JSON null, not a number that could pass for a temperature.
    // Dividing by 100.0 keeps the fraction: 2150 gives 21.5.
    QJsonObject state{
        {QStringLiteral("time"), Q(isoTime)},
        {QStringLiteral("celsius"), hundredths ? QJsonValue(*hundredths / 100.0) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("port"), Q(port)},
        {QStringLiteral("alarms"), alarms},
    };
    if (!sensorName.empty())
        state[QStringLiteral("sensor")] = Q(sensorName);
    return Compact(state);
}

std::string TemperatureConfigPayload(const TMqttTopics& topics, const TMqttDevice& device, std::int64_t floorMs,
                                     const TMqttSensor& sensor)
{
    // The entity expires after three floors without a reading, rounded up to whole seconds: 10000
    // ms gives 30, 2500 ms gives 8. This is also how a gap shows, since nothing is sent on the
    // temperature's topic while readings are missing.
    QJsonObject config{
        {QStringLiteral("name"), sensor.Name.empty() ? QStringLiteral("Temperature") : Q(sensor.Name)},
        {QStringLiteral("unique_id"), Q(topics.TemperatureUniqueId(sensor.Key))},
        {QStringLiteral("state_topic"), Q(topics.Celsius(sensor.Key))},
        {QStringLiteral("device_class"), QStringLiteral("temperature")},
        {QStringLiteral("state_class"), QStringLiteral("measurement")},
        {QStringLiteral("unit_of_measurement"), QStringLiteral("°C")},
        {QStringLiteral("suggested_display_precision"), 2},
        {QStringLiteral("expire_after"), static_cast<qint64>((3 * floorMs + 999) / 1000)},
    };
    AddDevice(config, topics, device);
    return Compact(config);
}

std::string AlarmConfigPayload(const TMqttTopics& topics, const TMqttDevice& device, TAlarmKind kind,
                               const TMqttSensor& sensor)
{
    // Both tables are indexed by the kind's numeric value, so their entries must keep the enum's
    // order, with the blank holding place 0.
    static const char* const names[] = {"", "high temperature alarm", "low temperature alarm", "no reading alarm"};
    static const char* const classes[] = {"", "heat", "cold", "problem"};
    const int index = static_cast<int>(kind);
    // Lower case suits the middle of a name, as in "Attic high temperature alarm"; without a
    // sensor name the first letter is raised instead.
    QString name = QLatin1String(names[index]);
    if (sensor.Name.empty())
        name[0] = name[0].toUpper();
    else
        name = Q(sensor.Name) + QLatin1Char(' ') + name;
    QJsonObject config{
        {QStringLiteral("name"), name},
        {QStringLiteral("unique_id"), Q(topics.AlarmUniqueId(kind, sensor.Key))},
        {QStringLiteral("state_topic"), Q(topics.Alarm(kind, sensor.Key))},
        {QStringLiteral("device_class"), QLatin1String(classes[index])},
        {QStringLiteral("payload_on"), QStringLiteral("ON")},
        {QStringLiteral("payload_off"), QStringLiteral("OFF")},
    };
    AddDevice(config, topics, device);
    return Compact(config);
}
