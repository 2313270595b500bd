/*
 * Names each sensor for publishing: MqttSensorsOf walks the run's list in order and takes each key
 * from MqttSensorKey.
 */
#include "mqtt_sensors.h"

#include <cstdio>

std::string MqttSensorKey(std::int32_t address, std::int32_t channel)
{
    if (address == TSensorId::FirstAddress && channel == 1)
        return {};
    char key[16];
    // The mask keeps the address to two hex digits, so even an eleven-character channel fits the
    // buffer with its terminator.
    std::snprintf(key, sizeof key, "%02X-%d", static_cast<unsigned>(address & 0xFF), static_cast<int>(channel));
    return key;
}

std::vector<TMqttSensor> MqttSensorsOf(const std::vector<TSensor>& sensors)
{
    std::vector<TMqttSensor> published;
    published.reserve(sensors.size());
    const bool alone = sensors.size() == 1;
    for (const TSensor& sensor : sensors) {
        TMqttSensor one{MqttSensorKey(sensor.Id.Address, sensor.Id.Channel), sensor.Name};
        if (alone && one.Key.empty())
            one.Name.clear();
        published.push_back(std::move(one));
    }
    return published;
}
