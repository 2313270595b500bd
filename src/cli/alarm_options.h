#pragma once

#include "alarm/alarm_rules.h"

#include <QString>

#include <functional>
#include <optional>

// The alarms a service watches, from --high, --low, --hysteresis, --hold,
// --no-reading and --settings FILE (the window's settings file, for its
// alarms), the options on the command line winning over the file's.
struct TAlarmChoice {
    TAlarmSettings Settings;
    bool Any = false;  // an alarm option or a settings file was given
    QString Error;     // why they are refused, naming the option or the key
};

// `option` gives the value of an option by its long name, none when it was
// not given. With no alarm option every alarm is off; once one is given, a
// run that goes without a reading for 60 s counts, unless --no-reading
// says otherwise.
TAlarmChoice ChooseAlarms(const std::function<std::optional<QString>(const char* name)>& option);
