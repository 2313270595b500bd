/*
 * Turns the alarm options into settings for every sensor and for single sensors by name.
 * ChooseAlarms first collects and splits all values, then applies those for every sensor, and only
 * then those with a name, each onto a copy of the common settings. The first problem ends the work
 * with its text in Error, and the settings may then be only partly filled in.
 */
#include "alarm_options.h"

#include "sensor/sensor_id.h"
#include "settings/app_settings.h"

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr qlonglong LongestSeconds = 24 * 60 * 60;

// An option's value as given: for every sensor, or for one by name.
struct TGiven {
    std::string Sensor;  // empty: every sensor
    QString Value;
};

// Sets one option's value into the settings; false (with the error set)
// when it makes no sense.
using TApply = bool (*)(const QString& value, const char* option, TAlarmSettings& into, QString& error);

bool Degrees(const QString& value, const char* option, std::optional<std::int32_t>& into, QString& error)
{
    // Assigned even when the text is no temperature, which leaves the target empty; the caller
    // then gives up on the error.
    into = ParseDegrees(value);
    if (!into)
        error = QStringLiteral("--%1 must be a temperature in degrees Celsius, such as 30 or -2.5")
                    .arg(QLatin1String(option));
    return into.has_value();
}

bool Seconds(const QString& value, const char* option, std::int64_t& into, QString& error)
{
    bool number = false;
    // Whole numbers only: an empty text or "1.5" fails here, while 0 is accepted.
    const qlonglong seconds = value.trimmed().toLongLong(&number);
    if (!number || seconds < 0 || seconds > LongestSeconds) {
        error = QStringLiteral("--%1 must be whole seconds from 0 to 86400").arg(QLatin1String(option));
        return false;
    }
    // Kept in milliseconds: "90" becomes 90000, and the longest, 86400, becomes 86400000.
    into = seconds * 1000;
    return true;
}

bool High(const QString& value, const char* option, TAlarmSettings& into, QString& error)
{
    return Degrees(value, option, into.Upper, error);
}

bool Low(const QString& value, const char* option, TAlarmSettings& into, QString& error)
{
    return Degrees(value, option, into.Lower, error);
}

bool Band(const QString& value, const char* option, TAlarmSettings& into, QString& error)
{
    // Read into a local first, so a refused value leaves the hysteresis in the settings as it was.
    std::optional<std::int32_t> band;
    if (!Degrees(value, option, band, error))
        return false;
    if (*band < 0) {
        error = QStringLiteral("--hysteresis must be 0 or more");
        return false;
    }
    into.Hysteresis = *band;
    return true;
}

bool Hold(const QString& value, const char* option, TAlarmSettings& into, QString& error)
{
    return Seconds(value, option, into.HoldMs, error);
}

bool NoReading(const QString& value, const char* option, TAlarmSettings& into, QString& error)
{
    return Seconds(value, option, into.NoReadingMs, error);
}

// The order here is the order in which options are read and applied. ChooseAlarms pairs its
// collected values with this table by index, so both must stay in step.
const struct {
    const char* Option;
    TApply Apply;
} Options[] = {
    {"high", High}, {"low", Low}, {"hysteresis", Band}, {"hold", Hold}, {"no-reading", NoReading},
};

// "freezer=-15" is the freezer's; "-15" every sensor's.
std::optional<TGiven> Split(const QString& value, const char* option, QString& error)
{
    // Split at the first "=": "freezer=-15" gives the name "freezer" and the value "-15". Without
    // one, the whole text is the value and the name stays empty, which stands for every sensor.
    const int equals = value.indexOf(QLatin1Char('='));
    if (equals < 0)
        return TGiven{{}, value};
    const std::string name = value.left(equals).toStdString();
    if (!ValidSensorName(name)) {
        error = QStringLiteral("--%1 %2: a sensor's name is letters, digits, - and _, at most %3")
                    .arg(QLatin1String(option), value)
                    .arg(SensorNameMost);
        return std::nullopt;
    }
    return TGiven{name, value.mid(equals + 1)};
}

bool LimitsInOrder(const TAlarmSettings& alarms, const std::string& sensor, QString& error)
{
    // With only one limit set there is nothing to compare. Equal limits are refused: a low of 8
    // needs a high above 8.
    if (!alarms.Upper || !alarms.Lower || *alarms.Lower < *alarms.Upper)
        return true;
    error = QStringLiteral("the low limit (--low) must be below the high one (--high)");
    if (!sensor.empty())
        error += QStringLiteral(" for %1").arg(QString::fromStdString(sensor));
    return false;
}

}  // namespace

TAlarmChoice ChooseAlarms(const std::function<QStringList(const char* name)>& values)
{
    TAlarmChoice choice;
    choice.Settings.NoReadingMs = 0;
    choice.Settings.Notify = false;  // a service has no desktop
    // What each option says, for every sensor first, in the options' order.
    std::vector<std::pair<TApply, std::vector<TGiven>>> given;
    for (const auto& option : Options) {
        std::vector<TGiven> each;
        bool everyGiven = false;
        std::set<std::string> named;
        for (const QString& value : values(option.Option)) {
            const std::optional<TGiven> one = Split(value, option.Option, choice.Error);
            if (!one)
                return choice;
            // Both ways give false the first time and true on a repeat: exchange returns the old
            // flag, and insert reports whether the name was new.
            const bool twice = one->Sensor.empty() ? std::exchange(everyGiven, true) : !named.insert(one->Sensor).second;
            if (twice) {
                choice.Error = one->Sensor.empty()
                                   ? QStringLiteral("--%1 is given twice for every sensor").arg(QLatin1String(option.Option))
                                   : QStringLiteral("--%1 is given twice for %2")
                                         .arg(QLatin1String(option.Option), QString::fromStdString(one->Sensor));
                return choice;
            }
            each.push_back(*one);
        }
        choice.Any = choice.Any || !each.empty();
        given.push_back({option.Apply, std::move(each)});
    }
    // Set before any value is applied, so that --no-reading can still change it, to 0 as well.
    if (choice.Any)
        choice.Settings.NoReadingMs = 60 * 1000;
    // This pass must be complete before the next one copies the settings; a sensor's copy would
    // otherwise miss the common options applied after it.
    for (std::size_t i = 0; i < given.size(); ++i)
        for (const TGiven& one : given[i].second)
            if (one.Sensor.empty() && !given[i].first(one.Value, Options[i].Option, choice.Settings, choice.Error))
                return choice;
    for (std::size_t i = 0; i < given.size(); ++i) {
        for (const TGiven& one : given[i].second) {
            if (one.Sensor.empty())
                continue;
            // The first option for a name copies the common settings; emplace then finds that copy
            // again, so further options for the sensor add to it.
            TAlarmSettings& own = choice.Sensors.emplace(one.Sensor, choice.Settings).first->second;
            if (!given[i].first(one.Value, Options[i].Option, own, choice.Error))
                return choice;
        }
    }
    // Checked last, since the two limits come from separate options and a sensor may inherit one
    // of them. "--low 2 --high freezer=-15" passes for every sensor but is refused for the
    // freezer, whose low limit of 2 is not below -15.
    if (!LimitsInOrder(choice.Settings, {}, choice.Error))
        return choice;
    for (const auto& [name, own] : choice.Sensors)
        if (!LimitsInOrder(own, name, choice.Error))
            return choice;
    return choice;
}
