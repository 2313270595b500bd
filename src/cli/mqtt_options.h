#pragma once

#include "publish/mqtt_publisher.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The MQTT publishing asked for on the command line: --mqtt URL and the
// options that go with it. The password is read from its file here, at
// start, and never taken from the command line.
struct TMqttChoice {
    std::optional<TMqttSetup> Setup;  // none: no --mqtt
    QString Error;                    // why the options are refused, naming the option
    QStringList Warnings;             // what the person should know, each naming the option
};

// `option` gives an option's value by its long name (none when not given);
// `port` is the port as named, `stableName` its /dev/serial/by-id name where
// it has one; `version` the program's.
TMqttChoice ChooseMqtt(const std::function<std::optional<QString>(const char* name)>& option, const std::string& port,
                       const std::string& stableName, const std::string& version);
