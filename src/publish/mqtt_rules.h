#pragma once

#include "alarm/alarm_rules.h"
#include "mqtt_sensors.h"
#include "record/tick.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the thermometer publishes over MQTT, and when: plain rules, tested by
// tables; times in milliseconds, temperatures in hundredths of a degree.

// A name for the thermometer in topics and in Home Assistant that survives
// reboots and USB sockets: the adapter's /dev/serial/by-id name where it has
// one (`stableName`), else the port's name; only letters, digits, '_' and
// '-' are kept, anything else becomes '_'.
std::string MqttIdFor(const std::string& portName, const std::string& stableName);
// Whether a name given for the thermometer may stand in topics as it is.
bool IsMqttId(const std::string& id);

// Why a topic prefix (the thermometer's, or Home Assistant's discovery
// prefix) cannot stand before the topics, or empty when it can: the broker
// would refuse or misroute every message under it.
std::string MqttPrefixProblem(const std::string& prefix);

// The topics of one thermometer, under PREFIX/ID/. A sensor's are named by
// its key (MqttSensorKey), under PREFIX/ID/KEY/; the empty key, 0x68
// channel 1's, has them directly under PREFIX/ID/, as they always were.
struct TMqttTopics {
    std::string Prefix = "thermometer";
    std::string Id;
    std::string DiscoveryPrefix = "homeassistant";

    // The board's.
    std::string Availability() const { return Base({}) + "availability"; }
    // A sensor's.
    std::string Celsius(const std::string& sensor = {}) const { return Base(sensor) + "celsius"; }
    std::string State(const std::string& sensor = {}) const { return Base(sensor) + "state"; }
    std::string Alarm(TAlarmKind kind, const std::string& sensor = {}) const;
    std::string TemperatureConfig(const std::string& sensor = {}) const;
    std::string AlarmConfig(TAlarmKind kind, const std::string& sensor = {}) const;
    std::string TemperatureUniqueId(const std::string& sensor = {}) const;
    std::string AlarmUniqueId(TAlarmKind kind, const std::string& sensor = {}) const;
    // Subscription filters for what the board has retained: its entities'
    // discovery, and its own topics.
    std::string TemperatureConfigs() const;
    std::string AlarmConfigs() const;
    std::string Everything() const { return Prefix + "/" + Id + "/#"; }
    // A mark the thermometer sends itself after subscribing: it comes back
    // after every retained message of the subscriptions before it.
    std::string Mark() const { return Base({}) + "mark"; }
    // Home Assistant says "online" here when it starts.
    std::string HomeAssistantStatus() const { return DiscoveryPrefix + "/status"; }

private:
    std::string Base(const std::string& sensor) const
    {
        return Prefix + "/" + Id + "/" + (sensor.empty() ? std::string() : sensor + "/");
    }
};

// Which entity a discovery topic of this thermometer is: its sensor's key
// and, for a binary sensor, its alarm. None for any other topic, one that
// the thermometer never publishes among them.
struct TMqttEntity {
    std::string Sensor;
    std::optional<TAlarmKind> Alarm;  // none: the temperature
};
std::optional<TMqttEntity> EntityOfConfig(const TMqttTopics& topics, const std::string& topic);

// Whether an alarm is set at all.
bool AlarmSet(const TAlarmSettings& settings, TAlarmKind kind);

// When a reading is published: when it has moved by at least `Step` since
// the last one published, or when `FloorMs` has passed since then, always
// the newest. A tick without a reading publishes nothing.
class TMqttRate {
public:
    static constexpr std::int32_t Step = 5;  // 0.05 degrees

    explicit TMqttRate(std::int64_t floorMs) : FloorMs(floorMs) {}
    // Whether `tick` is to be published now; if so, it counts as published.
    bool Take(const TTick& tick);
    // The broker came back: the next reading goes at once.
    void Forget() { Last.reset(); }

private:
    std::int64_t FloorMs;
    std::optional<std::int32_t> Last;
    std::int64_t LastTime = 0;
};

// The payloads.
struct TMqttDevice {
    std::string Port;
    std::string Version;  // the program's
};
// "37.50"
std::string CelsiusPayload(std::int32_t hundredths);
// {"time":"...","celsius":37.50 or null,"port":"...","alarms":["high"]},
// with "sensor":NAME where a sensor has a name (TMqttSensor).
std::string StatePayload(const std::string& isoTime, const std::optional<std::int32_t>& hundredths,
                         const std::string& port, const std::vector<TAlarmKind>& alarmsOn,
                         const std::string& sensorName = {});
// Home Assistant's discovery of a sensor's temperature and of its alarm, on
// the board's device; `floorMs` makes the entity unavailable after three
// floors of silence. The entity is called by the sensor's name.
std::string TemperatureConfigPayload(const TMqttTopics& topics, const TMqttDevice& device, std::int64_t floorMs,
                                     const TMqttSensor& sensor = {});
std::string AlarmConfigPayload(const TMqttTopics& topics, const TMqttDevice& device, TAlarmKind kind,
                               const TMqttSensor& sensor = {});
