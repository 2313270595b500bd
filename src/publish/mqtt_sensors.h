#pragma once

#include "sensor/sensor_id.h"

#include <string>
#include <vector>

// How MQTT and Home Assistant tell a board's sensors apart: by a key that
// the sensor's identity makes, its converter's address and its channel
// ("6A-2"), never its name nor its place in the list, so that a sensor
// renamed or moved in the list keeps its entity and its history. The board
// itself is the device (its id names the port). Sensor 0x68 channel 1 has
// the empty key: its topics and ids are those the thermometer had before it
// read more than one sensor, which Home Assistant's users have entities and
// history under.
std::string MqttSensorKey(std::int32_t address, std::int32_t channel);
// A sensor as it is published: its key, and the name Home Assistant shows
// and its state carries. An empty name: the run's one sensor, published
// exactly as before sensors had names.
struct TMqttSensor {
    std::string Key;
    std::string Name;
};
// A run of one sensor at 0x68 channel 1 is published as it always was; in
// any other, each sensor has its name.
std::vector<TMqttSensor> MqttSensorsOf(const std::vector<TSensor>& sensors);
