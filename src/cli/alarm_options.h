#pragma once

#include "alarm/alarm_rules.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <string>

// The alarms a service watches, from --high, --low, --hysteresis, --hold
// and --no-reading (or their keys in the settings file's [alarm]). Each
// option applies to every sensor ("--high 8"), or to the sensor of a name
// ("--high freezer=-15"), over what applies to every sensor.
struct TAlarmChoice {
    TAlarmSettings Settings;  // every sensor's
    // The whole settings of the sensors given their own, by name.
    std::map<std::string, TAlarmSettings> Sensors;
    bool Any = false;  // an alarm option was given
    QString Error;     // why they are refused, naming the option or the key
};

// `values` gives the values of an option by its long name, each time it was
// given (the settings file's first), none when it was not. With no alarm option every alarm is off;
// once one is given, a run that goes without a reading for 60 s counts,
// unless --no-reading says otherwise.
TAlarmChoice ChooseAlarms(const std::function<QStringList(const char* name)>& values);
