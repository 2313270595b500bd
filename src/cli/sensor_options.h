#pragma once

#include "sensor/sensor_id.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

// The sensors of a run, from --sensor ADDR:CHANNEL[=NAME] each time it was
// given, in that order: an input of a converter, 0x68 to 0x6F (or 68 to
// 6F), channel 1 to 4, with a name of letters, digits, - and _ (at most
// 32), unique on the port. Error: the first value refused, and why.
struct TSensorChoice {
    std::vector<TSensorPick> Picks;
    QString Error;
};
TSensorChoice ChooseSensors(const QStringList& values);

// One sensor as a person names it where one is meant: "freezer" (a name
// of `known`), "0x6A-2" (the default name), "0x6A:2" or "0x6A:2=freezer".
// Error set, and none, when it is none of these.
std::optional<TSensor> FindSensor(const QString& text, const std::string& stablePort,
                                  const std::vector<TSensor>& known, QString& error);

// Every input of the family on the port (eight converters, four channels
// each), named as `known` names them, else by default: 0x68 channel 1 is
// named `portName` then, as the one sensor of a run with none asked for.
std::vector<TSensor> EveryInput(const std::string& stablePort, const std::string& portName,
                                const std::vector<TSensor>& known);
